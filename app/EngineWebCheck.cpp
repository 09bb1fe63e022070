#include "app/EngineWebCheck.h"

#include <utility>

#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/EnginePost.h"
#include "app/UpdateSourceSetting.h"
#include "store/WebDownloader.h"

EngineWebCheck::EngineWebCheck(Engine engine) : m_engine(std::move(engine)) {}

EngineWebCheck::~EngineWebCheck() { Stop(); }

bool EngineWebCheck::CheckForNewVersions() {
    if (m_downloader) return false;
    auto downloader = std::make_unique<WebDownloader>(wxLog::GetActiveTarget(), m_engine.queuedReports, m_engine.store,
                                                      m_engine.clock);
    downloader->SetSource(UpdateSourceForCheck());
    m_results.SetExpiredListUsed("");
    if (!downloader->Start()) return false;
    m_downloader = std::move(downloader);
    return true;
}

void EngineWebCheck::CancelWebCheck() {
    if (!m_downloader) return;
    wxLogMessage("Web check cancelled");
    // What the check reported before it stopped may still wait in the report queue: it is
    // handled now, and tells the window nothing.
    m_abandoned = true;
    m_downloader->Stop();
    m_downloader.reset();
    m_engine.drainReports();
    m_abandoned = false;
}

void EngineWebCheck::WebDownloaderFinished() { m_downloader.reset(); }

void EngineWebCheck::WebDownloaderComplete() {
    m_engine.requestPoll();
    m_downloader.reset();
}

void EngineWebCheck::Stop() { m_downloader.reset(); }

void EngineWebCheck::SetApplicationUpdate(const std::string& url, const std::string& version) {
    m_results.SetApplicationUpdate(url, version);
}

void EngineWebCheck::SetUpdatedDeviceTypes(const std::vector<std::string>& types) {
    m_results.SetUpdatedDeviceTypes(types);
}

void EngineWebCheck::SetFailedDownloads(const std::vector<FailedDownload>& failed) {
    m_results.SetFailedDownloads(failed);
}

void EngineWebCheck::SetImagesNotAsSigned(const std::vector<std::string>& types) {
    m_results.SetImagesNotAsSigned(types);
}

void EngineWebCheck::SetExpiredListUsed(const std::string& date) { m_results.SetExpiredListUsed(date); }

void EngineWebCheck::SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) {
    m_results.SetRefusedLines(first, total);
}

bool EngineWebCheck::UsesFirmware(const std::string& deviceType, const std::string& environment) const {
    return IsKnownFirmware(deviceType, environment);
}

void EngineWebCheck::ListRead() {
    if (!m_abandoned) PostEvent(m_engine.window, EVT_WEB_DOWNLOADER_MANIFEST_OK);
}

void EngineWebCheck::CheckProgress(int percent) {
    if (m_abandoned) return;
    PostEvent(m_engine.window, EVT_WEB_DOWNLOADER_PROGRESS, [&](wxThreadEvent& event) { event.SetInt(percent); });
}

void EngineWebCheck::ListFailed(int status, long httpStatus, const ListFailure& failure) {
    if (m_abandoned) return;
    PostEvent(m_engine.window, EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, [&](wxThreadEvent& event) {
        event.SetInt(status);
        event.SetExtraLong(httpStatus);
        event.SetPayload(failure);
    });
}

void EngineWebCheck::CheckCompleted() {
    if (!m_abandoned) PostEvent(m_engine.window, EVT_WEB_DOWNLOADER_COMPLETE);
}
