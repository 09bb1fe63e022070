#include "store/FirmwareStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestFolders.h"

namespace {

class FirmwareStoreTest : public testing::Test {
protected:
    std::string Path() const { return m_folders.Root() + "/Firmware.db"; }

    // Runs SQL on the file directly, as another program would see it.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    int CountRows(const std::string& where) {
        sqlite3* db = nullptr;
        sqlite3_open(Path().c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM files WHERE " + where).c_str(), -1, &stmt, nullptr);
        const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return count;
    }

    static int Store(FirmwareStore& store, const char* type, const char* version, const char* environment,
                     const std::string& bytes) {
        return store.StoreFirmware(type, version, environment, reinterpret_cast<const uint8_t*>(bytes.data()),
                                   bytes.size());
    }

    TestFolders m_folders;
};

TEST_F(FirmwareStoreTest, NewFileGetsTableAndCurrentSchema) {
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), 0);
    EXPECT_EQ(store.GetUserVersion(), 101);
    std::string version;
    EXPECT_EQ(store.GetLatestVersion("BRAIN", version), 1);
}

// Another program reading the file at the moment the schema is written must delay the
// first start, not leave the store unusable for the whole run.
TEST_F(FirmwareStoreTest, OpeningWaitsForAReaderToLetGo) {
    Sql("CREATE TABLE other (x)");
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT * FROM other;", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    });
    FirmwareStore store;
    EXPECT_EQ(store.Open(Path()), 0);
    release.join();
    sqlite3_close(reader);
    EXPECT_EQ(store.GetUserVersion(), 101);
}

TEST_F(FirmwareStoreTest, Schema100GainsEnvironmentAndRowsBecomeBlocko) {
    Sql("CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, latest INTEGER);"
        "INSERT INTO files VALUES ('MOTOR', '7', x'0102', 1);"
        "INSERT INTO files VALUES ('MOTOR', '6', x'01', 0);"
        "PRAGMA user_version = 100;");
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), 0);
    EXPECT_EQ(store.GetUserVersion(), 101);
    EXPECT_EQ(CountRows("environment = 'blocko'"), 2);

    std::string version;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(store.GetLatestFirmware("MOTOR", &version, bytes), 0);
    EXPECT_EQ(version, "7");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
}

TEST_F(FirmwareStoreTest, NewerSchemasAreLeftAlone) {
    for (int schema : {101, 102}) {
        SCOPED_TRACE(schema);
        Sql("DROP TABLE IF EXISTS files; CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, "
            "latest INTEGER, environment TEXT, extra TEXT); PRAGMA user_version = " +
            std::to_string(schema) + ";");
        FirmwareStore store;
        ASSERT_EQ(store.Open(Path()), 0);
        EXPECT_EQ(store.GetUserVersion(), schema);
    }
}

TEST_F(FirmwareStoreTest, LatestRowIsTheLastStoredPerTypeAndEnvironment) {
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), 0);
    EXPECT_EQ(Store(store, "BRAIN", "1.20", "blocko", "old"), 0);
    EXPECT_EQ(Store(store, "BRAIN", "1.21", "blocko", "new"), 0);
    EXPECT_EQ(Store(store, "BRAIN", "1.21", "blocko", "again"), 0);
    EXPECT_EQ(CountRows("device_type = 'BRAIN'"), 3);
    EXPECT_EQ(CountRows("device_type = 'BRAIN' AND latest = 1"), 1);

    std::string version;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(store.GetLatestFirmware("BRAIN", &version, bytes), 0);
    EXPECT_EQ(version, "1.21");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "again");

    EXPECT_EQ(store.GetLatestVersion("BRAIN", "scriba", version), 1);
    store.SetEnvironment("scriba");
    EXPECT_EQ(store.GetLatestFirmware("BRAIN", nullptr, bytes), 1);
    EXPECT_EQ(Store(store, "BRAIN", "9.00", "scriba", "s"), 0);
    ASSERT_EQ(store.GetLatestVersion("BRAIN", version), 0);
    EXPECT_EQ(version, "9.00");
    ASSERT_EQ(store.GetLatestVersion("BRAIN", "blocko", version), 0);
    EXPECT_EQ(version, "1.21");
}

TEST_F(FirmwareStoreTest, ZeroLengthImageReadsBackEmpty) {
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), 0);
    ASSERT_EQ(store.StoreFirmware("MOTOR", "3", "blocko", nullptr, 0), 0);
    std::vector<uint8_t> bytes{9};
    ASSERT_EQ(store.GetLatestFirmware("MOTOR", nullptr, bytes), 0);
    EXPECT_TRUE(bytes.empty());
}

// A failing INSERT after the UPDATE must not leave the pair without its latest row.
TEST_F(FirmwareStoreTest, FailedStoreChangesNothing) {
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), 0);
    ASSERT_EQ(Store(store, "MOTOR", "5", "blocko", "five"), 0);
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON files BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;");

    EXPECT_NE(Store(store, "MOTOR", "6", "blocko", "six"), 0);
    std::string version;
    ASSERT_EQ(store.GetLatestVersion("MOTOR", version), 0);
    EXPECT_EQ(version, "5");
    EXPECT_EQ(CountRows("latest = 1"), 1);
}

TEST_F(FirmwareStoreTest, UnopenableFileFindsNothingAndStoresNothing) {
    FirmwareStore store;
    EXPECT_EQ(store.Open(m_folders.Root() + "/missing-folder/Firmware.db"), 1);
    std::string version;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(store.GetLatestVersion("BRAIN", version), 1);
    EXPECT_EQ(store.GetLatestFirmware("BRAIN", &version, bytes), 1);
    EXPECT_NE(Store(store, "BRAIN", "1", "blocko", "x"), 0);
    EXPECT_EQ(store.GetUserVersion(), 0);
}

}  // namespace
