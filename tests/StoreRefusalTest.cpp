// The store on a disk that refuses: each write says why, as an error value, and a file removed
// or replaced under an open store is noticed before the next write.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "lib/error/Error.h"
#include "store/FirmwareStore.h"
#include "store/FirmwareStoreReports.h"
#include "store/RobotsSeen.h"
#include "store/StoreRefusal.h"
#include "store/UpdateHistory.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StoredImages.h"
#include "tests/support/TestFolders.h"

namespace {

class Reports : public FirmwareStoreReports {
public:
    void StoreSetAside(const std::string&, const std::string&, const std::string&) override {}
    void StoreCannotSave(const std::string&, const std::string&) override {}
    void StoreReopened(const std::string& path) override { reopened.push_back(path); }
    std::vector<std::string> reopened;
};

UpdateHistoryRow MotorRow(const char* result) {
    UpdateHistoryRow row;
    row.startedUtc = UtcTimestampNow();
    row.deviceType = "MOTOR";
    row.port = 3;
    row.result = result;
    return row;
}

std::vector<UpdateHistoryRow> History(FirmwareStore& store) {
    std::vector<UpdateHistoryRow> rows;
    EXPECT_EQ(store.ReadHistory(rows), STORE_OK);
    return rows;
}

// Each write the store makes, with the refusal it reports.
struct Writes {
    Error history, completion, robot, image;
};

Writes TryEveryWrite(FirmwareStore& store, int64_t runningRow) {
    Writes refused;
    UpdateHistoryRow row = MotorRow(kHistoryRunning);
    refused.history = store.AddHistory(row);
    EXPECT_TRUE(refused.history.Failed());
    UpdateHistoryRow ended = MotorRow(kHistorySucceeded);
    ended.id = runningRow;
    refused.completion = store.CompleteHistory(ended);
    EXPECT_TRUE(refused.completion.Failed());
    RobotSeen robot;
    robot.serialNumber = "SN-1";
    robot.lastSeenUtc = UtcTimestampNow();
    refused.robot = store.RecordRobotSeen(robot);
    EXPECT_TRUE(refused.robot.Failed());
    const std::string image(64 * 1024, 'i');
    refused.image =
        store.StoreFirmware("MOTOR", "9", "blocko", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    EXPECT_TRUE(refused.image.Failed());
    return refused;
}

TEST(StoreRefusalTest, CausesAreToldApartBySQLiteResultAndSystemError) {
    struct Case {
        int rc, systemErrno;
        ErrorCode code;
    };
    const Case cases[] = {
        {SQLITE_FULL, 0, ErrorCode::StoreFull},
        {SQLITE_IOERR_WRITE, ENOSPC, ErrorCode::StoreFull},
        {SQLITE_READONLY, 0, ErrorCode::StoreReadOnly},
        {SQLITE_CANTOPEN, EROFS, ErrorCode::StoreReadOnly},
        {SQLITE_CANTOPEN, EACCES, ErrorCode::StoreReadOnly},
        {SQLITE_BUSY, 0, ErrorCode::StoreLocked},
        {SQLITE_LOCKED, 0, ErrorCode::StoreLocked},
        {SQLITE_CANTOPEN, ENOENT, ErrorCode::StoreRemoved},
        {SQLITE_CORRUPT, 0, ErrorCode::StoreFailed},
        {SQLITE_MISMATCH, 0, ErrorCode::StoreFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rc) + " errno " + std::to_string(c.systemErrno));
        const Error refusal = StoreRefusal(c.rc, c.systemErrno, "SQLite's words", "");
        EXPECT_EQ(refusal.Code(), c.code);
        EXPECT_EQ(refusal.Detail(), "SQLite's words");
    }
}

// The data folder on a small disk made read-only, then full, while the store is open: every
// write is refused with its cause and changes nothing; once space is free again the store
// writes as before.
TEST(StoreRefusalTest, ReadOnlyThenFullDiskRefusesEveryWriteWithItsCause) {
    TestFolders folders;
    SmallDisk disk(folders.DataDirectory(), 512 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    FirmwareStore store;
    ASSERT_EQ(store.Open(folders.StorePath()), STORE_OK);
    UpdateHistoryRow running = MotorRow(kHistoryRunning);
    ASSERT_TRUE(store.AddHistory(running).Ok());

    struct Stage {
        DiskRefusal how;
        ErrorCode code;
    };
    const Stage stages[] = {
        {DiskRefusal::ReadOnly, ErrorCode::StoreReadOnly},
        {DiskRefusal::Full, ErrorCode::StoreFull},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(DiskRefusalName(stage.how));
        ASSERT_TRUE(disk.Refuse(stage.how));
        const Writes refused = TryEveryWrite(store, running.id);
        for (const Error* refusal : {&refused.history, &refused.completion, &refused.robot, &refused.image})
            EXPECT_EQ(refusal->Code(), stage.code) << refusal->Text();
        ASSERT_TRUE(disk.Accept(stage.how));
        const std::vector<UpdateHistoryRow> rows = History(store);
        ASSERT_EQ(rows.size(), 1u) << "nothing was half written";
        EXPECT_EQ(rows[0].result, kHistoryRunning);
    }
    UpdateHistoryRow again = MotorRow(kHistoryRunning);
    const Error refusal = store.AddHistory(again);
    EXPECT_TRUE(refusal.Ok()) << refusal.Text();
    EXPECT_EQ(History(store).size(), 2u);
}

// Firmware.db unlinked, or another file renamed over it, while the store holds it open: the
// next operation opens what is at the path (a new file when nothing is), says so once, and
// writes land there rather than in a file that is gone at the next start.
TEST(StoreRefusalTest, FileRemovedOrReplacedIsOpenedAgainBeforeTheNextWrite) {
    TestFolders folders;
    std::filesystem::create_directories(folders.DataDirectory());
    const std::string path = folders.StorePath();
    Reports reports;
    FirmwareStore store;
    ASSERT_EQ(store.Open(path, &reports), STORE_OK);
    UpdateHistoryRow first = MotorRow(kHistorySucceeded);
    ASSERT_TRUE(store.AddHistory(first).Ok());

    std::filesystem::remove(path);
    UpdateHistoryRow second = MotorRow(kHistoryFailed);
    ASSERT_TRUE(store.AddHistory(second).Ok());
    EXPECT_EQ(reports.reopened, std::vector<std::string>{path});
    ASSERT_TRUE(std::filesystem::exists(path));
    {
        FirmwareStore reader;  // as the next start reads it
        ASSERT_EQ(reader.Open(path), STORE_OK);
        const std::vector<UpdateHistoryRow> rows = History(reader);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].result, kHistoryFailed);
    }
    UpdateHistoryRow third = MotorRow(kHistoryStopped);
    ASSERT_TRUE(store.AddHistory(third).Ok());
    EXPECT_EQ(reports.reopened.size(), 1u) << "told once";

    // A copy made elsewhere, renamed over the open file.
    const std::string copy = folders.DataDirectory() + "/copy.db";
    {
        FirmwareStore other;
        ASSERT_EQ(other.Open(copy), STORE_OK);
        ASSERT_TRUE(Store(other, "BRAIN", "1.21", "blocko", "brain").Ok());
    }
    std::filesystem::rename(copy, path);
    std::string version;
    EXPECT_EQ(store.GetLatestVersion("BRAIN", "blocko", version), STORE_OK);
    EXPECT_EQ(version, "1.21");
    EXPECT_TRUE(History(store).empty());
    EXPECT_EQ(reports.reopened.size(), 2u);
}

}  // namespace
