#include "comm/CDC.h"

#include <exception>

#include <wx/log.h>

#include "app/LogFile.h"
#include "app/BrainLinkReports.h"
#include "comm/DFUManager.h"
#include "comm/DeviceChangeWatcher.h"
#include "comm/LibUSBThread.h"
#include "comm/LinkTimings.h"

// Members are built in declaration order: m_download takes a reference to m_protocol, which in
// turn refers to m_port and m_clock, so these must stay declared before it.
CDC::CDC(BrainLinkReports& reports, Clock& clock, const SerialTimeouts& timeouts)
    : wxThread(wxTHREAD_JOINABLE),
      m_reports(reports),
      m_clock(clock),
      m_port(timeouts),
      m_download(m_protocol, reports, clock) {}

CDC::~CDC() {
    if (m_running) {
        {
            // The flag is set under the locks that IdleStep and Pause wait with. Otherwise a
            // waiter that had just tested Stopping() could miss the notification and sleep out its
            // full time.
            std::lock_guard<std::mutex> jobHold(m_jobLock);
            std::lock_guard<std::mutex> stopHold(m_stopLock);
            m_stopping = true;
        }
        m_jobSignal.notify_all();
        m_stopSignal.notify_all();
        Wait();
    }
    // The watchers only ask for scans; with the thread gone their requests are harmless.
    m_dfu.reset();
    m_deviceWatcher.reset();
    m_hotplugWatcher.reset();
}

Error CDC::Init(const WorkerSettings& settings) {
    m_settings = settings;
    m_protocol.SetLogCommunications(settings.logCommunications);

    m_hotplugWatcher = std::make_unique<LibUSBThread>(*this);
    m_hotplugWatcher->Init();
    m_deviceWatcher = std::make_unique<DeviceChangeWatcher>(*this);
    m_deviceWatcher->Start();

    m_dfu = std::make_unique<DFUManager>(&m_reports, m_clock);
    const Error dfuPath = m_dfu->Init();
    m_dfuDriverFound = dfuPath.Ok();
    if (dfuPath.Failed()) m_reports.ReportWorkerFailure(Error(dfuPath).Within("starting the DFU path"));
    m_dfu->OnlyAt(settings.portPath);

    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR)
        return Error(ErrorCode::WorkerNotStarted, "Error creating CDC thread");
    m_running = true;
    return Error();
}

void CDC::RequestRescan() {
    {
        std::lock_guard<std::mutex> hold(m_jobLock);
        m_rescanRequested = true;
    }
    m_jobSignal.notify_one();
}

template <typename StoreParameters>
Error CDC::Accept(CdcJob job, StoreParameters store) {
    std::lock_guard<std::mutex> jobHold(m_jobLock);
    std::lock_guard<std::mutex> busyHold(m_busyLock);
    if (m_busy) return WorkerBusyError();
    m_busy = true;
    store();
    m_pendingJob = job;
    m_jobSignal.notify_one();
    return Error();
}

Error CDC::StartBrainUpdate(const uint8_t* image, size_t size) {
    return Accept(JOB_BRAIN_UPDATE, [&] { m_brainImage.assign(image, image + size); });
}

Error CDC::StartControllerUpdate(const uint8_t* image, size_t size) {
    return Accept(JOB_CONTROLLER_UPDATE, [&] { m_deviceImage.assign(image, image + size); });
}

Error CDC::StartDeviceUpdate(const uint8_t* image, size_t size, int port) {
    return Accept(JOB_DEVICE_UPDATE, [&] {
        m_deviceImage.assign(image, image + size);
        m_jobPort = port;
    });
}

Error CDC::StartForcePortUpdate(int port) {
    return Accept(JOB_FORCE_PORT_UPDATE, [&] { m_forcePort = port; });
}

Error CDC::StartSetSerialNumber(int number) {
    return Accept(JOB_SET_SERIAL_NUMBER, [&] { m_serialNumber = static_cast<uint32_t>(number); });
}

Error CDC::StartEraseCatalog() {
    return Accept(JOB_ERASE_CATALOG, [] {});
}

Error CDC::StartEraseEeprom() {
    return Accept(JOB_ERASE_EEPROM, [] {});
}

Error CDC::StartWriteDefaultEeprom() {
    return Accept(JOB_WRITE_DEFAULT_EEPROM, [] {});
}

void CDC::SetLogCommunications(bool on) { m_protocol.SetLogCommunications(on); }

wxThread::ExitCode CDC::Entry() {
    LogFile::WriteFromThisThread();
    SetNameForCurrent(kWorkerThreadName);
    wxLogMessage("CDC thread running");
    while (!Stopping()) IdleStep();
    m_port.Close();
    return nullptr;
}

void CDC::IdleStep() {
    int job = JOB_IDLE;
    bool checkForChanges = false;
    {
        std::unique_lock<std::mutex> hold(m_jobLock);
        if (m_pendingJob != JOB_IDLE) {
            // The accepted job first: its caller is waiting for it; an asked-for scan follows.
            job = m_pendingJob;
            m_pendingJob = JOB_IDLE;
        } else if (m_rescanRequested) {
            job = JOB_POLL;
            m_rescanRequested = false;
        } else {
            const bool woken = m_clock.WaitFor(kIdleWaitMs, hold, m_jobSignal, [this] {
                return m_pendingJob != JOB_IDLE || m_rescanRequested || Stopping();
            });
            // Only a wait that timed out leads to the check; a job, a scan request or a stop ends
            // it as woken.
            checkForChanges = !woken && m_port.IsOpen();
        }
    }
    // The check talks to the brain without the job lock: a slow or silent brain must not
    // hold the window's requests, which only need the lock for a moment.
    if (checkForChanges) PollForChanges();
    if (job != JOB_IDLE && !Stopping()) RunJob(job);
}

void CDC::RunJob(int job) {
    try {
        switch (job) {
            case JOB_POLL: Poll(); break;
            case JOB_BRAIN_UPDATE: BrainUpdateJob(); break;
            case JOB_CONTROLLER_UPDATE: ControllerUpdateJob(); break;
            case JOB_DEVICE_UPDATE: DeviceUpdateJob(); break;
            case JOB_FORCE_PORT_UPDATE: ForcePortUpdateJob(); break;
            case JOB_SET_SERIAL_NUMBER:
            case JOB_ERASE_CATALOG:
            case JOB_ERASE_EEPROM: FactoryCommandJob(job); break;
            case JOB_WRITE_DEFAULT_EEPROM: WriteDefaultEepromJob(); break;
        }
    } catch (const std::exception& thrown) {
        EndJobByFault(job, thrown.what());
    } catch (...) {
        EndJobByFault(job, "an unknown exception");
    }
}

void CDC::EndJobByFault(int job, const std::string& what) {
    wxLogError("CDC job %d ended by an exception: %s", job, what);
    // Where the link was left is unknown: the next scan opens the port afresh.
    m_port.Close();
    m_portName.clear();
    ClearBusy();
    const Error fault(ErrorCode::JobFault, what);
    if (job == JOB_BRAIN_UPDATE) m_reports.UpgradeFailed(BRAIN, 0, fault);
    if (job == JOB_CONTROLLER_UPDATE) m_reports.UpgradeFailed(CONTROLLER, 0, fault);
    if (job == JOB_DEVICE_UPDATE) m_reports.UpgradeFailed(m_portTable[m_jobPort].type, m_jobPort, fault);
    RequestRescan();
}

// After this the next Start call may overwrite the job parameters, so a job must finish reading
// them first.
void CDC::ClearBusy() {
    std::lock_guard<std::mutex> hold(m_busyLock);
    m_busy = false;
}

// Waits on the stop signal rather than the job signal, so new requests do not cut a running job's
// pause short.
bool CDC::Pause(const Deadline& pause) {
    std::unique_lock<std::mutex> hold(m_stopLock);
    return !m_clock.WaitFor(pause, hold, m_stopSignal, [this] { return Stopping(); });
}
