#include "store/WebDownloader.h"

#include <utility>

#include <wx/log.h>

#include "store/FirmwareStore.h"
#include "store/ManifestLocation.h"
#include "store/Sha256.h"
#include "store/WebTransfer.h"
#include "store/WebUpdateReceiver.h"

wxDEFINE_EVENT(EVT_WEB_DOWNLOADER_MANIFEST_OK, wxThreadEvent);
wxDEFINE_EVENT(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, wxThreadEvent);
wxDEFINE_EVENT(EVT_WEB_DOWNLOADER_PROGRESS, wxThreadEvent);
wxDEFINE_EVENT(EVT_WEB_DOWNLOADER_COMPLETE, wxThreadEvent);

WebDownloader::WebDownloader(wxEvtHandler* mainWindow, wxLog* logTarget, WebUpdateReceiver& engine,
                             FirmwareStore& store)
    : wxThread(wxTHREAD_DETACHED), m_mainWindow(mainWindow), m_logTarget(logTarget), m_engine(engine),
      m_store(store) {}

WebDownloader::~WebDownloader() { m_engine.WebDownloaderEnded(); }

void WebDownloader::OnDelete() { m_stop = true; }

wxThread::ExitCode WebDownloader::Entry() {
    wxLog::SetThreadActiveTarget(m_logTarget);
    while (!TestDestroy()) {
        switch (m_state) {
            case 1:
                m_state = 2;
                break;
            case 2: {
                m_entries.clear();
                ManifestResult manifest = DownloadManifest(ManifestUrl(), kManifestTimeoutSeconds, kManifestAttempts);
                m_manifestStatus = manifest.status;
                if (manifest.status == MANIFEST_OK) {
                    Post(EVT_WEB_DOWNLOADER_MANIFEST_OK);
                    m_entries = std::move(manifest.entries);
                    m_state = 3;
                } else {
                    wxLogMessage("Failed to download manifest <%d>", manifest.status);
                    m_state = 5;
                }
                break;
            }
            case 3:
                DownloadFiles();
                m_state = 4;
                break;
            case 4:
                Post(EVT_WEB_DOWNLOADER_COMPLETE);
                return nullptr;
            default:
                Post(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, m_manifestStatus);
                return nullptr;
        }
        Sleep(kWebStatePauseMs);
    }
    return nullptr;
}

ManifestResult WebDownloader::DownloadManifest(const std::string& url, long timeoutSeconds, int attempts) {
    ManifestResult result;
    WebTransfer transfer(url, timeoutSeconds, kManifestMaxBytes, true, m_stop);
    m_manifestIsLocal = transfer.IsFileUrl();
    for (int attempt = 0; attempt < attempts && result.status != MANIFEST_OK; ++attempt) {
        const int code = transfer.Perform();
        const long httpStatus = transfer.HttpStatus();
        if (code != CURLE_OK) {
            result.status = MANIFEST_CONNECTION_ERROR;
            wxLogError("Could not retrieve manifest file: %d", code);
        } else if (httpStatus == 200 || transfer.IsFileUrl()) {
            wxLogMessage("Manifest file retrieved");
            const std::vector<uint8_t>& body = transfer.Body();
            result.entries = ParseManifest(std::string(body.begin(), body.end()));
            result.status = MANIFEST_OK;
        } else if (httpStatus == 404) {
            result.status = MANIFEST_NOT_FOUND;
            wxLogError("Manifest file not found: %s", url);
        } else {
            result.status = MANIFEST_HTTP_ERROR;
            wxLogError("Could not retrieve manifest, HTTP status code: %d\n", static_cast<int>(httpStatus));
        }
    }
    return result;
}

int WebDownloader::DownloadFile(const std::string& url) {
    m_file.clear();
    WebTransfer transfer(url, kFileTimeoutSeconds, kImageMaxBytes, m_manifestIsLocal, m_stop);
    const int code = transfer.Perform();
    const long httpStatus = transfer.HttpStatus();
    if (code != CURLE_OK) {
        wxLogError("Failed downloading %s: %d", url, code);
        return FILE_DOWNLOAD_FAILED;
    }
    if (httpStatus == 200 || transfer.IsFileUrl()) {
        m_file = std::move(transfer.Body());
        return FILE_DOWNLOAD_OK;
    }
    if (httpStatus == 404) {
        wxLogMessage("Server file not found: %s", url);
        return FILE_NOT_FOUND;
    }
    wxLogError("Could not retrieve file %s, HTTP status code: %d", url, static_cast<int>(httpStatus));
    return FILE_DOWNLOAD_FAILED;
}

void WebDownloader::DownloadFiles() {
    const int total = static_cast<int>(m_entries.size());
    std::vector<std::string> updated;
    int deviceLine = 1;
    for (const ManifestEntry& entry : m_entries) {
        if (m_stop) return;
        if (entry.deviceType == kApplicationManifestType) {
            if (entry.environment == kApplicationManifestPlatform) m_engine.SetApplicationUpdate(entry.url, entry.version);
            continue;
        }
        std::string stored;
        if (m_store.GetLatestVersion(entry.deviceType, entry.environment, stored) != 0) stored.clear();
        if (stored != entry.version && DownloadAndStore(entry)) updated.push_back(entry.deviceType);
        Post(EVT_WEB_DOWNLOADER_PROGRESS, deviceLine * 100 / total);
        ++deviceLine;
    }
    m_engine.SetUpdatedDeviceTypes(updated);
}

bool WebDownloader::DownloadAndStore(const ManifestEntry& entry) {
    const int result = DownloadFile(entry.url);
    if (result != FILE_DOWNLOAD_OK) {
        wxLogError("File download failed: %d", result);
        return false;
    }
    bool stored = false;
    if (!entry.sha256.empty() && !MatchesSha256(m_file, entry.sha256)) {
        wxLogError("Not storing %s: its SHA-256 is %s, the manifest says %s", entry.url, Sha256Hex(m_file),
                   entry.sha256);
    } else {
        wxLogMessage("Saving available version <%s> for <%s,%s>", entry.version, entry.deviceType, entry.environment);
        // A type counts as updated only when its image really is in the store.
        stored = m_store.StoreFirmware(entry.deviceType, entry.version, entry.environment, m_file.data(),
                                       m_file.size()) == 0;
        if (!stored)
            wxLogError("Version <%s> for <%s,%s> could not be stored", entry.version, entry.deviceType,
                       entry.environment);
    }
    m_file.clear();
    m_file.shrink_to_fit();
    return stored;
}

void WebDownloader::Post(const wxEventType& type, int value) {
    auto* event = new wxThreadEvent(type, 0);
    event->SetInt(value);
    wxQueueEvent(m_mainWindow, event);
}
