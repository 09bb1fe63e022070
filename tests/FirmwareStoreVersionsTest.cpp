// The stored versions of an environment come from the index alone, never from the pages that
// hold the images; files of earlier schemas gain the index and the robots seen and keep their rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>

#include "store/FirmwareStore.h"
#include "store/RobotsSeen.h"
#include "tests/support/DamagedStore.h"
#include "tests/support/StoredImages.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using Versions = std::map<std::string, std::string>;

const char kSchema102Tables[] =
    "CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, latest INTEGER, environment TEXT);"
    "CREATE TABLE history (started_utc TEXT, ended_utc TEXT, serial_number TEXT, device_type TEXT, port INTEGER, "
    "version_before TEXT, version_after TEXT, source TEXT, sha256 TEXT, result TEXT, reason TEXT);";

class FirmwareStoreVersionsTest : public testing::Test {
protected:
    std::string Path() const { return m_folders.Root() + "/Firmware.db"; }

    // Runs SQL on the file as another program would; the first column of the first row.
    std::string Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        std::string answer;
        const char* rest = sql.c_str();
        while (*rest && sqlite3_prepare_v2(db, rest, -1, &stmt, &rest) == SQLITE_OK && stmt) {
            if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
                answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return answer;
    }

    TestFolders m_folders;
};

TEST_F(FirmwareStoreVersionsTest, AFileOfThePreviousSchemaGainsTheIndexAndKeepsItsRows) {
    Sql(std::string(kSchema102Tables) +
        "INSERT INTO files VALUES ('BRAIN', '1.0', x'01', 0, 'blocko');"
        "INSERT INTO files VALUES ('BRAIN', '1.1', x'02', 1, 'blocko');"
        "INSERT INTO files VALUES ('MOTOR', '7', x'03', 1, 'blocko');"
        "INSERT INTO files VALUES ('MOTOR', '9', x'04', 1, 'scriba');"
        "INSERT INTO history (device_type, result) VALUES ('MOTOR', 'succeeded');"
        "PRAGMA user_version = 102;");
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    EXPECT_EQ(store.GetUserVersion(), kFirmwareSchemaVersion);
    EXPECT_EQ(Sql("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'files'"), "files_latest");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM files"), "4");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM history"), "1");

    Versions versions;
    ASSERT_EQ(store.ReadLatestVersions("blocko", versions), STORE_OK);
    EXPECT_EQ(versions, (Versions{{"BRAIN", "1.1"}, {"MOTOR", "7"}}));
    ASSERT_EQ(store.ReadLatestVersions("scriba", versions), STORE_OK);
    EXPECT_EQ(versions, (Versions{{"MOTOR", "9"}}));
    ASSERT_EQ(store.ReadLatestVersions("other", versions), STORE_OK);
    EXPECT_TRUE(versions.empty());
}

// A file of schema 103 gains the table of robots seen; a robot with a serial number keeps one
// row however often it is seen, one without gets a row per connection.
TEST_F(FirmwareStoreVersionsTest, AFileOfSchema103GainsTheRobotsSeenAndKeepsOneRowPerSerialNumber) {
    Sql(std::string(kSchema102Tables) +
        "CREATE INDEX files_latest ON files (environment, latest, device_type, version);"
        "INSERT INTO files VALUES ('BRAIN', '1.1', x'02', 1, 'blocko');"
        "INSERT INTO history (device_type, result) VALUES ('MOTOR', 'succeeded');"
        "PRAGMA user_version = 103;");
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    EXPECT_EQ(store.GetUserVersion(), kFirmwareSchemaVersion);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM history"), "1");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM files"), "1");

    RobotSeen first{0, "A1", "", "2026-12-15T09:00:00Z", {{"BRAIN", 0, "1.20"}, {"MOTOR", 4, "7"}}, true};
    ASSERT_TRUE(store.RecordRobotSeen(first).Ok());
    RobotSeen again{0, "A1", "", "2026-12-15T09:05:00Z", {{"BRAIN", 0, "1.22"}}, false};
    ASSERT_TRUE(store.RecordRobotSeen(again).Ok());
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.firstSeenUtc, "2026-12-15T09:00:00Z");
    for (int connection = 0; connection < 2; ++connection) {
        RobotSeen serialLess{0, "", "", "2026-12-15T09:10:00Z", {{"BRAIN", 0, ""}}, true};
        ASSERT_TRUE(store.RecordRobotSeen(serialLess).Ok());
    }

    std::vector<RobotSeen> robots;
    ASSERT_EQ(store.ReadRobotsSeen(robots), STORE_OK);
    ASSERT_EQ(robots.size(), 3u);
    EXPECT_EQ(robots[0].serialNumber, "A1");
    EXPECT_EQ(robots[0].firstSeenUtc, "2026-12-15T09:00:00Z");
    EXPECT_EQ(robots[0].lastSeenUtc, "2026-12-15T09:05:00Z");
    ASSERT_EQ(robots[0].devices.size(), 1u);
    EXPECT_EQ(robots[0].devices[0].version, "1.22");
    EXPECT_FALSE(robots[0].neededUpdate);
    EXPECT_EQ(robots[1].serialNumber, "");
    ASSERT_EQ(robots[1].devices.size(), 1u);
    EXPECT_EQ(robots[1].devices[0].deviceType, "BRAIN");
    EXPECT_EQ(robots[1].devices[0].version, "") << "a brain in its boot loader has no version";
    EXPECT_TRUE(robots[2].neededUpdate);
}

// Every page after the roots of the tables and the index holds image bytes: with all of them
// overwritten, the versions still read, while the image itself cannot.
TEST_F(FirmwareStoreVersionsTest, VersionsAreReadWithoutTouchingAnImage) {
    ExpectLog(wxLOG_Error, "Firmware store: database disk image is malformed");
    const std::string image(512 * 1024, 'i');
    {
        FirmwareStore store;
        ASSERT_EQ(store.Open(Path()), STORE_OK);
        // Four different images: the store keeps an image it already holds only once.
        ASSERT_TRUE(Store(store, "BRAIN", "1.0", "blocko", image + "0").Ok());
        ASSERT_TRUE(Store(store, "BRAIN", "1.1", "blocko", image + "1").Ok());
        ASSERT_TRUE(Store(store, "MOTOR", "7", "blocko", image + "2").Ok());
        ASSERT_TRUE(Store(store, "MOTOR", "9", "scriba", image + "3").Ok());
    }
    ASSERT_GT(ReadFile(Path()).size(), 4 * image.size());
    OverwritePagesAfterTheRoots(Path());

    FirmwareStore store;
    ASSERT_EQ(store.Open(Path(), nullptr, StoreCheck::Later), STORE_OK);
    Versions versions;
    ASSERT_EQ(store.ReadLatestVersions("blocko", versions), STORE_OK);
    EXPECT_EQ(versions, (Versions{{"BRAIN", "1.1"}, {"MOTOR", "7"}}));
    std::vector<uint8_t> read;
    EXPECT_NE(store.GetLatestFirmware("BRAIN", "blocko", nullptr, read), STORE_OK) << "the images are damaged";
}

}  // namespace
