// The classes the engine hands its concerns to, each on its own: the report queue, the run
// of updates, the history recorder, the stored versions, the web check's results and the
// loading of an image.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/DeviceCatalog.h"
#include "app/HistoryRecorder.h"
#include "app/Settings.h"
#include "app/SourceKeys.h"
#include "app/ReportQueue.h"
#include "app/StoredVersions.h"
#include "app/UpdateImageLoad.h"
#include "app/UpdateRun.h"
#include "app/UserFolders.h"
#include "app/WebCheckResults.h"
#include "store/FirmwareStore.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RecordingBrainLink.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

// Three threads post 100 numbered reports each. How the threads interleave is left open: only the
// order within one reporter and the single handling thread are required.
TEST(ReportQueueTest, HandlesReportsOfManyThreadsInOrderOnItsOwnThread) {
    ReportQueue queue;
    std::vector<int> handled;  // only the queue's thread writes it
    std::thread::id handler;
    std::atomic<bool> otherThread{false};
    // Each reporter's reports keep their order; each is handled on the queue's thread.
    std::vector<std::thread> reporters;
    for (int reporter = 0; reporter < 3; ++reporter)
        reporters.emplace_back([&, reporter] {
            for (int i = 0; i < 100; ++i)
                queue.Post([&, value = reporter * 1000 + i] {
                    // A default thread id stands for no thread, so the first report handled
                    // records its thread and each later one is compared with it.
                    if (handler == std::thread::id{}) handler = std::this_thread::get_id();
                    otherThread = otherThread || handler != std::this_thread::get_id();
                    handled.push_back(value);
                });
        });
    for (std::thread& reporter : reporters) reporter.join();
    // The results are plain variables without a lock. Draining before they are read is what keeps
    // the queue's thread from writing them at the same time.
    queue.Drain();  // everything posted before is handled when it returns
    ASSERT_EQ(handled.size(), 300u);
    EXPECT_FALSE(otherThread);
    EXPECT_NE(handler, std::this_thread::get_id());
    for (int reporter = 0; reporter < 3; ++reporter) {
        std::vector<int> own;
        for (int value : handled)
            if (value / 1000 == reporter) own.push_back(value % 1000);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(own.at(i), i) << reporter;
    }
}

// The locked gate holds the first report inside its handler, which keeps the second one queued
// behind it. Stop is called on a thread of its own because it has to wait for both, and the gate
// is opened only here. Whether Stop or the unlocking comes first, both reports must be handled.
TEST(ReportQueueTest, StopHandlesWhatIsQueuedAndDropsLaterReports) {
    std::vector<std::string> handled;
    std::mutex gate;
    std::unique_lock<std::mutex> holdFirst(gate);
    ReportQueue queue;
    queue.Post([&] { std::lock_guard<std::mutex> wait(gate); handled.push_back("first"); });
    queue.Post([&] { handled.push_back("second"); });
    std::thread stopper([&] { queue.Stop(); });
    holdFirst.unlock();
    stopper.join();
    // Posting to a stopped queue is allowed and does nothing. Were the report kept, the final
    // comparison would find three entries.
    queue.Post([&] { handled.push_back("after the stop"); });
    queue.Drain();  // returns at once: nothing is pending
    EXPECT_EQ(handled, (std::vector<std::string>{"first", "second"}));
}

// The version defaults to "2", which the scan cases below treat as the version written.
UpdateStep Step(int type, int port, const std::string& versionAfter = "2") {
    UpdateStep step;
    step.type = type;
    step.port = port;
    step.source = kStoreSource;
    step.versionAfter = versionAfter;
    return step;
}

UpgradeRequest Request(int type, int port) { return UpgradeRequest{type, {1, 2, 3}, port}; }

// Queues a step for each device and starts the first.
void StartFirstOfTwo(UpdateRun& run, int firstType, int firstPort, int secondType, int secondPort) {
    run.Add(Step(firstType, firstPort), Request(firstType, firstPort));
    run.Add(Step(secondType, secondPort), Request(secondType, secondPort));
    UpgradeRequest request;
    UpdateStepStarted started;
    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(run.StartNext(request, started), UpdateRun::Next::Started);
}

// Follows the four answers of StartNext: Idle with nothing queued, Started when a request is
// handed out, Writing while that step is still open, and Finished once every step has ended.
// Succeed or Fail closes the open step, and Take hands over the summary and returns the run to
// Idle.
TEST(UpdateRunTest, HandsOutOneRequestAtATimeAndEndsWhenAllEnded) {
    UpdateRun run;
    UpgradeRequest request;
    UpdateStepStarted started;
    EXPECT_EQ(run.StartNext(request, started), UpdateRun::Next::Idle);
    run.Add(Step(BRAIN, 0), Request(BRAIN, 0));
    run.Add(Step(MOTOR, 3), Request(MOTOR, 3));
    EXPECT_TRUE(run.Holds(MOTOR, 3, kStoreSource));
    EXPECT_FALSE(run.Holds(MOTOR, 4, kStoreSource));

    ASSERT_EQ(run.StartNext(request, started), UpdateRun::Next::Started);
    EXPECT_EQ(request.type, BRAIN);
    EXPECT_EQ(started.number, 1);
    EXPECT_EQ(started.total, 2);
    EXPECT_EQ(run.StartNext(request, started), UpdateRun::Next::Writing);
    EXPECT_EQ(run.Current().type, BRAIN);
    EXPECT_EQ(run.Succeed().outcome, UpdateOutcome::Succeeded);

    ASSERT_EQ(run.StartNext(request, started), UpdateRun::Next::Started);
    EXPECT_EQ(request.port, 3);
    EXPECT_EQ(run.Fail("The motor stopped answering.").reason, "The motor stopped answering.");
    // A failed last step still ends the run as Finished, and its summary counts both steps.
    EXPECT_EQ(run.StartNext(request, started), UpdateRun::Next::Finished);
    const UpdateSummary summary = run.Take();
    ASSERT_EQ(summary.steps.size(), 2u);
    EXPECT_FALSE(run.Active());
    EXPECT_EQ(run.StartNext(request, started), UpdateRun::Next::Idle);
}

// What the scan reports of the device being written decides whether its write counts: a
// report of another device (or none at all) changes nothing.
TEST(UpdateRunTest, WriteIsUnconfirmedWhenTheDeviceCameBackWrongAndTheRestIsDropped) {
    ExpectLog(wxLOG_Error, "The MOTOR was written but is not confirmed: Written and checked, but the Motor on port");
    struct Seen { int type; int port; bool present; bool runsFirmware; const char* version; };
    struct Case { const char* name; std::vector<Seen> seen; UpdateOutcome outcome; };
    const Case cases[] = {
        {"nothing seen", {}, UpdateOutcome::Succeeded},
        {"back with the version written", {{MOTOR, 3, true, true, "2"}}, UpdateOutcome::Succeeded},
        {"back with another version", {{MOTOR, 3, true, true, "1"}}, UpdateOutcome::Unconfirmed},
        {"port empty after the write", {{0, 3, false, true, ""}}, UpdateOutcome::Unconfirmed},
        {"another port's device", {{MOTOR, 4, true, true, "1"}}, UpdateOutcome::Succeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun run;
        ASSERT_NO_FATAL_FAILURE(StartFirstOfTwo(run, MOTOR, 3, MOTOR, 4));
        for (const Seen& seen : c.seen) run.DeviceSeen(seen.type, seen.port, seen.present, seen.runsFirmware, seen.version);
        EXPECT_EQ(run.Succeed().outcome, c.outcome);
        const bool dropped = c.outcome != UpdateOutcome::Succeeded;
        UpgradeRequest request;
        UpdateStepStarted started;
        EXPECT_EQ(run.StartNext(request, started), dropped ? UpdateRun::Next::Finished : UpdateRun::Next::Started);
    }
}

TEST(UpdateRunTest, StopAfterCurrentLetsTheWriteFinishAndDropsTheRest) {
    UpdateRun run;
    ASSERT_NO_FATAL_FAILURE(StartFirstOfTwo(run, BRAIN, 0, CONTROLLER, 0));
    // The open write is not cut short: StartNext still answers Writing until Succeed closes it.
    // The step that never began stays in the summary as NotStarted, so the user can be told of it.
    run.StopAfterCurrent();
    UpgradeRequest request;
    UpdateStepStarted started;
    EXPECT_EQ(run.StartNext(request, started), UpdateRun::Next::Writing);
    EXPECT_EQ(run.Succeed().outcome, UpdateOutcome::Succeeded);
    ASSERT_EQ(run.StartNext(request, started), UpdateRun::Next::Finished);
    const UpdateSummary summary = run.Take();
    EXPECT_TRUE(summary.stoppedByUser);
    ASSERT_EQ(summary.steps.size(), 2u);
    EXPECT_EQ(summary.steps[1].outcome, UpdateOutcome::NotStarted);
}

// Gives each test an opened store in its own test folders. Members are destroyed in reverse order,
// so the store goes before the folders that hold its file.
class StoreFixture : public testing::Test {
protected:
    void SetUp() override {
        // The directory has to be there before the store creates its file in it.
        EnsureDirectoryExists(m_folders.DataDirectory());
        ASSERT_EQ(m_store.Open(m_folders.StorePath()), STORE_OK);
    }

    std::vector<UpdateHistoryRow> History() {
        std::vector<UpdateHistoryRow> rows;
        // ASSERT cannot be used in a function that returns a value. A failed read is reported and
        // the rows read so far are returned.
        EXPECT_EQ(m_store.ReadHistory(rows), STORE_OK);
        return rows;
    }

    TestFolders m_folders;
    FirmwareStore m_store;
};

using HistoryRecorderTest = StoreFixture;

TEST_F(HistoryRecorderTest, RowWrittenAheadIsCompletedAndTakesTheVersionOfTheNextScan) {
    int changes = 0;
    HistoryRecorder history(m_store, [&] { ++changes; });
    history.BrainSeen({"SN-7", "1-1"});
    history.DeviceSeen(MOTOR, 3, true, "1");
    UpdateStep step = Step(MOTOR, 3);
    history.FillFromLastScan(step);
    EXPECT_EQ(step.versionBefore, "1");
    EXPECT_EQ(step.serialNumber, "SN-7");

    step.outcome = UpdateOutcome::Running;
    step.startedUtc = UtcTimestampNow();
    ASSERT_TRUE(history.WriteRunning(step, step.historyId).Ok());
    ASSERT_NE(step.historyId, 0);
    ASSERT_EQ(History().size(), 1u);
    EXPECT_EQ(History()[0].result, kHistoryRunning);

    step.outcome = UpdateOutcome::Succeeded;
    step.endedUtc = UtcTimestampNow();
    EXPECT_TRUE(history.Record({step}).Ok());
    history.DeviceSeen(MOTOR, 4, true, "9");  // another port's device: not this row's version
    history.DeviceSeen(MOTOR, 3, true, "2");
    history.DeviceSeen(MOTOR, 3, true, "3");  // only the first scan after the write counts
    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].result, kHistorySucceeded);
    EXPECT_EQ(rows[0].versionBefore, "1");
    EXPECT_EQ(rows[0].versionAfter, "2");
    EXPECT_EQ(rows[0].serialNumber, "SN-7");
    EXPECT_EQ(changes, 3);  // written, completed, version after
}

TEST_F(HistoryRecorderTest, RowsLeftRunningAreInterruptedAndToldOnce) {
    ExpectLog(wxLOG_Warning, "Update history: The last update was interrupted while writing the Robot Brain SN");
    HistoryRecorder history(m_store, [] {});
    UpdateStep step = Step(BRAIN, 0);
    step.serialNumber = "SN-9";
    step.outcome = UpdateOutcome::Running;
    step.startedUtc = UtcTimestampNow();
    int64_t id = 0;
    ASSERT_TRUE(history.WriteRunning(step, id).Ok());
    ASSERT_NE(id, 0);

    const std::string told = history.MarkInterrupted();
    EXPECT_NE(told.find("Robot Brain SN-9"), std::string::npos) << told;
    EXPECT_EQ(History().at(0).result, kHistoryInterrupted);
    EXPECT_EQ(history.MarkInterrupted(), "");
}

using StoredVersionsTest = StoreFixture;

TEST_F(StoredVersionsTest, ReadsTheEnvironmentChosenOnceAndRetriesWhileTheStoreIsHeld) {
    ExpectLog(wxLOG_Warning, "The firmware store is locked by another program");
    ASSERT_TRUE(m_store.StoreFirmware("BRAIN", "1.20", "blocko", reinterpret_cast<const uint8_t*>("b"), 1).Ok());
    ASSERT_TRUE(m_store.StoreFirmware("BRAIN", "1.19", "scriba", reinterpret_cast<const uint8_t*>("s"), 1).Ok());
    FakeClock clock;
    std::mutex lock;
    std::vector<int> changed;
    std::atomic<int> readOnceFree{0};
    StoredVersions versions(
        m_store,
        [&](int type) {
            std::lock_guard<std::mutex> hold(lock);
            changed.push_back(type);
        },
        [&] { ++readOnceFree; }, clock);
    versions.ChooseEnvironment("scriba");
    EXPECT_EQ(versions.Version("BRAIN"), "1.19");
    EXPECT_EQ(changed.size(), std::size(kCatalog));
    versions.ChooseEnvironment("scriba");  // the versions held: nothing read
    EXPECT_EQ(changed.size(), std::size(kCatalog));

    // Another program holds the store: unknown, then read once it is free.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_folders.StorePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    clock.Hold(kStoreRetryMs);
    versions.ChooseEnvironment("blocko");
    EXPECT_FALSE(versions.Known("BRAIN"));
    EXPECT_EQ(versions.Version("BRAIN"), "");
    ASSERT_TRUE(WaitUntil([&] { return clock.Waiting(kStoreRetryMs) == 1; }, 15s));
    sqlite3_close(other);
    clock.Pass(kStoreRetryMs);
    ASSERT_TRUE(WaitUntil([&] { return readOnceFree == 1; }, 15s));
    EXPECT_TRUE(versions.Known("BRAIN"));
    EXPECT_EQ(versions.Version("BRAIN"), "1.20");
    versions.Stop();
}

TEST(WebCheckResultsTest, KeepsWhatTheLastCheckHandedOver) {
    WebCheckResults results;
    results.SetApplicationUpdate("https://example.invalid/app", kApplicationVersion);
    EXPECT_EQ(results.ApplicationUpdateUrl(), "");  // this very version: nothing offered
    EXPECT_EQ(results.ApplicationUpdateVersion(), "");
    results.SetApplicationUpdate("https://example.invalid/app", "9.99");
    EXPECT_EQ(results.ApplicationUpdateUrl(), "https://example.invalid/app");
    EXPECT_EQ(results.ApplicationUpdateVersion(), "9.99");

    results.SetUpdatedDeviceTypes({"BRAIN"});
    results.SetFailedDownloads({{"MOTOR", "1.2", Error()}, {"GYRO_SENSOR", "1.3", Error(ErrorCode::StoreFull)}});
    results.SetRefusedLines({{3, "not a web address"}}, 41);
    EXPECT_EQ(results.UpdatedDeviceTypes(), std::vector<std::string>{"BRAIN"});
    const std::vector<FailedDownload> failed = results.FailedDownloads();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1].deviceType, "GYRO_SENSOR");
    EXPECT_EQ(failed[1].notSaved.Code(), ErrorCode::StoreFull);
    int total = 0;
    const std::vector<ManifestRefusal> refused = results.RefusedLines(total);
    EXPECT_EQ(total, 41);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].line, 3);
}

using UpdateImageLoadTest = StoreFixture;

TEST_F(UpdateImageLoadTest, ImageComesFromTheStoreOrAFileAndIsCheckedBeforeAnythingIsQueued) {
    ExpectLog(wxLOG_Error, "could not be used");
    ExpectLog(wxLOG_Error, "motor.txt was refused");
    WorkerCalls calls;
    RecordingBrainLink worker(calls);
    const std::string path = m_folders.Root() + "/motor.txt";
    std::ofstream(path) << "@0000\n01 02\nq\n";

    UpdateStep fromStore = Step(MOTOR, 3);
    LoadedImage image = LoadUpdateImage(UPGRADE_FROM_STORE, "", m_store, worker, fromStore);
    EXPECT_FALSE(image.usable);
    EXPECT_NE(image.problem.find("No firmware is currently available"), std::string::npos) << image.problem;

    ASSERT_TRUE(m_store.StoreFirmware("MOTOR", "7", "blocko", reinterpret_cast<const uint8_t*>("m"), 1).Ok());
    image = LoadUpdateImage(UPGRADE_FROM_STORE, "", m_store, worker, fromStore);
    ASSERT_TRUE(image.usable);
    EXPECT_EQ(image.bytes, std::vector<uint8_t>{'m'});
    EXPECT_EQ(fromStore.versionAfter, "7");
    EXPECT_EQ(fromStore.origin, "web store 7");
    EXPECT_EQ(fromStore.sha256.size(), 64u);

    UpdateStep fromFile = Step(MOTOR, 3);
    image = LoadUpdateImage(UPGRADE_FROM_FILE, path, m_store, worker, fromFile);
    ASSERT_TRUE(image.usable);
    EXPECT_EQ(fromFile.origin, "file motor.txt");

    UpdateStep missing = Step(MOTOR, 3);
    image = LoadUpdateImage(UPGRADE_FROM_FILE, path + ".gone", m_store, worker, missing);
    EXPECT_FALSE(image.usable);
    EXPECT_NE(image.problem.find("No update was started."), std::string::npos) << image.problem;

    calls.imageProblem = "it has no reset vector";
    UpdateStep refused = Step(MOTOR, 3);
    image = LoadUpdateImage(UPGRADE_FROM_FILE, path, m_store, worker, refused);
    EXPECT_FALSE(image.usable);
    EXPECT_NE(image.problem.find("is not a valid firmware image: it has no reset vector"), std::string::npos)
        << image.problem;
    EXPECT_TRUE(refused.sha256.empty());
}

// With a key set for the source, only an image its key's list named is written, whether the
// user set the key or the machine's keys file did.
TEST_F(UpdateImageLoadTest, WithAKeyOnlyImagesOfListsSignedByItAreWritten) {
    ExpectLog(wxLOG_Error, "The stored firmware for the Motor came from a list not signed, the source's key is");
    ExpectLog(wxLOG_Error, "The stored firmware for the Motor came from a list signed by key");
    const std::string key = "RWT+PIckVIWnHhleXnk0EFLOG+dPxG+gPVj/fVJJEDNFjJnQ/6X/IVtc";
    const std::string keyId = "1EA7855424873CFE";
    WorkerCalls calls;
    RecordingBrainLink worker(calls);
    Settings::WriteText(Settings::kUpdateSource, m_folders.Root());
    Settings::WriteText(Settings::kUpdateSourceKey, key);
    const auto load = [&] {
        UpdateStep step = Step(MOTOR, 3);
        return LoadUpdateImage(UPGRADE_FROM_STORE, "", m_store, worker, step);
    };
    const auto store = [&](const char* version, const std::string& signedBy) {
        ASSERT_TRUE(
            m_store.StoreFirmware("MOTOR", version, "blocko", reinterpret_cast<const uint8_t*>(version), 1, signedBy).Ok());
    };
    store("1", "");
    LoadedImage image = load();
    EXPECT_FALSE(image.usable);
    EXPECT_TRUE(image.bytes.empty());
    EXPECT_NE(image.problem.find("did not come from a list signed by key " + keyId), std::string::npos) << image.problem;
    store("2", keyId);
    EXPECT_TRUE(load().usable);

    // The machine's keys file holds whatever the user set.
    Settings::Delete(Settings::kUpdateSourceKey);
    EXPECT_TRUE(load().usable) << "an unsigned source writes what it has";
    std::filesystem::create_directories(std::filesystem::path(MachineKeysFile()).parent_path());
    std::ofstream(MachineKeysFile()) << "# the school's stick\n" << m_folders.Root() << "\t" << key << "\n";
    store("3", "0000000000000001");
    EXPECT_FALSE(load().usable);
    store("4", keyId);
    EXPECT_TRUE(load().usable);
}

}  // namespace
