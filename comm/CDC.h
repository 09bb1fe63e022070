#pragma once
// The brain link worker: one thread that owns the brain's serial port and the DFU manager,
// keeps the picture of the brain, its controller and its twelve ports current, and
// runs one job at a time (a scan, an update, a factory job). Plug watchers ask it for a
// scan when devices come and go. Every report comes from its thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/thread.h>

#include "app/BrainLink.h"
#include "app/DeviceCatalog.h"
#include "app/EngineEvents.h"
#include "comm/BootloaderDownload.h"
#include "comm/BrainProtocol.h"
#include "comm/FirmwareImage.h"
#include "lib/clock/Clock.h"
#include "lib/serial/SerialPort.h"

class DFUManager;
class DeviceChangeWatcher;
class LibUSBThread;
class BrainLinkReports;

enum CdcJob : int {
    JOB_IDLE = 0,
    JOB_POLL = 1,
    JOB_BRAIN_UPDATE = 2,
    JOB_CONTROLLER_UPDATE = 3,
    JOB_DEVICE_UPDATE = 4,
    JOB_FORCE_PORT_UPDATE = 5,
    JOB_SET_SERIAL_NUMBER = 6,
    JOB_ERASE_CATALOG = 7,
    JOB_ERASE_EEPROM = 8,
    JOB_WRITE_DEFAULT_EEPROM = 9,
};

// The worker thread's name, as debuggers and /proc show it.
inline constexpr const char* kWorkerThreadName = "brain-link";

class CDC : public BrainLink, private wxThread {
public:
    // Every pause and limit of the worker and its jobs runs on clock; every read and write
    // on the brain's serial port ends within timeouts.
    explicit CDC(BrainLinkReports& reports, Clock& clock = SystemClock(),
                 const SerialTimeouts& timeouts = kBrainLinkTimeouts);
    // Stops the thread (a running job ends at its next wait) and the watchers.
    ~CDC() override;

    Error Init(const WorkerSettings& settings) override;
    void RequestRescan() override;
    Error StartBrainUpdate(const uint8_t* image, size_t size) override;
    Error StartControllerUpdate(const uint8_t* image, size_t size) override;
    Error StartDeviceUpdate(const uint8_t* image, size_t size, int port) override;
    Error StartForcePortUpdate(int port) override;
    Error StartSetSerialNumber(int number) override;
    Error StartEraseCatalog() override;
    Error StartEraseEeprom() override;
    Error StartWriteDefaultEeprom() override;
    void SetLogCommunications(bool on) override;
    std::string ImageProblem(int type, const uint8_t* image, size_t size) const override;

private:
    ExitCode Entry() override;

    // Job control (CDC.cpp).
    template <typename StoreParameters>
    Error Accept(CdcJob job, StoreParameters store);
    void IdleStep();
    void RunJob(int job);
    // A job ended by an exception: an update is reported failed with it, and the worker
    // goes on with a fresh look at the brain.
    void EndJobByFault(int job, const std::string& what);
    void ClearBusy();
    // Waits the pause on the worker's clock; false when the worker is being stopped.
    bool Pause(const Deadline& pause);
    bool Stopping() const { return m_stopping; }

    // Scans (CDCScan.cpp).
    void Poll();
    void PollDevices();
    // Asks for a scan when the brain differs from the last one. Runs on the worker's
    // thread without the job lock, which it takes only to ask for the scan.
    void PollForChanges();
    bool ScanPorts();
    // Whether a scan's command was answered; a failure goes to the engine, within doing.
    bool Answered(const Error& result, const char* doing);
    // After a controller's or port device's write: asks the brain until the device answers
    // (or the attempts run out) and reports what it found, for the engine to confirm the write.
    void ReportControllerAfterWrite();
    void ReportPortAfterWrite(int port);
    // Reports, once until a DFU boot loader opens, that this user may not open it.
    void ReportDfuAccessDenied();

    // Jobs (CDCUpdateJobs.cpp, CDCFactoryJobs.cpp).
    void BrainUpdateJob();
    // Ends a brain update that wrote nothing.
    void EndBrainUpdateUnwritten(const Error& error);
    // The number of brains in DFU mode when the wait ended; 0 after the limit.
    int WaitForDfuDevice();
    // Why a wait that did not find exactly one brain in DFU mode failed.
    Error DfuWaitError(int waiting);
    void WaitForSerialPort();
    void ControllerUpdateJob();
    Error UpdateController();
    void DeviceUpdateJob();
    Error UpdatePortDevice(int type, int port);
    // Parses the device image; ImageRefused saying why it cannot be used.
    Error ParseDeviceImage();
    // Erases the device behind the started bootloader and sends it the parsed image.
    Error SendDeviceImage(int type, int port);
    void ForcePortUpdateJob();
    void FactoryCommandJob(int job);
    void WriteDefaultEepromJob();

    BrainLinkReports& m_reports;
    Clock& m_clock;
    WorkerSettings m_settings;  // given at start; read by the worker's thread only
    std::unique_ptr<DFUManager> m_dfu;
    std::unique_ptr<LibUSBThread> m_hotplugWatcher;
    std::unique_ptr<DeviceChangeWatcher> m_deviceWatcher;
    bool m_running = false;

    // Used by the worker's thread only.
    SerialPort m_port;
    BrainProtocol m_protocol{m_port, m_clock};
    BootloaderDownload m_download;
    std::string m_portName;  // the brain port of the last scan; empty: none
    FirmwareImage m_parsedImage;
    bool m_controllerPresent = false;
    std::map<int, PortState> m_portTable;
    bool m_dfuDriverFound = false;
    bool m_connectionMessageShown = false;
    bool m_dfuPermissionMessageShown = false;

    std::mutex m_jobLock;  // before m_busyLock when both are held
    std::condition_variable m_jobSignal;
    // An accepted job, and apart from it whether a scan is asked for: a device change must
    // not take the place of a job already accepted, nor a job that of a scan. The first
    // scan is asked for at start.
    int m_pendingJob = JOB_IDLE;
    bool m_rescanRequested = true;
    std::mutex m_busyLock;
    bool m_busy = false;
    // Job parameters: written under both locks while not busy, read by the worker while busy.
    std::vector<uint8_t> m_deviceImage;
    std::vector<uint8_t> m_brainImage;
    int m_jobPort = 0;
    int m_forcePort = 0;
    uint32_t m_serialNumber = 0;

    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    std::atomic<bool> m_stopping{false};
};
