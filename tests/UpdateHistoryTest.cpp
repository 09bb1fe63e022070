#include "store/UpdateHistory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "store/FirmwareStore.h"
#include "tests/support/TestFolders.h"

namespace {

class UpdateHistoryTest : public testing::Test {
protected:
    std::string Path() const { return m_folders.Root() + "/Firmware.db"; }

    // The ASSERT leaves this function early, which GoogleTest allows only in functions returning
    // void. When the statement succeeds error stays null, and sqlite3_free accepts that.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // The row has fixed times and no versionAfter. Its id is left alone, since AddHistory fills it
    // in.
    static UpdateHistoryRow Row(const std::string& device, int port, const std::string& result,
                                const std::string& reason = "") {
        UpdateHistoryRow row;
        row.startedUtc = "2026-12-15T10:00:00Z";
        row.endedUtc = "2026-12-15T10:01:30Z";
        row.deviceType = device;
        row.port = port;
        row.versionBefore = "1.0";
        row.source = "web store 1.1";
        row.sha256 = std::string(64, 'a');
        row.result = result;
        row.reason = reason;
        return row;
    }

    TestFolders m_folders;
};

// An older program's file gains the history; its firmware rows stay as they were.
TEST_F(UpdateHistoryTest, Schema101FileGainsHistoryAndKeepsItsFirmware) {
    Sql("CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, latest INTEGER, environment TEXT);"
        "INSERT INTO files VALUES ('MOTOR', '7', x'0102', 1, 'blocko');"
        "INSERT INTO files VALUES ('MOTOR', '6', x'01', 0, 'blocko');"
        "PRAGMA user_version = 101;");
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    EXPECT_EQ(store.GetUserVersion(), kFirmwareSchemaVersion);
    std::string version;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(store.GetLatestFirmware("MOTOR", &version, bytes), STORE_OK);
    EXPECT_EQ(version, "7");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));

    UpdateHistoryRow row = Row("MOTOR", 3, kHistorySucceeded);
    ASSERT_TRUE(store.AddHistory(row).Ok());
    std::vector<UpdateHistoryRow> rows;
    ASSERT_EQ(store.ReadHistory(rows), STORE_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].port, 3);
    EXPECT_EQ(rows[0].sha256, row.sha256);
}

// A history written before rows knew the robot's USB port path keeps its rows and gains the
// column; a program of that time, naming only its own columns, still writes to the file.
TEST_F(UpdateHistoryTest, HistoryWithoutPortPathGainsItAndKeepsItsRows) {
    const std::string olderInsert =
        "INSERT INTO history (started_utc, serial_number, device_type, port, result) "
        "VALUES ('2026-12-14T09:00:00Z', 'A1', 'BRAIN', 0, 'succeeded');";
    Sql("CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, latest INTEGER, environment TEXT, "
        "signed_by TEXT DEFAULT '');"
        "CREATE TABLE history (started_utc TEXT, ended_utc TEXT, serial_number TEXT, device_type TEXT, "
        "port INTEGER, version_before TEXT, version_after TEXT, source TEXT, sha256 TEXT, result TEXT, reason TEXT);" +
        olderInsert + "PRAGMA user_version = " + std::to_string(kFirmwareSchemaVersion) + ";");
    {
        FirmwareStore store;
        ASSERT_EQ(store.Open(Path()), STORE_OK);
        UpdateHistoryRow row = Row("MOTOR", 3, kHistorySucceeded);
        row.serialNumber = "B2";
        row.portPath = "1-2.3";
        ASSERT_TRUE(store.AddHistory(row).Ok());
        row.result = kHistoryFailed;
        ASSERT_TRUE(store.CompleteHistory(row).Ok());
    }
    Sql(olderInsert);
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    std::vector<UpdateHistoryRow> rows;
    ASSERT_EQ(store.ReadHistory(rows), STORE_OK);
    std::vector<std::string> robots;  // newest first
    for (const UpdateHistoryRow& row : rows)
        robots.push_back(row.serialNumber + " at '" + row.portPath + "' " + row.result);
    EXPECT_EQ(robots, (std::vector<std::string>{"A1 at '' succeeded", "B2 at '1-2.3' failed", "A1 at '' succeeded"}));
}

TEST_F(UpdateHistoryTest, RowsReadBackNewestFirstWithLimitAndVersionAfter) {
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    UpdateHistoryRow first = Row("BRAIN", 0, kHistorySucceeded);
    UpdateHistoryRow second = Row("MOTOR", 12, kHistoryFailed, "The motor did not answer,\n\"twice\".");
    ASSERT_TRUE(store.AddHistory(first).Ok());
    ASSERT_TRUE(store.AddHistory(second).Ok());
    EXPECT_NE(first.id, second.id);
    ASSERT_TRUE(store.SetHistoryVersionAfter(first.id, "1.1").Ok());
    EXPECT_TRUE(store.SetHistoryVersionAfter(first.id + second.id + 1, "9").Failed()) << "no such row";

    std::vector<UpdateHistoryRow> rows;
    ASSERT_EQ(store.ReadHistory(rows), STORE_OK);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].deviceType, "MOTOR");
    EXPECT_EQ(rows[0].reason, second.reason);
    EXPECT_EQ(rows[0].versionAfter, "");
    EXPECT_EQ(rows[1].deviceType, "BRAIN");
    EXPECT_EQ(rows[1].versionAfter, "1.1");
    EXPECT_EQ(rows[1].endedUtc, first.endedUtc);
    ASSERT_EQ(store.ReadHistory(rows, 1), STORE_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, second.id);
}

// A history that cannot be written leaves nothing half-written and the firmware usable.
TEST_F(UpdateHistoryTest, RefusedOrAlteredRowIsNotKept) {
    const char* const triggers[] = {
        "BEFORE INSERT ON history BEGIN SELECT RAISE(ABORT, 'disk trouble'); END",
        "AFTER INSERT ON history BEGIN UPDATE history SET result = 'x' WHERE rowid = new.rowid; END",
    };
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        FirmwareStore store;
        ASSERT_EQ(store.Open(Path()), STORE_OK);
        Sql(std::string("DROP TRIGGER IF EXISTS refuse; DELETE FROM history; CREATE TRIGGER refuse ") + trigger + ";");
        UpdateHistoryRow row = Row("MOTOR", 1, kHistorySucceeded);
        EXPECT_EQ(store.AddHistory(row).Code(), ErrorCode::StoreFailed);
        EXPECT_EQ(row.id, 0);
        std::vector<UpdateHistoryRow> rows;
        ASSERT_EQ(store.ReadHistory(rows), STORE_OK);
        EXPECT_TRUE(rows.empty());
        const std::string image = "i";
        EXPECT_TRUE(
            store.StoreFirmware("MOTOR", "2", "blocko", reinterpret_cast<const uint8_t*>(image.data()), 1).Ok());
    }
}

TEST(UtcTimestampTest, IsIso8601InUtc) {
    const std::string now = UtcTimestampNow();
    // The form is that of "2026-12-15T10:00:00Z": twenty characters, with "T" at index 10 and "Z"
    // at index 19.
    ASSERT_EQ(now.size(), 20u);
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now[19], 'Z');
    // With a fixed width and the largest unit first, comparing the texts compares the times.
    EXPECT_GE(now, "2024-01-01T00:00:00Z");
}

}  // namespace

namespace {

// Read a page at a time, every row comes once and in order, either way, with or without a
// limit; page boundaries and a limit that ends inside a page included.
TEST_F(UpdateHistoryTest, EveryRowIsHandedOverOnceInOrderAcrossPages) {
    const int rows = 600;
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
        ") INSERT INTO history (version_before) SELECT i FROM n;");
    struct Case {
        FirmwareStore::HistoryOrder order;
        int limit;
        int first;  // the version_before of the first row handed over
        int count;
    };
    const Case cases[] = {
        {FirmwareStore::HistoryOrder::NewestFirst, 0, rows, rows},
        {FirmwareStore::HistoryOrder::OldestFirst, 0, 1, rows},
        {FirmwareStore::HistoryOrder::NewestFirst, 300, rows, 300},
        {FirmwareStore::HistoryOrder::OldestFirst, 256, 1, 256},
        {FirmwareStore::HistoryOrder::NewestFirst, 1000, rows, rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        std::vector<int> seen;
        ASSERT_EQ(store.ForEachHistoryRow([&](const UpdateHistoryRow& row) { seen.push_back(std::stoi(row.versionBefore)); },
                                          c.limit, c.order),
                  STORE_OK);
        ASSERT_EQ(seen.size(), static_cast<size_t>(c.count));
        const int step = c.order == FirmwareStore::HistoryOrder::NewestFirst ? -1 : 1;
        for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], c.first + step * static_cast<int>(i)) << i;
    }
}

}  // namespace
