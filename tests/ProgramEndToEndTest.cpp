// The whole program end to end on a display of its own: the real window, engine, brain link
// worker, DFU update and firmware store, against the demo's simulated Robot Brain and its
// mirror of demo images, as the demo shows them. The worker's clock runs its looks for the
// brain in real time and its other pauses at once (tests/support/DemoBrainClock.h); its
// serial port has the simulated link's short time-outs.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/listctrl.h>

#include "app/Settings.h"
#include "app/SupportCode.h"
#include "comm/LinkTimings.h"
#include "gui/ClassroomDialog.h"
#include "gui/ClassroomHubView.h"
#include "gui/RobotTile.h"
#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"
#include "program/WindowSignals.h"
#include "store/FirmwareStore.h"
#include "store/UpdateHistoryByRobot.h"
#include "tests/demo/DemoMirror.h"
#include "tests/demo/DemoWindow.h"
#include "tests/support/DemoBrainClock.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/SimulatedLinkTimeouts.h"
#include "tests/support/StoreClock.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

std::string Status(const DeviceRow* row) { return StatusText(*row); }
std::string Version(const DeviceRow* row) { return VersionText(*row); }

class ProgramEndToEndTest : public GuiTest {
protected:
    void SetUp() override {
        WatchTheDemoBrainInRealTime(m_clock);
        WaitForTheStoreInRealTime(m_clock);
        // Classroom Mode's robots each wait for their events on a driver of their own.
        m_clock.RunInRealTime(kConsoleTurnMs);
    }
    void TearDown() override {
        m_demo.reset();
        GuiTest::TearDown();
    }

    // The brain plugged in, the program started, the mirror's images in its store.
    void Start(const DfuFaults& firstDfuFaults = {}) {
        m_demo = std::make_unique<DemoWindow>(m_folders.Root(), firstDfuFaults, DemoBrainStory{}, m_clock,
                                              kSimulatedLinkTimeouts);
        m_frame = &m_demo->Frame();
        m_brain = &m_demo->Brain();
        Dialogs().ExpectMessageBox();
        const std::string failure = m_demo->Start();
        ASSERT_EQ(failure, "");
        m_startDialogs = Dialogs().TakeShown();
    }
    // For failure messages: the log without the scans' port lines.
    std::string LogText() {
        std::string text;
        for (const std::string& line : m_log.Lines())
            if (line.rfind("Port ", 0) != 0) text += line + "\n";
        return text;
    }

    TestFolders m_folders;
    LogCapture m_log;
    FakeClock m_clock;
    std::unique_ptr<DemoWindow> m_demo;
    OpenMainFrame* m_frame = nullptr;
    DemoBrain* m_brain = nullptr;
    std::vector<ShownDialog> m_startDialogs;
};

TEST_F(ProgramEndToEndTest, StartShowsTheSimulatedDevicesAndWhatNeedsAnUpdate) {
    Start();
    EXPECT_EQ(Version(&m_frame->m_brainRow), "Current Version: 1.20");
    EXPECT_EQ(Status(&m_frame->m_controllerRow), "Update Available (1.06)");
    EXPECT_EQ(Version(&m_frame->m_controllerRow), "Current Version: 1.05");
    EXPECT_EQ(Status(&m_frame->m_motorRow), "2 Updates Needed");
    EXPECT_EQ(Version(&m_frame->m_motorRow), "2 Connected");
    EXPECT_EQ(Status(&m_frame->m_touchLedRow), "Up to Date");
    EXPECT_EQ(Status(&m_frame->m_colorSensorRow), "Up to Date");
    EXPECT_EQ(Status(&m_frame->m_gyroSensorRow), "Not Connected");
    EXPECT_EQ(Status(&m_frame->m_distanceSensorRow), "1 Update Needed");
    EXPECT_TRUE(m_frame->m_updateAllButton->IsEnabled());
    // "list --json" of the scan the window shows says the same, device by device.
    std::map<std::string, int> needing;
    for (const nlohmann::json& device : nlohmann::json::parse(ListAsJson(m_frame->m_rows.Picture()))) {
        EXPECT_TRUE(device["present"].get<bool>()) << device;
        needing[device["device"].get<std::string>()] += device["update_available"].get<bool>();
    }
    EXPECT_EQ(Status(&m_frame->m_brainRow), "Update Available (1.22)");
    EXPECT_EQ(needing, (std::map<std::string, int>{{"BRAIN", 1}, {"CONTROLLER", 1}, {"MOTOR", 2}, {"LED_SENSOR", 0},
                                                   {"RGB_SENSOR", 0}, {"SONAR_SENSOR", 1}}));
    EXPECT_EQ(m_frame->m_rows.Picture().serialNumber, kDemoBrainSerialNumber);
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "CDC device found on /dev/ttyACM0"));
    // The check after start-up brought the mirror's seven images.
    ASSERT_EQ(m_startDialogs.size(), 1u);
    EXPECT_EQ(m_startDialogs[0].title, "Update Complete");
    EXPECT_EQ(m_startDialogs[0].message, "New firmware was copied from the USB stick folder " + m_folders.Root() +
                                             "/mirror for: Robot Brain, Controller, Motor, Touch LED, Color Sensor, "
                                             "Gyro Sensor, Distance Sensor.");
    EXPECT_EQ(m_log.Count("Saving available version"), 7);
}

TEST_F(ProgramEndToEndTest, UpdateAllComponentsBringsEveryDeviceUpToDate) {
    Start();
    std::vector<std::string> summary;
    Dialogs().ExpectSummary(&summary);
    ASSERT_TRUE(Click(m_frame->m_updateAllButton));
    // From the click to the summary the progress window holds the main window, at every turn.
    int turnsFree = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (summary.empty() && m_frame->IsEnabled()) ++turnsFree;
            return !summary.empty();
        },
        60s));
    EXPECT_EQ(turnsFree, 0) << "the window was free between two devices";
    EXPECT_EQ(summary, (std::vector<std::string>{"All updates finished.",
                                                 "Robot Brain", "Updated from version 1.20 to 1.22.",
                                                 "Controller", "Updated from version 1.05 to 1.06.",
                                                 "Motor on port 1", "Updated from version 7 to 9.",
                                                 "Motor on port 2", "Updated from version 7 to 9.",
                                                 "Distance Sensor on port 6", "Updated from version 7 to 9."}))
        << LogText();
    ASSERT_TRUE(PumpUntil([&] { return m_demo->AllUpToDate(); }, 60s)) << Status(&m_frame->m_brainRow) << ", "
                                                                 << Status(&m_frame->m_controllerRow) << ", "
                                                                 << Status(&m_frame->m_motorRow) << ", "
                                                                 << Status(&m_frame->m_distanceSensorRow) << "\n"
                                                                 << LogText();

    const std::vector<uint8_t> brainImage = DemoBrainImage();
    EXPECT_TRUE(m_brain->BrainFlash().Read(m_brain->BrainFlash().AppStart(), brainImage.size()) == brainImage);
    EXPECT_EQ(m_brain->Bootloader(0).flash, DemoTextImageFlash(CONTROLLER));
    for (const DemoPortDevice& device : kDemoPortDevices) {
        const TextBootloader bootloader = m_brain->Bootloader(device.port);
        if (device.outOfDate)
            EXPECT_EQ(bootloader.flash, DemoTextImageFlash(device.type)) << "port " << device.port;
        else
            EXPECT_TRUE(bootloader.transcript.empty()) << "port " << device.port << " was up to date";
    }
    EXPECT_EQ(Version(&m_frame->m_brainRow), "Current Version: 1.22");
    EXPECT_EQ(Version(&m_frame->m_controllerRow), "Current Version: 1.06");
    // The rows follow each device as it comes back; "Update All" the scan that ends the run.
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->m_updateAllButton->IsEnabled(); }, 20s));
    EXPECT_EQ(m_brain->DfuAppearances(), 1);

    EXPECT_EQ(m_log.Count("DFU update successful"), 1);
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "CDC device found on /dev/ttyACM1")) << "the brain came back";
    EXPECT_EQ(m_log.Count("CDC download successful"), 4) << "the controller and three port devices";
    EXPECT_EQ(m_log.Count("GUI: Device Upgrade Complete"), 5);
    EXPECT_TRUE(m_log.Texts(wxLOG_Error).empty()) << m_log.Texts(wxLOG_Error).front();
}

TEST_F(ProgramEndToEndTest, BrainUnpluggedDuringDfuFailsAndTheProgramGoesOn) {
    // The brain's boot loader may have left by the time it is opened once more (-4: no device),
    // and so may a serial port the scan found (2: no such file).
    AllowLog(wxLOG_Error, "failed: -4");
    AllowLog(wxLOG_Error, "serial port /dev/ttyACM");
    ExpectLog(wxLOG_Error, "lmusb: control transfer failed");
    ExpectLog(wxLOG_Error, "Update of the Robot Brain failed: writing the image: DFU_ERR_DISCONNECTED, state");
    DfuFaults unplugged;
    unplugged.unplugAtDataBlock = 4;
    Start(unplugged);
    std::vector<std::string> summary;
    Dialogs().ExpectSummary(&summary);
    ASSERT_TRUE(Click(m_frame->m_brainRow.updateButton));
    ASSERT_TRUE(PumpUntil([&] { return !summary.empty(); }, 60s));
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[1], "Robot Brain");
    EXPECT_EQ(summary[2].rfind("Failed. ", 0), 0u) << summary[2];
    Dialogs().TakeShown();
    // The brain came back on the serial bus with its old firmware.
    ASSERT_TRUE(PumpUntil([&] { return Status(&m_frame->m_brainRow) == "Update Available (1.22)"; }, 20s));
    EXPECT_EQ(m_log.Count("DFU update successful"), 0);
    EXPECT_EQ(m_brain->DfuAppearances(), 1);

    // The program goes on: a second try goes through. (The brain's row may say so before the
    // summary comes: the brain is scanned before its update is called done.)
    std::vector<std::string> again;
    Dialogs().ExpectSummary(&again);
    ASSERT_TRUE(Click(m_frame->m_brainRow.updateButton));
    ASSERT_TRUE(PumpUntil([&] { return !again.empty() && Status(&m_frame->m_brainRow) == "Up to Date"; }, 60s));
    EXPECT_EQ(m_brain->DfuAppearances(), 2);
    EXPECT_EQ(m_log.Count("DFU update successful"), 1);
}

// Logind, the real peer on a private system bus, is asked to block sleep, shutdown, idle and
// the lid switch while the brain is written, and the lock is let go when the run has ended.
TEST_F(ProgramEndToEndTest, TheDesktopIsInhibitedWhileTheBrainIsWritten) {
    PrivateSystemBus logind;
    ASSERT_EQ(logind.Failure(), "");
    Start();
    EXPECT_TRUE(logind.ListInhibitors().empty());
    std::vector<std::string> summary;
    Dialogs().ExpectSummary(&summary);
    ASSERT_TRUE(Click(m_frame->m_brainRow.updateButton));
    ASSERT_TRUE(PumpUntil([&] { return m_log.Count("DOWNLOAD ") > 0; }, 30s)) << LogText();
    const std::vector<Inhibitor> during = logind.ListInhibitors();
    ASSERT_EQ(during.size(), 1u) << logind.Failure();
    EXPECT_EQ(during[0].what, "sleep:shutdown:idle:handle-lid-switch");
    EXPECT_EQ(during[0].mode, "block");
    EXPECT_EQ(during[0].who, "Oktu Kip Firmware Update");
    EXPECT_EQ(during[0].why, "Writing firmware to the Robot Brain");
    ASSERT_TRUE(PumpUntil([&] { return !summary.empty(); }, 60s));
    EXPECT_TRUE(PumpUntil([&] { return logind.ListInhibitors().empty(); }, 5s)) << logind.Failure();
}

// On a low battery the window asks before a run: Cancel touches nothing, "Update Anyway"
// writes the brain, with the battery's warning.
TEST_F(ProgramEndToEndTest, OnALowBatteryTheBrainIsWrittenOnlyWhenTheUserChoosesTo) {
    ExpectLog(wxLOG_Warning, "The computer runs on its battery");
    PrivateSystemBus bus(PrivateSystemBus::Peers::LogindAndUPower, true, 9);
    ASSERT_EQ(bus.Failure(), "");
    Start();
    Dialogs().ExpectMessageBox(wxID_NO);
    ASSERT_TRUE(Click(m_frame->m_brainRow.updateButton));
    std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Battery Low");
    EXPECT_EQ(shown[0].message, "Connect the charger: the battery is at 9 %. A computer that turns off while "
                                "firmware is written can leave the robot without working firmware.");
    EXPECT_FALSE(m_frame->Engine().UpdateInProgress());
    PumpEvents();  // the click's answer holds until the window is idle again

    Dialogs().ExpectMessageBox(wxID_YES);
    Dialogs().ExpectMessageBox();
    std::vector<std::string> summary;
    Dialogs().ExpectSummary(&summary);
    ASSERT_TRUE(Click(m_frame->m_brainRow.updateButton));
    ASSERT_TRUE(PumpUntil([&] { return !summary.empty(); }, 60s)) << LogText();
    shown = Dialogs().TakeShown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1].message.rfind("The computer runs on its battery (9 %).", 0), 0u) << shown[1].message;
    EXPECT_EQ(summary, (std::vector<std::string>{"The update finished.", "Robot Brain",
                                                 "Updated from version 1.20 to 1.22."}));
    EXPECT_EQ(m_brain->DfuAppearances(), 1);
}

// A logout or a shutdown sends SIGTERM: the brain being written is finished, verified and
// restarted, the rest are stopped, and then the window closes.
TEST_F(ProgramEndToEndTest, SigtermDuringTheBrainsWriteFinishesItAndThenClosesTheWindow) {
    Start();
    WindowSignals signals([this] { return m_frame->StopAfterCurrentDeviceAndClose(); });
    ASSERT_TRUE(Click(m_frame->m_updateAllButton));
    ASSERT_TRUE(PumpUntil([&] { return m_log.Count("DOWNLOAD ") > 0; }, 30s)) << LogText();
    kill(getpid(), SIGTERM);
    ASSERT_TRUE(PumpUntil([&] { return m_demo->Closed(); }, 60s)) << LogText();
    m_frame = nullptr;

    const std::vector<uint8_t> brainImage = DemoBrainImage();
    EXPECT_TRUE(m_brain->BrainFlash().Read(m_brain->BrainFlash().AppStart(), brainImage.size()) == brainImage);
    EXPECT_EQ(m_log.Count("DFU write verified"), 1);
    EXPECT_TRUE(m_brain->Bootloader(0).transcript.empty()) << "the controller was not touched";
    FirmwareStore store;
    std::vector<UpdateHistoryRow> rows;
    ASSERT_EQ(store.Open(m_folders.StorePath()), STORE_OK);
    ASSERT_EQ(store.ReadHistory(rows), STORE_OK);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back().deviceType, "BRAIN");
    EXPECT_EQ(rows.back().result, kHistorySucceeded);
    for (size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i].result, kHistoryStopped) << rows[i].deviceType;
}

// A brain left in its boot loader is named in the user's words and, once the check after
// start-up has brought its firmware, offered it: one click writes and verifies it.
TEST_F(ProgramEndToEndTest, ABrainInItsBootLoaderIsOfferedItsFirmwareAndRescuedWithOneClick) {
    DemoBrainStory inBootLoader;
    inBootLoader.startsInBootLoader = true;
    // Expected before anything runs: the check after start-up waits no real time, so its
    // message and the offer that follows it can come while the window still starts.
    Dialogs().ExpectMessageBox();         // the check's "Update Complete"
    Dialogs().ExpectMessageBox(wxID_YES);  // the offer: "Write"
    std::vector<std::string> summary;
    Dialogs().ExpectSummary(&summary);
    m_demo = std::make_unique<DemoWindow>(m_folders.Root(), DfuFaults{}, inBootLoader, m_clock,
                                          kSimulatedLinkTimeouts);
    m_frame = &m_demo->Frame();
    m_brain = &m_demo->Brain();
    ASSERT_TRUE(PumpUntil([&] { return Status(&m_frame->m_brainRow) == "In update mode, without working firmware"; },
                          20s));
    EXPECT_EQ(Version(&m_frame->m_brainRow), "Version unknown");
    ASSERT_TRUE(PumpUntil([&] { return !summary.empty(); }, 60s)) << LogText();
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Robot Brain Without Firmware");
    EXPECT_EQ(shown[1].message,
              "The Robot Brain is in its update mode without working firmware. Write firmware 1.22 now?");
    EXPECT_EQ(summary, (std::vector<std::string>{"The update finished.", "Robot Brain", "Updated to version 1.22."}))
        << LogText();
    const std::vector<uint8_t> brainImage = DemoBrainImage();
    EXPECT_TRUE(m_brain->BrainFlash().Read(m_brain->BrainFlash().AppStart(), brainImage.size()) == brainImage);
    EXPECT_EQ(m_log.Count("DFU write verified"), 1);
    EXPECT_TRUE(PumpUntil([&] { return Status(&m_frame->m_brainRow) == "Up to Date"; }, 20s));
    EXPECT_TRUE(Dialogs().TakeShown().empty()) << "offered once";
}

// The service commands of the "Factory" menu, unlocked by a stored support code: each
// reaches the simulated brain, and the brain's answer comes back as an information box.
TEST_F(ProgramEndToEndTest, FactoryCommandsReachTheBrainAndItsAnswersAreShown) {
    Settings::WriteText(Settings::kSupportCode, SupportCodeDigestText(kSupportUnlockDigest));
    Start();
    struct Case { const char* label; std::optional<long> idNumber; const char* text; };
    const Case cases[] = {
        {"Write Default EEPROM Config", std::nullopt, "Default EEPROM Config was successfully written and verified."},
        {"Program Brain ID Number", 1000, "Serial number was set successfully!"},
        {"Erase Catalog Data", std::nullopt, "Erasing the catalog data was successful!"},
        {"Erase Entire EEPROM", std::nullopt, "EEPROM was successfully erased!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        wxMenuItem* item = FindMenuItem(m_frame->m_menuBar, "Factory", c.label);
        ASSERT_NE(item, nullptr);
        NumberOffer offer;
        if (c.idNumber) Dialogs().ExpectNumber(&offer, c.idNumber);
        Dialogs().ExpectMessageBox();
        ASSERT_TRUE(Choose(m_frame, item));
        std::vector<ShownDialog> shown;
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (const ShownDialog& dialog : Dialogs().TakeShown()) shown.push_back(dialog);
                return !shown.empty() && shown.back().title == "Information";
            },
            20s));
        EXPECT_EQ(shown.back().message, c.text);
    }
    const BrainState brain = m_brain->Brain().State();
    EXPECT_EQ(brain.serialNumber, 1000u);
    EXPECT_EQ(brain.catalogErases, 1);
    decltype(brain.eeprom) erased;
    erased.fill(0xFF);
    EXPECT_EQ(brain.eeprom, erased) << "the whole EEPROM was erased";

    // A forced update selects the port's device in the brain; no box follows.
    wxMenuItem* port6 = FindMenuItem(m_frame->m_menuBar, "Factory", "Port 6");
    ASSERT_NE(port6, nullptr);
    ASSERT_TRUE(Choose(m_frame, port6));
    EXPECT_TRUE(PumpUntil([&] { return m_brain->Brain().State().selectedPort == 6; }, 20s));
    EXPECT_TRUE(PumpUntil([&] { return m_log.Contains(wxLOG_Message, "Force Port Update successful"); }, 5s));
    EXPECT_TRUE(Dialogs().TakeShown().empty());
}

// Classroom Mode with two robots in turn: each is updated by itself once it is scanned, the
// Done state is shown until it is unplugged, the list keeps both and the history has both.
TEST_F(ProgramEndToEndTest, ClassroomModeUpdatesTwoRobotsInTurn) {
    // A robot's serial port may be found on the bus before its node can be opened (just plugged in) or
    // after it has gone (just unplugged), and a robot may leave while its answer is read: timing.
    AllowLog(wxLOG_Error, "Error opening serial port");
    Start();
    Settings::WriteText(Settings::kClassroomRobotsAtOnce, "1");
    ASSERT_TRUE(Choose(m_frame, m_frame->m_classroomItem));
    ClassroomDialog* station = m_frame->m_classroom;
    ASSERT_NE(station, nullptr);
    const auto done = [&](int robots) {
        return station->CurrentState() == ClassroomDialog::State::Done && station->Robots()->GetItemCount() == robots;
    };
    ASSERT_TRUE(PumpUntil([&] { return done(1); }, 60s)) << station->StateText() << "\n" << LogText();
    EXPECT_EQ(station->StateText(), "Done: unplug this robot and connect the next one");
    EXPECT_EQ(station->Robots()->GetItemText(0, 0), kDemoBrainSerialNumber);
    EXPECT_EQ(station->Robots()->GetItemText(0, 1), "All updates finished.");
    // The scan after the run finds the same robot: it stays done until it is unplugged, and
    // its history takes the versions that scan read.
    ASSERT_TRUE(PumpUntil([&] { return m_demo->AllUpToDate(); }, 60s));
    const auto versionsReadBack = [&] {
        std::vector<UpdateHistoryRow> rows;
        if (m_frame->Engine().Store().ReadHistory(rows) != STORE_OK || rows.empty()) return false;
        for (const UpdateHistoryRow& row : rows)
            if (row.versionAfter.empty()) return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil(versionsReadBack, 20s));
    EXPECT_EQ(station->CurrentState(), ClassroomDialog::State::Done);

    m_brain->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return station->CurrentState() == ClassroomDialog::State::Waiting; }, 20s));
    m_brain->PlugIn(DemoRobot{"0000B001", false, 0});
    ASSERT_TRUE(PumpUntil([&] { return done(2); }, 60s)) << station->StateText() << "\n" << LogText();
    EXPECT_EQ(station->Robots()->GetItemText(1, 0), "0000B001");
    EXPECT_EQ(station->Robots()->GetItemText(1, 1), "All updates finished.");

    std::vector<UpdateHistoryRow> rows;
    ASSERT_EQ(m_frame->Engine().Store().ReadHistory(rows), STORE_OK);
    const std::vector<RobotRecord> robots = RobotRecordsOf(rows);
    ASSERT_EQ(robots.size(), 2u);
    EXPECT_EQ(robots[0].serialNumber, "0000B001");
    EXPECT_EQ(robots[1].serialNumber, kDemoBrainSerialNumber);
    for (const RobotRecord& robot : robots) EXPECT_EQ(robot.devices.size(), 5u) << robot.serialNumber;

    station->Close();
    EXPECT_EQ(m_frame->m_classroom, nullptr);
}

// What a screen reader hears for a window: the name of its accessible object.
std::string AccessibleName(wxWindow* window) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(window->GetHandle()));
    return name ? name : "";
}

// Classroom Mode with two robots at once: the window's own worker stands aside, each robot
// gets a tile of its own and both end done, and the history keeps each robot's devices under
// its serial number and USB port; closed, the window's own worker scans again.
TEST_F(ProgramEndToEndTest, ClassroomModeUpdatesTwoRobotsAtOnceEachOnItsTile) {
    Start();
    Settings::WriteText(Settings::kClassroomRobotsAtOnce, "2");
    ASSERT_TRUE(Choose(m_frame, m_frame->m_classroomItem));
    ClassroomDialog* station = m_frame->m_classroom;
    ASSERT_NE(station, nullptr);
    const std::vector<RobotTile*>& tiles = station->Hub()->Tiles();
    ASSERT_EQ(tiles.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->Engine().StandingAside(); }, 20s));
    // Plugged in once the window's worker is out of the way: it would see two brains.
    DemoBrain second(m_brain->Testbed(), 2, DemoRobot{"0000B001"});
    const auto tilesSay = [&] {
        std::string text;
        for (RobotTile* tile : tiles) text += tile->Described().utf8_string() + "\n";
        return text;
    };
    ASSERT_TRUE(PumpUntil(
        [&] {
            return station->Robots()->GetItemCount() == 2 &&
                   std::all_of(tiles.begin(), tiles.end(),
                               [](RobotTile* tile) { return tile->CurrentState() == RobotTile::State::Done; });
        },
        120s))
        << tilesSay() << LogText();

    std::map<std::string, std::string> serialByPort{{m_brain->PortPath(), kDemoBrainSerialNumber},
                                                    {second.PortPath(), "0000B001"}};
    std::set<std::string> tilePorts;
    for (RobotTile* tile : tiles) {
        SCOPED_TRACE(tile->PortPath());
        tilePorts.insert(tile->PortPath());
        EXPECT_EQ(tile->StateText(), "Done: unplug this robot");
        EXPECT_EQ(AccessibleName(tile), "USB port " + tile->PortPath() + " \u00b7 " + serialByPort[tile->PortPath()] +
                                            ". Done: unplug this robot. All updates finished.");
    }
    EXPECT_EQ(tilePorts, (std::set<std::string>{m_brain->PortPath(), second.PortPath()}));
    for (long item = 0; item < 2; ++item) {
        const std::string port = station->Robots()->GetItemText(item, 3).utf8_string();
        EXPECT_EQ(station->Robots()->GetItemText(item, 0), serialByPort[port]) << port;
        EXPECT_EQ(station->Robots()->GetItemText(item, 1), "All updates finished.");
    }
    std::vector<UpdateHistoryRow> rows;
    ASSERT_EQ(m_frame->Engine().Store().ReadHistory(rows), STORE_OK);
    std::map<std::string, int> rowsPerRobot;
    for (const UpdateHistoryRow& row : rows) {
        EXPECT_EQ(row.result, kHistorySucceeded) << row.serialNumber << " " << row.deviceType;
        ++rowsPerRobot[row.serialNumber + " " + row.portPath];
    }
    EXPECT_EQ(rowsPerRobot, (std::map<std::string, int>{{std::string(kDemoBrainSerialNumber) + " " + m_brain->PortPath(), 5},
                                                        {"0000B001 " + second.PortPath(), 5}}));

    // The second robot unplugged frees its tile; closed, the station gives the brain back.
    second.Unplug();
    EXPECT_TRUE(PumpUntil(
        [&] {
            return std::count_if(tiles.begin(), tiles.end(), [](RobotTile* tile) {
                       return tile->CurrentState() == RobotTile::State::Free;
                   }) == 1;
        },
        20s))
        << tilesSay();
    const int scans = m_frame->scansShown;
    station->Close();
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->m_hub && m_frame->scansShown > scans; }, 20s));
    EXPECT_FALSE(m_frame->Engine().StandingAside());
    EXPECT_EQ(m_frame->m_rows.Picture().serialNumber, kDemoBrainSerialNumber);
}

}  // namespace
