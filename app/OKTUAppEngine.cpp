#include "app/OKTUAppEngine.h"

#include <utility>

#include <wx/file.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/Settings.h"
#include "app/UserFolders.h"
#include "store/WebDownloader.h"

namespace {

const char kNoFirmwareText[] =
    "No firmware is currently available for this device type.\n"
    "Use the Update->Check for New Versions menu option\n"
    "to see if new firmware is available.";

const size_t kFileChunk = 1024;

// Reads the whole file; false when it cannot be opened or read.
bool LoadImageFile(const std::string& path, std::vector<uint8_t>& image) {
    wxLogNull quiet;  // the caller reports the failure in words the user understands
    wxFile file;
    if (!file.Open(wxString::FromUTF8(path), wxFile::read)) return false;
    const wxFileOffset length = file.Length();
    if (length > 0) image.reserve(static_cast<size_t>(length));
    uint8_t chunk[kFileChunk];
    for (;;) {
        const ssize_t got = file.Read(chunk, sizeof chunk);
        if (got == wxInvalidOffset) return false;
        if (got == 0) return true;
        image.insert(image.end(), chunk, chunk + got);
    }
}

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

OKTUAppEngine::OKTUAppEngine(wxEvtHandler* mainWindow, const BrainLinkFactory& makeBrainLink)
    : m_mainWindow(mainWindow) {
    for (const CatalogEntry& entry : kCatalog) m_storedVersions.emplace_back(entry.key, "");

    m_brainLink = makeBrainLink(*this);
    m_brainLink->Init();

    m_dataDirectory = ::DataDirectory();
    EnsureDirectoryExists(m_dataDirectory);
    if (m_store.Open(m_dataDirectory + "/Firmware.db") != 0)
        wxLogError("Firmware store %s could not be opened", m_dataDirectory + "/Firmware.db");

    RefreshStoredVersions();
}

OKTUAppEngine::~OKTUAppEngine() {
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
    m_store.SetEnvironment(key);
    RefreshStoredVersions();
    RequestPoll();
}

void OKTUAppEngine::RefreshStoredVersions() {
    for (const CatalogEntry& entry : kCatalog) {
        std::string version;
        if (m_store.GetLatestVersion(entry.key, version) != 0) version.clear();
        SetStoredVersion(entry.key, version);
    }
}

void OKTUAppEngine::SetStoredVersion(const std::string& name, const std::string& version) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto& stored : m_storedVersions)
            if (stored.first == name) stored.second = version;
    }
    Post(m_mainWindow, EVT_STORED_VERSION_CHANGED,
         [&](wxThreadEvent& event) { event.SetInt(GetDeviceType(name)); });
}

std::string OKTUAppEngine::GetStoredVersion(const std::string& name) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& stored : m_storedVersions)
        if (stored.first == name) return stored.second;
    return "";
}

void OKTUAppEngine::SetDeviceStatus(int type, int count, const std::string& deviceVersion) {
    DeviceStatus status;
    status.type = type;
    status.count = count;
    status.deviceVersion = deviceVersion;
    status.storeVersion = GetStoredVersion(GetDeviceTypeName(type));
    status.needsUpdate =
        (type == BRAIN || type == CONTROLLER) && status.deviceVersion != status.storeVersion;
    Post(m_mainWindow, EVT_DEVICE_STATUS, [&](wxThreadEvent& event) { event.SetPayload(status); });
}

void OKTUAppEngine::PostPortState(const PortState& portState) {
    Post(m_mainWindow, EVT_PORT_STATE, [&](wxThreadEvent& event) { event.SetPayload(portState); });
}

void OKTUAppEngine::ReportMultipleBrains() { Post(m_mainWindow, EVT_MULTIPLE_BRAINS); }

void OKTUAppEngine::ShowUpgradeWait() { Post(m_mainWindow, EVT_SHOW_UPGRADE_WAIT); }

void OKTUAppEngine::BrainReappeared() { Post(m_mainWindow, EVT_BRAIN_REAPPEARED); }

void OKTUAppEngine::ShowInformation(const std::string& text) {
    Post(m_mainWindow, EVT_INFORMATION,
         [&](wxThreadEvent& event) { event.SetString(wxString::FromUTF8(text)); });
}

void OKTUAppEngine::QueueUpgrade(int mode, int type, const std::string& path, int port) {
    wxLogMessage("Queued upgrade of %d, mode %d", type, mode);
    UpgradeRequest request;
    request.type = type;
    request.port = port;
    bool queue = false;
    if (mode == UPGRADE_FROM_FILE) {
        queue = LoadImageFile(path, request.image);
        if (!queue) {
            wxLogError("Upgrade file %s could not be read", path);
            ShowInformation("The file " + path + " could not be read.\nNo update was started.");
        }
    } else if (mode == UPGRADE_FROM_STORE) {
        queue = m_store.GetLatestFirmware(GetDeviceTypeName(type), nullptr, request.image) == 0;
        if (!queue) ShowInformation(kNoFirmwareText);
    }
    if (queue) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_upgradeQueue.push_back(std::move(request));
    }
    StartNextUpgrade();
}

void OKTUAppEngine::StartNextUpgrade() {
    UpgradeRequest request;
    bool haveRequest = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_currentUpgrade != 0) return;
        haveRequest = !m_upgradeQueue.empty();
        if (haveRequest) {
            request = std::move(m_upgradeQueue.front());
            m_upgradeQueue.pop_front();
            m_currentUpgrade = request.type;
        }
    }
    if (!haveRequest) {
        RequestPoll();
        return;
    }
    Post(m_mainWindow, EVT_UPGRADE_STARTED, [&](wxThreadEvent& event) { event.SetInt(request.type); });

    // The engine lock is not held here: the worker reports back from its own thread.
    if (HandToWorker(request) != 0) {
        // The worker should be idle whenever the engine is; if it is not, report the
        // upgrade as failed so the queue can never stay stuck behind it.
        wxLogError("Upgrade of %d was not accepted by the brain link", request.type);
        ShowInformation("The Robot Brain is busy with another task, so the update could not start.\n"
                        "Please try again when it has finished.");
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

void OKTUAppEngine::UpgradeSucceeded(int type, int port) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_currentUpgrade = 0;
    }
    const UpgradeProgress progress{type, port, 100};
    Post(m_mainWindow, EVT_DEVICE_UPGRADE_COMPLETE,
         [&](wxThreadEvent& event) { event.SetPayload(progress); });
    StartNextUpgrade();
}

void OKTUAppEngine::UpgradeFailed(int type, int port) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_currentUpgrade = 0;
    }
    const UpgradeProgress progress{type, port, 0};
    Post(m_mainWindow, EVT_DEVICE_UPGRADE_FAILED,
         [&](wxThreadEvent& event) { event.SetPayload(progress); });
    ClearUpgradeQueue();
    StartNextUpgrade();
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

bool OKTUAppEngine::CheckForNewVersions() {
    if (m_webDownloader) return false;
    auto downloader = std::make_unique<WebDownloader>(m_mainWindow, wxLog::GetActiveTarget(), *this, m_store);
    if (!downloader->Start()) return false;
    m_webDownloader = std::move(downloader);
    return true;
}

void OKTUAppEngine::WebDownloaderFinished() { ForgetWebCheck(); }

void OKTUAppEngine::WebDownloaderComplete() {
    RequestPoll();
    ForgetWebCheck();
}

void OKTUAppEngine::ForgetWebCheck() { m_webDownloader.reset(); }
