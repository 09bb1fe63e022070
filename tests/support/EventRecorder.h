#pragma once
// Stands in for the main window: records every engine and web downloader event queued
// to it, in order.
// Tests drain the queue with Deliver().

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include <wx/event.h>

#include "app/EngineEvents.h"
#include "app/ScanPicture.h"
#include "app/UpdateSession.h"

struct RecordedEvent {
    wxEventType type;
    int number = 0;           // the integer payload
    std::string text;         // the string payload
    DeviceStatus status;      // EVT_DEVICE_STATUS
    PortState port;           // EVT_PORT_STATE
    ScanPicture scan;         // EVT_SCAN_COMPLETED
    UpgradeProgress progress; // update progress, completion and failure
    UpdateStepStarted started; // EVT_UPGRADE_STARTED
    UpdatePhaseReport phase;  // EVT_UPDATE_PHASE
    UpdateSummary summary;    // EVT_UPDATE_SESSION_FINISHED
};

class EventRecorder : public wxEvtHandler {
public:
    EventRecorder();

    // Runs the handlers of every queued event; returns what was recorded so far.
    const std::vector<RecordedEvent>& Deliver();
    std::vector<RecordedEvent> Take();  // Deliver, then forget
    // The recorded events of one type.
    std::vector<RecordedEvent> OfType(wxEventType type);
    // Delivers events posted by other threads until one of the types has been recorded;
    // false when none came before the deadline.
    bool WaitFor(std::initializer_list<wxEventType> types, std::chrono::milliseconds deadline);

private:
    void OnEvent(wxThreadEvent& event);
    bool HasQueuedEvents();
    std::vector<RecordedEvent> m_events;
};
