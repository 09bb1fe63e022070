#pragma once
// The one object between the main window and everything that does work: it owns the
// brain link worker and the firmware store, keeps the stored-version table and the
// upgrade queue, and turns every report of the workers into an event for the window.
// Its operations are called from the GUI thread and from the worker threads.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/BrainLink.h"
#include "app/BrainLinkReports.h"
#include "app/DeviceCatalog.h"
#include "app/EngineEvents.h"
#include "store/FirmwareStore.h"
#include "store/WebUpdateReceiver.h"

class WebDownloader;
class wxEvtHandler;

enum UpgradeMode : int {
    UPGRADE_FROM_STORE = 1,
    UPGRADE_FROM_FILE = 2,
};

struct UpgradeRequest {
    int type = 0;
    std::vector<uint8_t> image;
    int port = 0;
};

class OKTUAppEngine final : public BrainLinkReports, public WebUpdateReceiver {
public:
    using BrainLinkFactory = std::function<std::unique_ptr<BrainLink>(BrainLinkReports&)>;

    // mainWindow receives every event (not owned). makeBrainLink builds the worker (never
    // null); the engine owns it and calls its Init at once.
    OKTUAppEngine(wxEvtHandler* mainWindow, const BrainLinkFactory& makeBrainLink);
    ~OKTUAppEngine();
    OKTUAppEngine(const OKTUAppEngine&) = delete;
    OKTUAppEngine& operator=(const OKTUAppEngine&) = delete;

    // Versions and environment (GUI thread).
    void SetEnvironment(const std::string& key);
    void RefreshStoredVersions();
    void SetStoredVersion(const std::string& name, const std::string& version);
    std::string GetStoredVersion(const std::string& name);

    // Device status and messages (worker threads and the window).
    void SetDeviceStatus(int type, int count, const std::string& deviceVersion) override;
    void PostPortState(const PortState& portState) override;
    void ReportMultipleBrains() override;
    void ShowUpgradeWait() override;
    void BrainReappeared() override;
    void ShowInformation(const std::string& text) override;

    // Upgrades.
    void QueueUpgrade(int mode, int type, const std::string& path, int port);
    void StartNextUpgrade();
    void ReportUpgradeProgress(int type, int port, int percent) override;
    void UpgradeSucceeded(int type, int port) override;
    void UpgradeFailed(int type, int port) override;

    // Jobs forwarded to the brain link worker; each returns what the worker returns.
    void RequestPoll();
    int ForcePortUpdate(int port);
    int SetBrainSerialNumber(int number);
    int EraseCatalog();
    int EraseEntireEeprom();
    int WriteDefaultEeprom();
    // The factory menu's "Log Communications" switch: saved, and passed to the worker.
    void SetLogCommunications(bool on);

    // Web check (GUI thread). CheckForNewVersions starts the web downloader: false while
    // a check is registered, or when its thread could not start. The window calls
    // WebDownloaderFinished after a manifest failure and WebDownloaderComplete after
    // completion; both forget the check (its thread has posted its last event, so the
    // wait for it to end is short). Destroying the engine stops a running check and waits
    // for its thread.
    bool CheckForNewVersions();
    void WebDownloaderFinished();
    void WebDownloaderComplete();

    // What the last web check learned (written by the downloader thread).
    void SetApplicationUpdate(const std::string& url, const std::string& version) override;
    std::string GetApplicationUpdateVersion();
    std::string GetApplicationUpdateUrl();
    void SetUpdatedDeviceTypes(const std::vector<std::string>& types) override;
    std::vector<std::string> GetUpdatedDeviceTypes();

    FirmwareStore& Store() { return m_store; }
    wxEvtHandler* MainWindow() const { return m_mainWindow; }
    const std::string& DataDirectory() const { return m_dataDirectory; }

private:
    void ClearUpgradeQueue();
    void ForgetWebCheck();
    int HandToWorker(const UpgradeRequest& request);

    wxEvtHandler* m_mainWindow;
    std::mutex m_lock;  // stored versions, upgrade queue, current upgrade
    std::vector<std::pair<std::string, std::string>> m_storedVersions;
    std::deque<UpgradeRequest> m_upgradeQueue;
    int m_currentUpgrade = 0;

    std::mutex m_webLock;  // what the web downloader thread hands over
    bool m_applicationUpdate = false;
    std::string m_applicationUpdateUrl;
    std::string m_applicationUpdateVersion;
    std::vector<std::string> m_updatedTypes;

    std::string m_dataDirectory;
    FirmwareStore m_store;
    // The registered check, from its start until the window has handled its last event.
    // Declared after the store and the web results so that it goes first: its thread
    // uses them.
    std::unique_ptr<WebDownloader> m_webDownloader;
    // Declared last so it is destroyed first: its thread calls into everything above.
    std::unique_ptr<BrainLink> m_brainLink;
};
