#include "app/OKTUAppEngine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/FailureSentences.h"
#include "app/Settings.h"
#include "app/UserFolders.h"
#include "store/WebDownloader.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RecordingBrainLink.h"
#include "tests/support/SlowHttpServer.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StoreClock.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

class EngineTest : public testing::Test {
protected:
    void SetUp() override { StartEngine(); }

    void StartEngine() {
        m_engine.reset();
        WaitForTheStoreInRealTime(m_clock);
        m_engine = std::make_unique<OKTUAppEngine>(
            &m_window, [this](BrainLinkReports&) { return std::make_unique<RecordingBrainLink>(m_calls); }, m_clock);
    }

    void StoreImage(const char* type, const char* version, const char* environment, const std::string& bytes,
                    const std::string& origin = std::string()) {
        ASSERT_TRUE(m_engine->Store().StoreFirmware(type, version, environment,
                                                    reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                    std::string(), origin).Ok());
    }

    // The history rows, newest first: "type@port result before->after source (reason)".
    std::vector<std::string> HistoryLines() {
        std::vector<UpdateHistoryRow> rows;
        EXPECT_EQ(m_engine->Store().ReadHistory(rows), STORE_OK);
        std::vector<std::string> lines;
        for (const UpdateHistoryRow& row : rows) {
            EXPECT_FALSE(row.startedUtc.empty());
            // The stamps compare as text. A row that is still running has an empty end, which
            // sorts before its start and fails here, so HistoryLines suits finished rows only.
            EXPECT_LE(row.startedUtc, row.endedUtc);
            lines.push_back(row.deviceType + "@" + std::to_string(row.port) + " " + row.result + " " +
                            row.versionBefore + "->" + row.versionAfter + " " + row.source +
                            (row.reason.empty() ? "" : " (" + row.reason + ")"));
        }
        return lines;
    }

    // Returns an empty row when the history is empty, so a missing row shows up as a failed
    // comparison and not as an access past the end.
    UpdateHistoryRow NewestHistoryRow() {
        std::vector<UpdateHistoryRow> rows;
        EXPECT_EQ(m_engine->Store().ReadHistory(rows, 1), STORE_OK);
        return rows.empty() ? UpdateHistoryRow{} : rows[0];
    }

    // Returns the names of the worker calls recorded since the last call and forgets them. The
    // recorded arguments and images go too, so a test that needs those must read them first.
    std::vector<std::string> WorkerNames() {
        std::vector<std::string> names = m_calls.names;
        // The recorded lists are emptied, while the prepared answers, the image problem and the
        // settings are carried over. The initialiser goes by position, so it has to follow the
        // order of the fields in WorkerCalls.
        m_calls = WorkerCalls{{}, {}, {}, m_calls.answer, {}, m_calls.initAnswer, m_calls.imageProblem, m_calls.settings};
        return names;
    }

    TestFolders m_folders;
    EventRecorder m_window;
    WorkerCalls m_calls;
    FakeClock m_clock;  // the store's retries and the web check's pauses take no time
    // Declared last so that it is destroyed first: the engine has been given the window and the
    // clock, and its worker writes to m_calls.
    std::unique_ptr<OKTUAppEngine> m_engine;
};

using Names = std::vector<std::string>;

TEST(DeviceCatalogTest, KeyTextsAndCodes) {
    EXPECT_EQ(GetDeviceTypeName(256), "BRAIN");
    EXPECT_EQ(GetDeviceTypeName(7), "SONAR_SENSOR");
    // 8 lies next to SONAR_SENSOR's 7, and 255 and 258 lie next to BRAIN's 256 and CONTROLLER's
    // 257, so a range that is off by one shows up here.
    for (int outside : {0, 1, 5, 8, 255, 258}) EXPECT_EQ(GetDeviceTypeName(outside), "") << outside;
    EXPECT_EQ(GetDeviceType("GYRO_SENSOR"), GYRO_SENSOR);
    // Names must match exactly: another case or a trailing blank gives 0, the same as an unknown
    // name.
    for (const char* outside : {"", "motor", "Brain", "MOTOR ", "NONE"}) EXPECT_EQ(GetDeviceType(outside), 0) << outside;
}

TEST_F(EngineTest, StartsWorkerOpensStoreAndReportsStoredVersionsInCatalogueOrder) {
    // SetUp has already built the engine, so its start-up calls and events are recorded before the
    // test body begins.
    EXPECT_EQ(WorkerNames(), Names{"Init"});
    EXPECT_TRUE(FileExists(m_folders.StorePath()));
    EXPECT_EQ(m_engine->Store().GetUserVersion(), kFirmwareSchemaVersion);

    std::vector<int> types;
    for (const RecordedEvent& event : m_window.OfType(EVT_STORED_VERSION_CHANGED)) types.push_back(event.number);
    // There is one event per device type even though the store is empty. The order is not numeric:
    // BRAIN is 256 and comes before MOTOR, which is 2.
    EXPECT_EQ(types, (std::vector<int>{BRAIN, CONTROLLER, MOTOR, LED_SENSOR, RGB_SENSOR, GYRO_SENSOR, SONAR_SENSOR}));
    EXPECT_EQ(m_engine->GetStoredVersion("BRAIN"), "");
}

// The worker reads no settings itself: what it needs comes with its start.
TEST_F(EngineTest, GivesTheWorkerTheSettingsItNeedsAtItsStart) {
    // With no settings written yet, these are the defaults: brain writes are verified and
    // communications are not logged.
    EXPECT_TRUE(m_calls.settings.verifyBrainWrites);
    EXPECT_FALSE(m_calls.settings.logCommunications);
    Settings::WriteBool(Settings::kVerifyBrainWrites, false);
    Settings::WriteBool(Settings::kLogCommData, true);
    // The settings reach the worker through its start, so the changed values are looked for after
    // a restart.
    StartEngine();
    EXPECT_FALSE(m_calls.settings.verifyBrainWrites);
    EXPECT_TRUE(m_calls.settings.logCommunications);
}

TEST_F(EngineTest, DeviceStatusJudgesBrainAndControllerByExactText) {
    StoreImage("BRAIN", "1.20", "blocko", "b");
    StoreImage("CONTROLLER", "1.2", "blocko", "c");
    // StoreImage went past the engine, so its stored versions are read again before any status is
    // judged against them.
    m_engine->RefreshStoredVersions();
    m_window.Take();

    // A brain in its boot loader has no version, and is never current.
    struct Case { int type; int count; const char* reported; const char* version; bool needsUpdate; const char* stored; };
    // The controller's 1.20 differs from the stored 1.2 as text, so it needs an update. The boot
    // loader mark has its special meaning for the brain only; for the controller it is one more
    // text that differs. An absent brain and a motor with nothing stored need no update.
    const Case cases[] = {
        {BRAIN, 1, "1.20", "1.20", false, "1.20"},
        {BRAIN, 1, kBrainInBootLoaderVersion, "", true, "1.20"},
        {BRAIN, 0, "", "", false, "1.20"},
        {CONTROLLER, 1, "1.20", "1.20", true, "1.2"},
        {CONTROLLER, 1, "0.00", "0.00", true, "1.2"},
        {CONTROLLER, 1, kBrainInBootLoaderVersion, kBrainInBootLoaderVersion, true, "1.2"},
        {MOTOR, 1, "9", "9", false, ""},
    };
    for (const Case& c : cases) m_engine->SetDeviceStatus(c.type, c.count, c.reported);
    const std::vector<RecordedEvent> events = m_window.OfType(EVT_DEVICE_STATUS);
    // Events and cases are paired by index below, so their numbers must agree first.
    ASSERT_EQ(events.size(), std::size(cases));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].status.type, cases[i].type);
        EXPECT_EQ(events[i].status.count, cases[i].count);
        EXPECT_EQ(events[i].status.deviceVersion, cases[i].version);
        EXPECT_EQ(events[i].status.needsUpdate, cases[i].needsUpdate);
        EXPECT_EQ(events[i].status.storeVersion, cases[i].stored);
        // Case 1 is the brain in its boot loader. Case 5 reports the same text for a controller
        // and must not set the flag.
        EXPECT_EQ(events[i].status.inBootLoader, i == 1);
    }
}

TEST_F(EngineTest, EnvironmentChangeRereadsVersionsAndPolls) {
    StoreImage("BRAIN", "1.20", "blocko", "b");
    StoreImage("BRAIN", "1.19", "scriba", "s");
    m_engine->RefreshStoredVersions();
    // Drops the calls recorded so far, so that the rescan seen below can only come from the change
    // of environment.
    WorkerNames();
    m_window.Take();

    m_engine->SetEnvironment("scriba");
    EXPECT_EQ(m_engine->GetStoredVersion("BRAIN"), "1.19");
    // All seven types are announced again, not just the brain, whose version is the one that
    // differs.
    EXPECT_EQ(m_window.OfType(EVT_STORED_VERSION_CHANGED).size(), 7u);
    EXPECT_EQ(WorkerNames(), Names{"RequestRescan"});
    // The device's 1.20 is higher than scriba's 1.19, yet an update is offered: the versions are
    // tested for being different, not for which is newer.
    m_engine->SetDeviceStatus(BRAIN, 1, "1.20");
    EXPECT_TRUE(m_window.OfType(EVT_DEVICE_STATUS).back().status.needsUpdate);
}

// Another program holding the store must not hold the window: start-up and an environment
// click give up on it after a moment, its rows are unknown (no update offered), one line
// is logged, and the versions are read again once it lets go.
TEST_F(EngineTest, LockedStoreShowsUnknownVersionsAndIsReadAgainOnceFree) {
    ExpectLog(wxLOG_Warning, "The firmware store is locked by another program");
    StoreImage("BRAIN", "1.30", "blocko", "b");
    m_engine.reset();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_folders.StorePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    m_calls = WorkerCalls{};
    m_clock.Hold(kStoreRetryMs);

    StartEngine();
    m_engine->SetEnvironment("blocko");
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, BRAIN, "", 0);
    // The window's calls wait only the window's short patience (SQLite gets what is left
    // of it), never the long one of the threads behind it.
    EXPECT_GT(m_clock.Limits(kWindowStoreWaitMs), 0);
    EXPECT_EQ(m_clock.Limits(kStoreBusyTimeoutMs), 0);
    EXPECT_FALSE(m_engine->IsStoredVersionKnown("BRAIN"));
    m_engine->SetDeviceStatus(BRAIN, 1, "1.00");
    const DeviceStatus status = m_window.OfType(EVT_DEVICE_STATUS).back().status;
    EXPECT_FALSE(status.storeVersionKnown);
    EXPECT_FALSE(status.needsUpdate);
    const auto info = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].text.find("in use by another program"), std::string::npos) << info[0].text;
    EXPECT_EQ(log.Count("locked by another program"), 1);

    const auto rescans = std::count(m_calls.names.begin(), m_calls.names.end(), "RequestRescan");
    // The retry waits its 2 s, then reads the store again.
    ASSERT_TRUE(WaitUntil([&] { return m_clock.Waiting(kStoreRetryMs) == 1; }, 15s));
    EXPECT_EQ(m_clock.Waits(Deadline{"kStoreRetryMs", 2000}), 1);
    EXPECT_FALSE(m_engine->IsStoredVersionKnown("BRAIN"));
    sqlite3_close(other);
    m_clock.Pass(kStoreRetryMs);
    ASSERT_TRUE(WaitUntil([&] { return m_engine->IsStoredVersionKnown("BRAIN"); }, 15s));
    EXPECT_EQ(m_engine->GetStoredVersion("BRAIN"), "1.30");
    m_engine.reset();  // joins the retry, which asks the worker for fresh statuses
    EXPECT_EQ(std::count(m_calls.names.begin(), m_calls.names.end(), "RequestRescan"), rescans + 1);
    EXPECT_EQ(log.Count("locked by another program"), 1);
    EXPECT_TRUE(DamagedCopiesOf(m_folders.StorePath()).empty());
}

// Damaged files found at start are kept aside and told once each; the next start finds
// nothing to tell.
TEST_F(EngineTest, DamagedFilesAtStartAreToldOnceEach) {
    ExpectLog(wxLOG_Error, ".conf cannot be read");
    ExpectLog(wxLOG_Error, "Firmware.db is damaged");
    m_engine.reset();
    WriteFile(m_folders.StorePath(), std::string(5000, 'x'));
    WriteFile(UserConfigFile(), "=\n");
    LogCapture log;
    StartEngine();
    std::vector<std::string> texts;
    for (const RecordedEvent& event : m_window.OfType(EVT_INFORMATION)) texts.push_back(event.text);
    ASSERT_EQ(texts.size(), 2u);
    const auto storeCopies = DamagedCopiesOf(m_folders.StorePath());
    const auto settingsCopies = DamagedCopiesOf(UserConfigFile());
    ASSERT_EQ(storeCopies.size(), 1u);
    ASSERT_EQ(settingsCopies.size(), 1u);
    EXPECT_NE(texts[0].find("settings file could not be read"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(settingsCopies[0]), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("was damaged"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find(storeCopies[0]), std::string::npos) << texts[1];
    EXPECT_EQ(log.Count("Firmware store " + m_folders.StorePath() + " is damaged ("), 1);
    EXPECT_EQ(log.Count("kept as " + storeCopies[0] + ", a new one was created"), 1);
    EXPECT_EQ(m_engine->Store().GetUserVersion(), kFirmwareSchemaVersion);

    m_window.Take();
    StartEngine();
    EXPECT_TRUE(m_window.OfType(EVT_INFORMATION).empty());
}

TEST_F(EngineTest, StoreThatCannotSaveIsToldWithReasonAndFolder) {
    ExpectLog(wxLOG_Error, "Downloaded firmware cannot be saved in");
    m_engine.reset();
    std::filesystem::remove(m_folders.StorePath());
    std::filesystem::create_directories(m_folders.StorePath());
    LogCapture log;
    StartEngine();
    EXPECT_EQ(log.Count("Downloaded firmware cannot be saved in " + m_folders.DataDirectory() + ": "), 1);
    const auto info = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].text.rfind("Downloaded firmware cannot be saved: ", 0), 0u) << info[0].text;
    EXPECT_NE(info[0].text.find("Folder: " + m_folders.DataDirectory()), std::string::npos) << info[0].text;
}

TEST_F(EngineTest, QueuedUpdatesRunOneAtATime) {
    StoreImage("MOTOR", "12", "blocko", "motor image");
    WorkerNames();
    m_window.Take();

    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 1);
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 4);
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 9);
    EXPECT_EQ(WorkerNames(), Names{"Device"});

    m_engine->UpgradeSucceeded(MOTOR, 1);
    EXPECT_EQ(m_calls.arguments, std::vector<int>{4});
    EXPECT_EQ(std::string(m_calls.images[0].begin(), m_calls.images[0].end()), "motor image");
    WorkerNames();
    m_engine->UpgradeSucceeded(MOTOR, 4);
    EXPECT_EQ(m_calls.arguments, std::vector<int>{9});
    WorkerNames();
    m_engine->UpgradeSucceeded(MOTOR, 9);
    EXPECT_EQ(WorkerNames(), Names{"RequestRescan"});

    EXPECT_EQ(m_window.OfType(EVT_UPGRADE_STARTED).size(), 3u);
    const auto completed = m_window.OfType(EVT_DEVICE_UPGRADE_COMPLETE);
    ASSERT_EQ(completed.size(), 3u);
    EXPECT_EQ(completed[1].progress.port, 4);
    EXPECT_EQ(completed[1].progress.percent, 100);
}

TEST_F(EngineTest, FailureDiscardsTheRestOfTheQueueAndPolls) {
    ExpectLog(wxLOG_Error, "Update of the Motor on port");
    StoreImage("MOTOR", "12", "blocko", "m");
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 1);
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 2);
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 3);
    WorkerNames();
    m_window.Take();

    m_engine->UpgradeFailed(MOTOR, 1, Error(ErrorCode::NoAnswer));
    EXPECT_EQ(WorkerNames(), Names{"RequestRescan"});
    EXPECT_TRUE(m_window.OfType(EVT_UPGRADE_STARTED).empty());
    const auto failed = m_window.OfType(EVT_DEVICE_UPGRADE_FAILED);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].progress.percent, 0);
}

// What a run of the queue came to, as (type, port, outcome, before, after, reason) lines.
std::vector<std::string> Lines(const UpdateSummary& summary) {
    std::vector<std::string> lines;
    for (const UpdateStep& s : summary.steps)
        lines.push_back(std::to_string(s.type) + "@" + std::to_string(s.port) + " " +
                        std::to_string(static_cast<int>(s.outcome)) + " " + s.versionBefore + "->" + s.versionAfter +
                        (s.reason.empty() ? "" : " (" + s.reason + ")"));
    return lines;
}
// Taken from the enum, so the expected lines stay right if its values are renumbered.
const std::string kDone = std::to_string(static_cast<int>(UpdateOutcome::Succeeded));
const std::string kFailed = std::to_string(static_cast<int>(UpdateOutcome::Failed));
const std::string kNotStarted = std::to_string(static_cast<int>(UpdateOutcome::NotStarted));

TEST_F(EngineTest, RunOfTheQueueNumbersItsStepsAndEndsWithOneSummary) {
    StoreImage("MOTOR", "12", "blocko", "m");
    StoreImage("CONTROLLER", "3.10", "blocko", "c");
    m_engine->SetDeviceStatus(CONTROLLER, 1, "3.00");
    m_engine->PostPortState(PortState{4, MOTOR, true, true, "11"});
    m_window.Take();

    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, CONTROLLER, "", 0);
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 4);
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 4);  // already queued: refused
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 7);
    EXPECT_TRUE(m_engine->UpdateInProgress());
    m_engine->UpgradeSucceeded(CONTROLLER, 0);
    m_engine->UpgradeSucceeded(MOTOR, 4);
    EXPECT_TRUE(m_window.OfType(EVT_UPDATE_SESSION_FINISHED).empty());
    m_engine->UpgradeSucceeded(MOTOR, 7);
    EXPECT_FALSE(m_engine->UpdateInProgress());

    const auto started = m_window.OfType(EVT_UPGRADE_STARTED);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[1].started.type, MOTOR);
    EXPECT_EQ(started[1].started.port, 4);
    EXPECT_EQ(started[1].started.number, 2);
    EXPECT_EQ(started[1].started.total, 3);
    const auto finished = m_window.OfType(EVT_UPDATE_SESSION_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(Lines(finished[0].summary),
              (Names{"257@0 " + kDone + " 3.00->3.10", "2@4 " + kDone + " 11->12", "2@7 " + kDone + " ->12"}));
    EXPECT_FALSE(finished[0].summary.stoppedByUser);
    EXPECT_EQ(m_calls.names.back(), "RequestRescan") << "the rows are read again before the summary is read";

    // The history has each step, its version after from the scan that follows the run.
    EXPECT_EQ(HistoryLines(), (Names{"MOTOR@7 succeeded -> web store 12", "MOTOR@4 succeeded 11-> web store 12",
                                     "CONTROLLER@0 succeeded 3.00-> web store 3.10"}));
    // Each step's row was written as it started and completed as it ended.
    EXPECT_EQ(m_window.OfType(EVT_HISTORY_CHANGED).size(), 6u);
    m_engine->SetDeviceStatus(CONTROLLER, 1, "3.10");
    m_engine->PostPortState(PortState{4, MOTOR, true, true, "12"});
    m_engine->PostPortState(PortState{4, MOTOR, true, true, "13"});  // only the first scan after the update counts
    EXPECT_EQ(HistoryLines(), (Names{"MOTOR@7 succeeded -> web store 12", "MOTOR@4 succeeded 11->12 web store 12",
                                     "CONTROLLER@0 succeeded 3.00->3.10 web store 3.10"}));
    EXPECT_EQ(m_window.OfType(EVT_HISTORY_CHANGED).size(), 8u);
    std::vector<UpdateHistoryRow> rows;
    m_engine->Store().ReadHistory(rows, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sha256, "62c66a7a5dd70c3146618063c344e531e6d4b59e379808443ce962b3abd63c5a");  // of "m"
}

TEST_F(EngineTest, FailureCarriesItsCauseToSummaryHistoryAndLogAndTheRestIsNotStarted) {
    ExpectLog(wxLOG_Error, "Update of the Motor on port");
    StoreImage("MOTOR", "12", "blocko", "m");
    for (int port : {1, 2, 3}) m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", port);
    m_window.Take();
    m_engine->UpgradeSucceeded(MOTOR, 1);
    LogCapture log;
    m_engine->UpgradeFailed(MOTOR, 2,
                            Error(ErrorCode::ChecksumMismatch, "after the block at 0xF040")
                                .Within("sending the segment at 0xF000")
                                .Within("writing the image"));

    EXPECT_TRUE(m_window.OfType(EVT_INFORMATION).empty()) << "the reason goes to the summary, not a box";
    const std::string reason = "The Motor on port 2 received the firmware damaged (a checksum did not match).\n"
                               "Check its cable, then update it again.";
    const auto finished = m_window.OfType(EVT_UPDATE_SESSION_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(Lines(finished[0].summary),
              (Names{"2@1 " + kDone + " ->12", "2@2 " + kFailed + " ->12 (" + reason + ")",
                     "2@3 " + kNotStarted + " ->12 (" + kNotStartedAfterFailureText + ")"}));

    EXPECT_EQ(HistoryLines(), (Names{"MOTOR@3 not started -> web store 12 (" + std::string(kNotStartedAfterFailureText) + ")",
                                     "MOTOR@2 failed -> web store 12 (" + reason + ")",
                                     "MOTOR@1 succeeded -> web store 12"}));
    // Logged once, whole: what was being done, the cause, and what the user was told.
    EXPECT_EQ(log.Texts(wxLOG_Error),
              std::vector<std::string>{"Update of the Motor on port 2 failed: writing the image: sending the segment at "
                                       "0xF000: after the block at 0xF040 (ChecksumMismatch). Told the user: " +
                                       OneLine(reason).utf8_string()});
}

// A battery that runs low during a run (UPower on a private system bus) starts no further
// device: the rest are not started, for the battery, and never handed to the worker.
TEST_F(EngineTest, ABatteryRunningLowDuringARunStartsNoFurtherDevice) {
    ExpectLog(wxLOG_Warning, "was not started: Connect the charger");
    PrivateSystemBus bus(PrivateSystemBus::Peers::LogindAndUPower, false, 80);
    ASSERT_EQ(bus.Failure(), "");
    StoreImage("MOTOR", "12", "blocko", "m");
    WorkerNames();
    for (int port : {1, 2, 3}) m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", port);
    EXPECT_EQ(WorkerNames(), Names{"Device"});
    ASSERT_EQ(bus.SetBattery(true, 9), "");
    m_window.Take();
    m_engine->UpgradeSucceeded(MOTOR, 1);

    EXPECT_EQ(WorkerNames(), Names{"RequestRescan"}) << "a device after the first was handed to the worker";
    const std::string charger = "Connect the charger: the battery is at 9 %. A computer that turns off while "
                                "firmware is written can leave the robot without working firmware.";
    const auto finished = m_window.OfType(EVT_UPDATE_SESSION_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(Lines(finished[0].summary), (Names{"2@1 " + kDone + " ->12", "2@2 " + kNotStarted + " ->12 (" + charger + ")",
                                                 "2@3 " + kNotStarted + " ->12 (" + charger + ")"}));
    EXPECT_EQ(HistoryLines(), (Names{"MOTOR@3 not started -> web store 12 (" + charger + ")",
                                     "MOTOR@2 not started -> web store 12 (" + charger + ")",
                                     "MOTOR@1 succeeded -> web store 12"}));
}

TEST_F(EngineTest, StopAfterCurrentLetsTheRunningUpdateFinishAndDropsTheRest) {
    ExpectLog(wxLOG_Error, "Update of the Motor on port");
    StoreImage("MOTOR", "12", "blocko", "m");
    for (int port : {5, 6, 8}) m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", port);
    WorkerNames();
    m_window.Take();

    m_engine->StopAfterCurrentUpdate();
    EXPECT_TRUE(m_engine->UpdateInProgress()) << "port 5 is still being written";
    EXPECT_TRUE(m_window.OfType(EVT_UPDATE_SESSION_FINISHED).empty());
    m_engine->UpgradeFailed(MOTOR, 5, Error(ErrorCode::Unsupported));
    EXPECT_EQ(WorkerNames(), Names{"RequestRescan"}) << "nothing more is handed to the worker";

    const auto finished = m_window.OfType(EVT_UPDATE_SESSION_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].summary.stoppedByUser);
    EXPECT_EQ(Lines(finished[0].summary),
              (Names{"2@5 " + kFailed + " ->12 (" + kUnexplainedFailureText + ")",
                     "2@6 " + kNotStarted + " ->12 (" + kNotStartedAfterStopText + ")",
                     "2@8 " + kNotStarted + " ->12 (" + kNotStartedAfterStopText + ")"}));
    const std::string stopped = " stopped -> web store 12 (" + std::string(kNotStartedAfterStopText) + ")";
    EXPECT_EQ(HistoryLines(), (Names{"MOTOR@8" + stopped, "MOTOR@6" + stopped,
                                     "MOTOR@5 failed -> web store 12 (" + std::string(kUnexplainedFailureText) + ")"}));
}

TEST_F(EngineTest, NothingStoredShowsInformationAndPolls) {
    WorkerNames();
    m_window.Take();
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 4);
    // No image reaches the worker. The rescan is asked for even though no upgrade has started.
    EXPECT_EQ(WorkerNames(), Names{"RequestRescan"});
    const auto info = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].text,
              "No firmware is currently available for this device type.\n"
              "Use the Update->Check for New Versions menu option\n"
              "to see if new firmware is available.");
}

TEST_F(EngineTest, UpdateFromFileHandsOverTheWholeFile) {
    std::string contents(3000, '\0');
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
    const std::string path = m_folders.Root() + "/brain.bin";
    WriteFile(path, contents);
    WorkerNames();

    m_engine->QueueUpgrade(UPGRADE_FROM_FILE, BRAIN, path, 0);
    ASSERT_EQ(m_calls.names, Names{"Brain"});
    EXPECT_EQ(std::string(m_calls.images[0].begin(), m_calls.images[0].end()), contents);
}

// The history tells the images apart by where they came from, and names the brain.
TEST_F(EngineTest, HistoryRowsCarryTheSourceAndTheBrainsSerialNumber) {
    ExpectLog(wxLOG_Warning, "Update history: the BRAIN update started");
    const std::string path = m_folders.Root() + "/Brain_RestoreV1_00.bin";
    WriteFile(path, "r");
    struct Case {
        UpgradeMode mode;
        const char* storedFrom;  // the stored image's origin; the same bytes again take the new one
        const char* serialNumber;
        const char* source;
    };
    const Case cases[] = {
        {UPGRADE_FROM_STORE, "server updates.example.org", "0000A7C3", "server updates.example.org 1.22"},
        {UPGRADE_FROM_STORE, "folder /media/stick/oktu kit", "0000A7C3", "folder /media/stick/oktu kit 1.22"},
        {UPGRADE_FROM_STORE, "", "0000A7C3", "web store 1.22"},
        {UPGRADE_FROM_FILE, "", "", "file Brain_RestoreV1_00.bin"},
        {UPGRADE_FROM_RESTORE_IMAGE, "", "0000A7C3", "restore image Brain_RestoreV1_00.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        StoreImage("BRAIN", "1.22", kEnvironmentBlocko, "b", c.storedFrom);
        m_engine->RefreshStoredVersions();
        m_engine->ReportBrainIdentity({c.serialNumber, "1-1"});
        m_engine->QueueUpgrade(c.mode, BRAIN, path, 0);
        m_engine->UpgradeSucceeded(BRAIN, 0);
        std::vector<UpdateHistoryRow> rows;
        ASSERT_EQ(m_engine->Store().ReadHistory(rows, 1), STORE_OK);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].source, c.source);
        EXPECT_EQ(rows[0].serialNumber, c.serialNumber);
        EXPECT_EQ(rows[0].result, kHistorySucceeded);
    }
}

// A write the worker calls done is an update only when the device was seen running what was
// written, by its own brain; a worker that reports nothing after the write leaves it as it said.
TEST_F(EngineTest, AWriteCountsOnlyWhenTheDeviceComesBackWithTheWrittenVersion) {
    ExpectLog(wxLOG_Error, "The MOTOR was written but is not confirmed: Written and checked, but the Motor on port");
    ExpectLog(wxLOG_Error, "The MOTOR was written but is not confirmed: Written, but another robot was connected");
    StoreImage("MOTOR", "9", kEnvironmentBlocko, "m");
    m_engine->RefreshStoredVersions();
    const PortState before{3, MOTOR, true, true, "7"};
    const BrainIdentity robot{"0000A7C3", "1-2"};
    const char otherRobot[] = "Written, but another robot was connected before the Motor on port 3 was seen running "
                              "its new firmware: connect only this robot and check its version";
    struct Case {
        const char* name;
        std::function<void(OKTUAppEngine&)> brainAfter;  // what the worker reports of the brain after the write
        std::optional<PortState> after;                  // and of the device
        const char* result;
        const char* reason;
        const char* versionAfter;  // in the row as the run ends, whatever comes later
    };
    const Case cases[] = {
        {"back with the version written", nullptr, PortState{3, MOTOR, true, false, "9"}, kHistorySucceeded, "", "9"},
        {"not reported after the write", nullptr, std::nullopt, kHistorySucceeded, "", ""},
        {"not back", nullptr, PortState::Cleared(3), kHistoryUnconfirmed,
         "Written and checked, but the Motor on port 3 did not start again: turn it off and on, then check its "
         "version",
         ""},
        {"back with another version", nullptr, PortState{3, MOTOR, true, false, "8"}, kHistoryUnconfirmed,
         "Written and checked, but the Motor on port 3 started with version 8 instead of 9: turn it off and on, "
         "then check its version",
         "8"},
        {"its own brain again", [&](OKTUAppEngine& e) { e.ReportBrainIdentity(robot); },
         PortState{3, MOTOR, true, false, "9"}, kHistorySucceeded, "", "9"},
        {"another brain in its port", [](OKTUAppEngine& e) { e.ReportBrainIdentity({"0000B001", "1-2"}); },
         PortState{3, MOTOR, true, false, "9"}, kHistoryUnconfirmed, otherRobot, ""},
        {"its serial number in another port", [](OKTUAppEngine& e) { e.ReportBrainIdentity({"0000A7C3", "1-3"}); },
         PortState{3, MOTOR, true, false, "9"}, kHistoryUnconfirmed, otherRobot, ""},
        {"several brains", [](OKTUAppEngine& e) { e.ReportMultipleBrains(); }, PortState::Cleared(3),
         kHistoryUnconfirmed, otherRobot, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine->ReportBrainIdentity(robot);
        m_engine->PostPortState(before);
        m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 3);
        if (c.brainAfter) c.brainAfter(*m_engine);
        if (c.after) m_engine->PostPortState(*c.after);
        m_engine->UpgradeSucceeded(MOTOR, 3);
        const UpdateHistoryRow row = NewestHistoryRow();
        EXPECT_EQ(row.result, c.result);
        EXPECT_EQ(row.reason, c.reason);
        EXPECT_EQ(row.versionAfter, c.versionAfter);
        EXPECT_FALSE(m_engine->UpdateInProgress());
    }
}

// A device's row is committed before the worker touches it and completed at its end; a row a
// crash left running is interrupted at the next start, and the user is told once.
TEST_F(EngineTest, HistoryIsWrittenAheadAndACrashLeavesTheDeviceInterrupted) {
    ExpectLog(wxLOG_Warning, "Update history: The last update was interrupted while writing the Motor on port");
    StoreImage("MOTOR", "9", kEnvironmentBlocko, "m");
    m_engine->RefreshStoredVersions();
    m_engine->ReportBrainIdentity({"0A1B2C3D", "1-1"});
    m_engine->PostPortState(PortState{3, MOTOR, true, true, "7"});
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 3);
    std::vector<UpdateHistoryRow> rows;
    ASSERT_EQ(m_engine->Store().ReadHistory(rows), STORE_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].result, kHistoryRunning);
    EXPECT_EQ(rows[0].versionBefore, "7");
    EXPECT_EQ(rows[0].source, "web store 9");
    EXPECT_EQ(rows[0].serialNumber, "0A1B2C3D");
    EXPECT_EQ(rows[0].endedUtc, "");

    // The program ends without the worker's report, as a kill or a power cut ends it.
    m_window.Take();
    StartEngine();
    const std::vector<RecordedEvent> told = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text,
              "The last update was interrupted while writing the Motor on port 3 of the Robot Brain 0A1B2C3D: update "
              "it again.");
    ASSERT_EQ(m_engine->Store().ReadHistory(rows), STORE_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].result, kHistoryInterrupted);
    EXPECT_NE(rows[0].reason.find("may be without working firmware"), std::string::npos) << rows[0].reason;
    m_window.Take();
    StartEngine();
    EXPECT_TRUE(m_window.OfType(EVT_INFORMATION).empty()) << "told once";

    // A run that ends completes the row it started with.
    m_engine->PostPortState(PortState{3, MOTOR, true, true, "7"});
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 3);
    m_engine->UpgradeSucceeded(MOTOR, 3);
    ASSERT_EQ(m_engine->Store().ReadHistory(rows), STORE_OK);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].result, kHistorySucceeded);
    EXPECT_NE(rows[0].endedUtc, "");
}

// The factory command has the brain update a port device by itself: the history keeps it
// too, with the version the next scan finds.
TEST_F(EngineTest, ForcedPortUpdatesAreKeptInTheHistory) {
    m_engine->PostPortState(PortState{5, MOTOR, true, true, "7"});
    // These reports do not go through the queue. The last argument tells whether the brain took
    // the command, and it decides between succeeded and failed.
    m_engine->ForcedPortUpdate(MOTOR, 5, true);
    m_engine->ForcedPortUpdate(GYRO_SENSOR, 8, false);
    // Completes the motor's row with version 9. The row for port 8 keeps an empty version after.
    m_engine->PostPortState(PortState{5, MOTOR, true, false, "9"});
    EXPECT_EQ(HistoryLines(),
              (Names{"GYRO_SENSOR@8 failed -> factory command (The Robot Brain did not take the command to update the "
                     "device on port 8.)",
                     "MOTOR@5 succeeded 7->9 factory command"}));
}

// The file dialog only offers existing files, but one may vanish or be unreadable.
TEST_F(EngineTest, UnreadableFileIsNamedAndNothingQueued) {
    ExpectLog(wxLOG_Error, "could not be used");
    WorkerNames();
    m_window.Take();
    const std::string path = m_folders.Root() + "/gone.txt";
    m_engine->QueueUpgrade(UPGRADE_FROM_FILE, CONTROLLER, path, 0);
    EXPECT_EQ(WorkerNames(), Names{"RequestRescan"});
    const auto info = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].text.find(path), std::string::npos);
    EXPECT_TRUE(m_window.OfType(EVT_UPGRADE_STARTED).empty());
}

// A file far too large for any firmware must not be read whole into memory.
TEST_F(EngineTest, UpdateFileIsReadOnlyUpToTheImageBound) {
    ExpectLog(wxLOG_Error, "could not be used");
    struct Case {
        const char* name;
        off_t size;
        bool handedOver;
    };
    const Case cases[] = {{"at the bound", off_t(kImageMaxBytes), true},
                          {"one byte more", off_t(kImageMaxBytes) + 1, false},
                          {"huge", off_t(1) << 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folders.Root() + "/" + c.name + ".bin";
        WriteFile(path, "");
        ASSERT_EQ(truncate(path.c_str(), c.size), 0);  // sparse: no disk space taken
        WorkerNames();
        m_window.Take();

        m_engine->QueueUpgrade(UPGRADE_FROM_FILE, CONTROLLER, path, 0);
        if (c.handedOver) {
            ASSERT_EQ(m_calls.names, Names{"Controller"});
            EXPECT_EQ(m_calls.images.back().size(), kImageMaxBytes);
            WorkerNames();
            EXPECT_TRUE(m_window.OfType(EVT_INFORMATION).empty());
            m_engine->UpgradeSucceeded(CONTROLLER, 0);
        } else {
            EXPECT_EQ(WorkerNames(), Names{"RequestRescan"});
            const auto info = m_window.OfType(EVT_INFORMATION);
            ASSERT_EQ(info.size(), 1u);
            EXPECT_NE(info[0].text.find(path), std::string::npos);
            EXPECT_NE(info[0].text.find("too large"), std::string::npos);
            EXPECT_TRUE(m_window.OfType(EVT_UPGRADE_STARTED).empty());
        }
        std::remove(path.c_str());
    }
}

TEST_F(EngineTest, WorkerThatCannotStartIsToldToTheUser) {
    ExpectLog(wxLOG_Error, "Error creating CDC thread (WorkerNotStarted)");
    EXPECT_TRUE(m_window.OfType(EVT_INFORMATION).empty()) << "a worker that started says nothing";
    m_calls.initAnswer = Error(ErrorCode::WorkerNotStarted, "Error creating CDC thread");
    StartEngine();
    const auto info = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].text.find("connection to the Robot Brain could not be started"), std::string::npos);
}

// Refused before it is queued, a wrong file costs nothing and the user learns which it is.
TEST_F(EngineTest, ImageTheWorkerWouldRefuseIsNamedAndNothingStarts) {
    ExpectLog(wxLOG_Error, "motor.txt was refused");
    ExpectLog(wxLOG_Error, "The stored firmware for the Controller was refused: line");
    const std::string path = m_folders.Root() + "/motor.txt";
    WriteFile(path, "@F000\n01 0\n");
    StoreImage("CONTROLLER", "1.20", "blocko", "c");
    m_calls.imageProblem = "line 2: \"0\" is not a byte of two hex digits";
    WorkerNames();
    m_window.Take();

    m_engine->QueueUpgrade(UPGRADE_FROM_FILE, MOTOR, path, 4);
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, CONTROLLER, "", 0);

    EXPECT_EQ(WorkerNames(), (Names{"RequestRescan", "RequestRescan"}));
    EXPECT_TRUE(m_window.OfType(EVT_UPGRADE_STARTED).empty());
    const auto info = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].text, "The firmware file " + path +
                                " is not a valid firmware image: line 2: \"0\" is not a byte of two hex digits.\n"
                                "Nothing was written to the Motor.");
    EXPECT_EQ(info[1].text.rfind("The stored firmware for the Controller is not a valid firmware image: line 2:", 0),
              0u);
}

// A worker that refuses the image must not leave the engine busy forever.
TEST_F(EngineTest, RefusedImageFailsTheUpdateAndFreesTheQueue) {
    ExpectLog(wxLOG_Error, "handing the update to the brain link: another job is pending (WorkerBusy)");
    StoreImage("CONTROLLER", "1.20", "blocko", "c");
    WorkerNames();
    m_window.Take();
    m_calls.answer = WorkerBusyError();

    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, CONTROLLER, "", 0);
    EXPECT_EQ(WorkerNames(), (Names{"Controller", "RequestRescan"}));
    EXPECT_EQ(m_window.OfType(EVT_DEVICE_UPGRADE_FAILED).size(), 1u);
    const auto finished = m_window.OfType(EVT_UPDATE_SESSION_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    ASSERT_EQ(finished[0].summary.steps.size(), 1u);
    EXPECT_NE(finished[0].summary.steps[0].reason.find("busy with another task"), std::string::npos);

    m_calls.answer = Error();
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, CONTROLLER, "", 0);
    EXPECT_EQ(WorkerNames(), Names{"Controller"});
}

TEST_F(EngineTest, ServiceJobsAreForwardedWithTheWorkersAnswer) {
    WorkerNames();
    m_calls.answer = WorkerBusyError();
    EXPECT_EQ(m_engine->ForcePortUpdate(5).Code(), ErrorCode::WorkerBusy);
    EXPECT_EQ(m_engine->SetBrainSerialNumber(1000).Code(), ErrorCode::WorkerBusy);
    EXPECT_EQ(m_engine->EraseCatalog().Code(), ErrorCode::WorkerBusy);
    EXPECT_EQ(m_engine->EraseEntireEeprom().Code(), ErrorCode::WorkerBusy);
    EXPECT_EQ(m_engine->WriteDefaultEeprom().Code(), ErrorCode::WorkerBusy);
    EXPECT_EQ(WorkerNames(), (Names{"ForcePort", "SerialNumber", "EraseCatalog", "EraseEeprom", "WriteDefaultEeprom"}));
}

TEST_F(EngineTest, ApplicationUpdateComparesVersionTexts) {
    struct Case { const char* version; bool offered; };
    for (const Case& c : {Case{"1.20", false}, Case{"1.2", true}, Case{"1.19", true}, Case{"1.21", true}}) {
        SCOPED_TRACE(c.version);
        m_engine->WebCheck().SetApplicationUpdate("https://example.invalid/setup", c.version);
        EXPECT_EQ(m_engine->WebCheck().GetApplicationUpdateVersion(), c.offered ? c.version : "");
        EXPECT_EQ(m_engine->WebCheck().GetApplicationUpdateUrl(), c.offered ? "https://example.invalid/setup" : "");
    }
}

TEST_F(EngineTest, PortStatesKeepTheirOrder) {
    m_window.Take();
    for (int port = 1; port <= 12; ++port) {
        PortState state = PortState::Cleared(port);
        state.type = MOTOR;
        // Even ports are present and odd ones are not, so states that were swapped or merged would
        // be noticed.
        state.present = port % 2 == 0;
        m_engine->PostPortState(state);
    }
    const auto ports = m_window.OfType(EVT_PORT_STATE);
    ASSERT_EQ(ports.size(), 12u);
    for (int port = 1; port <= 12; ++port) EXPECT_EQ(ports[port - 1].port.port, port);
    // Index 1 is port 2, an even port.
    EXPECT_TRUE(ports[1].port.present);
}

// Far above the 1.5 s a web check takes on loopback.
const std::chrono::seconds kWebCheckDeadline{20};

// Points the engine's web checks at a loopback server for one test.
class ManifestUrlForTest {
public:
    // The last argument makes setenv replace a value that is already there. The object must exist
    // before the check is started.
    explicit ManifestUrlForTest(const std::string& url) { setenv("OKTU_MANIFEST_URL", url.c_str(), 1); }
    // Removes the variable, so that later tests in the same process do not use the address of a
    // server that is gone.
    ~ManifestUrlForTest() { unsetenv("OKTU_MANIFEST_URL"); }
};

TEST_F(EngineTest, WebCheckRunsOneAtATimeAndHandsItsResultsOver) {
    LoopbackHttpServer server;
    server.Serve("/brain", {200, "brain image", {}});
    server.Serve("/manifest", {200,
                               "BRAIN," + server.Url("/brain") + ",1.21\n"
                               "UPGRADE_UTILITY,https://example.invalid/app,1.30,Linux\n",
                               {}});
    ManifestUrlForTest manifestUrl(server.Url("/manifest"));
    WorkerNames();
    m_window.Take();

    ASSERT_TRUE(m_engine->WebCheck().CheckForNewVersions());
    EXPECT_FALSE(m_engine->WebCheck().CheckForNewVersions());
    ASSERT_TRUE(m_window.WaitFor({EVT_WEB_DOWNLOADER_COMPLETE}, kWebCheckDeadline));
    // Until the window has handled the last event, the check is still registered.
    EXPECT_FALSE(m_engine->WebCheck().CheckForNewVersions());
    EXPECT_EQ(m_engine->WebCheck().GetUpdatedDeviceTypes(), Names{"BRAIN"});
    EXPECT_EQ(m_engine->WebCheck().GetApplicationUpdateUrl(), "https://example.invalid/app");
    EXPECT_EQ(m_engine->WebCheck().GetApplicationUpdateVersion(), "1.30");
    m_engine->RefreshStoredVersions();
    EXPECT_EQ(m_engine->GetStoredVersion("BRAIN"), "1.21");

    m_engine->WebCheck().WebDownloaderComplete();
    EXPECT_EQ(WorkerNames(), Names{"RequestRescan"});
    m_window.Take();
    ASSERT_TRUE(m_engine->WebCheck().CheckForNewVersions());  // a new check may start
    ASSERT_TRUE(m_window.WaitFor({EVT_WEB_DOWNLOADER_COMPLETE}, kWebCheckDeadline));
    EXPECT_EQ(m_engine->WebCheck().GetUpdatedDeviceTypes(), Names{});  // nothing new the second time
    m_engine->WebCheck().WebDownloaderComplete();
}

TEST_F(EngineTest, FailedWebCheckIsForgottenAfterTheWindowHandledIt) {
    ExpectLog(wxLOG_Error, "Manifest file not found");
    // A later try now and then finds the connection closed under it (libcurl's 56) instead.
    AllowLog(wxLOG_Error, "Could not retrieve manifest file");
    LoopbackHttpServer server;  // serves no manifest: 404
    ManifestUrlForTest manifestUrl(server.Url("/manifest"));
    ASSERT_TRUE(m_engine->WebCheck().CheckForNewVersions());
    ASSERT_TRUE(m_window.WaitFor({EVT_WEB_DOWNLOADER_MANIFEST_FAILURE}, kWebCheckDeadline));
    EXPECT_EQ(m_window.OfType(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE).at(0).number, MANIFEST_NOT_FOUND);
    EXPECT_FALSE(m_engine->WebCheck().CheckForNewVersions());
    WorkerNames();
    m_engine->WebCheck().WebDownloaderFinished();
    EXPECT_EQ(WorkerNames(), Names{});  // a failed check asks for no poll
    EXPECT_TRUE(m_engine->WebCheck().CheckForNewVersions());
}

TEST_F(EngineTest, DestroyingTheEngineStopsARunningWebCheckWithoutEvents) {
    LoopbackHttpServer server;
    server.Serve("/manifest", {200, "MOTOR," + server.Url("/motor") + ",1\n", {}});
    ManifestUrlForTest manifestUrl(server.Url("/manifest"));
    m_clock.Hold(kWebStatePauseMs);
    ASSERT_TRUE(m_engine->WebCheck().CheckForNewVersions());
    ASSERT_TRUE(WaitUntil([&] { return m_clock.Waiting(kWebStatePauseMs) == 1; }, 15s));
    m_engine.reset();  // returns once the downloader thread has ended, its events all queued
    EXPECT_TRUE(m_window.OfType(EVT_WEB_DOWNLOADER_MANIFEST_OK).empty());
    EXPECT_TRUE(m_window.OfType(EVT_WEB_DOWNLOADER_COMPLETE).empty());
    EXPECT_EQ(server.Requests().size(), 0u);  // stopped in its first pause, before any transfer
}

TEST_F(EngineTest, DestroyingTheEngineAbandonsATransferThatGetsNoAnswer) {
    ExpectLog(wxLOG_Error, "Could not retrieve manifest file");
    // A server that takes the request and never answers while the client stays: without the
    // stop, libcurl would wait for its 10 s time-out, three times over.
    SlowHttpServer silent(std::chrono::milliseconds(0));
    ManifestUrlForTest manifestUrl(silent.Url("/manifest"));
    LogCapture log;
    ASSERT_TRUE(m_engine->WebCheck().CheckForNewVersions());
    ASSERT_TRUE(WaitUntil([&] { return silent.RequestCount() == 1; }, kWebCheckDeadline));

    m_engine.reset();  // returns once the downloader's thread has ended
    // Had the stop waited for the transfer, libcurl's time-out would have ended it (which is
    // logged) and the server been asked again.
    EXPECT_EQ(log.Count("sends too slowly"), 0) << "the transfer was abandoned, not timed out";
    EXPECT_TRUE(m_window.OfType(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE).empty());
    EXPECT_EQ(silent.RequestCount(), 1);  // no second attempt
}

}  // namespace

namespace {

// The data folder on a small disk of its own, with an engine started on it.
class EngineOnSmallDiskTest : public EngineTest {
protected:
    void SetUp() override {
        if (!m_disk.Mounted()) GTEST_SKIP() << m_disk.Why();
        StartEngine();
        StoreImage("MOTOR", "12", kEnvironmentBlocko, "m");
        m_engine->RefreshStoredVersions();
        WorkerNames();
        m_window.Take();
    }

    UpdateSummary RunSummary() {
        m_engine->WaitUntilReportsHandled();
        const std::vector<RecordedEvent> finished = m_window.OfType(EVT_UPDATE_SESSION_FINISHED);
        EXPECT_EQ(finished.size(), 1u);
        return finished.empty() ? UpdateSummary{} : finished[0].summary;
    }

    SmallDisk m_disk{m_folders.DataDirectory(), 512 * 1024};
};

// A row the history cannot write ahead leaves the device untouched and says why, for each
// device asked for in the same turn, in one run.
TEST_F(EngineOnSmallDiskTest, NoDeviceIsWrittenWithoutItsRowWrittenAhead) {
    ExpectLog(wxLOG_Error, "Update history: the MOTOR update started");
    ExpectLog(wxLOG_Error, "Update of the Motor on port");
    for (const DiskRefusal how : kDiskRefusals) {
        SCOPED_TRACE(DiskRefusalName(how));
        ASSERT_TRUE(m_disk.Refuse(how));
        LogCapture log;
        m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 1);
        m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 2);
        const std::string failed = kFailed + " ->12 (" + HistoryRefusedSentence(how) + ")";
        EXPECT_EQ(Lines(RunSummary()), (Names{"2@1 " + failed, "2@2 " + failed}));
        for (const std::string& call : WorkerNames()) EXPECT_NE(call, "Device") << "nothing was written";
        EXPECT_EQ(m_window.OfType(EVT_DEVICE_UPGRADE_FAILED).size(), 2u);
        EXPECT_FALSE(m_engine->UpdateInProgress());
        EXPECT_EQ(log.Count("Update history: the MOTOR update started "), 2) << "each refused row, once";
        m_window.Take();
        ASSERT_TRUE(m_disk.Accept(how));
    }
    EXPECT_TRUE(HistoryLines().empty()) << "the store was refused every row";
}

// Written ahead, the device is written; a disk that fills meanwhile loses the row's end, and
// the summary says so rather than leaving the history to say "running".
TEST_F(EngineOnSmallDiskTest, ARunWhoseEndCannotBeRecordedSaysSo) {
    ExpectLog(wxLOG_Error, "Update history: the end of the MOTOR update started");
    m_engine->QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 1);
    EXPECT_EQ(WorkerNames(), Names{"Device"});
    ASSERT_TRUE(m_disk.Fill());
    LogCapture log;
    m_engine->UpgradeSucceeded(MOTOR, 1);
    const UpdateSummary summary = RunSummary();
    EXPECT_EQ(log.Count("Update history: the end of the MOTOR update started "), 1);
    EXPECT_EQ(Lines(summary), Names{"2@1 " + kDone + " ->12"});
    EXPECT_EQ(summary.historyNotSaved,
              "The update history cannot be saved (the disk is full): it does not show how these updates ended.");
    m_disk.Free();
    EXPECT_EQ(NewestHistoryRow().result, kHistoryRunning);
}

// Every scan records the robot it found; one the store refuses is told once, not at every scan,
// and again only after a robot was recorded in between.
TEST_F(EngineOnSmallDiskTest, ARobotSeenThatCannotBeRecordedIsToldOnce) {
    ExpectLog(wxLOG_Error, "Robots seen: the robot without serial number was not recorded: database or disk is full");
    const auto scan = [&](const char* version) {
        m_engine->SetDeviceStatus(BRAIN, 1, version);
        m_engine->ScanFinished();
    };
    const std::string told =
        "The update history cannot be saved (the disk is full): the robot connected now was not recorded.";
    ASSERT_TRUE(m_disk.Fill());
    scan("1.20");
    scan("1.20");
    std::vector<RecordedEvent> information = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(information.size(), 1u);
    EXPECT_EQ(information[0].text, told);
    m_disk.Free();
    scan("1.20");
    ASSERT_TRUE(m_disk.Fill());
    scan("1.21");  // what the robot's row holds changes, so it must be written
    EXPECT_EQ(m_window.OfType(EVT_INFORMATION).size(), 2u);
}

}  // namespace

// Firmware.db removed while the engine runs: noticed before the next write, opened anew, told
// once, and the history goes on in the file the next start reads.
TEST_F(EngineTest, FirmwareDbRemovedWhileRunningIsMadeAnewAndToldOnce) {
    ExpectLog(wxLOG_Warning, "was removed or replaced while the program ran");
    const std::string image = m_folders.Root() + "/motor.txt";
    WriteFile(image, "@F000\n00 01\nq\n");
    m_window.Take();
    std::filesystem::remove(m_folders.StorePath());
    LogCapture log;
    for (int port : {1, 2}) {
        m_engine->QueueUpgrade(UPGRADE_FROM_FILE, MOTOR, image, port);
        m_engine->UpgradeSucceeded(MOTOR, port);
    }
    const std::vector<RecordedEvent> information = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(information.size(), 1u);
    EXPECT_EQ(information[0].text, kStoreReopenedText);
    EXPECT_EQ(log.Count("was removed or replaced while the program ran: it is opened again"), 1);
    FirmwareStore nextStart;
    ASSERT_EQ(nextStart.Open(m_folders.StorePath()), STORE_OK);
    std::vector<UpdateHistoryRow> rows;
    ASSERT_EQ(nextStart.ReadHistory(rows), STORE_OK);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].result, kHistorySucceeded);
    EXPECT_EQ(rows[1].port, 1);
}
