// The real program, started as a user would start it, with private folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/SingleInstanceLock.h"
#include "app/UserFolders.h"
#include "store/FirmwareStore.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

const char kBanner[] = "Oktu Kip Firmware Update version 1.20";

bool LogHas(const TestFolders& folders, const std::string& text) {
    return ReadFile(folders.LogPath()).find(text) != std::string::npos;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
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
    ASSERT_TRUE(WaitUntil([&] { return UserVersion(folders.StorePath()) == kFirmwareSchemaVersion; }, 20s));
    ASSERT_TRUE(WaitUntil([&] { return LogHas(folders, kBanner); }, 5s));
    const std::string log = ReadFile(folders.LogPath());
    EXPECT_EQ(log.substr(21, log.find('\n') - 21), kBanner) << log;
    EXPECT_TRUE(program.Running());
}

// An update source is set, but no check runs at start: nothing network-related is loaded.
TEST(OktuAppTest, AStartThatChecksNothingLoadsNoNetworkLibrary) {
    TestFolders folders;
    ASSERT_TRUE(EnsureDirectoryExists(folders.Root() + "/config"));
    WriteFile(UserConfigFile(), "CheckForFirmwareAtStart=0\n");
    ProgramRun program(OKTU_PROGRAM);
    ASSERT_TRUE(WaitUntil([&] { return LogHas(folders, "No check for new firmware at start"); }, 20s));
    const std::string maps = ReadFile("/proc/" + std::to_string(program.Pid()) + "/maps");
    EXPECT_NE(maps.find("libsqlite3"), std::string::npos) << "the program's libraries are listed";
    EXPECT_EQ(maps.find("libcurl"), std::string::npos);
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

bool MessageBoxShown() {
    return CommandOutput("xwininfo -root -tree").find("\"Program Already Running\"") != std::string::npos;
}

// A running program that is ready: its store is made and its window can be raised (it listens
// once the window is up).
void WaitUntilReady(const TestFolders& folders) {
    ASSERT_TRUE(WaitUntil([&] { return UserVersion(folders.StorePath()) == kFirmwareSchemaVersion; }, 20s));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(folders.RuntimeDirectory() + "/oktu-firmware-update.socket"); }, 20s));
}

// A second start brings the running program's window to the front and ends by itself;
// the message box is only for a running copy that cannot be reached.
TEST(OktuAppTest, SecondStartBringsTheRunningWindowForwardAndEnds) {
    ExpectLog(wxLOG_Warning, "Another copy of the program is running");
    TestFolders folders;
    ProgramRun first(OKTU_PROGRAM);
    WaitUntilReady(folders);

    ProgramRun second(OKTU_PROGRAM);
    EXPECT_NE(second.WaitForExit(20s), -1) << "the second start waits for nobody";
    const std::string log = ReadFile(folders.LogPath());
    EXPECT_NE(log.find("Warning: Another copy of the program is running"), std::string::npos);
    EXPECT_NE(log.find("A second start of the program brought this window to the front"), std::string::npos);
    EXPECT_EQ(Occurrences(log, kBanner), 2u) << "the second start logs its banner too";
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_TRUE(first.Running());
}

TEST(OktuAppTest, SecondStartShowsTheMessageWhenTheRunningCopyCannotBeReached) {
    ExpectLog(wxLOG_Warning, "Another copy of the program is running");
    TestFolders folders;
    ProgramRun first(OKTU_PROGRAM);
    WaitUntilReady(folders);
    ASSERT_EQ(std::remove((folders.RuntimeDirectory() + "/oktu-firmware-update.socket").c_str()), 0);

    ProgramRun second(OKTU_PROGRAM);
    ASSERT_TRUE(WaitUntil([&] { return LogHas(folders, "Warning: Another copy of the program is running"); }, 20s));
    EXPECT_TRUE(WaitUntil(MessageBoxShown, 10s));
    second.Kill();
    EXPECT_TRUE(first.Running());
}

// A run from the command line holds the lock and has no window to bring forward: the
// window's start says which copy runs.
TEST(OktuAppTest, WindowStartDuringACommandLineRunSaysSo) {
    ExpectLog(wxLOG_Warning, "Another copy of the program is running");
    TestFolders folders;
    SingleInstanceLock commandLineRun(folders.RuntimeDirectory());
    ASSERT_EQ(commandLineRun.Acquire(), InstanceLockResult::Acquired);
    commandLineRun.NoteHolder(kCommandLineHolder);

    ProgramRun window(OKTU_PROGRAM);
    ASSERT_TRUE(WaitUntil([&] { return LogHas(folders, "The running copy is a run from the command line"); }, 20s));
    EXPECT_TRUE(WaitUntil(MessageBoxShown, 10s));
    window.Kill();
}

// A full log is trimmed by renaming a copy over it: a refused start must not do that, or
// the running program would go on writing into a file nobody can see.
TEST(OktuAppTest, RefusedSecondStartLeavesTheRunningProgramsLogInPlace) {
    ExpectLog(wxLOG_Warning, "Another copy of the program is running");
    TestFolders folders;
    ProgramRun first(OKTU_PROGRAM);
    WaitUntilReady(folders);
    {
        std::ofstream grow(folders.LogPath(), std::ios::app | std::ios::binary);
        grow << std::string(2 * 1048576, 'x') << '\n';
    }
    struct stat before;
    ASSERT_EQ(stat(folders.LogPath().c_str(), &before), 0);

    ProgramRun second(OKTU_PROGRAM);
    EXPECT_NE(second.WaitForExit(20s), -1);
    // The running program's own line comes after the second start asked it to come forward.
    ASSERT_TRUE(WaitUntil([&] { return LogHas(folders, "brought this window to the front"); }, 10s));
    struct stat after;
    ASSERT_EQ(stat(folders.LogPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_GT(after.st_size, before.st_size);
    EXPECT_FALSE(FileExists(folders.LogPath() + ".tmp"));
}

// The lock ends with the process, however it ends.
// A signal stops a run after the device being written (the end-to-end tests show that); with
// nothing being written it ends the window program at once, as it always did.
TEST(OktuAppTest, SignalWithNothingBeingWrittenEndsTheWindowAtOnce) {
    TestFolders folders;
    ProgramRun program(OKTU_PROGRAM);
    // The check after start-up begins once the window is up, its handlers in place.
    ASSERT_TRUE(WaitUntil([&] { return LogHas(folders, "Manifest URL"); }, 20s));
    EXPECT_EQ(program.Terminate(5s), 128 + SIGTERM);
    EXPECT_TRUE(LogHas(folders, "Signal 15: the program ends"));
}

TEST(OktuAppTest, KilledProgramDoesNotStopTheNextStart) {
    TestFolders folders;
    {
        ProgramRun killed(OKTU_PROGRAM);
        WaitUntilReady(folders);
        killed.Kill();
    }
    ProgramRun next(OKTU_PROGRAM);
    // Past the lock, the next start opens its window and begins the check after start-up.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string log = ReadFile(folders.LogPath());
            return Occurrences(log, kBanner) == 2 && log.find("Manifest URL", log.rfind(kBanner)) != std::string::npos;
        },
        20s));
    EXPECT_TRUE(next.Running());
    EXPECT_FALSE(LogHas(folders, "Another copy of the program is running"));
}

}  // namespace
