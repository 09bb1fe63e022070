// The demo program as a user starts it: the real program with a simulated brain and the
// demo mirror in folders of its own, which it removes when it ends, even when terminated.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WindowCloseRequest.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The folders the demo made in the temporary directory.
std::vector<fs::path> Leftovers(const std::string& temporary) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary)) found.push_back(entry.path());
    return found;
}

std::string DemoLog(const fs::path& demoRoot) {
    return ReadFile((demoRoot / "data/Oktu Kip Firmware Update/Log.txt").string());
}

// Starts the demo with temporary as its temporary directory.
std::unique_ptr<ProgramRun> StartDemo(const std::string& temporary) {
    fs::create_directory(temporary);
    setenv("TMPDIR", temporary.c_str(), 1);
    auto demo = std::make_unique<ProgramRun>(OKTU_DEMO);
    unsetenv("TMPDIR");
    return demo;
}

// Waits until the demo's folder in temporary has a log holding text; that folder.
bool WaitForDemoLog(const std::string& temporary, const std::string& text, std::chrono::seconds deadline,
                    fs::path& demoRoot) {
    return WaitUntil(
        [&] {
            for (const fs::path& path : Leftovers(temporary))
                if (path.filename().string().rfind("oktu-demo-", 0) == 0) demoRoot = path;
            return !demoRoot.empty() && DemoLog(demoRoot).find(text) != std::string::npos;
        },
        deadline);
}

TEST(DemoLauncherTest, DemoRunsTheProgramOnTheSimulatedBrainInItsOwnFoldersAndLeavesNothing) {
    TestFolders folders;  // the user's folders, which the demo must not touch
    // With a space and a comma, which the mirror's file URLs and manifest must carry.
    const std::string temporary = folders.Root() + "/temporary files, demo";
    const std::unique_ptr<ProgramRun> started = StartDemo(temporary);
    ProgramRun& demo = *started;

    fs::path demoRoot;
    ASSERT_TRUE(WaitForDemoLog(temporary, "Port  6: 0x07 0x41 0x07", 30s, demoRoot))
        << "the program did not scan the simulated brain";
    // The check after start-up read the demo mirror.
    EXPECT_TRUE(WaitUntil(
        [&] { return DemoLog(demoRoot).find("Saving available version <1.22> for <BRAIN,blocko>") != std::string::npos; },
        20s));
    const std::string log = DemoLog(demoRoot);
    EXPECT_NE(log.find("CDC device found on /dev/ttyACM0"), std::string::npos);
    EXPECT_NE(log.find("Brain master version 1.20"), std::string::npos);
    EXPECT_TRUE(fs::exists(demoRoot / "mirror/DEMO-manifest.txt"));
    EXPECT_FALSE(fs::exists(folders.DataDirectory())) << "the demo used the user's data folder";
    EXPECT_FALSE(fs::exists(folders.Root() + "/config"));

    // A second start in the demo's folders is refused while the demo runs.
    setenv("HOME", demoRoot.c_str(), 1);
    setenv("XDG_DATA_HOME", (demoRoot / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (demoRoot / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (demoRoot / "runtime").c_str(), 1);
    ProgramRun second(OKTU_PROGRAM);
    EXPECT_TRUE(WaitUntil(
        [&] { return DemoLog(demoRoot).find("Warning: Another copy of the program is running") != std::string::npos; },
        20s));
    second.Kill();
    EXPECT_TRUE(demo.Running());

    EXPECT_NE(demo.Terminate(20s), -1) << "the demo did not end with its program";
    EXPECT_EQ(Leftovers(temporary), std::vector<fs::path>{}) << "the demo left folders behind";
}

// Closed through its window with nothing running, the demo ends normally: exit status 0,
// its folders removed by its own clean-up.
TEST(DemoLauncherTest, ClosedThroughItsWindowItEndsWithStatusZeroAndLeavesNothing) {
    TestFolders folders;
    const std::string temporary = folders.Root() + "/temporary";
    const std::unique_ptr<ProgramRun> started = StartDemo(temporary);
    ProgramRun& demo = *started;

    fs::path demoRoot;
    // The check after start-up has stored what the mirror offers.
    ASSERT_TRUE(WaitForDemoLog(temporary, "Saving available version <1.22> for <BRAIN,blocko>", 40s, demoRoot));
    // The check after start-up ends with a message box, which holds the main window until it
    // is closed: the request goes again to whatever window remains until the demo has ended.
    int status = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
            RequestWindowClose(demo.Pid());
            status = demo.WaitForExit(1s);
            return status != -1;
        },
        20s))
        << "the demo did not end when its windows were closed";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Leftovers(temporary), std::vector<fs::path>{}) << "the demo left folders behind";
}

}  // namespace
