// A logout or a shutdown while the window shows a box: the program ends all the same, after
// the device being written, with exit status 0. The program runs in a process of its own on
// the demo brain, its signals answered by its own code.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "tests/demo/DemoMirror.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The distance sensor's image in the mirror is no firmware at all: "Update All" writes the
// rest, and the window says in a box that this one was refused while the brain is written.
TEST(WindowSignalTest, SigtermWhileABoxIsOpenEndsTheProgramAfterTheBrainsImage) {
    ExpectLog(wxLOG_Error, "The stored firmware for the Distance Sensor was refused: line");
    TestFolders folders;
    const std::string mirror = folders.Root() + "/mirror";
    mkdir(mirror.c_str(), 0700);
    setenv("OKTU_MANIFEST_URL", WriteDemoMirror(mirror).c_str(), 1);
    WriteFile(mirror + "/DEMO-SONAR_SENSOR-" + std::to_string(kDemoPortDeviceVersion) + ".txt", "not an image\n");
    // Stored before the window opens, so that its check after start-up finds nothing new.
    ProgramRun check(OKTU_PROGRAM, {"check"});
    ASSERT_EQ(check.WaitForExit(60s), 0) << ReadFile(folders.LogPath());

    ProgramRun program(OKTU_DEMO_BRAIN_PROGRAM);
    const auto log = [&] { return ReadFile(folders.LogPath()); };
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string text = log();
            return text.find("Test user: the box \"Information\" is open") != std::string::npos &&
                   text.find("DOWNLOAD ") != std::string::npos;
        },
        60s))
        << log();
    EXPECT_EQ(program.Terminate(60s), 0) << "the program did not end by itself after the signal\n" << log();

    const std::string text = log();
    EXPECT_EQ(Count(text, "DFU write verified"), 1u) << text;
    EXPECT_NE(text.find("the box \"Information\" is closed"), std::string::npos) << text;
    EXPECT_NE(text.find("GUI: the window is closing"), std::string::npos) << text;
    EXPECT_EQ(Count(text, "Test user: the box"), 1u) << "no box opened after the signal\n" << text;
}

}  // namespace
