#include "app/OKTUAppEngine.h"

#include <utility>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/ProblemSentences.h"
#include "app/Settings.h"
#include "app/ShownText.h"
#include "app/UpdateSourceSetting.h"
#include "app/UserFolders.h"
#include "store/OutsideText.h"
#include "store/RegularFile.h"
#include "store/Sha256.h"
#include "store/WebDownloader.h"

namespace {

// What the engine tells travels in English (the log and the history keep it); the window and
// the console show it in the user's language.
const char kNoFirmwareText[] = wxTRANSLATE(
    "No firmware is currently available for this device type.\n"
    "Use the Update->Check for New Versions menu option\n"
    "to see if new firmware is available.");

const char kWorkerNotStartedText[] = wxTRANSLATE(
    "The connection to the Robot Brain could not be started,\n"
    "so no Robot Brain can be found or updated.\n"
    "Please close the program and start it again.");
const char kStoreBusyText[] = wxTRANSLATE(
    "The store of downloaded firmware is in use by another program,\n"
    "so the update could not start. Please try again in a moment.");

// Why the desktop may not sleep, shut down or log out: shown by the desktop, so in the user's language.
const char kWritingFirmwareText[] = wxTRANSLATE("Writing firmware to the %s");

template <typename Fill>
void Post(wxEvtHandler* window, const wxEventType& type, Fill fill) {
    auto* event = new wxThreadEvent(type, 0);
    fill(*event);
    wxQueueEvent(window, event);
}

void Post(wxEvtHandler* window, const wxEventType& type) {
    Post(window, type, [](wxThreadEvent&) {});
}

}  // namespace

OKTUAppEngine::OKTUAppEngine(wxEvtHandler* mainWindow, const BrainLinkFactory& makeBrainLink, Clock& clock)
    : m_mainWindow(mainWindow), m_clock(clock), m_storeRetry(kStoreRetryMs, [this] {
          if (!ReadStoredVersions()) return false;
          RequestPoll();  // the window's statuses compare against the versions just read
          return true;
      }, clock) {
    for (const CatalogEntry& entry : kCatalog) m_storedVersions.push_back({entry.key, "", true});
    // Set before the worker starts: its start reads the settings.
    Settings::SetDamageListener([this](const std::string& keptAs) {
        Tell(MadeSentence(wxTRANSLATE("The settings file could not be read, so the program's settings are back to "
                                      "their defaults.\nThe damaged file is kept as:\n%s"),
                          keptAs));
    });
    Settings::CheckFile();

    m_brainLink = makeBrainLink(*this);
    if (m_brainLink->Init() != 0) Tell(kWorkerNotStartedText);

    m_dataDirectory = ::DataDirectory();
    EnsureDirectoryExists(m_dataDirectory);
    // A store that is busy now opens at a later read. Its pages are checked once the window
    // is up: reading them all would hold up the start by as much as the store holds.
    m_store.Open(m_dataDirectory + "/Firmware.db", this, StoreCheck::Later);
    ReportInterruptedUpdates();

    m_store.SetEnvironment(Settings::LastEnvironment());
    RefreshStoredVersions();
}

OKTUAppEngine::~OKTUAppEngine() {
    m_store.StopIntegrityCheck();
    if (m_storeCheck.joinable()) m_storeCheck.join();
    m_storeRetry.Stop();
    Settings::SetDamageListener(nullptr);
    // The worker threads call back into the engine and the store: stop them while
    // everything exists.
    m_webDownloader.reset();
    // Until its thread has stopped, the worker may report an ended upgrade, which calls
    // back into it (RequestPoll): it stays reachable while it is destroyed, and nothing
    // queued is handed over meanwhile.
    ClearUpgradeQueue();
    delete m_brainLink.get();
    m_brainLink.release();
}

void OKTUAppEngine::SetEnvironment(const std::string& key) {
    bool known;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        known = m_storedVersionsEnvironment == key;
    }
    m_store.SetEnvironment(key);
    if (!known) RefreshStoredVersions();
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

void OKTUAppEngine::RefreshStoredVersions() {
    if (!ReadStoredVersions() && m_storeRetry.Start())
        wxLogWarning("The firmware store is locked by another program: stored versions are unknown until it is free");
}

bool OKTUAppEngine::ReadStoredVersions() {
    const std::string environment = m_store.GetEnvironment();
    std::map<std::string, std::string> versions;
    const bool busy = m_store.ReadLatestVersions(environment, versions) == STORE_BUSY;
    for (const CatalogEntry& entry : kCatalog) {
        const auto found = versions.find(entry.key);
        SetStoredVersion(entry.key, found == versions.end() ? "" : found->second, !busy);
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_storedVersionsEnvironment = busy ? "" : environment;
    return !busy;
}

void OKTUAppEngine::SetStoredVersion(const std::string& name, const std::string& version, bool known) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto& stored : m_storedVersions)
            if (stored.key == name) {
                stored.version = version;
                stored.known = known;
            }
    }
    Post(m_mainWindow, EVT_STORED_VERSION_CHANGED,
         [&](wxThreadEvent& event) { event.SetInt(GetDeviceType(name)); });
}

std::string OKTUAppEngine::GetStoredVersion(const std::string& name) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& stored : m_storedVersions)
        if (stored.key == name) return stored.version;
    return "";
}

bool OKTUAppEngine::IsStoredVersionKnown(const std::string& name) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& stored : m_storedVersions)
        if (stored.key == name) return stored.known;
    return true;
}

void OKTUAppEngine::SetDeviceStatus(int type, int count, const std::string& deviceVersion) {
    DeviceStatus status;
    status.type = type;
    status.count = count;
    status.inBootLoader = type == BRAIN && count > 0 && deviceVersion == kBrainInBootLoaderVersion;
    // A brain in its boot loader runs no firmware: it has no version, and any stored image is an update.
    status.deviceVersion = status.inBootLoader ? "" : deviceVersion;
    RememberDeviceVersion(type, 0, count > 0, status.deviceVersion, !status.inBootLoader);
    m_scan.Device(type, count > 0, status.deviceVersion, status.inBootLoader);
    status.storeVersion = GetStoredVersion(GetDeviceTypeName(type));
    status.storeVersionKnown = IsStoredVersionKnown(GetDeviceTypeName(type));
    status.needsUpdate = NeedsUpdate(ScanSoFar(), type);
    Post(m_mainWindow, EVT_DEVICE_STATUS, [&](wxThreadEvent& event) { event.SetPayload(status); });
}

void OKTUAppEngine::PostPortState(const PortState& portState) {
    RememberDeviceVersion(portState.type, portState.port, portState.present, portState.version);
    m_scan.Port(portState);
    PortState judged = portState;  // the brain's own flag becomes the program's one judgement
    judged.updateNeeded = NeedsUpdate(ScanSoFar(), portState.type, portState.port);
    Post(m_mainWindow, EVT_PORT_STATE, [&](wxThreadEvent& event) { event.SetPayload(judged); });
}

void OKTUAppEngine::ReportBrainSerialNumber(const std::string& serialNumber) {
    m_scan.SerialNumber(serialNumber);
    std::lock_guard<std::mutex> hold(m_lock);
    m_brainSerialNumber = serialNumber;
}

void OKTUAppEngine::ScanFinished() {
    const ScanPicture picture = ScanSoFar();
    if (m_sightings.Record(picture)) Post(m_mainWindow, EVT_HISTORY_CHANGED);
    Post(m_mainWindow, EVT_SCAN_COMPLETED, [&](wxThreadEvent& event) { event.SetPayload(picture); });
}

ScanPicture OKTUAppEngine::ScanSoFar() {
    std::map<int, ScanPicture::Stored> stored;
    for (const CatalogEntry& entry : kCatalog)
        stored[entry.type] = {GetStoredVersion(entry.key), IsStoredVersionKnown(entry.key)};
    return m_scan.Picture(stored);
}

std::string OKTUAppEngine::BrainSerialNumber() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_brainSerialNumber;
}

void OKTUAppEngine::ReportMultipleBrains() { Post(m_mainWindow, EVT_MULTIPLE_BRAINS); }

void OKTUAppEngine::ShowUpgradeWait() { Post(m_mainWindow, EVT_SHOW_UPGRADE_WAIT); }

void OKTUAppEngine::BrainReappeared() { Post(m_mainWindow, EVT_BRAIN_REAPPEARED); }

void OKTUAppEngine::RememberDeviceVersion(int type, int port, bool present, const std::string& version,
                                          bool runsFirmware) {
    int64_t historyRow = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (present) m_deviceVersions[{type, port}] = version;
        else m_deviceVersions.erase({type, port});
        const UpdateStep* current = m_session.Current();
        // A port that lost its device reports no type: the port alone names it.
        if (current && current->port == port && (port > 0 || current->type == type))
            m_currentDeviceSeen = {true, present && runsFirmware, version};
        const auto awaiting = m_historyAwaitingVersion.find({type, port});
        if (present && awaiting != m_historyAwaitingVersion.end()) {
            historyRow = awaiting->second;
            m_historyAwaitingVersion.erase(awaiting);
        }
    }
    if (historyRow != 0 && m_store.SetHistoryVersionAfter(historyRow, version) == STORE_OK)
        Post(m_mainWindow, EVT_HISTORY_CHANGED);
}

void OKTUAppEngine::ShowInformation(const std::string& text) {
    {
        // While an upgrade runs, what the worker explains is why that upgrade fails; the
        // summary at the end says it, instead of a box in the middle of the run.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_currentUpgrade != 0) {
            wxLogMessage("Explanation during the upgrade: %s", text);
            m_session.Explain(text);
            return;
        }
    }
    Tell(text);
}

void OKTUAppEngine::Tell(const std::string& text) {
    Post(m_mainWindow, EVT_INFORMATION,
         [&](wxThreadEvent& event) { event.SetString(wxString::FromUTF8(text)); });
}

void OKTUAppEngine::QueueUpgrade(UpgradeMode mode, DeviceType type, const std::string& path, int port) {
    wxLogMessage("Queued upgrade of %d, mode %d", static_cast<int>(type), static_cast<int>(mode));
    UpdateStep step;
    step.type = type;
    step.port = port;
    const bool fromFile = mode == UPGRADE_FROM_FILE || mode == UPGRADE_FROM_RESTORE_IMAGE;
    step.source = fromFile ? path : kStoreSource;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_session.Holds(type, port, step.source)) {
            wxLogMessage("Upgrade of %d on port %d is already queued", type, port);
            return;
        }
    }
    UpgradeRequest request;
    request.type = type;
    request.port = port;
    bool queue = false;
    if (fromFile) {
        // Opened as what it is: a FIFO or a device node named by mistake never blocks the program.
        const FileReadResult read = ReadRegularFile(path, kImageMaxBytes, request.image);
        queue = read.Ok();
        if (!queue) {
            wxLogError("Upgrade file %s could not be used: %s", LogText(path), FileProblemLogText(read));
            Tell(MadeSentence(wxTRANSLATE("%s\nNo update was started."), FileProblemSentence(read, path)));
        }
    } else if (mode == UPGRADE_FROM_STORE) {
        const int found = m_store.GetLatestFirmware(GetDeviceTypeName(type), &step.versionAfter, request.image);
        queue = found == STORE_OK;
        step.origin = "web store " + step.versionAfter;
        if (found == STORE_BUSY)
            Tell(kStoreBusyText);
        else if (!queue)
            Tell(kNoFirmwareText);
    }
    if (queue) {
        // Refused here, the user learns which file is wrong and nothing is started at all.
        const std::string problem = m_brainLink->ImageProblem(type, request.image.data(), request.image.size());
        if (!problem.empty()) {
            const std::string device = GetDeviceDisplayName(type);
            wxLogError("%s was refused: %s",
                       fromFile ? "The firmware file " + path : "The stored firmware for the " + device, problem);
            Tell(fromFile ? MadeSentence(wxTRANSLATE("The firmware file %1$s is not a valid firmware image: %2$s.\n"
                                                     "Nothing was written to the %3$s."),
                                         path, problem, device)
                          : MadeSentence(wxTRANSLATE("The stored firmware for the %1$s is not a valid firmware image: "
                                                     "%2$s.\nNothing was written to the %3$s."),
                                         device, problem, device));
            queue = false;
        }
    }
    if (queue) {
        if (fromFile) {
            step.versionAfter = wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string();
            step.origin = (mode == UPGRADE_FROM_RESTORE_IMAGE ? "restore image " : "file ") + step.versionAfter;
        }
        step.sha256 = Sha256Hex(request.image);
        std::lock_guard<std::mutex> hold(m_lock);
        const auto known = m_deviceVersions.find({type, port});
        if (known != m_deviceVersions.end()) step.versionBefore = known->second;
        step.serialNumber = m_brainSerialNumber;
        m_session.Add(std::move(step));
        m_upgradeQueue.push_back(std::move(request));
    }
    StartNextUpgrade();
}

void OKTUAppEngine::StartNextUpgrade() {
    UpgradeRequest request;
    UpdateStepStarted started;
    bool haveRequest = false;
    bool sessionFinished = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_currentUpgrade != 0) return;
        haveRequest = !m_upgradeQueue.empty();
        if (haveRequest) {
            request = std::move(m_upgradeQueue.front());
            m_upgradeQueue.pop_front();
            m_currentUpgrade = request.type;
            m_session.StartNext(started);
            m_currentDeviceSeen = DeviceSeen{};
        }
        sessionFinished = !haveRequest && m_session.Finished();
    }
    if (sessionFinished) {
        FinishSession();
        return;
    }
    if (!haveRequest) {
        RequestPoll();
        return;
    }
    WriteRunningStep();
    m_inhibitor.Hold(ShownText(wxString::FromUTF8(MadeSentence(kWritingFirmwareText,
                                                               StepDeviceSentence(request.type, request.port))))
                         .utf8_string());
    Post(m_mainWindow, EVT_UPGRADE_STARTED, [&](wxThreadEvent& event) { event.SetPayload(started); });

    // The engine lock is not held here: the worker reports back from its own thread.
    if (HandToWorker(request) != 0) {
        // The worker should be idle whenever the engine is; if it is not, report the
        // upgrade as failed so the queue can never stay stuck behind it.
        wxLogError("Upgrade of %d was not accepted by the brain link", request.type);
        ShowInformation(wxTRANSLATE("The Robot Brain is busy with another task, so the update could not start.\n"
                                    "Please try again when it has finished."));
        UpgradeFailed(request.type, request.port);
    }
}

int OKTUAppEngine::HandToWorker(const UpgradeRequest& request) {
    const uint8_t* bytes = request.image.data();
    const size_t size = request.image.size();
    switch (request.type) {
        case BRAIN: return m_brainLink->StartBrainUpdate(bytes, size);
        case CONTROLLER: return m_brainLink->StartControllerUpdate(bytes, size);
        default: return m_brainLink->StartDeviceUpdate(bytes, size, request.port);
    }
}

void OKTUAppEngine::ReportUpgradeProgress(int type, int port, int percent) {
    const UpgradeProgress progress{type, port, percent};
    Post(m_mainWindow, EVT_UPGRADE_PROGRESS, [&](wxThreadEvent& event) { event.SetPayload(progress); });
}

void OKTUAppEngine::ReportUpdatePhase(int type, int port, UpdatePhase phase) {
    const UpdatePhaseReport report{type, port, phase};
    Post(m_mainWindow, EVT_UPDATE_PHASE, [&](wxThreadEvent& event) { event.SetPayload(report); });
}

void OKTUAppEngine::UpgradeSucceeded(int type, int port) {
    bool confirmed = true;
    UpdateStep ended;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_currentUpgrade = 0;
        const std::string unconfirmed = UnconfirmedReason();
        confirmed = unconfirmed.empty();
        if (confirmed) {
            ended = m_session.Succeed();
        } else {
            wxLogError("The %s was written but is not confirmed: %s", GetDeviceTypeName(type), unconfirmed);
            ended = m_session.Unconfirm(unconfirmed);
        }
    }
    RecordHistory({ended});
    if (!confirmed) {
        // Nothing more is written through a device that may not run.
        ClearUpgradeQueue();
        const UpgradeProgress progress{type, port, 0};
        Post(m_mainWindow, EVT_DEVICE_UPGRADE_FAILED, [&](wxThreadEvent& event) { event.SetPayload(progress); });
        StartNextUpgrade();
        return;
    }
    const UpgradeProgress progress{type, port, 100};
    Post(m_mainWindow, EVT_DEVICE_UPGRADE_COMPLETE,
         [&](wxThreadEvent& event) { event.SetPayload(progress); });
    StartNextUpgrade();
}

std::string OKTUAppEngine::UnconfirmedReason() const {
    const UpdateStep* step = m_session.Current();
    if (!step || !m_currentDeviceSeen.reported) return "";
    const std::string device = StepDeviceSentence(step->type, step->port);
    if (!m_currentDeviceSeen.present) return MadeSentence(kNotBackAfterWriteText, device);
    // A file's name says nothing of its version: then only the return counts.
    if (step->source == kStoreSource && m_currentDeviceSeen.version != step->versionAfter)
        return MadeSentence(kOtherVersionAfterWriteText, device, m_currentDeviceSeen.version, step->versionAfter);
    return "";
}

void OKTUAppEngine::UpgradeFailed(int type, int port) {
    UpdateStep ended;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_currentUpgrade = 0;
        ended = m_session.Fail("");
    }
    RecordHistory({ended});
    const UpgradeProgress progress{type, port, 0};
    Post(m_mainWindow, EVT_DEVICE_UPGRADE_FAILED,
         [&](wxThreadEvent& event) { event.SetPayload(progress); });
    ClearUpgradeQueue();
    StartNextUpgrade();
}

void OKTUAppEngine::ForcedPortUpdate(int type, int port, bool started) {
    UpdateStep step;
    step.type = type;
    step.port = port;
    step.origin = "factory command";
    step.startedUtc = step.endedUtc = UtcTimestampNow();
    step.outcome = started ? UpdateOutcome::Succeeded : UpdateOutcome::Failed;
    if (!started) step.reason = "The Robot Brain did not take the command to update the device on port " +
                                std::to_string(port) + ".";
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto known = m_deviceVersions.find({type, port});
        if (known != m_deviceVersions.end()) step.versionBefore = known->second;
        step.serialNumber = m_brainSerialNumber;
    }
    RecordHistory({step});
}

bool OKTUAppEngine::UpgradeInProgress() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_session.Active();
}

int OKTUAppEngine::UpgradeRunLength() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_session.Length();
}

void OKTUAppEngine::StopAfterCurrentUpgrade() {
    wxLogMessage("The queued upgrades were stopped by the user");
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_upgradeQueue.clear();
        m_session.StopAfterCurrent();
    }
    StartNextUpgrade();  // ends the run at once when nothing is being written
}

void OKTUAppEngine::FinishSession() {
    UpdateSummary summary;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        summary = m_session.Take();
    }
    // The steps that ran were recorded as they ended; those dropped are recorded now.
    std::vector<UpdateStep> dropped;
    for (const UpdateStep& step : summary.steps)
        if (step.outcome == UpdateOutcome::NotStarted) dropped.push_back(step);
    RecordHistory(dropped);
    m_inhibitor.Release();
    // The scan is asked for first, so the rows show the new versions by the time the
    // summary has been read.
    RequestPoll();
    Post(m_mainWindow, EVT_UPDATE_SESSION_FINISHED, [&](wxThreadEvent& event) { event.SetPayload(summary); });
}

void OKTUAppEngine::ClearUpgradeQueue() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_upgradeQueue.clear();
}

void OKTUAppEngine::RequestPoll() {
    m_brainLink->RequestRescan();
}

int OKTUAppEngine::ForcePortUpdate(int port) {
    return m_brainLink->StartForcePortUpdate(port);
}

int OKTUAppEngine::SetBrainSerialNumber(int number) {
    return m_brainLink->StartSetSerialNumber(number);
}

int OKTUAppEngine::EraseCatalog() {
    return m_brainLink->StartEraseCatalog();
}

int OKTUAppEngine::EraseEntireEeprom() {
    return m_brainLink->StartEraseEeprom();
}

int OKTUAppEngine::WriteDefaultEeprom() {
    return m_brainLink->StartWriteDefaultEeprom();
}

void OKTUAppEngine::SetLogCommunications(bool on) {
    Settings::WriteBool(Settings::kLogCommData, on);
    m_brainLink->SetLogCommunications(on);
}

void OKTUAppEngine::SetApplicationUpdate(const std::string& url, const std::string& version) {
    std::lock_guard<std::mutex> hold(m_webLock);
    m_applicationUpdate = version != kApplicationVersion;
    m_applicationUpdateUrl = m_applicationUpdate ? url : "";
    m_applicationUpdateVersion = m_applicationUpdate ? version : "";
}

std::string OKTUAppEngine::GetApplicationUpdateVersion() {
    std::lock_guard<std::mutex> hold(m_webLock);
    return m_applicationUpdate ? m_applicationUpdateVersion : "";
}

std::string OKTUAppEngine::GetApplicationUpdateUrl() {
    std::lock_guard<std::mutex> hold(m_webLock);
    return m_applicationUpdate ? m_applicationUpdateUrl : "";
}

void OKTUAppEngine::SetUpdatedDeviceTypes(const std::vector<std::string>& types) {
    std::lock_guard<std::mutex> hold(m_webLock);
    m_updatedTypes = types;
}

std::vector<std::string> OKTUAppEngine::GetUpdatedDeviceTypes() {
    std::lock_guard<std::mutex> hold(m_webLock);
    return m_updatedTypes;
}

void OKTUAppEngine::SetFailedDownloads(const std::vector<std::string>& types) {
    std::lock_guard<std::mutex> hold(m_webLock);
    m_failedDownloads = types;
}

std::vector<std::string> OKTUAppEngine::GetFailedDownloads() {
    std::lock_guard<std::mutex> hold(m_webLock);
    return m_failedDownloads;
}

void OKTUAppEngine::SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) {
    std::lock_guard<std::mutex> hold(m_webLock);
    m_refusedLines = first;
    m_refusedLineCount = total;
}

std::vector<ManifestRefusal> OKTUAppEngine::GetRefusedLines(int& total) {
    std::lock_guard<std::mutex> hold(m_webLock);
    total = m_refusedLineCount;
    return m_refusedLines;
}

void OKTUAppEngine::StoreSetAside(const std::string& keptAs, const std::string&) {
    Tell(MadeSentence(wxTRANSLATE("The store of downloaded firmware was damaged and has been replaced by an empty "
                                  "one;\nfirmware is downloaded again at the next check for new versions.\n"
                                  "The damaged file is kept as:\n%s"),
                      keptAs));
}

void OKTUAppEngine::StoreCannotSave(const std::string& reason, const std::string& folder) {
    Tell(MadeSentence(wxTRANSLATE("Downloaded firmware cannot be saved: %1$s.\nFolder: %2$s"), reason, folder));
}

bool OKTUAppEngine::CheckForNewVersions() {
    if (m_webDownloader) return false;
    auto downloader = std::make_unique<WebDownloader>(m_mainWindow, wxLog::GetActiveTarget(), *this, m_store, m_clock);
    downloader->SetSource(UpdateSourceForCheck());
    if (!downloader->Start()) return false;
    m_webDownloader = std::move(downloader);
    return true;
}

void OKTUAppEngine::CancelWebCheck() {
    if (!m_webDownloader) return;
    wxLogMessage("Web check cancelled");
    m_webDownloader->Stop();
    ForgetWebCheck();
}

void OKTUAppEngine::WebDownloaderFinished() { ForgetWebCheck(); }

void OKTUAppEngine::WebDownloaderComplete() {
    RequestPoll();
    ForgetWebCheck();
}

void OKTUAppEngine::ForgetWebCheck() { m_webDownloader.reset(); }
