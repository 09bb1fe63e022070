#pragma once
// Everything the window learns from the engine and the workers arrives as one of these
// events, queued to the window's handler and handled on the GUI thread. Records travel
// as the event's payload by value, so the receiver owns its copy and nothing leaks when
// a handler ignores an event.

#include <cstdint>
#include <string>

#include <wx/event.h>

struct UpgradeProgress {
    int32_t type = 0;
    int32_t port = 0;  // 1-12 for a port device; 0 for the brain and the controller
    int32_t percent = 0;
};

// Where a device's update stands, as the worker reports it.
enum class UpdatePhase : int32_t {
    WaitingForBootLoader,  // the brain was asked to start its DFU boot loader
    Erasing,
    Writing,
    Verifying,   // the brain's flash read back and compared
    Restarting,  // the device leaves its boot loader for the new firmware
};

struct UpdatePhaseReport {
    int32_t type = 0;
    int32_t port = 0;
    UpdatePhase phase = UpdatePhase::Erasing;
};

struct DeviceStatus {
    int32_t type = 0;
    int32_t count = 0;  // 1 present, 0 absent
    bool needsUpdate = false;
    std::string deviceVersion;
    std::string storeVersion;
    bool storeVersionKnown = true;  // false while the store cannot be read (held by another program)
    // The brain is there only as its DFU boot loader: no firmware runs on it, and it has no
    // version (deviceVersion is empty).
    bool inBootLoader = false;
};

struct PortState {
    int32_t port = 0;
    int32_t type = 0;  // 0 when nothing usable is attached
    bool present = false;
    bool updateNeeded = false;
    std::string version;  // decimal text, empty when unknown

    static PortState Cleared(int32_t port) {
        PortState state;
        state.port = port;
        return state;
    }
};

// Payload: DeviceStatus.
wxDECLARE_EVENT(EVT_DEVICE_STATUS, wxThreadEvent);
// Payload: PortState.
wxDECLARE_EVENT(EVT_PORT_STATE, wxThreadEvent);
// Payload: ScanPicture, once a whole scan has been reported.
wxDECLARE_EVENT(EVT_SCAN_COMPLETED, wxThreadEvent);
// Payload: UpdateStepStarted, the update handed to the worker.
wxDECLARE_EVENT(EVT_UPGRADE_STARTED, wxThreadEvent);
// Payload: UpdateSummary, once the last update of a run of the queue has ended.
wxDECLARE_EVENT(EVT_UPDATE_SESSION_FINISHED, wxThreadEvent);
// The update history in the store gained a row or a row changed.
wxDECLARE_EVENT(EVT_HISTORY_CHANGED, wxThreadEvent);
// Payload: UpgradeProgress.
wxDECLARE_EVENT(EVT_UPGRADE_PROGRESS, wxThreadEvent);
// Payload: UpdatePhaseReport.
wxDECLARE_EVENT(EVT_UPDATE_PHASE, wxThreadEvent);
// Payload: UpgradeProgress with percent 100.
wxDECLARE_EVENT(EVT_DEVICE_UPGRADE_COMPLETE, wxThreadEvent);
// Payload: UpgradeProgress with percent 0.
wxDECLARE_EVENT(EVT_DEVICE_UPGRADE_FAILED, wxThreadEvent);
// Int: DeviceType whose stored version was (re)read.
wxDECLARE_EVENT(EVT_STORED_VERSION_CHANGED, wxThreadEvent);
wxDECLARE_EVENT(EVT_BRAIN_REAPPEARED, wxThreadEvent);
wxDECLARE_EVENT(EVT_SHOW_UPGRADE_WAIT, wxThreadEvent);
wxDECLARE_EVENT(EVT_MULTIPLE_BRAINS, wxThreadEvent);
// String: the message to show.
wxDECLARE_EVENT(EVT_INFORMATION, wxThreadEvent);
