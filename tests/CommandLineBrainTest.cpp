// The command-line commands in this process, beside the demo's simulated Robot Brain and its
// mirror of demo images: the real engine, brain link worker, DFU update and store, driven from
// the console. The worker's clock, which the engine shares, runs its looks for the brain in
// real time and its other pauses at once (tests/support/DemoBrainClock.h), the web check's
// pauses too; its serial port has the simulated link's short time-outs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <wx/app.h>

#include "app/BrainUpdateSteps.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "comm/BootloaderDownload.h"
#include "comm/BrainProtocol.h"
#include "comm/CDC.h"
#include "comm/LinkTimings.h"
#include "lib/dfu/DfuProtocol.h"
#include "program/BrainCommand.h"
#include "program/CommandLineHistory.h"
#include "store/FirmwareStore.h"
#include "store/UpdateHistoryByRobot.h"
#include "tests/demo/DemoBrain.h"
#include "tests/demo/DemoMirror.h"
#include "tests/support/CommandRun.h"
#include "tests/support/ConsoleCommand.h"
#include "tests/support/DemoBrainClock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OddDeviceTexts.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SharedText.h"
#include "tests/support/SimulatedLinkTimeouts.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

struct CommandRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CommandLineBrainTest : public ConsoleCommandTest {
protected:
    void TearDown() override {
        m_brain.reset();
        ConsoleCommandTest::TearDown();
    }

    // The brain plugged in, firstDfuFaults spoiling its first DFU boot loader.
    void PlugIn(const DfuFaults& firstDfuFaults = {}, const DemoBrainStory& story = {}) {
        m_brain = std::make_unique<DemoBrain>(firstDfuFaults, story);
    }
    bool BrainHoldsTheDemoImage() {
        const std::vector<uint8_t> image = DemoBrainImage();
        return m_brain->BrainFlash().Read(m_brain->BrainFlash().AppStart(), image.size()) == image;
    }

    // answer is what a user at a terminal types when asked; empty for no terminal.
    CommandRun Run(std::vector<std::string> words, const std::string& answer = "") {
        std::ostringstream out, err;
        CommandRun run;
        run.exitCode = Run(std::move(words), out, err, answer);
        run.out = out.str();
        run.err = err.str();
        return run;
    }
    int Run(std::vector<std::string> words, std::ostream& out, std::ostream& err, const std::string& answer = "") {
        return RunConsoleCommand(std::move(words), out, err, m_clock, answer);
    }

    // The mirror's images brought into the store by the web check.
    void CheckTheWeb() {
        const CommandRun check = Run({"check"});
        ASSERT_EQ(check.exitCode, EXIT_OK) << check.err;
        ASSERT_NE(check.out.find("Downloaded Robot Brain 1.22\n"), std::string::npos) << check.out;
    }

    // A station of one robot at a time run until it has told robots robots to be unplugged,
    // then ended by Ctrl-C.
    struct StationRun {
        int exitCode = -1;
        std::vector<std::string> lines;  // of standard output
        std::string said;                // to the person
    };
    StationRun RunStation(bool json, size_t robots) {
        SharedText out, err;
        std::ostream outStream(&out), errStream(&err);
        SharedText& say = json ? err : out;
        std::thread classroom([&] {
            Eventually([&] { return say.Count("Unplug this robot and connect the next one.") >= robots; });
            kill(getpid(), SIGINT);
        });
        StationRun run;
        run.exitCode = Run(json ? std::vector<std::string>{"station", "--at-once", "1", "--json"}
                                : std::vector<std::string>{"station", "--at-once", "1"},
                           outStream, errStream);
        classroom.join();
        std::istringstream text(out.Text());
        for (std::string line; std::getline(text, line);) run.lines.push_back(line);
        run.said = say.Text();
        return run;
    }

    std::vector<UpdateHistoryRow> History() { return StoredHistory(m_folders); }

    std::unique_ptr<DemoBrain> m_brain;
};

TEST_F(CommandLineBrainTest, ListShowsTheBrainItsControllerAndPortsAsTextAndJson) {
    PlugIn();
    CheckTheWeb();
    const CommandRun json = Run({"list", "--json"});
    ASSERT_EQ(json.exitCode, EXIT_OK) << json.err;
    const nlohmann::json devices = nlohmann::json::parse(json.out);
    ASSERT_EQ(devices.size(), 7u) << json.out;  // brain, controller, five ports
    EXPECT_EQ(devices[0], nlohmann::json({{"device", "BRAIN"}, {"name", "Robot Brain"}, {"port", 0},
                                          {"present", true}, {"version", "1.20"}, {"stored_version", "1.22"},
                                          {"update_available", true}, {"in_update_mode", false}}));
    EXPECT_EQ(devices[1]["version"], "1.05");
    EXPECT_EQ(devices[1]["stored_version"], "1.06");
    int port = 2;
    for (const DemoPortDevice& device : kDemoPortDevices) {
        SCOPED_TRACE(device.port);
        EXPECT_EQ(devices[port]["port"], device.port);
        const int version = device.outOfDate ? kDemoStartPortVersion : kDemoPortDeviceVersion;
        EXPECT_EQ(devices[port]["version"], std::to_string(version));
        EXPECT_EQ(devices[port]["stored_version"], std::to_string(kDemoPortDeviceVersion));
        EXPECT_EQ(devices[port]["update_available"], device.outOfDate);
        ++port;
    }

    const CommandRun text = Run({"list"});
    EXPECT_EQ(text.exitCode, EXIT_OK);
    EXPECT_NE(text.out.find("        Robot Brain      version 1.20    stored 1.22    update available\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("Port 1  Motor            version 7       stored 9       update available\n"),
              std::string::npos)
        << text.out;
}

// A data folder that refuses the history's row leaves the devices as they were: the update says
// why and fails, whether the folder is read-only or full.
TEST_F(CommandLineBrainTest, UpdateWhoseHistoryCannotBeWrittenLeavesTheDevicesAlone) {
    ExpectLog(wxLOG_Error, "Downloaded firmware cannot be saved in");
    ExpectLog(wxLOG_Error, "Robots seen: the robot");
    ExpectLog(wxLOG_Error, "Update history: the CONTROLLER update started");
    ExpectLog(wxLOG_Error, "recording the update before writing: attempt to write a readonly database");
    ExpectLog(wxLOG_Error, "Update history: the BRAIN update started");
        ExpectLog(wxLOG_Error, "Update history: the MOTOR update started");
    ExpectLog(wxLOG_Error, "Update history: the SONAR_SENSOR update started");
    ExpectLog(wxLOG_Error, "recording the update before writing: database or disk is full");
        SmallDisk disk(m_folders.DataDirectory(), 4 * 1024 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    PlugIn();
    CheckTheWeb();
    const auto controllerBefore = m_brain->Bootloader(0).flash;
    for (const DiskRefusal how : kDiskRefusals) {
        SCOPED_TRACE(DiskRefusalName(how));
        ASSERT_TRUE(disk.Refuse(how));
        const CommandRun update = Run({"update", "controller", "--yes"});
        EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED);
        EXPECT_NE(update.out.find(std::string("  Controller: Failed. ") + HistoryRefusedSentence(how) + "\n"),
                  std::string::npos)
            << update.out << update.err;
        EXPECT_TRUE(m_brain->Bootloader(0).flash == controllerBefore) << "the controller was not touched";
        // "update all" is refused at its first device and starts no other, in one summary.
        const CommandRun all = Run({"update", "all", "--yes"});
        EXPECT_EQ(all.exitCode, EXIT_UPDATE_FAILED);
        EXPECT_NE(all.out.find("Not every update finished. What happened to each device:\n"
                               "  Robot Brain: Failed. " + std::string(HistoryRefusedSentence(how)) + "\n" +
                               "  Controller: Not started, because an earlier update failed.\n"),
                  std::string::npos)
            << all.out;
        EXPECT_EQ(all.out.find("Not every update finished.", all.out.find("Not every update finished.") + 1),
                  std::string::npos)
            << all.out;
        EXPECT_FALSE(BrainHoldsTheDemoImage());
        ASSERT_TRUE(disk.Accept(how));
    }
    EXPECT_TRUE(History().empty());
}

TEST_F(CommandLineBrainTest, UpdateAllBringsEveryDeviceUpToDateAndLeavesHistory) {
    PlugIn();
    CheckTheWeb();
    const CommandRun update = Run({"update", "all", "--yes"});
    EXPECT_EQ(update.exitCode, EXIT_OK) << update.err;
    EXPECT_NE(update.out.find("All updates finished.\n"
                              "  Robot Brain: Updated from version 1.20 to 1.22.\n"
                              "  Controller: Updated from version 1.05 to 1.06.\n"
                              "  Motor on port 1: Updated from version 7 to 9.\n"
                              "  Motor on port 2: Updated from version 7 to 9.\n"
                              "  Distance Sensor on port 6: Updated from version 7 to 9.\n"),
              std::string::npos)
        << update.out << update.err;
    EXPECT_NE(update.out.find("[1/5] Robot Brain\n"), std::string::npos) << update.out;
    EXPECT_EQ(update.out.find('\r'), std::string::npos) << "no progress bar without a terminal";

    const std::vector<uint8_t> brainImage = DemoBrainImage();
    EXPECT_TRUE(m_brain->BrainFlash().Read(m_brain->BrainFlash().AppStart(), brainImage.size()) == brainImage);
    EXPECT_EQ(m_brain->Bootloader(0).flash, DemoTextImageFlash(CONTROLLER));
    for (const DemoPortDevice& device : kDemoPortDevices) {
        if (!device.outOfDate) continue;
        EXPECT_EQ(m_brain->Bootloader(device.port).flash, DemoTextImageFlash(device.type)) << device.port;
    }

    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 5u);
    const UpdateHistoryRow& brain = rows.back();  // newest first: the brain went first
    EXPECT_EQ(brain.deviceType, "BRAIN");
    EXPECT_EQ(brain.result, kHistorySucceeded);
    EXPECT_EQ(brain.source, "folder " + m_folders.Root() + "/mirror 1.22") << "the check read the mirror folder";
    EXPECT_EQ(brain.versionBefore, "1.20");
    EXPECT_EQ(brain.versionAfter, "1.22") << "the scan after the run is waited for";
    for (const UpdateHistoryRow& row : rows) EXPECT_EQ(row.serialNumber, kDemoBrainSerialNumber) << row.deviceType;

    const CommandRun again = Run({"update", "all", "--yes"});
    EXPECT_EQ(again.exitCode, EXIT_OK);
    EXPECT_EQ(again.out, "Every device is up to date.\n");
}

// A device whose firmware the mirror lacks is named in the plan and the summary and left as
// it was; the rest are written, and the exit code tells a script that something is missing.
TEST_F(CommandLineBrainTest, UpdateAllWritesWhatIsStoredAndNamesWhatIsNot) {
    PlugIn();
    const std::string manifest = m_folders.Root() + "/mirror/DEMO-manifest.txt";
    std::string lines = ReadFile(manifest);
    const size_t sonar = lines.find("SONAR_SENSOR,");
    ASSERT_NE(sonar, std::string::npos) << lines;
    lines.erase(sonar, lines.find('\n', sonar) + 1 - sonar);
    WriteFile(manifest, lines);
    CheckTheWeb();

    const CommandRun update = Run({"update", "all", "--yes"});
    EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED) << update.err;
    EXPECT_NE(update.out.find("  Distance Sensor on port 6: 7 -> no firmware available\n"), std::string::npos)
        << update.out;
    EXPECT_NE(update.out.find("[4/4] Motor on port 2\n"), std::string::npos) << update.out;
    EXPECT_NE(update.out.find("Not every update finished. What happened to each device:\n"
                              "  Robot Brain: Updated from version 1.20 to 1.22.\n"
                              "  Controller: Updated from version 1.05 to 1.06.\n"
                              "  Motor on port 1: Updated from version 7 to 9.\n"
                              "  Motor on port 2: Updated from version 7 to 9.\n"
                              "  Distance Sensor on port 6: Not started: no firmware available.\n"),
              std::string::npos)
        << update.out;
    EXPECT_TRUE(BrainHoldsTheDemoImage());
    EXPECT_EQ(m_brain->Bootloader(0).flash, DemoTextImageFlash(CONTROLLER));
    EXPECT_TRUE(m_brain->Bootloader(6).transcript.empty()) << "the distance sensor was not touched";

    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().deviceType, "SONAR_SENSOR");
    EXPECT_EQ(rows.front().result, kHistoryNotStarted);
    EXPECT_EQ(rows.front().reason, "Not started: no firmware available.");
    EXPECT_EQ(rows.front().versionBefore, "7");
}

TEST_F(CommandLineBrainTest, AFailedDeviceEndsWithItsReasonAndExitCodeOne) {
    // The brain's boot loader may have left by the time it is opened once more (-4: no device),
    // and so may a serial port the scan found (2: no such file).
    AllowLog(wxLOG_Error, "failed: -4");
    AllowLog(wxLOG_Error, "serial port /dev/ttyACM");
    ExpectLog(wxLOG_Error, "lmusb: control transfer failed");
    ExpectLog(wxLOG_Error, "Update of the Robot Brain failed: writing the image: DFU_ERR_DISCONNECTED, state");
    DfuFaults unplugged;
    unplugged.unplugAtDataBlock = 4;
    PlugIn(unplugged);
    CheckTheWeb();
    const CommandRun update = Run({"update", "all", "--yes"});
    EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_NE(update.out.find("Not every update finished. What happened to each device:\n  Robot Brain: Failed. "),
              std::string::npos)
        << update.out;
    EXPECT_NE(update.out.find("  Controller: Not started, because an earlier update failed.\n"), std::string::npos);
    EXPECT_NE(update.out.find("  Robot Brain: Failed. " +
                              OneLine(FailureSentence(BRAIN, 0, Error(ErrorCode::DeviceGone))).utf8_string() + "\n"),
              std::string::npos)
        << update.out;
    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back().result, kHistoryFailed);
    EXPECT_EQ(rows.back().reason, "The Robot Brain was disconnected while its firmware was written, so it may not "
                                  "start.\nPlug it back in and update it again.");
}

// Each cause of a failure, made by the simulated hardware, reaches the summary on the command
// line and the history (as history --json shows it) as its own sentence. One test per cause:
// some causes take the serial link's real answer time-outs.
struct FaultCase {
    const char* name;
    DfuFaults dfu;
    DemoBrainStory story;
    std::function<void(DemoBrain&)> spoil;
    std::vector<std::string> command;
    int type;
    int port;
    ErrorCode cause;
    const char* step = nullptr;  // what was being done, where the sentence depends on it
    // Logged on the way, besides the failure itself: the tries that failed first.
    std::vector<std::pair<wxLogLevel, std::string>> alsoLogged = {};
};

// ctest's test names show the case by its name.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

std::vector<FaultCase> FaultCases() {
    const auto bootloader = [](int which, std::function<void(TextBootloader&)> spoil) {
        return [which, spoil](DemoBrain& brain) { brain.Brain().WithBootloader(which, spoil); };
    };
    // Every start of a port device's boot loader spoiled.
    const auto spoiledStarts = [](FaultKind kind) {
        return [kind](DemoBrain& brain) {
            SimFault fault;
            fault.kind = kind;
            fault.times = kBootloaderStartTries;
            brain.Brain().InjectFault(CMD_START_I2C_BOOTLOADER, fault);
        };
    };
    DfuFaults corrupting;
    corrupting.corruptAddress = 0x2800 + 100;
    DemoBrainStory staysPut;
    staysPut.ignoresDfuSwitch = true;
    DfuFaults hungAfterErase, shortReadBack;
    hungAfterErase.hangAtCommand = CMD_ERASE;
    shortReadBack.shortReadBack = true;
    return {
        {"BrainBootLoaderStaysBusy", hungAfterErase, {}, nullptr, {"update", "brain"}, BRAIN, 0,
         ErrorCode::BootLoaderBusy},
        {"BrainReadBackComesShort", shortReadBack, {}, nullptr, {"update", "brain"}, BRAIN, 0,
         ErrorCode::MalformedAnswer, kReadingBackStep},
        {"BrainFlashReadsBackWrong", corrupting, {}, nullptr, {"update", "brain"}, BRAIN, 0, ErrorCode::VerifyFailed,
         nullptr, {{wxLOG_Warning, "Verify: the flash differs from the image"}}},
        {"BootLoaderNeverAppears", {}, staysPut, nullptr, {"update", "brain"}, BRAIN, 0,
         ErrorCode::BootLoaderNotSeen},
        {"PortDeviceBootLoaderStaysSilent", {}, {}, spoiledStarts(FaultKind::kSilence), {"update", "port", "1"},
         MOTOR, 1, ErrorCode::BootLoaderSilent, nullptr,
         {{wxLOG_Warning, "StartI2CBootloader: No response received"},
          {wxLOG_Error, "CDC StartI2CBootloader failed"},
          {wxLOG_Warning, "ReadAck timeout"}}},  // the closing q, which no boot loader answers
        {"PortDeviceRefusesItsBootLoader", {}, {}, spoiledStarts(FaultKind::kNack), {"update", "port", "1"}, MOTOR,
         1, ErrorCode::Refused},
        {"PortDeviceRefusesTheChecksum", {}, {},
         bootloader(6, [](TextBootloader& b) { b.Blocks().wrongChecksumAfterBlock = 1; }), {"update", "port", "6"},
         SONAR_SENSOR, 6, ErrorCode::ChecksumMismatch},
        {"ControllerDoesNotConfirmItsErase", {}, {},
         bootloader(0, [](TextBootloader& b) {
             SimFault refused;
             refused.kind = FaultKind::kNack;
             refused.times = kEraseTries;
             b.Faults().Inject('z', refused);
         }),
         {"update", "controller"}, CONTROLLER, 0, ErrorCode::EraseFailed, nullptr,
         {{wxLOG_Warning, "Erase failed"}}},
    };
}

class CommandLineFaultTest : public CommandLineBrainTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(CommandLineFaultTest, EndsWithItsOwnSentenceInTheSummaryAndTheHistory) {
    const FaultCase& c = GetParam();
    ExpectLog(wxLOG_Error, "Update of the " + StepDeviceName(c.type, c.port).utf8_string() + " failed");
    for (const auto& [level, part] : c.alsoLogged) ExpectLog(level, part);
    CheckTheWeb();
    // A boot loader that never comes need not be looked for in real time; one that comes
    // is, as the demo brain takes its time.
    if (c.story.ignoresDfuSwitch)
        m_clock.RunInRealTime(kDfuWaitStepMs, std::chrono::milliseconds(0));
    else
        m_clock.RunInRealTime(kDfuWaitStepMs);
    PlugIn(c.dfu, c.story);
    if (c.spoil) c.spoil(*m_brain);
    std::vector<std::string> words = c.command;
    words.push_back("--yes");
    const CommandRun update = Run(words);
    EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED);

    const std::string sentence =
        FailureSentence(c.type, c.port, c.step ? Error(c.cause).Within(c.step) : Error(c.cause));
    const std::string device = StepDeviceName(c.type, c.port).utf8_string();
    EXPECT_NE(update.out.find("  " + device + ": Failed. " + OneLine(sentence).utf8_string() + "\n"),
              std::string::npos)
        << update.out;
    const CommandRunResult history = RunCommand(m_folders, "history --json --limit 1");
    ASSERT_EQ(history.exitCode, EXIT_OK) << history.err;
    const nlohmann::json rows = nlohmann::json::parse(history.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["port"], c.port);
    EXPECT_EQ(rows[0]["result"], kHistoryFailed);
    EXPECT_EQ(rows[0]["reason"], sentence);
}

INSTANTIATE_TEST_SUITE_P(EachFault, CommandLineFaultTest, testing::ValuesIn(FaultCases()),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLineBrainTest, InterruptStopsAfterTheDeviceBeingWritten) {
    PlugIn();
    CheckTheWeb();
    // Ctrl-C once the brain's boot loader is up: the brain is being written.
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        while (!done && m_brain->DfuAppearances() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!done) kill(getpid(), SIGINT);
    });
    const CommandRun update = Run({"update", "all", "--yes"});
    done = true;
    interrupter.join();
    EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_NE(update.out.find("The updates were stopped. What happened to each device:\n"
                              "  Robot Brain: Updated from version 1.20 to 1.22.\n"
                              "  Controller: Not started: the updates were stopped.\n"),
              std::string::npos)
        << update.out;
    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().result, kHistoryStopped);
    EXPECT_EQ(rows.back().result, kHistorySucceeded);
}

TEST_F(CommandLineBrainTest, UpdateFromFileAsksFirstAndNamesTheFileInTheHistory) {
    PlugIn();
    const std::string file = m_folders.Root() + "/motor.txt";
    WriteFile(file, DemoTextImage(MOTOR));
    // A file that is no firmware is refused once the scan has named the port's device, before
    // anything is listed or asked.
    const std::string lessonPlan = m_folders.Root() + "/lesson-plan.txt";
    WriteFile(lessonPlan, "Lesson plan\n");
    const CommandRun refused = Run({"update", "port", "1", "--file", lessonPlan}, "y\n");
    EXPECT_EQ(refused.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_EQ(refused.err.rfind("This is not Motor firmware: it does not look like a firmware text file.\n"
                                "  Details: line 1: ",
                                0),
              0u)
        << refused.err;
    EXPECT_EQ(refused.out, "");

    const CommandRun declined = Run({"update", "port", "1", "--file", file}, "n\n");
    EXPECT_EQ(declined.exitCode, EXIT_OK);
    EXPECT_EQ(declined.out, "  Motor on port 1: 7 -> the file motor.txt\n"
                            "Do not disconnect anything while the firmware is written. Start the update? [y/N] "
                            "Nothing was updated.\n");
    EXPECT_TRUE(History().empty());

    const CommandRun update = Run({"update", "port", "1", "--file", file}, "y\n");
    EXPECT_EQ(update.exitCode, EXIT_OK) << update.out << update.err;
    EXPECT_NE(update.out.find("  Motor on port 1: Installed motor.txt over version 7.\n"), std::string::npos)
        << update.out;
    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].source, "file motor.txt");
    EXPECT_EQ(rows[0].port, 1);

    const CommandRun empty = Run({"update", "port", "4", "--yes"});
    EXPECT_EQ(empty.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_EQ(empty.err, "No device that can be updated is connected to port 4.\n");
}

// A reinstall with nothing downloaded says what to type, not where a menu is.
TEST_F(CommandLineBrainTest, ReinstallWithNothingStoredSaysWhatToRun) {
    PlugIn();
    const CommandRun update = Run({"update", "brain", "--yes"});
    EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_EQ(update.err, "No firmware for the Robot Brain has been downloaded yet: run \"oktu-firmware-update check\" "
                          "first, or install a firmware file with --file PATH.\n");
    EXPECT_EQ(update.out, "");
    EXPECT_TRUE(History().empty());
}

// Written and verified, but the boot loader's reset never brings the brain back: not "Updated".
TEST_F(CommandLineBrainTest, ABrainThatDoesNotComeBackAfterItsWriteIsUnconfirmed) {
    ExpectLog(wxLOG_Error, "Timeout while waiting for CDC after DFU update");
    ExpectLog(wxLOG_Error, "The BRAIN was written but is not confirmed: Written and checked, but the Robot Brain did");
    DemoBrainStory staysAway;
    staysAway.staysAwayAfterDfu = true;
    PlugIn({}, staysAway);
    // The brain never comes back: the looks for its serial port need not wait in real time.
    m_clock.RunInRealTime(kSerialReturnStepMs, std::chrono::milliseconds(0));
    CheckTheWeb();
    const CommandRun update = Run({"update", "brain", "--yes", "--wait", "2"});
    EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_NE(update.out.find("  Robot Brain: Written and checked, but the Robot Brain did not start again: turn it off "
                              "and on, then check its version\n"),
              std::string::npos)
        << update.out;
    EXPECT_TRUE(BrainHoldsTheDemoImage());
    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(m_clock.Limits(kSerialReturnLimitMs), 1) << "the whole wait for the brain's return was given";
    EXPECT_EQ(rows[0].result, kHistoryUnconfirmed);
    EXPECT_EQ(rows[0].versionAfter, "");
}

// The computer's power, as UPower on a private system bus tells it, decides before the brain is
// touched: a low battery refuses the run unless forced, any battery warns, and a computer
// without UPower writes as before.
struct PowerCase {
    const char* name;
    PrivateSystemBus::Peers peers;
    bool onBattery;
    double percent;
    bool force;
    const char* target;  // what "update" updates
    bool written;
    const char* told;  // on err; "" for nothing about the battery
};

TEST_F(CommandLineBrainTest, TheBatteryIsAskedBeforeTheBrainIsWritten) {
    ExpectLog(wxLOG_Warning, "The computer runs on its battery");
    const PowerCase cases[] = {
        {"low battery refuses", PrivateSystemBus::Peers::LogindAndUPower, true, 9.7, false, "all", false,
         "Connect the charger: the battery is at 9 %. A computer that turns off while firmware is written can leave "
         "the robot without working firmware.\nTo update anyway, run the command again with --force.\n"},
        {"low battery forced", PrivateSystemBus::Peers::LogindAndUPower, true, 9.7, true, "brain", true,
         "The computer runs on its battery (9 %)."},
        {"battery warns", PrivateSystemBus::Peers::LogindAndUPower, true, 60, false, "brain", true,
         "The computer runs on its battery (60 %)."},
        {"mains is quiet", PrivateSystemBus::Peers::LogindAndUPower, false, 9.7, false, "brain", true, ""},
        {"no UPower", PrivateSystemBus::Peers::LogindOnly, false, 0, false, "brain", true, ""},
    };
    PlugIn();
    CheckTheWeb();
    for (const PowerCase& power : cases) {
        SCOPED_TRACE(power.name);
        // Each case's brain is a robot as it came, at its old firmware.
        m_brain->Unplug();
        m_brain->PlugIn(DemoRobot{});
        PrivateSystemBus bus(power.peers, power.onBattery, power.percent);
        ASSERT_EQ(bus.Failure(), "");
        LogCapture log;
        const int appearances = m_brain->DfuAppearances();
        std::vector<std::string> words = {"update", power.target, "--yes"};
        if (power.force) words.push_back("--force");
        const CommandRun update = Run(words);
        EXPECT_EQ(update.exitCode, power.written ? EXIT_OK : EXIT_UPDATE_FAILED) << update.out << update.err;
        EXPECT_EQ(m_brain->DfuAppearances() - appearances, power.written ? 1 : 0)
            << "whether the brain was switched to its boot loader";
        if (*power.told)
            EXPECT_NE((update.out + update.err).find(power.told), std::string::npos) << update.out << update.err;
        else
            EXPECT_EQ(update.err.find("battery"), std::string::npos) << update.err;
        EXPECT_EQ(log.Count("battery is not watched"), power.peers == PrivateSystemBus::Peers::LogindOnly ? 1 : 0);
        // A refused run is refused whole, before anything is queued: no device of it starts.
        if (!power.written) {
            EXPECT_TRUE(History().empty()) << History().size();
        }
    }
}

// A brain found only as its DFU boot loader, its firmware erased by an update cut short.
TEST_F(CommandLineBrainTest, ABrainInItsBootLoaderIsNeverUpToDateAndIsRescuedFromTheStore) {
    DemoBrainStory inBootLoader;
    inBootLoader.startsInBootLoader = true;
    PlugIn({}, inBootLoader);
    const CommandRun json = Run({"list", "--json"});
    ASSERT_EQ(json.exitCode, EXIT_OK) << json.err;
    const nlohmann::json devices = nlohmann::json::parse(json.out);
    ASSERT_EQ(devices.size(), 2u) << json.out;
    EXPECT_EQ(devices[0], nlohmann::json({{"device", "BRAIN"}, {"name", "Robot Brain"}, {"port", 0},
                                          {"present", true}, {"version", ""}, {"stored_version", ""},
                                          {"update_available", false}, {"in_update_mode", true}}));
    const CommandRun text = Run({"list"});
    EXPECT_NE(text.out.find("        Robot Brain      In update mode, without working firmware; no firmware for the "
                            "Robot Brain is stored."),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("DFU"), std::string::npos) << text.out;

    const CommandRun nothingStored = Run({"update", "all", "--yes"});
    EXPECT_EQ(nothingStored.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_NE(nothingStored.err.find("In update mode, without working firmware: no firmware for the Robot Brain is "
                                     "stored. Download it with \"check\""),
              std::string::npos)
        << nothingStored.err;
    EXPECT_EQ(nothingStored.out.find("up to date"), std::string::npos) << nothingStored.out;

    CheckTheWeb();
    const CommandRun rescue = Run({"update", "all", "--yes"});
    EXPECT_EQ(rescue.exitCode, EXIT_OK) << rescue.out << rescue.err;
    EXPECT_NE(rescue.out.find("The update finished.\n  Robot Brain: Updated to version 1.22.\n"), std::string::npos)
        << rescue.out;
    EXPECT_TRUE(BrainHoldsTheDemoImage());
    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].result, kHistorySucceeded);
    EXPECT_EQ(rows[0].versionBefore, "");
    EXPECT_EQ(rows[0].versionAfter, "1.22");
}

// How many history rows of the device type are still "running"; -1 when the store cannot be read.
int RunningRows(const std::string& store, const char* deviceType) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 100);
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM history WHERE device_type = ? AND result = 'running'", -1,
                               &query, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(query, 1, deviceType, -1, SQLITE_STATIC) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW)
            count = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return count;
}

const char kCrashingRunVariable[] = "OKTU_TEST_CRASHING_RUN_DATA";

// A power cut or a kill -9 while a port device is written: the next start finds the run's
// rows, the brain's finished and the port device's interrupted, and says which device to update.
TEST_F(CommandLineBrainTest, AKillDuringAPortDevicesWriteIsFoundAtTheNextStart) {
    ExpectLog(wxLOG_Warning, "Update history: The last update was interrupted while writing the Motor on port");
    if (const char* data = getenv(kCrashingRunVariable)) {
        // The run to be killed, in a process of its own on the first run's store.
        setenv("XDG_DATA_HOME", data, 1);
        PlugIn();
        Run({"update", "all", "--yes"});
        return;
    }
    CheckTheWeb();
    const char* dataHome = getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr);
    setenv(kCrashingRunVariable, dataHome, 1);
    // The killed run's own temporary folders go with this test's.
    const std::string childTemp = m_folders.Root() + "/killed-run";
    mkdir(childTemp.c_str(), 0700);
    const char* temp = getenv("TMPDIR");
    const std::string savedTemp = temp ? temp : "";
    setenv("TMPDIR", childTemp.c_str(), 1);
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    ProgramRun run("/proc/self/exe", {"--gtest_filter=CommandLineBrainTest." + test});
    unsetenv(kCrashingRunVariable);
    if (temp) setenv("TMPDIR", savedTemp.c_str(), 1);
    else unsetenv("TMPDIR");
    ASSERT_TRUE(WaitUntil([&] { return RunningRows(m_folders.StorePath(), "MOTOR") == 1 || !run.Running(); },
                          std::chrono::seconds(120)));
    run.Kill();

    const CommandRun next = Run({"list", "--wait", "1"});
    EXPECT_NE(next.err.find("The last update was interrupted while writing the Motor on port 1 of the Robot Brain " +
                            std::string(kDemoBrainSerialNumber) + ": update it again.\n"),
              std::string::npos)
        << next.err;
    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 3u);  // newest first
    EXPECT_EQ(rows[2].deviceType, "BRAIN");
    EXPECT_EQ(rows[2].result, kHistorySucceeded);
    EXPECT_EQ(rows[1].deviceType, "CONTROLLER");
    EXPECT_EQ(rows[1].result, kHistorySucceeded);
    EXPECT_EQ(rows[0].deviceType, "MOTOR");
    EXPECT_EQ(rows[0].port, 1);
    EXPECT_EQ(rows[0].result, kHistoryInterrupted);
    EXPECT_EQ(rows[0].versionBefore, "7");
    const CommandRun after = Run({"list", "--wait", "1"});
    EXPECT_EQ(after.err.find("interrupted"), std::string::npos) << "told once";
}

// A classroom in turn: a robot needing updates, one already current, one whose port device
// fails; each gets its line, the station waits for each to leave, and Ctrl-C ends it with
// the tally. The history then holds one robot per serial number with the versions written.
TEST_F(CommandLineBrainTest, StationUpdatesRobotsInTurnAndTalliesThem) {
    // A robot's serial port may be found on the bus before its node can be opened (just plugged in) or
    // after it has gone (just unplugged), and a robot may leave while its answer is read: timing.
    AllowLog(wxLOG_Error, "Error opening serial port");
    ExpectLog(wxLOG_Error, "Update of the Motor on port");
    PlugIn();
    CheckTheWeb();
    SharedText out, err;
    std::ostream outStream(&out), errStream(&err);
    std::thread classroom([&] {
        const char* next = "Unplug this robot and connect the next one.";
        const DemoRobot robots[] = {{"0000B001", true, 0}, {"0000C002", true, 1}};
        for (size_t i = 0; i < 3; ++i) {
            if (!Eventually([&] { return out.Count(next) > i; })) break;
            if (i == 2) break;
            m_brain->Unplug();
            m_brain->PlugIn(robots[i]);
        }
        kill(getpid(), SIGINT);
    });
    const int exitCode = Run({"station", "--at-once", "1"}, outStream, errStream);
    classroom.join();
    EXPECT_EQ(exitCode, EXIT_UPDATE_FAILED) << out.Text() << err.Text();
    std::vector<std::string> lines;
    std::istringstream text(out.Text());
    for (std::string line; std::getline(text, line);)
        if (line.find(':') != std::string::npos && line.find("Waiting") != 0 && line.find("Robots") != 0 &&
            line.find("  ") != 0)
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << out.Text();
    EXPECT_EQ(lines[0], "0000A7C3: updated Robot Brain 1.20 -> 1.22, Controller 1.05 -> 1.06, Motor on port 1 7 -> 9, "
                        "Motor on port 2 7 -> 9, Distance Sensor on port 6 7 -> 9");
    EXPECT_EQ(lines[1], "0000B001: already up to date");
    EXPECT_EQ(lines[2].rfind("0000C002: failed: Motor on port 1: Failed", 0), 0u) << lines[2];
    EXPECT_NE(out.Text().find("Robots updated: 1, already up to date: 1, failed: 1 (0000C002)\n"), std::string::npos)
        << out.Text();

    const std::vector<RobotRecord> robots = RobotRecordsOf(History());
    ASSERT_EQ(robots.size(), 2u) << "the robot already current left no row";
    EXPECT_EQ(robots[0].serialNumber, "0000C002");
    EXPECT_TRUE(robots[0].NeedsSecondLook());
    EXPECT_EQ(robots[1].serialNumber, kDemoBrainSerialNumber);
    EXPECT_FALSE(robots[1].NeedsSecondLook());
    EXPECT_EQ(robots[1].Device("BRAIN", 0)->version, "1.22");
    EXPECT_EQ(robots[1].Device("CONTROLLER", 0)->version, "1.06");
    EXPECT_EQ(robots[1].Device("MOTOR", 2)->version, "9");
}

// A robot that was only looked at is in the record per robot too: a current one as current.
TEST_F(CommandLineBrainTest, ACurrentBrainScannedByListIsListedByRobot) {
    PlugIn();
    m_brain->Unplug();
    m_brain->PlugIn(DemoRobot{"0000D004", true, 0});
    CheckTheWeb();
    const CommandRun list = Run({"list", "--json"});
    ASSERT_EQ(list.exitCode, EXIT_OK) << list.err;
    for (const nlohmann::json& device : nlohmann::json::parse(list.out))
        EXPECT_FALSE(device["update_available"].get<bool>()) << device;

    testing::internal::CaptureStdout();
    const int printed = PrintHistoryByRobot(HistoryFormat::Json, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(printed, 0);
    const nlohmann::json robots = nlohmann::json::parse(out);
    ASSERT_EQ(robots.size(), 1u) << out;
    const nlohmann::json& robot = robots[0];
    EXPECT_EQ(robot["serial_number"], "0000D004");
    EXPECT_EQ(robot["brain_version"], "1.22");
    EXPECT_EQ(robot["controller_version"], "1.06");
    EXPECT_EQ(robot["last_updated"], "");
    EXPECT_TRUE(robot["last_run_succeeded"].is_null()) << "never updated";
    EXPECT_NE(robot["last_seen"], "");
    EXPECT_EQ(robot["state"], "up to date when last seen");
    EXPECT_EQ(robot["needs_second_look"], false);
    EXPECT_EQ(robot["devices"].size(), 2u + std::size(kDemoPortDevices)) << robot;
    EXPECT_EQ(robot["devices"][2], nlohmann::json({{"device", "MOTOR"}, {"port", 1}, {"version", "9"}, {"result", ""},
                                                   {"reason", ""}}));
}

// Two brains at once: neither is touched and the station says why; the one left alone is
// then updated (a JSON line of its own), and Ctrl-C while it waits to be unplugged ends the
// station with the tally and exit code 0.
TEST_F(CommandLineBrainTest, StationTouchesNoneOfTwoBrainsThenTakesTheOneLeft) {
    PlugIn();
    CheckTheWeb();
    m_brain->PlugInAnotherBrain("0000D003");
    SharedText out, err;
    std::ostream outStream(&out), errStream(&err);
    std::thread classroom([&] {
        if (Eventually([&] { return err.Count("Connect one robot at a time.") > 0; })) {
            // The worker runs a job asked for before it waits idle again: two idle waits begun
            // since, the one the scan may have just begun and the next, and a run started
            // with the two brains would have shown.
            const int idle = m_clock.Waits(kIdleWaitMs);
            EXPECT_TRUE(Eventually([&] { return m_clock.Waits(kIdleWaitMs) >= idle + 2; }));
            EXPECT_EQ(m_brain->DfuAppearances(), 0) << "neither brain was touched";
            m_brain->UnplugAnotherBrain();
            Eventually([&] { return err.Count("Unplug this robot and connect the next one.") > 0; });
        }
        kill(getpid(), SIGINT);
    });
    const int exitCode = Run({"station", "--at-once", "1", "--json"}, outStream, errStream);
    classroom.join();
    EXPECT_EQ(exitCode, EXIT_OK) << err.Text();
    std::istringstream lines(out.Text());
    std::string robotLine, tallyLine, more;
    std::getline(lines, robotLine);
    std::getline(lines, tallyLine);
    EXPECT_FALSE(std::getline(lines, more)) << out.Text();
    const nlohmann::json robot = nlohmann::json::parse(robotLine);
    EXPECT_EQ(robot["type"], "robot");
    EXPECT_EQ(robot["serial_number"], kDemoBrainSerialNumber);
    EXPECT_EQ(robot["result"], "updated");
    ASSERT_EQ(robot["devices"].size(), 5u);
    EXPECT_EQ(robot["devices"][0], nlohmann::json({{"device", "BRAIN"},
                                                   {"port", 0},
                                                   {"version_before", "1.20"},
                                                   {"version_after", "1.22"},
                                                   {"result", "succeeded"},
                                                   {"reason", ""}}));
    EXPECT_EQ(nlohmann::json::parse(tallyLine),
              nlohmann::json({{"type", "tally"},
                              {"robots_updated", 1},
                              {"robots_current", 0},
                              {"robots_failed", 0},
                              {"robots_unconfirmed", 0},
                              {"failed_serial_numbers", nlohmann::json::array()},
                              {"unconfirmed_serial_numbers", nlohmann::json::array()}}));
}

// Whatever bytes a brain's USB serial number holds, list and station go on, and the station
// shows it as text in its line, its JSON and its tally.
TEST_F(CommandLineBrainTest, OddSerialNumbersAreShownAsText) {
    PlugIn();
    for (const OddDeviceText& c : OddDeviceTexts()) {
        SCOPED_TRACE(c.name);
        m_brain->Unplug();
        m_brain->PlugIn(DemoRobot{c.reported, true, 0});
        const CommandRun list = Run({"list", "--json"});
        ASSERT_EQ(list.exitCode, EXIT_OK) << list.err;
        EXPECT_EQ(nlohmann::json::parse(list.out)[0]["version"], "1.22") << list.out;

        const StationRun json = RunStation(true, 1);
        EXPECT_EQ(json.exitCode, EXIT_OK) << json.said;
        ASSERT_EQ(json.lines.size(), 2u);
        const nlohmann::json robot = nlohmann::json::parse(json.lines[0]);
        EXPECT_EQ(robot["serial_number"], c.shown);
        EXPECT_EQ(robot["result"], "current");
        EXPECT_EQ(nlohmann::json::parse(json.lines[1])["type"], "tally");

        const StationRun text = RunStation(false, 1);
        ASSERT_FALSE(text.lines.empty());
        EXPECT_NE(std::find(text.lines.begin(), text.lines.end(), c.shown + ": already up to date"), text.lines.end())
            << text.said;
    }
}

// A port device whose code the program does not know is named by its code, never left blank.
TEST_F(CommandLineBrainTest, AnUnknownPortDeviceIsNamedByItsCode) {
    PlugIn();
    m_brain->Brain().Change([](BrainState& s) {
        s.ports[3] = {0x80, 0x01, 4};
        s.ports[4] = {99, 0x01, 1};
    });
    const CommandRun json = Run({"list", "--json"});
    ASSERT_EQ(json.exitCode, EXIT_OK) << json.err;
    std::map<int, nlohmann::json> byPort;
    for (const nlohmann::json& device : nlohmann::json::parse(json.out)) byPort[device["port"].get<int>()] = device;
    EXPECT_EQ(byPort[4]["device"], "UNKNOWN");
    EXPECT_EQ(byPort[4]["name"], "an unknown device (code 0x80)");
    EXPECT_EQ(byPort[5]["name"], "an unknown device (code 0x63)");
    const CommandRun text = Run({"list"});
    EXPECT_NE(text.out.find("Port 4  an unknown device (code 0x80) version 4"), std::string::npos) << text.out;
    const CommandRun update = Run({"update", "port", "4", "--yes"});
    EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_NE(update.err.find("No device that can be updated is connected to port 4."), std::string::npos)
        << update.err;
}

// A brain that answers, but with bytes that make no reply, is named as such, and two brains
// are told of once; with --json each failure is one object, with the command's exit code.
TEST_F(CommandLineBrainTest, ABrainNotFoundOrNotUnderstoodIsNamedOnceAndJsonSaysWhy) {
    ExpectLog(wxLOG_Error, "Invalid response header");
    const std::string notUnderstood = OneLine(ShownText(kBrainNotUnderstoodText)).utf8_string();
    struct Case {
        const char* name;
        std::function<void(DemoBrain&)> spoil;  // none: no brain at all
        std::string error;
    };
    const Case cases[] = {
        {"no brain", nullptr,
         "No Robot Brain was found within 2 seconds. Connect it with its USB cable, turn it on and try again."},
        {"short replies",
         [](DemoBrain& brain) { brain.Brain().InjectFault(CMD_QUERY1, {FaultKind::kShortReply, 1000, 5, {}, 0}); },
         notUnderstood},
        {"wrong headers",
         [](DemoBrain& brain) {
             brain.Brain().InjectFault(
                 CMD_QUERY1, {FaultKind::kWrongReply, 1000, 0, std::vector<uint8_t>(kQuery1ReplySize, 0x55), 0});
         },
         notUnderstood},
        {"a flood",
         [](DemoBrain& brain) {
             brain.Brain().InjectFault(CMD_QUERY1,
                                       {FaultKind::kWrongReply, 1000, 0, std::vector<uint8_t>(4000, 0xAA), 0});
         },
         notUnderstood},
        {"two brains", [](DemoBrain& brain) { brain.PlugInAnotherBrain("0000D003"); }, kSeveralBrainsText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_brain.reset();
        if (c.spoil) {
            PlugIn();
            c.spoil(*m_brain);
        }
        const CommandRun list = Run({"list", "--json", "--wait", "2"});
        EXPECT_EQ(list.exitCode, EXIT_NO_BRAIN);
        EXPECT_EQ(nlohmann::json::parse(list.out), nlohmann::json({{"error", c.error}, {"code", EXIT_NO_BRAIN}}));
        const std::string firstLine = c.error.substr(0, c.error.find('.'));
        size_t told = 0;
        for (size_t at = list.err.find(firstLine); at != std::string::npos; at = list.err.find(firstLine, at + 1))
            ++told;
        EXPECT_EQ(told, 1u) << list.err;
        if (c.spoil) {
            EXPECT_EQ(list.err.find("No Robot Brain was found"), std::string::npos) << list.err;
        }
    }
}

// Two brains at once after a write: neither one's versions are taken for the robot written.
TEST_F(CommandLineBrainTest, ASecondBrainPluggedInDuringAWriteLeavesItUnconfirmed) {
    ExpectLog(wxLOG_Warning, "Update history: the CONTROLLER update started");
    PlugIn();
    CheckTheWeb();
    std::thread classroom([&] {
        Eventually([&] { return m_brain->Bootloader(0).erases > 0; });
        m_brain->PlugInAnotherBrain("0000D003");
    });
    const CommandRun update = Run({"update", "controller", "--yes"});
    classroom.join();
    EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_NE(update.out.find("  Controller: Written, but another robot was connected before the Controller was seen "
                              "running its new firmware: connect only this robot and check its version\n"),
              std::string::npos)
        << update.out << update.err;
    EXPECT_EQ(m_brain->Bootloader(0).flash, DemoTextImageFlash(CONTROLLER)) << "the write itself was whole";
    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].result, kHistoryUnconfirmed);
    EXPECT_EQ(rows[0].versionAfter, "");
}

// The brain of another robot takes this one's place during its write: nothing of it is taken
// for this robot. update says the brain is unconfirmed and why; the history keeps each robot
// apart; the station counts the first robot unconfirmed and takes the other one next.
TEST_F(CommandLineBrainTest, AnotherRobotConnectedDuringAWriteIsNeverTakenForTheFirst) {
    ExpectLog(wxLOG_Error, "The BRAIN was written but is not confirmed: Written, but another robot was connected");
    const std::string otherRobot = "Written, but another robot was connected before the Robot Brain was seen running "
                                   "its new firmware: connect only this robot and check its version";
    DemoBrainStory replaced;
    replaced.anotherRobotAfterDfu = "0000B001";
    PlugIn({}, replaced);
    CheckTheWeb();
    const CommandRun update = Run({"update", "all", "--yes"});
    EXPECT_EQ(update.exitCode, EXIT_UPDATE_FAILED);
    EXPECT_NE(update.out.find("  Robot Brain: " + otherRobot + "\n"), std::string::npos) << update.out;
    const std::vector<UpdateHistoryRow> rows = History();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().deviceType, "BRAIN");
    EXPECT_EQ(rows.back().serialNumber, kDemoBrainSerialNumber);
    EXPECT_EQ(rows.back().result, kHistoryUnconfirmed);
    EXPECT_EQ(rows.back().versionAfter, "");
    for (const UpdateHistoryRow& row : rows) EXPECT_EQ(row.serialNumber, kDemoBrainSerialNumber) << row.deviceType;

    // The robot now connected is the other one, with its own versions.
    testing::internal::CaptureStdout();
    ASSERT_EQ(PrintHistoryByRobot(HistoryFormat::Json, 0), 0);
    const nlohmann::json robots = nlohmann::json::parse(testing::internal::GetCapturedStdout());
    std::map<std::string, nlohmann::json> bySerial;
    for (const nlohmann::json& robot : robots) bySerial[robot["serial_number"].get<std::string>()] = robot;
    ASSERT_EQ(bySerial.count("0000B001"), 1u) << robots;
    EXPECT_EQ(bySerial["0000B001"]["brain_version"], "1.20");
    EXPECT_EQ(bySerial[kDemoBrainSerialNumber]["needs_second_look"], true);
}

TEST_F(CommandLineBrainTest, TheStationCountsARobotReplacedDuringItsWriteUnconfirmedAndTakesTheOtherNext) {
    ExpectLog(wxLOG_Error, "The BRAIN was written but is not confirmed: Written, but another robot was connected");
    DemoBrainStory replaced;
    replaced.anotherRobotAfterDfu = "0000B001";
    PlugIn({}, replaced);
    CheckTheWeb();
    const StationRun station = RunStation(true, 2);
    EXPECT_EQ(station.exitCode, EXIT_UPDATE_FAILED) << station.said;
    ASSERT_EQ(station.lines.size(), 3u) << station.said;
    const nlohmann::json first = nlohmann::json::parse(station.lines[0]);
    EXPECT_EQ(first["serial_number"], kDemoBrainSerialNumber);
    EXPECT_EQ(first["result"], "unconfirmed");
    EXPECT_EQ(first["devices"][0]["result"], "unconfirmed");
    EXPECT_NE(first["devices"][0]["reason"].get<std::string>().find("another robot was connected"), std::string::npos);
    EXPECT_EQ(first["devices"][0]["version_after"], "");
    const nlohmann::json second = nlohmann::json::parse(station.lines[1]);
    EXPECT_EQ(second["serial_number"], "0000B001");
    EXPECT_EQ(second["result"], "updated");
    EXPECT_EQ(second["devices"][0]["version_before"], "1.20");
    EXPECT_EQ(second["devices"][0]["version_after"], "1.22");
    const nlohmann::json tally = nlohmann::json::parse(station.lines[2]);
    EXPECT_EQ(tally["robots_updated"], 1);
    EXPECT_EQ(tally["robots_unconfirmed"], 1);
    EXPECT_EQ(tally["unconfirmed_serial_numbers"], nlohmann::json::array({kDemoBrainSerialNumber}));

    for (const RobotRecord& robot : RobotRecordsOf(History())) {
        SCOPED_TRACE(robot.serialNumber);
        EXPECT_EQ(robot.NeedsSecondLook(), robot.serialNumber == kDemoBrainSerialNumber);
        if (robot.serialNumber == "0000B001") {
            EXPECT_EQ(robot.Device("BRAIN", 0)->version, "1.22");
        }
    }
}

}  // namespace

// A robot's driver lives on a thread of its own: what is posted to it is handled there, never by
// the main thread's loop, which once took a robot's events at the same moment as the robot's
// thread and left the toolkit's lock of the driver held.
TEST_F(CommandLineBrainTest, ARobotsDriverHandlesItsEventsOnItsOwnThreadOnly) {
    const int kPosted = 200;
    std::atomic<int> handled{0};
    std::atomic<int> onMainThread{0};
    std::atomic<bool> ended{false};
    std::thread robot([&] {
        std::ostringstream quiet;
        ConsoleDriver driver([this](BrainLinkReports& reports) { return std::make_unique<CDC>(reports, m_clock); },
                             quiet, m_clock, WorkerStart::Later, "1-9");
        driver.Bind(
            wxEVT_THREAD,
            [&](wxThreadEvent&) {
                if (wxIsMainThread()) ++onMainThread;
                ++handled;
            },
            4242);
        for (int i = 0; i < kPosted; ++i) {
            wxQueueEvent(&driver, new wxThreadEvent(wxEVT_THREAD, 4242));
            if (i % 20 == 0) std::this_thread::yield();
        }
        driver.RunUntil([&] { return handled == kPosted; }, kConsoleTurnMs);
        ended = true;
    });
    while (!ended) wxAppConsole::GetInstance()->ProcessPendingEvents();
    robot.join();
    EXPECT_EQ(handled, kPosted);
    EXPECT_EQ(onMainThread, 0);
}
