// The store's size follows the device types, not what lists have named: an image already
// held is not written again, only the newest versions of a pair stay, and the room of removed
// images goes back to the file system.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/FirmwareStore.h"
#include "tests/support/TestFolders.h"

namespace {

class FirmwareStoreRetentionTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_store.Open(Path()), STORE_OK); }
    std::string Path() const { return m_folders.Root() + "/Firmware.db"; }
    Error Store(const std::string& type, const std::string& version, const std::string& bytes,
              const std::string& environment = "blocko") {
        return m_store.StoreFirmware(type, version, environment, reinterpret_cast<const uint8_t*>(bytes.data()),
                                     bytes.size());
    }
    // The versions of the pair's rows, oldest row first.
    std::vector<std::string> Versions(const std::string& type, const std::string& environment = "blocko") {
        std::vector<std::string> versions;
        sqlite3* db = nullptr;
        sqlite3_open_v2(Path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT version FROM files WHERE device_type = ? AND environment = ? ORDER BY rowid",
                           -1, &query, nullptr);
        sqlite3_bind_text(query, 1, type.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(query, 2, environment.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(query) == SQLITE_ROW)
            versions.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        sqlite3_finalize(query);
        sqlite3_close(db);
        return versions;
    }
    std::string Latest(const std::string& type) {
        std::string version;
        std::vector<uint8_t> bytes;
        if (m_store.GetLatestFirmware(type, &version, bytes) != STORE_OK) return "none";
        return version + ":" + std::string(bytes.begin(), bytes.end());
    }

    TestFolders m_folders;
    FirmwareStore m_store;
};

TEST_F(FirmwareStoreRetentionTest, SameImageUnderANewVersionIsNotStoredAgain) {
    ASSERT_TRUE(Store("MOTOR", "1.0", "image A").Ok());
    ASSERT_TRUE(Store("MOTOR", "1.1", "image B").Ok());
    ASSERT_TRUE(Store("MOTOR", "1.2", "image A").Ok());
    EXPECT_EQ(Versions("MOTOR"), (std::vector<std::string>{"1.1", "1.2"}));
    EXPECT_EQ(Latest("MOTOR"), "1.2:image A");
    // The same bytes for another environment or device are another pair's business.
    ASSERT_TRUE(Store("MOTOR", "1.2", "image A", "scriba").Ok());
    ASSERT_TRUE(Store("LED_SENSOR", "1.2", "image A").Ok());
    EXPECT_EQ(Versions("MOTOR", "scriba"), (std::vector<std::string>{"1.2"}));
    EXPECT_EQ(Versions("LED_SENSOR"), (std::vector<std::string>{"1.2"}));
}

TEST_F(FirmwareStoreRetentionTest, OnlyTheNewestVersionsStayAndTheirRoomIsReclaimed) {
    // Images large enough that the room of removed ones passes the reclaim threshold.
    const size_t imageBytes = 2u << 20;
    for (int version = 1; version <= 8; ++version) {
        std::string image(imageBytes, static_cast<char>('a' + version));
        ASSERT_TRUE(Store("BRAIN", std::to_string(version), image).Ok());
        ASSERT_TRUE(Store("MOTOR", std::to_string(version), std::to_string(version)).Ok());
    }
    EXPECT_EQ(Versions("BRAIN"), (std::vector<std::string>{"6", "7", "8"}));
    EXPECT_EQ(Versions("MOTOR"), (std::vector<std::string>{"6", "7", "8"}));
    EXPECT_EQ(Latest("MOTOR"), "8:8");
    const auto size = std::filesystem::file_size(Path());
    EXPECT_LT(size, kKeptVersions * imageBytes + static_cast<size_t>(kReclaimFreeBytes) + (256u << 10))
        << "removed images do not keep their room in the file";
    // An image held under an older version, named again as the newest, counts as the newest.
    ASSERT_TRUE(Store("MOTOR", "9", "6").Ok());
    ASSERT_TRUE(Store("MOTOR", "10", "10").Ok());
    EXPECT_EQ(Versions("MOTOR"), (std::vector<std::string>{"8", "9", "10"}));
}

}  // namespace
