#include "app/OKTUAppEngine.h"

#include <mutex>
#include <utility>

#include <wx/log.h>
#include <wx/utils.h>

#include "app/EnginePost.h"
#include "app/FailureSentences.h"
#include "app/Settings.h"
#include "app/ShownText.h"
#include "app/UserFolders.h"
#include "store/ImageOrigin.h"

namespace {

// What the engine tells travels in English (the log and the history keep it); the window and
// the console show it in the user's language.
const char kWorkerNotStartedText[] = wxTRANSLATE(
    "The connection to the Robot Brain could not be started,\n"
    "so no Robot Brain can be found or updated.\n"
    "Please close the program and start it again.");

// Why the desktop may not sleep, shut down or log out: shown by the desktop, so in the user's language.
const char kWritingFirmwareText[] = wxTRANSLATE("Writing firmware to the %s");

}  // namespace

OKTUAppEngine::OKTUAppEngine(wxEvtHandler* mainWindow, const BrainLinkFactory& makeBrainLink, Clock& clock,
                             WorkerStart start, const std::string& onlyBrainAt)
    : m_mainWindow(mainWindow),
      m_clock(clock),
      m_storedVersions(
          m_store,
          [this](int type) {
              PostEvent(m_mainWindow, EVT_STORED_VERSION_CHANGED, [&](wxThreadEvent& event) { event.SetInt(type); });
          },
          [this] { RequestPoll(); },  // the window's statuses compare against the versions just read
          clock),
      m_history(m_store, [this] { PostEvent(m_mainWindow, EVT_HISTORY_CHANGED); }),
      m_storeAndHistory(m_store, m_dataDirectory, [this](const std::string& text) { Tell(text); }),
      m_makeBrainLink(makeBrainLink),
      m_onlyBrainAt(onlyBrainAt) {
    const bool wholeProgram = m_onlyBrainAt.empty();
    // Set before the worker starts: its start reads the settings.
    if (wholeProgram) {
        Settings::SetDamageListener([this](const std::string& keptAs) {
            Tell(MadeSentence(wxTRANSLATE("The settings file could not be read, so the program's settings are back to "
                                          "their defaults.\nThe damaged file is kept as:\n%s"),
                              keptAs));
        });
        Settings::CheckFile();
    }

    m_brainLink = makeBrainLink(m_queuedReports);
    if (start == WorkerStart::Now) StartWorker();

    m_dataDirectory = ::DataDirectory();
    EnsureDirectoryExists(m_dataDirectory);
    // A store that is busy now opens at a later read. Its pages are checked once the window
    // is up: reading them all would hold up the start by as much as the store holds.
    m_store.Open(m_dataDirectory + "/Firmware.db", &m_storeAndHistory, StoreCheck::Later);
    const std::string interrupted = wholeProgram ? m_history.MarkInterrupted() : "";
    if (!interrupted.empty()) Tell(interrupted);

    m_store.SetEnvironment(Settings::LastEnvironment());
    RefreshStoredVersions();
}

OKTUAppEngine::~OKTUAppEngine() {
    m_store.StopIntegrityCheck();
    if (m_storeCheck.joinable()) m_storeCheck.join();
    m_storedVersions.Stop();
    if (m_onlyBrainAt.empty()) Settings::SetDamageListener(nullptr);
    // The downloader and the worker report into the queue: they stop while it still
    // handles reports, and the queue stops last, once it has handled their last ones.
    m_webCheck.Stop();
    m_run.DropQueuedImages();  // nothing more is handed to the worker
    std::unique_ptr<BrainLink> worker;
    {
        std::unique_lock<std::shared_mutex> hold(m_workerLock);
        worker = std::move(m_brainLink);
    }
    worker.reset();
    m_reportQueue.Stop();
}

template <typename Call>
Error OKTUAppEngine::CallWorker(Call call, const Error& ifStopped) {
    std::shared_lock<std::shared_mutex> hold(m_workerLock);
    return m_brainLink ? call(*m_brainLink) : ifStopped;
}

void OKTUAppEngine::StartWorker() {
    if (m_workerStarted) return;
    m_workerStarted = true;
    const WorkerSettings settings{Settings::ReadBool(Settings::kVerifyBrainWrites, true),
                                  Settings::ReadBool(Settings::kLogCommData, false), m_onlyBrainAt};
    const Error started = CallWorker([&](BrainLink& worker) { return worker.Init(settings); }, Error());
    if (started.Ok()) return;
    wxLogError("%s", started.Text());
    Tell(kWorkerNotStartedText);
}

void OKTUAppEngine::StandAside() {
    if (m_standingAside) return;
    m_standingAside = true;
    wxLogMessage("The window's brain link stands aside while the station handles the robots");
    std::unique_ptr<BrainLink> worker;
    {
        std::unique_lock<std::shared_mutex> hold(m_workerLock);
        worker = std::move(m_brainLink);
    }
    worker.reset();
    // What it reported last is handled before the window is told anything new.
    m_reportQueue.Drain();
}

void OKTUAppEngine::TakeUpScanning() {
    if (!m_standingAside) return;
    m_standingAside = false;
    wxLogMessage("The window's brain link takes up scanning again");
    {
        std::unique_lock<std::shared_mutex> hold(m_workerLock);
        m_brainLink = m_makeBrainLink(m_queuedReports);
    }
    m_workerStarted = false;
    StartWorker();
}

void OKTUAppEngine::SetEnvironment(const std::string& key) {
    m_storedVersions.ChooseEnvironment(key);
    RequestPoll();
}

void OKTUAppEngine::CheckStoreInBackground() {
    if (m_storeCheck.joinable()) return;
    m_storeCheck = std::thread([this] {
        if (!m_store.CheckIntegrity()) return;
        RefreshStoredVersions();
        RequestPoll();  // the window's statuses compare against the versions just read
    });
}

void OKTUAppEngine::RefreshStoredVersions() { m_storedVersions.Refresh(); }

void OKTUAppEngine::SetStoredVersion(const std::string& name, const std::string& version, bool known) {
    m_storedVersions.Set(name, version, known);
}

std::string OKTUAppEngine::GetStoredVersion(const std::string& name) { return m_storedVersions.Version(name); }

bool OKTUAppEngine::IsStoredVersionKnown(const std::string& name) { return m_storedVersions.Known(name); }

void OKTUAppEngine::SetDeviceStatus(int type, int count, const std::string& deviceVersion) {
    DeviceStatus status;
    status.type = type;
    status.count = count;
    status.inBootLoader = type == BRAIN && count > 0 && deviceVersion == kBrainInBootLoaderVersion;
    // A brain in its boot loader runs no firmware: it has no version, and any stored image is an update.
    status.deviceVersion = status.inBootLoader ? "" : deviceVersion;
    if (type == BRAIN && count > 0) m_toldNotUnderstood = false;
    DeviceSeen(type, 0, count > 0, status.deviceVersion, !status.inBootLoader);
    m_scan.Device(type, count > 0, status.deviceVersion, status.inBootLoader);
    status.storeVersion = GetStoredVersion(GetDeviceTypeName(type));
    status.storeVersionKnown = IsStoredVersionKnown(GetDeviceTypeName(type));
    status.needsUpdate = NeedsUpdate(ScanSoFar(), type);
    PostEvent(m_mainWindow, EVT_DEVICE_STATUS, [&](wxThreadEvent& event) { event.SetPayload(status); });
}

void OKTUAppEngine::PostPortState(const PortState& portState) {
    DeviceSeen(portState.type, portState.port, portState.present, portState.version);
    m_scan.Port(portState);
    PortState judged = portState;  // the brain's own flag becomes the program's one judgement
    judged.updateNeeded = NeedsUpdate(ScanSoFar(), portState.type, portState.port);
    PostEvent(m_mainWindow, EVT_PORT_STATE, [&](wxThreadEvent& event) { event.SetPayload(judged); });
}

void OKTUAppEngine::ReportBrainIdentity(const BrainIdentity& identity) {
    if (!identity.Known()) m_toldNotUnderstood = false;
    m_scan.Identity(identity);
    m_run.BrainSeen(identity);
    m_history.BrainSeen(identity);
}

void OKTUAppEngine::ReportBrainNotUnderstood() {
    m_scan.NotUnderstood();
    if (m_toldNotUnderstood) return;
    m_toldNotUnderstood = true;
    Tell(kBrainNotUnderstoodText);
}

void OKTUAppEngine::ScanFinished() {
    const ScanPicture picture = ScanSoFar();
    Error refusal;
    if (m_sightings.Record(picture, refusal)) {
        PostEvent(m_mainWindow, EVT_HISTORY_CHANGED);
        m_toldRobotNotRecorded = false;
    } else if (refusal.Failed() && !m_toldRobotNotRecorded) {
        // Every scan records its robot: told once, not at every scan.
        m_toldRobotNotRecorded = true;
        Tell(RobotNotRecordedSentence(refusal));
    }
    PostEvent(m_mainWindow, EVT_SCAN_COMPLETED, [&](wxThreadEvent& event) { event.SetPayload(picture); });
}

ScanPicture OKTUAppEngine::ScanSoFar() {
    std::map<int, ScanPicture::Stored> stored;
    for (const CatalogEntry& entry : kCatalog)
        stored[entry.type] = {GetStoredVersion(entry.key), IsStoredVersionKnown(entry.key)};
    return m_scan.Picture(stored);
}

void OKTUAppEngine::ReportMultipleBrains() {
    m_run.SeveralBrainsSeen();
    m_history.SeveralBrainsSeen();
    PostEvent(m_mainWindow, EVT_MULTIPLE_BRAINS);
}

void OKTUAppEngine::ShowUpgradeWait() { PostEvent(m_mainWindow, EVT_SHOW_UPGRADE_WAIT); }

void OKTUAppEngine::BrainReappeared() { PostEvent(m_mainWindow, EVT_BRAIN_REAPPEARED); }

void OKTUAppEngine::DeviceSeen(int type, int port, bool present, const std::string& version, bool runsFirmware) {
    m_run.DeviceSeen(type, port, present, runsFirmware, version);
    m_history.DeviceSeen(type, port, present, version);
}

void OKTUAppEngine::ReportUnusableBrain(const Error& why) { Tell(UnusableBrainSentence(why)); }

void OKTUAppEngine::ReportWorkerFailure(const Error& error) { wxLogError("%s", error.Text()); }

void OKTUAppEngine::FactoryJobEnded(FactoryJob job, const Error& result) {
    if (result.Failed()) wxLogError("%s", FactoryJobFailureLine(job, result));
    Tell(FactoryJobSentence(job, result));
}

void OKTUAppEngine::Tell(const std::string& text) {
    PostEvent(m_mainWindow, EVT_INFORMATION,
         [&](wxThreadEvent& event) { event.SetString(wxString::FromUTF8(text)); });
}

void OKTUAppEngine::QueueUpgrade(UpgradeMode mode, DeviceType type, const std::string& path, int port) {
    AddUpdate(mode, type, path, port);
    StartNextUpgrade();
}

void OKTUAppEngine::QueueStoredUpdates(const std::vector<PlannedUpdate>& plan) {
    // Every device is in the run before its first write starts: the summary lists them all,
    // in the plan's order, however soon a write ends.
    for (const PlannedUpdate& update : plan) {
        if (update.firmwareStored) {
            AddUpdate(UPGRADE_FROM_STORE, update.type, "", update.port);
            continue;
        }
        wxLogMessage("No firmware is stored for the %s: it is left out of the run",
                     StepDeviceSentence(update.type, update.port));
        UpdateStep step;
        step.type = update.type;
        step.port = update.port;
        step.source = kStoreSource;
        m_history.FillFromLastScan(step);
        m_run.AddLeftOut(std::move(step));
    }
    StartNextUpgrade();
}

void OKTUAppEngine::AddUpdate(UpgradeMode mode, DeviceType type, const std::string& path, int port) {
    wxLogMessage("Queued upgrade of %d, mode %d", static_cast<int>(type), static_cast<int>(mode));
    UpdateStep step;
    step.type = type;
    step.port = port;
    step.source = mode == UPGRADE_FROM_FILE || mode == UPGRADE_FROM_RESTORE_IMAGE ? path : kStoreSource;
    if (m_run.Holds(type, port, step.source)) {
        wxLogMessage("Upgrade of %d on port %d is already queued", static_cast<int>(type), port);
        return;
    }
    LoadedImage image;
    CallWorker([&](BrainLink& worker) {
        image = LoadUpdateImage(mode, path, m_store, worker, step);
        return Error();
    });
    if (image.usable) {
        m_history.FillFromLastScan(step);
        m_run.Add(std::move(step), UpgradeRequest{type, std::move(image.bytes), port});
    } else if (!image.problem.empty()) {
        Tell(image.problem);
    }
}

void OKTUAppEngine::StartNextUpgrade() {
    UpgradeRequest request;
    UpdateStepStarted started;
    do {
        switch (m_run.StartNext(request, started)) {
            case UpdateRun::Next::Writing: return;
            case UpdateRun::Next::Finished: FinishSession(); return;
            case UpdateRun::Next::Idle: RequestPoll(); return;
            case UpdateRun::Next::Started: break;
        }
    } while (!PowerAllowsWriting(started));
    int64_t historyId = 0;
    const Error recorded = m_history.WriteRunning(m_run.Current(), historyId);
    m_run.RecordedAs(historyId);
    if (recorded.Failed()) {
        // No device is written without its record: after a crash in the middle of a write the
        // history would not say which device may be left without firmware. The history has
        // just refused a row, so the failure is not written into it either. The run goes on
        // once the window's (or the console's) present turn is over: the requests it queues in
        // the same turn (the devices of "Update All") join this run, not each a run of its own.
        PostEvent(m_mainWindow, EVT_UPGRADE_STARTED, [&](wxThreadEvent& event) { event.SetPayload(started); });
        EndFailed(request.type, request.port, Error(recorded).Within("recording the update before writing"), false);
        // Handled on the thread that destroys the engine, so the check of its life cannot race.
        m_mainWindow->CallAfter([this, alive = std::weak_ptr<int>(m_alive)] {
            if (!alive.expired()) StartNextUpgrade();
        });
        return;
    }
    m_inhibitor.Hold(ShownText(wxString::FromUTF8(MadeSentence(kWritingFirmwareText,
                                                               StepDeviceSentence(request.type, request.port))))
                         .utf8_string());
    PostEvent(m_mainWindow, EVT_UPGRADE_STARTED, [&](wxThreadEvent& event) { event.SetPayload(started); });

    Error accepted = HandToWorker(request);
    // The worker should be idle whenever the engine is; if it is not, report the
    // update as failed so the queue can never stay stuck behind it.
    if (accepted.Failed())
        UpgradeFailed(request.type, request.port, accepted.Within("handing the update to the brain link"));
}

bool OKTUAppEngine::PowerAllowsWriting(const UpdateStepStarted& started) {
    const PowerVerdict verdict = JudgePower(m_power.Read(), m_writeOnLowBattery);
    switch (verdict.kind) {
        case PowerVerdict::Write: return true;
        case PowerVerdict::Warn:
            wxLogWarning("%s", verdict.sentence);
            if (started.number == 1) Tell(verdict.sentence);
            return true;
        case PowerVerdict::Refuse: break;
    }
    wxLogWarning("The %s was not started: %s", StepDeviceSentence(started.type, started.port), verdict.sentence);
    m_run.Refuse(verdict.sentence);
    return false;
}

Error OKTUAppEngine::HandToWorker(const UpgradeRequest& request) {
    const uint8_t* bytes = request.image.data();
    const size_t size = request.image.size();
    return CallWorker([&](BrainLink& worker) {
        switch (request.type) {
            case BRAIN: return worker.StartBrainUpdate(bytes, size);
            case CONTROLLER: return worker.StartControllerUpdate(bytes, size);
            default: return worker.StartDeviceUpdate(bytes, size, request.port);
        }
    });
}

void OKTUAppEngine::ReportUpgradeProgress(int type, int port, int percent) {
    const UpgradeProgress progress{type, port, percent};
    PostEvent(m_mainWindow, EVT_UPGRADE_PROGRESS, [&](wxThreadEvent& event) { event.SetPayload(progress); });
}

void OKTUAppEngine::ReportUpdatePhase(int type, int port, UpdatePhase phase) {
    const UpdatePhaseReport report{type, port, phase};
    PostEvent(m_mainWindow, EVT_UPDATE_PHASE, [&](wxThreadEvent& event) { event.SetPayload(report); });
}

void OKTUAppEngine::UpgradeSucceeded(int type, int port) {
    const UpdateStep ended = m_run.Succeed();
    RecordEnded({ended});
    const bool confirmed = ended.outcome != UpdateOutcome::Unconfirmed;
    const UpgradeProgress progress{type, port, confirmed ? 100 : 0};
    PostEvent(m_mainWindow, confirmed ? EVT_DEVICE_UPGRADE_COMPLETE : EVT_DEVICE_UPGRADE_FAILED,
         [&](wxThreadEvent& event) { event.SetPayload(progress); });
    StartNextUpgrade();
}

void OKTUAppEngine::UpgradeFailed(int type, int port, const Error& error) {
    EndFailed(type, port, error, true);
    StartNextUpgrade();
}

void OKTUAppEngine::EndFailed(int type, int port, const Error& error, bool record) {
    // The one place the failure is logged: the whole chain of what was being done, and what
    // the user reads of it.
    const std::string sentence = FailureSentence(type, port, error);
    wxLogError("Update of the %s failed: %s. Told the user: %s", StepDeviceSentence(type, port), error.Text(),
               OneLine(wxString::FromUTF8(sentence)));
    const UpdateStep ended = m_run.Fail(sentence);
    if (record) RecordEnded({ended});
    const UpgradeProgress progress{type, port, 0};
    PostEvent(m_mainWindow, EVT_DEVICE_UPGRADE_FAILED, [&](wxThreadEvent& event) { event.SetPayload(progress); });
}

void OKTUAppEngine::ForcedPortUpdate(int type, int port, bool started) {
    UpdateStep step;
    step.type = type;
    step.port = port;
    step.origin = kFactoryCommandSource;
    step.startedUtc = step.endedUtc = UtcTimestampNow();
    step.outcome = started ? UpdateOutcome::Succeeded : UpdateOutcome::Failed;
    if (!started) step.reason = "The Robot Brain did not take the command to update the device on port " +
                                std::to_string(port) + ".";
    m_history.FillFromLastScan(step);
    m_history.Record({step});
}

bool OKTUAppEngine::UpdateInProgress() { return m_run.Active(); }

int OKTUAppEngine::UpdateRunLength() { return m_run.Length(); }

void OKTUAppEngine::StopAfterCurrentUpdate() {
    wxLogMessage("The queued upgrades were stopped by the user");
    m_run.StopAfterCurrent();
    StartNextUpgrade();  // ends the run at once when nothing is being written
}

void OKTUAppEngine::FinishSession() {
    UpdateSummary summary = m_run.Take();
    // The steps that ran were recorded as they ended; those dropped are recorded now.
    std::vector<UpdateStep> dropped;
    for (const UpdateStep& step : summary.steps)
        if (step.outcome == UpdateOutcome::NotStarted) dropped.push_back(step);
    const Error refusal = m_history.Record(dropped);
    if (refusal.Failed() && summary.historyNotSaved.empty())
        summary.historyNotSaved = RunEndNotRecordedSentence(refusal);
    m_inhibitor.Release();
    // The scan is asked for first, so the rows show the new versions by the time the
    // summary has been read.
    RequestPoll();
    PostEvent(m_mainWindow, EVT_UPDATE_SESSION_FINISHED, [&](wxThreadEvent& event) { event.SetPayload(summary); });
}

void OKTUAppEngine::RecordEnded(const std::vector<UpdateStep>& steps) {
    const Error refusal = m_history.Record(steps);
    if (refusal.Failed()) m_run.HistoryNotSaved(RunEndNotRecordedSentence(refusal));
}

void OKTUAppEngine::RequestPoll() {
    CallWorker([](BrainLink& worker) {
        worker.RequestRescan();
        return Error();
    });
}

Error OKTUAppEngine::ForcePortUpdate(int port) {
    return CallWorker([port](BrainLink& worker) { return worker.StartForcePortUpdate(port); });
}

Error OKTUAppEngine::SetBrainSerialNumber(int number) {
    return CallWorker([number](BrainLink& worker) { return worker.StartSetSerialNumber(number); });
}

Error OKTUAppEngine::EraseCatalog() {
    return CallWorker([](BrainLink& worker) { return worker.StartEraseCatalog(); });
}

Error OKTUAppEngine::EraseEntireEeprom() {
    return CallWorker([](BrainLink& worker) { return worker.StartEraseEeprom(); });
}

Error OKTUAppEngine::WriteDefaultEeprom() {
    return CallWorker([](BrainLink& worker) { return worker.StartWriteDefaultEeprom(); });
}

void OKTUAppEngine::SetLogCommunications(bool on) {
    Settings::WriteBool(Settings::kLogCommData, on);
    CallWorker([on](BrainLink& worker) {
        worker.SetLogCommunications(on);
        return Error();
    });
}
