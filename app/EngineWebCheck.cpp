// The engine's part of a check for new versions: it starts and forgets the web downloader,
// keeps what the check handed over, and tells the window how the check goes.
#include <wx/log.h>

#include "app/EnginePost.h"
#include "app/OKTUAppEngine.h"
#include "app/UpdateSourceSetting.h"
#include "store/WebDownloader.h"

bool OKTUAppEngine::CheckForNewVersions() {
    if (m_webDownloader) return false;
    auto downloader =
        std::make_unique<WebDownloader>(wxLog::GetActiveTarget(), m_queuedReports, m_store, m_clock);
    downloader->SetSource(UpdateSourceForCheck());
    m_webResults.SetExpiredListUsed("");
    if (!downloader->Start()) return false;
    m_webDownloader = std::move(downloader);
    return true;
}

void OKTUAppEngine::CancelWebCheck() {
    if (!m_webDownloader) return;
    wxLogMessage("Web check cancelled");
    // What the check reported before it stopped may still wait in the report queue: it is
    // handled now, and tells the window nothing.
    m_webCheckAbandoned = true;
    m_webDownloader->Stop();
    ForgetWebCheck();
    m_reportQueue.Drain();
    m_webCheckAbandoned = false;
}

void OKTUAppEngine::WebDownloaderFinished() { ForgetWebCheck(); }

void OKTUAppEngine::WebDownloaderComplete() {
    RequestPoll();
    ForgetWebCheck();
}

void OKTUAppEngine::ForgetWebCheck() { m_webDownloader.reset(); }

void OKTUAppEngine::SetApplicationUpdate(const std::string& url, const std::string& version) {
    m_webResults.SetApplicationUpdate(url, version);
}

std::string OKTUAppEngine::GetApplicationUpdateVersion() { return m_webResults.ApplicationUpdateVersion(); }

std::string OKTUAppEngine::GetApplicationUpdateUrl() { return m_webResults.ApplicationUpdateUrl(); }

void OKTUAppEngine::SetUpdatedDeviceTypes(const std::vector<std::string>& types) {
    m_webResults.SetUpdatedDeviceTypes(types);
}

std::vector<std::string> OKTUAppEngine::GetUpdatedDeviceTypes() { return m_webResults.UpdatedDeviceTypes(); }

void OKTUAppEngine::SetFailedDownloads(const std::vector<FailedDownload>& failed) {
    m_webResults.SetFailedDownloads(failed);
}

std::vector<FailedDownload> OKTUAppEngine::GetFailedDownloads() { return m_webResults.FailedDownloads(); }

void OKTUAppEngine::SetImagesNotAsSigned(const std::vector<std::string>& types) {
    m_webResults.SetImagesNotAsSigned(types);
}

std::vector<std::string> OKTUAppEngine::GetImagesNotAsSigned() { return m_webResults.ImagesNotAsSigned(); }

void OKTUAppEngine::SetExpiredListUsed(const std::string& date) { m_webResults.SetExpiredListUsed(date); }

std::string OKTUAppEngine::GetExpiredListUsed() { return m_webResults.ExpiredListUsed(); }

void OKTUAppEngine::SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) {
    m_webResults.SetRefusedLines(first, total);
}

std::vector<ManifestRefusal> OKTUAppEngine::GetRefusedLines(int& total) { return m_webResults.RefusedLines(total); }

void OKTUAppEngine::ListRead() {
    if (!m_webCheckAbandoned) PostEvent(m_mainWindow, EVT_WEB_DOWNLOADER_MANIFEST_OK);
}

void OKTUAppEngine::CheckProgress(int percent) {
    if (m_webCheckAbandoned) return;
    PostEvent(m_mainWindow, EVT_WEB_DOWNLOADER_PROGRESS, [&](wxThreadEvent& event) { event.SetInt(percent); });
}

void OKTUAppEngine::ListFailed(int status, long httpStatus, const ListFailure& failure) {
    if (m_webCheckAbandoned) return;
    PostEvent(m_mainWindow, EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, [&](wxThreadEvent& event) {
        event.SetInt(status);
        event.SetExtraLong(httpStatus);
        event.SetPayload(failure);
    });
}

void OKTUAppEngine::CheckCompleted() {
    if (!m_webCheckAbandoned) PostEvent(m_mainWindow, EVT_WEB_DOWNLOADER_COMPLETE);
}
