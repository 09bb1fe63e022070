#pragma once
// The one object between the window (or the console) and everything that does work: it owns
// the brain link worker, the firmware store and the web check, and routes. What the worker
// and the web downloader report arrives on one queue and is handled on its one thread; each
// report becomes an event for the window, and only the engine posts to it. The models live
// beside it: the run of updates (UpdateRun), the stored versions (StoredVersions), the
// history (HistoryRecorder); the check for new versions (EngineWebCheck) and what the engine
// offers of the store to the window (StoreAndHistory) are classes of their own.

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
#include "app/EngineWebCheck.h"
#include "app/HistoryRecorder.h"
#include "app/LoggedStoreReports.h"
#include "app/PowerRule.h"
#include "app/PowerSupply.h"
#include "app/QueuedReports.h"
#include "app/ReportQueue.h"
#include "app/RobotSightings.h"
#include "app/ScanPicture.h"
#include "app/StoreAndHistory.h"
#include "app/StoredVersions.h"
#include "app/UpdateImageLoad.h"
#include "app/UpdateRun.h"
#include "app/UpdateSession.h"
#include "app/WriteInhibitor.h"
#include "store/FirmwareStore.h"

class wxEvtHandler;

// When the engine starts its worker: as it is made, or at StartWorker. A window starts it once
// it is shown: the worker's first scan would otherwise share the processor with the window
// being built.
enum class WorkerStart { Now, Later };

class OKTUAppEngine final : public BrainLinkReports {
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
    // Told in the user's words; the factory job's failure is logged.
    void ReportUnusableBrain(const Error& why) override;
    // Logged.
    void ReportWorkerFailure(const Error& error) override;
    void FactoryJobEnded(FactoryJob job, const Error& result) override;

    // Updates.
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
    bool UpdateInProgress();
    // How many updates the run under way holds, done ones included (0 when none runs).
    int UpdateRunLength();
    // Drops every queued update; the one being written finishes (a write is never cut).
    void StopAfterCurrentUpdate();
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
    Error ForcePortUpdate(int port);
    Error SetBrainSerialNumber(int number);
    Error EraseCatalog();
    Error EraseEntireEeprom();
    Error WriteDefaultEeprom();
    // The factory menu's "Log Communications" switch: saved, and passed to the worker.
    void SetLogCommunications(bool on);

    // The check for new versions and what it learned.
    EngineWebCheck& WebCheck() { return m_webCheck; }

    // Checks every page of the store on a thread of its own (once): a damaged store is then
    // set aside and told, and the versions are read again. Called once a start's window is
    // up, as the check reads the whole file.
    void CheckStoreInBackground();

    // The history to read, the firmware to save for other computers.
    StoreAndHistory& StoredFirmware() { return m_storeAndHistory; }
    // The store itself, for the tests to fill and look into.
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
    void AddUpdate(UpgradeMode mode, DeviceType type, const std::string& path, int port);
    Error HandToWorker(const UpgradeRequest& request);
    // Judges the power before the started step is handed to the worker: false when it was
    // refused (and ended as not started); a warning is told at the run's first step.
    bool PowerAllowsWriting(const UpdateStepStarted& started);
    // Runs call on the worker unless it has been stopped; returns ifStopped then.
    template <typename Call>
    Error CallWorker(Call call, const Error& ifStopped = WorkerBusyError());
    // What the worker has reported so far, judged against the stored versions.
    ScanPicture ScanSoFar();

    wxEvtHandler* m_mainWindow;
    Clock& m_clock;
    std::string m_dataDirectory;
    FirmwareStore m_store{m_clock};  // after the clock it waits on
    StoredVersions m_storedVersions;  // its retry thread is stopped first thing in the destructor
    HistoryRecorder m_history;
    StoreAndHistory m_storeAndHistory;  // tells the user what the store says about its file
    RobotSightings m_sightings{m_store};
    ScanAssembly m_scan;
    UpdateRun m_run;
    // Held from the first device's write until the run's end.
    WriteInhibitor m_inhibitor;
    PowerSupply m_power;
    std::atomic<bool> m_writeOnLowBattery{false};
    std::thread m_storeCheck;  // stopped first thing in the destructor: it calls into the worker
    // Every report is handled on its thread; it stops after the worker, handling what the
    // worker reported last.
    ReportQueue m_reportQueue;
    QueuedReports m_queuedReports{m_reportQueue, *this, m_webCheck};
    // Declared after everything its downloader's thread uses; stopped first thing in the destructor.
    EngineWebCheck m_webCheck{{m_mainWindow, m_queuedReports, m_store, m_clock, [this] { m_reportQueue.Drain(); },
                               [this] { RequestPoll(); }}};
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
