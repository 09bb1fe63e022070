// The real program, started as a user would start it, with private folders.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

const char kBanner[] = "Oktu Kip Firmware Update version 1.20";

bool LogHas(const TestFolders& folders, const std::string& text) {
    return ReadFile(folders.LogPath()).find(text) != std::string::npos;
}

int UserVersion(const std::string& path) {
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            version = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return version;
}

TEST(OktuAppTest, FirstRunCreatesDataFolderLogAndStore) {
    TestFolders folders;
    ProgramRun program(OKTU_PROGRAM);
    ASSERT_TRUE(WaitUntil([&] { return UserVersion(folders.StorePath()) == 101; }, 20s));
    ASSERT_TRUE(WaitUntil([&] { return LogHas(folders, kBanner); }, 5s));
    const std::string log = ReadFile(folders.LogPath());
    EXPECT_EQ(log.substr(21, log.find('\n') - 21), kBanner) << log;
    EXPECT_TRUE(program.Running());
}

TEST(OktuAppTest, LongLogIsCutToItsLastMebibyteBeforeTheRunAppends) {
    TestFolders folders;
    std::string old(3 * 1048576, 'x');
    for (size_t i = 0; i < old.size(); i += 101) old[i] = '\n';
    WriteFile(folders.LogPath(), old);

    ProgramRun program(OKTU_PROGRAM);
    ASSERT_TRUE(WaitUntil([&] { return LogHas(folders, kBanner); }, 20s));
    const std::string log = ReadFile(folders.LogPath());
    ASSERT_GT(log.size(), 1048576u);
    EXPECT_EQ(log.substr(0, 1048576), old.substr(old.size() - 1048576));
    EXPECT_NE(log.find(kBanner, 1048576), std::string::npos);
}

TEST(OktuAppTest, SecondInstanceIsRefusedAndTheFirstGoesOn) {
    TestFolders folders;
    ProgramRun first(OKTU_PROGRAM);
    ASSERT_TRUE(WaitUntil([&] { return UserVersion(folders.StorePath()) == 101; }, 20s));

    ProgramRun second(OKTU_PROGRAM);
    ASSERT_TRUE(WaitUntil([&] { return LogHas(folders, "Warning: Another copy of the program is running"); }, 20s));
    // The refusal waits for the user in a message box of its own.
    EXPECT_TRUE(WaitUntil(
        [] { return CommandOutput("xwininfo -root -tree").find("\"Program Already Running\"") != std::string::npos; },
        10s));
    second.Kill();

    const std::string log = ReadFile(folders.LogPath());
    const size_t firstBanner = log.find(kBanner);
    EXPECT_NE(log.find(kBanner, firstBanner + 1), std::string::npos) << "the second start logs its banner too";
    EXPECT_TRUE(first.Running());
}

}  // namespace
