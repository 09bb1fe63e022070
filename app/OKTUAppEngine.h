#pragma once
// The one object between the window (or the console) and everything that does work: it owns
// the brain link worker, the firmware store and the web check, and routes. What the worker
// and the web downloader report arrives on one queue and is handled on its one thread; each
// report becomes an event for the window, and only the engine posts to it. The models live
// beside it: the run of upgrades (UpdateRun), the stored versions (StoredVersions), the
// history (HistoryRecorder) and what the last web check learned (WebCheckResults).

#include <atomic>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/BrainLink.h"
#include "app/BrainLinkReports.h"
#include "app/DeviceCatalog.h"
#include "app/EngineEvents.h"
#include "app/HistoryRecorder.h"
#include "app/PowerRule.h"
#include "app/PowerSupply.h"
#include "app/QueuedReports.h"
#include "app/ReportQueue.h"
#include "app/RobotSightings.h"
#include "app/ScanPicture.h"
#include "app/StoredVersions.h"
#include "app/UpdateImageLoad.h"
#include "app/UpdateRun.h"
#include "app/UpdateSession.h"
#include "app/WebCheckEvents.h"
#include "app/WebCheckResults.h"
#include "app/WriteInhibitor.h"
#include "store/FirmwareStore.h"
#include "store/FirmwareStoreReports.h"
#include "store/WebUpdateReceiver.h"

class WebDownloader;
class wxEvtHandler;

// When the engine starts its worker: as it is made, or at StartWorker. A window starts it once
// it is shown: the worker's first scan would otherwise share the processor with the window
// being built.
enum class WorkerStart { Now, Later };

class OKTUAppEngine final : public BrainLinkReports, public WebUpdateReceiver, public FirmwareStoreReports {
public:
    using BrainLinkFactory = std::function<std::unique_ptr<BrainLink>(BrainLinkReports&)>;

    // mainWindow receives every event (not owned). makeBrainLink builds the worker (never
    // null) with what it reports to; the engine owns it and calls its Init as start says.
    // The store's retries and the web check's pauses are waited on clock. With onlyBrainAt
    // (a USB port path) the engine handles the one robot plugged in there, beside others
    // handled at once by engines of their own: its worker looks at no other brain, and it
    // leaves the settings file and the history's running rows, which belong to every robot,
    // to the engine that started them all.
    OKTUAppEngine(wxEvtHandler* mainWindow, const BrainLinkFactory& makeBrainLink, Clock& clock = SystemClock(),
                  WorkerStart start = WorkerStart::Now, const std::string& onlyBrainAt = "");
    ~OKTUAppEngine();
    OKTUAppEngine(const OKTUAppEngine&) = delete;
    OKTUAppEngine& operator=(const OKTUAppEngine&) = delete;

    // Starts the worker made with WorkerStart::Later; once only (GUI thread). A job or scan
    // asked for before waits for it.
    void StartWorker();
    // While other engines handle the brains connected (a hub station), this one's worker is
    // stopped: it opens, scans and writes nothing, and a job asked of it is refused as busy.
    // Only while no update runs (GUI thread). TakeUpScanning makes a worker anew and starts it.
    void StandAside();
    void TakeUpScanning();
    bool StandingAside() const { return m_standingAside; }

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

    // The handling of the worker's reports: the worker's own reports arrive through the
    // report queue and are handled on its thread.
    void SetDeviceStatus(int type, int count, const std::string& deviceVersion) override;
    void PostPortState(const PortState& portState) override;
    void ReportBrainIdentity(const BrainIdentity& identity) override;
    void ReportMultipleBrains() override;
    // Told once, until a brain is understood again or none is there.
    void ReportBrainNotUnderstood() override;
    // Records the robot seen (RobotSightings) and posts the picture of the scan: EVT_SCAN_COMPLETED.
    void ScanFinished() override;
    void ShowUpgradeWait() override;
    void BrainReappeared() override;
    void ShowInformation(const std::string& text) override;

    // Upgrades.
    void QueueUpgrade(UpgradeMode mode, DeviceType type, const std::string& path, int port);
    // Queues the stored firmware of every device of the plan in one run; a device with none
    // stored is left out (the summary and the history say so) while the rest are written.
    void QueueStoredUpdates(const std::vector<PlannedUpdate>& plan);
    void StartNextUpgrade();
    void ReportUpgradeProgress(int type, int port, int percent) override;
    void ReportUpdatePhase(int type, int port, UpdatePhase phase) override;
    void UpgradeSucceeded(int type, int port) override;
    void UpgradeFailed(int type, int port, const Error& error) override;
    // Recorded in the history; the device's version after comes from the next scan.
    void ForcedPortUpdate(int type, int port, bool started) override;
    // Whether a run of the queue is under way: from the first accepted request until the
    // summary of the last one was posted.
    bool UpgradeInProgress();
    // How many upgrades the run under way holds, done ones included (0 when none runs).
    int UpgradeRunLength();
    // Drops every queued upgrade; the one being written finishes (a write is never cut).
    void StopAfterCurrentUpgrade();
    // Before each device's write the computer's power is judged (app/PowerRule.h): on a low
    // battery the device is not started, unless the user chose to write anyway here.
    void WriteOnLowBattery(bool yes) { m_writeOnLowBattery = yes; }
    // The power as a new run would find it, the user's choice to write anyway left out.
    PowerVerdict PowerNow() { return JudgePower(m_power.Read(), false); }
    // Returns once every report the worker and the web downloader made before the call has
    // been handled (its events posted). Not from a report's handling.
    void WaitUntilReportsHandled() { m_reportQueue.Drain(); }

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
    // a check is registered, or when its thread could not start. The engine posts how the
    // check goes (app/WebCheckEvents.h). The window calls WebDownloaderFinished after a
    // manifest failure and WebDownloaderComplete after completion; both forget the check
    // (it has reported its end, so the wait for its thread is short). Destroying the
    // engine stops a running check and waits for its thread.
    bool CheckForNewVersions();
    // Abandons a running check: nothing more of it is reported, and the wait for its thread
    // is at most about a second (a transfer notices within that time).
    void CancelWebCheck();
    bool WebCheckRunning() const { return m_webDownloader != nullptr; }
    void WebDownloaderFinished();
    void WebDownloaderComplete();

    // What the last web check learned (handed over on the report thread).
    void SetApplicationUpdate(const std::string& url, const std::string& version) override;
    std::string GetApplicationUpdateVersion();
    std::string GetApplicationUpdateUrl();
    void SetUpdatedDeviceTypes(const std::vector<std::string>& types) override;
    std::vector<std::string> GetUpdatedDeviceTypes();
    void SetImagesNotAsSigned(const std::vector<std::string>& types) override;
    std::vector<std::string> GetImagesNotAsSigned();
    void SetExpiredListUsed(const std::string& date) override;
    // The expiry date of a folder's signed list the last check used past it; empty when none.
    std::string GetExpiredListUsed();
    void SetFailedDownloads(const std::vector<FailedDownload>& failed) override;
    std::vector<FailedDownload> GetFailedDownloads();
    void SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) override;
    // The first refused lines of the last list read; total is set to how many were refused.
    std::vector<ManifestRefusal> GetRefusedLines(int& total);
    bool UsesFirmware(const std::string& deviceType, const std::string& environment) const override {
        return IsKnownFirmware(deviceType, environment);
    }
    // How the check goes, posted to the window.
    void ListRead() override;
    void CheckProgress(int percent) override;
    void ListFailed(int status, long httpStatus, const ListFailure& failure) override;
    void CheckCompleted() override;

    // What the store says about its file, told to the user.
    void StoreSetAside(const std::string& keptAs, const std::string& reason) override;
    void StoreCannotSave(const std::string& reason, const std::string& folder) override;
    void StoreReopened(const std::string& path) override;

    // Checks every page of the store on a thread of its own (once): a damaged store is then
    // set aside and told, and the versions are read again. Called once a start's window is
    // up, as the check reads the whole file.
    void CheckStoreInBackground();

    FirmwareStore& Store() { return m_store; }
    wxEvtHandler* MainWindow() const { return m_mainWindow; }
    const std::string& DataDirectory() const { return m_dataDirectory; }

private:
    // Shows text to the user.
    void Tell(const std::string& text);
    // runsFirmware: false for a brain present only as its boot loader.
    void DeviceSeen(int type, int port, bool present, const std::string& version, bool runsFirmware = true);
    // Ends a finished run of the queue: records it in the history, asks for a scan, then
    // posts its summary.
    void FinishSession();
    // Records ended steps; one the history refused is told in the run's summary.
    void RecordEnded(const std::vector<UpdateStep>& steps);
    // Ends the step being written as failed with error's sentence, recorded when record; the
    // next step is not started.
    void EndFailed(int type, int port, const Error& error, bool record);
    // Adds the device's image to the run; tells the user when there is none to write. The
    // run starts its next step only when asked.
    void AddUpgrade(UpgradeMode mode, DeviceType type, const std::string& path, int port);
    void ForgetWebCheck();
    int HandToWorker(const UpgradeRequest& request);
    // Judges the power before the started step is handed to the worker: false when it was
    // refused (and ended as not started); a warning is told at the run's first step.
    bool PowerAllowsWriting(const UpdateStepStarted& started);
    // Runs call on the worker unless it has been stopped; returns ifStopped then.
    template <typename Call>
    int CallWorker(Call call, int ifStopped = kBrainLinkBusy);
    // What the worker has reported so far, judged against the stored versions.
    ScanPicture ScanSoFar();

    wxEvtHandler* m_mainWindow;
    Clock& m_clock;
    std::string m_dataDirectory;
    FirmwareStore m_store{m_clock};  // after the clock it waits on
    StoredVersions m_storedVersions;  // its retry thread is stopped first thing in the destructor
    HistoryRecorder m_history;
    RobotSightings m_sightings{m_store};
    ScanAssembly m_scan;
    UpdateRun m_run;
    WebCheckResults m_webResults;
    // Held from the first device's write until the run's end.
    WriteInhibitor m_inhibitor;
    PowerSupply m_power;
    std::atomic<bool> m_writeOnLowBattery{false};
    std::thread m_storeCheck;  // stopped first thing in the destructor: it calls into the worker
    // Every report is handled on its thread; it stops after the worker, handling what the
    // worker reported last.
    ReportQueue m_reportQueue;
    QueuedReports m_queuedReports{m_reportQueue, *this, *this};
    // The registered check, from its start until the window has handled its last event.
    // Declared after everything its thread uses, so that it goes first.
    std::unique_ptr<WebDownloader> m_webDownloader;
    // Set while a cancelled check's last reports are handled: they tell the window nothing.
    std::atomic<bool> m_webCheckAbandoned{false};
    // The worker; taken out (under the lock, exclusively) and stopped before the report
    // queue, so a report being handled never calls into a worker being destroyed.
    std::shared_mutex m_workerLock;
    std::unique_ptr<BrainLink> m_brainLink;
    bool m_workerStarted = false;  // GUI thread only
    const BrainLinkFactory m_makeBrainLink;
    bool m_standingAside = false;  // GUI thread only
    // A robot the store refused to record was told; until a robot is recorded again (report thread).
    bool m_toldRobotNotRecorded = false;
    // Expires with the engine: what it left in the window's queue of calls then does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    const std::string m_onlyBrainAt;
    bool m_toldNotUnderstood = false;  // report thread only
};
