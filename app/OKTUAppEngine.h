#pragma once
// The one object between the main window and everything that does work: it owns the
// brain link worker and the firmware store, keeps the stored-version table and the
// upgrade queue, and turns every report of the workers into an event for the window.
// Its operations are called from the GUI thread and from the worker threads.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/BackgroundRetry.h"
#include "app/BrainLink.h"
#include "app/BrainLinkReports.h"
#include "app/DeviceCatalog.h"
#include "app/EngineEvents.h"
#include "app/RobotSightings.h"
#include "app/ScanPicture.h"
#include "app/UpdateSession.h"
#include "app/WriteInhibitor.h"
#include "store/FirmwareStore.h"
#include "store/FirmwareStoreReports.h"
#include "store/WebUpdateReceiver.h"

class WebDownloader;
class wxEvtHandler;

// How often stored versions are read again while another program holds the store locked.
inline constexpr Deadline kStoreRetryMs{"kStoreRetryMs", 2000};

enum UpgradeMode : int {
    UPGRADE_FROM_STORE = 1,
    UPGRADE_FROM_FILE = 2,
    UPGRADE_FROM_RESTORE_IMAGE = 3,  // a file too: the brain's recovery image installed with the program
};

struct UpgradeRequest {
    int type = 0;
    std::vector<uint8_t> image;
    int port = 0;
};

class OKTUAppEngine final : public BrainLinkReports, public WebUpdateReceiver, public FirmwareStoreReports {
public:
    using BrainLinkFactory = std::function<std::unique_ptr<BrainLink>(BrainLinkReports&)>;

    // mainWindow receives every event (not owned). makeBrainLink builds the worker (never
    // null); the engine owns it and calls its Init at once. The store's retries and the web
    // check's pauses are waited on clock.
    OKTUAppEngine(wxEvtHandler* mainWindow, const BrainLinkFactory& makeBrainLink, Clock& clock = SystemClock());
    ~OKTUAppEngine();
    OKTUAppEngine(const OKTUAppEngine&) = delete;
    OKTUAppEngine& operator=(const OKTUAppEngine&) = delete;

    // Versions and environment (GUI thread). While the store is held by another program
    // the stored versions are unknown (empty, and no update is offered) and are read
    // again every kStoreRetryMs off the window's thread. The engine starts in the
    // environment last chosen and reads its versions then; choosing the environment in use
    // again reads nothing.
    void SetEnvironment(const std::string& key);
    void RefreshStoredVersions();
    void SetStoredVersion(const std::string& name, const std::string& version, bool known = true);
    std::string GetStoredVersion(const std::string& name);
    bool IsStoredVersionKnown(const std::string& name);

    // Device status and messages (worker threads and the window).
    void SetDeviceStatus(int type, int count, const std::string& deviceVersion) override;
    void PostPortState(const PortState& portState) override;
    void ReportBrainSerialNumber(const std::string& serialNumber) override;
    void ReportMultipleBrains() override;
    // Records the robot seen (RobotSightings) and posts the picture of the scan: EVT_SCAN_COMPLETED.
    void ScanFinished() override;
    void ShowUpgradeWait() override;
    void BrainReappeared() override;
    void ShowInformation(const std::string& text) override;

    // Upgrades.
    void QueueUpgrade(UpgradeMode mode, DeviceType type, const std::string& path, int port);
    void StartNextUpgrade();
    void ReportUpgradeProgress(int type, int port, int percent) override;
    void ReportUpdatePhase(int type, int port, UpdatePhase phase) override;
    void UpgradeSucceeded(int type, int port) override;
    void UpgradeFailed(int type, int port) override;
    // Recorded in the history; the device's version after comes from the next scan.
    void ForcedPortUpdate(int type, int port, bool started) override;
    // Whether a run of the queue is under way: from the first accepted request until the
    // summary of the last one was posted.
    bool UpgradeInProgress();
    // How many upgrades the run under way holds, done ones included (0 when none runs).
    int UpgradeRunLength();
    // The USB serial number of the brain last scanned; empty when it has none.
    std::string BrainSerialNumber();
    // Drops every queued upgrade; the one being written finishes (a write is never cut).
    void StopAfterCurrentUpgrade();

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
    // Abandons a running check: nothing more of it is posted, and the wait for its thread
    // is at most about a second (a transfer notices within that time).
    void CancelWebCheck();
    bool WebCheckRunning() const { return m_webDownloader != nullptr; }
    void WebDownloaderFinished();
    void WebDownloaderComplete();

    // What the last web check learned (written by the downloader thread).
    void SetApplicationUpdate(const std::string& url, const std::string& version) override;
    std::string GetApplicationUpdateVersion();
    std::string GetApplicationUpdateUrl();
    void SetUpdatedDeviceTypes(const std::vector<std::string>& types) override;
    std::vector<std::string> GetUpdatedDeviceTypes();
    void SetFailedDownloads(const std::vector<std::string>& types) override;
    std::vector<std::string> GetFailedDownloads();
    void SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) override;
    // The first refused lines of the last list read; total is set to how many were refused.
    std::vector<ManifestRefusal> GetRefusedLines(int& total);
    bool UsesFirmware(const std::string& deviceType, const std::string& environment) const override {
        return IsKnownFirmware(deviceType, environment);
    }

    // What the store says about its file, told to the user.
    void StoreSetAside(const std::string& keptAs, const std::string& reason) override;
    void StoreCannotSave(const std::string& reason, const std::string& folder) override;

    // Checks every page of the store on a thread of its own (once): a damaged store is then
    // set aside and told, and the versions are read again. Called once a start's window is
    // up, as the check reads the whole file.
    void CheckStoreInBackground();

    FirmwareStore& Store() { return m_store; }
    wxEvtHandler* MainWindow() const { return m_mainWindow; }
    const std::string& DataDirectory() const { return m_dataDirectory; }

private:
    void ClearUpgradeQueue();
    // Shows text to the user whatever runs (ShowInformation is the worker's explanation of a
    // running upgrade).
    void Tell(const std::string& text);
    // runsFirmware: false for a brain present only as its boot loader.
    void RememberDeviceVersion(int type, int port, bool present, const std::string& version, bool runsFirmware = true);
    // Ends a finished run of the queue: records it in the history, asks for a scan, then
    // posts its summary.
    void FinishSession();
    // Writes each step's history row, or completes the row written when it started.
    void RecordHistory(const std::vector<UpdateStep>& steps);
    // The running step's row, written before the worker touches the device.
    void WriteRunningStep();
    // Rows left running by a program that ended in the middle of a write become interrupted,
    // and the user is told once which devices may be without firmware.
    void ReportInterruptedUpdates();
    // Why the running step's device, reported written, is not known to run what was written;
    // "" when it is (or when the worker said nothing of it after the write). Under m_lock.
    std::string UnconfirmedReason() const;
    void ForgetWebCheck();
    int HandToWorker(const UpgradeRequest& request);
    bool ReadStoredVersions();
    // What the worker has reported so far, judged against the stored versions.
    ScanPicture ScanSoFar();

    struct StoredVersion {
        std::string key;
        std::string version;
        bool known = true;
    };

    wxEvtHandler* m_mainWindow;
    std::mutex m_lock;  // stored versions, upgrade queue, current upgrade
    std::vector<StoredVersion> m_storedVersions;
    std::string m_storedVersionsEnvironment;  // whose versions m_storedVersions holds; empty: none
    std::deque<UpgradeRequest> m_upgradeQueue;
    int m_currentUpgrade = 0;
    // What the worker last reported of the running step's device: after a write, whether
    // it came back and with which version.
    struct DeviceSeen {
        bool reported = false;
        bool present = false;
        std::string version;
    };
    DeviceSeen m_currentDeviceSeen;
    UpdateSession m_session;  // the same requests as the queue, and what became of them
    std::string m_brainSerialNumber;  // of the brain last scanned
    ScanAssembly m_scan;
    // The version each present device last reported, by (type, port).
    std::map<std::pair<int, int>, std::string> m_deviceVersions;
    // History rows of devices written in the last run, by (type, port): their version after
    // the update is what the next scan reports.
    std::map<std::pair<int, int>, int64_t> m_historyAwaitingVersion;

    std::mutex m_webLock;  // what the web downloader thread hands over
    bool m_applicationUpdate = false;
    std::string m_applicationUpdateUrl;
    std::string m_applicationUpdateVersion;
    std::vector<std::string> m_updatedTypes;
    std::vector<std::string> m_failedDownloads;
    std::vector<ManifestRefusal> m_refusedLines;
    int m_refusedLineCount = 0;

    // Held from the first device's write until the run's end.
    WriteInhibitor m_inhibitor;
    std::string m_dataDirectory;
    FirmwareStore m_store;
    RobotSightings m_sightings{m_store};
    Clock& m_clock;
    BackgroundRetry m_storeRetry;  // stopped first thing in the destructor: it calls into the worker
    std::thread m_storeCheck;      // the same
    // The registered check, from its start until the window has handled its last event.
    // Declared after the store and the web results so that it goes first: its thread
    // uses them.
    std::unique_ptr<WebDownloader> m_webDownloader;
    // Declared last so it is destroyed first: its thread calls into everything above.
    std::unique_ptr<BrainLink> m_brainLink;
};
