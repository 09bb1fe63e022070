#pragma once
// The engine's part of a check for new versions: it starts and forgets the web downloader,
// keeps what the check handed over (WebCheckResults), and tells the window how the check goes.
// The downloader reports through the engine's report queue, so every report is handled on
// the queue's thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/WebCheckEvents.h"
#include "app/WebCheckResults.h"
#include "lib/clock/Clock.h"
#include "store/WebUpdateReceiver.h"

class FirmwareStore;
class WebDownloader;
class wxEvtHandler;

class EngineWebCheck final : public WebUpdateReceiver {
public:
    struct Engine {
        wxEvtHandler* window;              // receives the check's events (app/WebCheckEvents.h)
        WebUpdateReceiver& queuedReports;  // what the downloader reports to
        FirmwareStore& store;
        Clock& clock;
        std::function<void()> drainReports;  // returns once every queued report was handled
        std::function<void()> requestPoll;   // asks the worker to scan again
    };
    explicit EngineWebCheck(Engine engine);
    ~EngineWebCheck();
    EngineWebCheck(const EngineWebCheck&) = delete;
    EngineWebCheck& operator=(const EngineWebCheck&) = delete;

    // Starts the web downloader (GUI thread): false while a check is registered, or when its
    // thread could not start. The window calls WebDownloaderFinished after a manifest failure
    // and WebDownloaderComplete after completion; both forget the check (it has reported its
    // end, so the wait for its thread is short).
    bool CheckForNewVersions();
    // Abandons a running check: nothing more of it is reported, and the wait for its thread
    // is at most about a second (a transfer notices within that time).
    void CancelWebCheck();
    bool WebCheckRunning() const { return m_downloader != nullptr; }
    void WebDownloaderFinished();
    // Forgets the check and asks for a scan: the rows catch up with what it stored.
    void WebDownloaderComplete();
    // Stops a running check and waits for its thread.
    void Stop();

    // What the last check learned (handed over on the report thread).
    std::string GetApplicationUpdateVersion() const { return m_results.ApplicationUpdateVersion(); }
    std::string GetApplicationUpdateUrl() const { return m_results.ApplicationUpdateUrl(); }
    std::vector<std::string> GetUpdatedDeviceTypes() const { return m_results.UpdatedDeviceTypes(); }
    std::vector<std::string> GetImagesNotAsSigned() const { return m_results.ImagesNotAsSigned(); }
    // The expiry date of a folder's signed list the last check used past it; empty when none.
    std::string GetExpiredListUsed() const { return m_results.ExpiredListUsed(); }
    std::vector<FailedDownload> GetFailedDownloads() const { return m_results.FailedDownloads(); }
    // The first refused lines of the last list read; total is set to how many were refused.
    std::vector<ManifestRefusal> GetRefusedLines(int& total) const { return m_results.RefusedLines(total); }

    void SetApplicationUpdate(const std::string& url, const std::string& version) override;
    void SetUpdatedDeviceTypes(const std::vector<std::string>& types) override;
    void SetImagesNotAsSigned(const std::vector<std::string>& types) override;
    void SetExpiredListUsed(const std::string& date) override;
    void SetFailedDownloads(const std::vector<FailedDownload>& failed) override;
    void SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) override;
    bool UsesFirmware(const std::string& deviceType, const std::string& environment) const override;
    // How the check goes, posted to the window.
    void ListRead() override;
    void CheckProgress(int percent) override;
    void ListFailed(int status, long httpStatus, const ListFailure& failure) override;
    void CheckCompleted() override;

private:
    const Engine m_engine;
    WebCheckResults m_results;
    // The registered check, from its start until the window has handled its last event.
    std::unique_ptr<WebDownloader> m_downloader;
    // Set while a cancelled check's last reports are handled: they tell the window nothing.
    std::atomic<bool> m_abandoned{false};
};
