#include "gui/MainFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>

#include "app/Settings.h"
#include "gui/ClassroomDialog.h"
#include "tests/sim/BrainFirmware.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainFrameFixture.h"
#include "tests/support/StrictLog.h"

namespace {

using Handed = std::vector<std::string>;

class MainFrameTest : public MainFrameFixture {};

TEST_F(MainFrameTest, OpensShowingNothingConnected) {
    EXPECT_EQ(m_frame->GetTitle(), "Oktu Kip Firmware Update 1.20");
    EXPECT_TRUE(m_frame->GetIcon().IsOk());
    const std::vector<DeviceRow*> rows = m_frame->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->versionLabel->GetLabel(), i < 2 ? "Version unknown" : "0 Connected");
        EXPECT_EQ(rows[i]->statusLabel->GetLabel(), "Not Connected");
        EXPECT_FALSE(rows[i]->updateButton->IsEnabled());
        EXPECT_FALSE(rows[i]->fromFileItem->IsEnabled());
        EXPECT_FALSE(rows[i]->reinstallItem->IsEnabled());
    }
    EXPECT_FALSE(m_frame->m_updateAllButton->IsEnabled());
    for (int port = 1; port <= kPortCount; ++port) {
        EXPECT_FALSE(m_frame->m_portFromFileItems[port - 1]->IsEnabled());
        EXPECT_TRUE(m_frame->m_reinstallPortItems[port - 1]->IsEnabled());
    }
    EXPECT_TRUE(m_frame->ConnectHintShown());
    wxString hint = m_frame->m_connectHint->GetLabelText();
    hint.Replace("\n", " ");  // where it wraps
    EXPECT_EQ(hint, "Connect the Robot Brain with its USB cable and turn it on.");
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(), "") << "the guidance is in the window's body";
    EXPECT_LT(m_frame->GetMinSize().GetHeight(), m_frame->GetSize().GetHeight()) << "the rows scroll in a smaller one";
}

// The worker starts from the event loop, once the window is up, and only once; a worker that
// cannot start is told then.
TEST_F(MainFrameTest, StartsItsWorkerOnceTheWindowIsUp) {
    ExpectLog(wxLOG_Error, "(WorkerNotStarted)");
    auto inits = [this] { return std::count(m_calls.names.begin(), m_calls.names.end(), "Init"); };
    EXPECT_EQ(inits(), 1);
    CloseWindow();
    OpenWindow(false);
    m_calls.initAnswer = Error(ErrorCode::WorkerNotStarted);
    EXPECT_EQ(inits(), 0) << "started before the window was shown";
    Dialogs().ExpectMessageBox();
    ASSERT_TRUE(WaitForWebChecks(1));
    EXPECT_EQ(inits(), 1);
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].message.find("connection to the Robot Brain could not be started"), std::string::npos);
}

TEST_F(MainFrameTest, LastEnvironmentIsAppliedByExactText) {
    // A null stored text means that the setting is deleted. The button is a member pointer, not an
    // address, because each case opens a new window with buttons of its own.
    struct Case { const char* stored; wxRadioButton* OpenMainFrame::*button; const char* used; };
    // Case and blanks count: "Blocko" and "scriba " match neither known name, so they select the
    // third button and the environment "other". With no setting at all the choice is "blocko".
    const Case cases[] = {
        {nullptr, &OpenMainFrame::m_blockoRadioButton, "blocko"},
        {"scriba", &OpenMainFrame::m_scribaRadioButton, "scriba"},
        {"blocko", &OpenMainFrame::m_blockoRadioButton, "blocko"},
        {"Blocko", &OpenMainFrame::m_otherRadioButton, "other"},
        {"scriba ", &OpenMainFrame::m_otherRadioButton, "other"},
        {"other", &OpenMainFrame::m_otherRadioButton, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(unset)");
        // The setting is read when a window opens, so it has to change between closing the old
        // window and opening the next.
        CloseWindow();
        if (c.stored) Settings::WriteText(Settings::kLastEnvironment, c.stored);
        else Settings::Delete(Settings::kLastEnvironment);
        OpenWindow();
        EXPECT_TRUE((m_frame->*c.button)->GetValue());
        EXPECT_EQ(Engine().Store().GetEnvironment(), c.used);
        // A start writes nothing: only the user's choice is stored.
        EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, ""), c.stored ? c.stored : "");
    }
}

TEST_F(MainFrameTest, ChoosingAnEnvironmentRejudgesTheBrainAndIsRemembered) {
    // The same product is stored twice, as 1.20 in the environment in use at the start and as 1.30
    // in "scriba". A brain that reports 1.20 is therefore current in the first set and outdated in
    // the second.
    StoreImage("BRAIN", "1.20");
    Engine().Store().StoreFirmware("BRAIN", "1.30", "scriba", reinterpret_cast<const uint8_t*>("B"), 1);
    ReportDevice(BRAIN, 1, "1.20");
    EXPECT_EQ(m_frame->m_brainRow.statusLabel->GetLabel(), "Up to Date");

    m_frame->m_scribaRadioButton->SetValue(true);
    // SetValue moves the selection without sending an event, so the handler that stores the choice
    // would not run unless the event is made here.
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, m_frame->m_scribaRadioButton->GetId());
    m_frame->m_scribaRadioButton->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, ""), "scriba");
    EXPECT_EQ(Engine().GetStoredVersion("BRAIN"), "1.30");
    // The worker was asked to look again; its report is judged against the new set.
    EXPECT_EQ(m_calls.names.back(), "RequestRescan");
    ReportDevice(BRAIN, 1, "1.20");
    EXPECT_EQ(m_frame->m_brainRow.statusLabel->GetLabel(), "Update Available (1.30)");
}

// The station says whose firmware it writes before the first robot, and follows a new choice.
TEST_F(MainFrameTest, ClassroomModeNamesTheEnvironmentItsRobotsGet) {
    ASSERT_TRUE(Choose(m_frame, m_frame->m_classroomItem));
    ClassroomDialog* station = m_frame->m_classroom;
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->EnvironmentText(), "Every robot gets the firmware for Blocko for OKTU, the programming "
                                          "environment chosen in the main window.");
    m_frame->m_scribaRadioButton->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, m_frame->m_scribaRadioButton->GetId());
    m_frame->m_scribaRadioButton->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(station->EnvironmentText(), "Every robot gets the firmware for SCRIBA, the programming environment "
                                          "chosen in the main window.");
}

TEST_F(MainFrameTest, DeviceStatusDrivesBrainAndControllerRowsAndUpdateAll) {
    StoreImage("BRAIN", "1.20");
    StoreImage("CONTROLLER", "2.00");
    ReportDevice(BRAIN, 1, "1.20");
    EXPECT_FALSE(m_frame->ConnectHintShown()) << "the hint goes once the brain is there";
    EXPECT_EQ(m_frame->m_brainRow.versionLabel->GetLabel(), "Current Version: 1.20");
    EXPECT_EQ(m_frame->m_brainRow.statusLabel->GetLabel(), "Up to Date");
    EXPECT_TRUE(m_frame->m_brainRow.reinstallItem->IsEnabled());
    EXPECT_FALSE(m_frame->m_updateAllButton->IsEnabled());

    ReportDevice(CONTROLLER, 1, "1.00");
    EXPECT_EQ(m_frame->m_controllerRow.statusLabel->GetLabel(), "Update Available (2.00)");
    EXPECT_TRUE(m_frame->m_controllerRow.updateButton->IsEnabled());
    EXPECT_TRUE(m_frame->m_updateAllButton->IsEnabled());

    ReportDevice(5, 1, "3.00");  // not a kind the window shows
    EXPECT_TRUE(m_frame->m_updateAllButton->IsEnabled());

    DeviceStatus unknown;  // as the engine reports it while another program holds the store
    unknown.type = CONTROLLER;
    unknown.count = 1;
    unknown.deviceVersion = "1.00";
    unknown.storeVersionKnown = false;
    auto* event = new wxThreadEvent(EVT_DEVICE_STATUS);
    event->SetPayload(unknown);
    wxQueueEvent(m_frame, event);
    ScanPicture scan = m_frame->m_rows.Picture();
    scan.stored[CONTROLLER].known = false;
    auto* scanned = new wxThreadEvent(EVT_SCAN_COMPLETED);
    scanned->SetPayload(scan);
    wxQueueEvent(m_frame, scanned);
    PumpEvents();
    EXPECT_EQ(m_frame->m_controllerRow.statusLabel->GetLabel(), "Stored Version Unknown");
    EXPECT_FALSE(m_frame->m_updateAllButton->IsEnabled());

    ReportDevice(CONTROLLER, 0, "");
    EXPECT_EQ(m_frame->m_controllerRow.statusLabel->GetLabel(), "Not Connected");
    EXPECT_FALSE(m_frame->m_updateAllButton->IsEnabled());
    EXPECT_FALSE(m_frame->ConnectHintShown());

    ReportDevice(BRAIN, 0, "");
    EXPECT_TRUE(m_frame->ConnectHintShown());
}

TEST_F(MainFrameTest, PortStatesNameTheMenuItemsAndSummariseTheRows) {
    ExpectLog(wxLOG_Warning, "OnPortStateEvent: Invalid port");
    wxMenuItem* fromFile = m_frame->m_portFromFileItems[2];
    wxMenuItem* reinstall = m_frame->m_reinstallPortItems[2];
    ReportPort(3, MOTOR, true, false);
    for (wxMenuItem* item : {fromFile, reinstall}) {
        EXPECT_EQ(item->GetItemLabelText(), "Port 3 (Motor)");
        EXPECT_TRUE(item->IsEnabled());
    }
    EXPECT_EQ(m_frame->m_motorRow.versionLabel->GetLabel(), "1 Connected");
    EXPECT_EQ(m_frame->m_motorRow.statusLabel->GetLabel(), "Up to Date");
    EXPECT_FALSE(m_frame->m_updateAllButton->IsEnabled());

    ReportPort(3, 0, false, false);
    for (wxMenuItem* item : {fromFile, reinstall}) {
        EXPECT_EQ(item->GetItemLabelText(), "Port 3");
        EXPECT_FALSE(item->IsEnabled());
    }
    EXPECT_EQ(m_frame->m_motorRow.versionLabel->GetLabel(), "0 Connected");
    EXPECT_EQ(m_frame->m_motorRow.statusLabel->GetLabel(), "Not Connected");

    ReportPort(1, MOTOR, true, false);
    ReportPort(4, MOTOR, true, true);
    ReportPort(9, MOTOR, true, true);
    ReportPort(12, SONAR_SENSOR, true, false);
    EXPECT_EQ(m_frame->m_motorRow.versionLabel->GetLabel(), "3 Connected");
    EXPECT_EQ(m_frame->m_motorRow.statusLabel->GetLabel(), "2 Updates Needed");
    EXPECT_EQ(m_frame->m_distanceSensorRow.statusLabel->GetLabel(), "Up to Date");
    EXPECT_EQ(m_frame->m_reinstallPortItems[11]->GetItemLabelText(), "Port 12 (Distance Sensor)");
    EXPECT_TRUE(m_frame->m_updateAllButton->IsEnabled());

    // Ports outside 1-12 are dropped.
    ReportPort(0, GYRO_SENSOR, true, true);
    ReportPort(13, GYRO_SENSOR, true, true);
    EXPECT_EQ(m_frame->m_gyroSensorRow.statusLabel->GetLabel(), "Not Connected");
}

// The rows, the port items and Update All are drawn from one picture: a whole scan replaces it,
// and a report after the scan is laid over it.
TEST_F(MainFrameTest, AWholeScanRedrawsEveryRowAndALaterReportIsLaidOverIt) {
    StoreImage("BRAIN", "1.20");
    StoreImage("MOTOR");
    ScanPicture scan;
    scan.brain = {true, "1.10"};
    scan.stored[BRAIN] = {"1.20", true};
    for (const auto& [port, type, needsUpdate] : {std::tuple{3, MOTOR, true}, std::tuple{5, LED_SENSOR, false}}) {
        PortState& state = scan.ports[port - 1];
        state.type = type;
        state.present = true;
        state.updateNeeded = needsUpdate;
    }
    auto* scanned = new wxThreadEvent(EVT_SCAN_COMPLETED);
    scanned->SetPayload(scan);
    wxQueueEvent(m_frame, scanned);
    PumpEvents();
    EXPECT_EQ(m_frame->m_brainRow.statusLabel->GetLabel(), "Update Available (1.20)");
    EXPECT_EQ(m_frame->m_motorRow.statusLabel->GetLabel(), "1 Update Needed");
    EXPECT_EQ(m_frame->m_touchLedRow.statusLabel->GetLabel(), "Up to Date");
    EXPECT_EQ(m_frame->m_reinstallPortItems[2]->GetItemLabelText(), "Port 3 (Motor)");
    EXPECT_TRUE(m_frame->m_updateAllButton->IsEnabled());

    Engine().PostPortState(PortState::Cleared(3));  // unplugged before the next whole scan
    PumpEvents();
    EXPECT_EQ(m_frame->m_motorRow.statusLabel->GetLabel(), "Not Connected");
    EXPECT_EQ(m_frame->m_touchLedRow.statusLabel->GetLabel(), "Up to Date") << "the rest of the scan stays";
    EXPECT_FALSE(m_frame->m_reinstallPortItems[2]->IsEnabled());
    ASSERT_TRUE(Click(m_frame->m_updateAllButton));
    EXPECT_EQ(HandedUpdates(), Handed{"BRAIN@0"}) << "the motor that went is not updated";
}

TEST_F(MainFrameTest, RowUpdateQueuesOnlyThePortsThatNeedIt) {
    StoreImage("MOTOR");
    ReportPort(9, MOTOR, true, true);
    ReportPort(1, MOTOR, true, false);
    ReportPort(4, MOTOR, true, true);
    ASSERT_TRUE(Click(m_frame->m_motorRow.updateButton));
    EXPECT_EQ(HandedUpdates(), (Handed{"MOTOR@4", "MOTOR@9"}));
}

TEST_F(MainFrameTest, UpdateAllSkipsWhatIsUpToDateAndTakesTheControllerFirst) {
    StoreImage("BRAIN", "1.20");
    StoreImage("CONTROLLER", "2.00");
    StoreImage("LED_SENSOR");
    StoreImage("MOTOR");
    ReportDevice(BRAIN, 1, "1.20");
    ReportDevice(CONTROLLER, 1, "1.00");
    ReportPort(6, LED_SENSOR, true, true);
    ReportPort(2, MOTOR, true, true);
    ReportPort(3, GYRO_SENSOR, true, false);
    ASSERT_TRUE(Click(m_frame->m_updateAllButton));
    EXPECT_EQ(HandedUpdates(), (Handed{"CONTROLLER@0", "MOTOR@2", "LED_SENSOR@6"}));
}

TEST_F(MainFrameTest, ReinstallCommandsQueueEveryPresentDeviceOrWarn) {
    StoreImage("BRAIN");
    StoreImage("MOTOR");
    ReportDevice(BRAIN, 1, "1");
    ReportPort(5, MOTOR, true, false);
    ReportPort(2, MOTOR, true, false);
    ReportPort(8, MOTOR, false, false);

    ASSERT_TRUE(Choose(m_frame, m_frame->m_brainRow.reinstallItem));
    EXPECT_EQ(HandedUpdates(), Handed{"BRAIN@0"});
    ASSERT_TRUE(Choose(m_frame, m_frame->m_motorRow.reinstallItem));
    EXPECT_EQ(HandedUpdates(), (Handed{"MOTOR@2", "MOTOR@5"}));
    ASSERT_TRUE(Choose(m_frame, m_frame->m_reinstallPortItems[4]));
    EXPECT_EQ(HandedUpdates(), Handed{"MOTOR@5"});

    // The gyro row's menu entries stay disabled while none is attached; the command itself
    // still refuses politely.
    Dialogs().ExpectMessageBox();
    wxCommandEvent gyros(wxEVT_MENU, m_frame->m_gyroSensorRow.reinstallItem->GetId());
    m_frame->GetEventHandler()->ProcessEvent(gyros);
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "No Devices Found");
    EXPECT_EQ(shown[0].message, "No devices of this type are currently connected.");
    EXPECT_TRUE(shown[0].style & wxICON_WARNING);
    EXPECT_TRUE(HandedUpdates().empty());
}

TEST_F(MainFrameTest, FromFileCommandsQueueTheChosenFile) {
    const std::string deviceFile = m_folders.Root() + "/touch led.txt";
    const std::string led = "@F000\n01 02 03\nq\n";
    WriteFile(deviceFile, led);
    const std::string brainFile = m_folders.Root() + "/brain.bin";
    const std::vector<uint8_t> brainImage = SimBrainImage(64);
    const std::string brain(brainImage.begin(), brainImage.end());
    WriteFile(brainFile, brain);
    ReportDevice(BRAIN, 1, "1");
    ReportPort(5, LED_SENSOR, true, false);
    ReportPort(7, LED_SENSOR, true, false);

    // Each file is confirmed, naming the file, its size and the target, before anything is queued.
    Dialogs().ExpectFile(deviceFile);
    Dialogs().ExpectMessageBox(wxID_YES);
    ASSERT_TRUE(Choose(m_frame, m_frame->m_portFromFileItems[4]));
    EXPECT_EQ(HandedUpdates(), Handed{led + "@5"});

    Dialogs().ExpectFile(deviceFile);
    Dialogs().ExpectMessageBox(wxID_YES);
    ASSERT_TRUE(Choose(m_frame, m_frame->m_touchLedRow.fromFileItem));
    EXPECT_EQ(HandedUpdates(), (Handed{led + "@5", led + "@7"}));

    Dialogs().ExpectFile(brainFile);
    Dialogs().ExpectMessageBox(wxID_YES);
    ASSERT_TRUE(Choose(m_frame, m_frame->m_brainRow.fromFileItem));
    EXPECT_EQ(HandedUpdates(), Handed{brain + "@0"});

    Dialogs().ExpectFile("");  // cancelled
    ASSERT_TRUE(Choose(m_frame, m_frame->m_brainRow.fromFileItem));
    Dialogs().ExpectFile(brainFile);
    Dialogs().ExpectMessageBox(wxID_NO);  // not confirmed
    ASSERT_TRUE(Choose(m_frame, m_frame->m_brainRow.fromFileItem));
    EXPECT_TRUE(HandedUpdates().empty());

    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[0].title, "Select a Firmware File...");
    EXPECT_EQ(shown[0].wildcard, "Firmware Files (*.txt)|*.txt|All Files (*.*)|*.*");
    EXPECT_EQ(shown[1].title, "Update From File");
    EXPECT_EQ(shown[1].message, "Install touch led.txt (17 B) on the Touch LED on port 5?");
    EXPECT_EQ(shown[3].message, "Install touch led.txt (17 B) on every Touch LED (ports 5, 7)?");
    EXPECT_EQ(shown[4].title, "Select a Brain Firmware File...");
    EXPECT_EQ(shown[4].wildcard, "Brain Firmware Files (*.bin)|*.bin|All Files (*.*)|*.*");
    EXPECT_TRUE(shown[4].style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(shown[5].message, "Install brain.bin (64 B) on the Robot Brain?");
    EXPECT_EQ(Settings::ReadText(Settings::kLastFirmwareFolder, ""), m_folders.Root()) << "the next dialog opens there";
}

// A file that is no firmware for the device is refused before the user is asked to install it,
// in plain words first and the technical reason on the next line; nothing reaches the worker.
TEST_F(MainFrameTest, WrongFilesAreRefusedBeforeTheQuestion) {
    ExpectLog(wxLOG_Warning, "lesson-plan.txt for the Controller: This is not controller firmware");
    ExpectLog(wxLOG_Warning, "lesson-plan.txt for the Touch LED: This is not Touch LED firmware");
    ExpectLog(wxLOG_Warning, "motor.txt for the Robot Brain: This is not Robot Brain firmware");
    const std::string lessonPlan = m_folders.Root() + "/lesson-plan.txt";
    WriteFile(lessonPlan, "Lesson plan\n");
    const std::string motorImage = m_folders.Root() + "/motor.txt";
    WriteFile(motorImage, "@F000\n01 02 03\nq\n");
    ReportDevice(BRAIN, 1, "1");
    ReportDevice(CONTROLLER, 1, "1");
    ReportPort(3, LED_SENSOR, true, false);
    const struct {
        wxMenuItem* item;
        std::string file;
        const char* refusal;
        const char* detail;
    } cases[] = {
        {m_frame->m_controllerRow.fromFileItem, lessonPlan,
         "This is not controller firmware: it does not look like a firmware text file.", "Details: line 1: "},
        {m_frame->m_portFromFileItems[2], lessonPlan,
         "This is not Touch LED firmware: it does not look like a firmware text file.", "Details: line 1: "},
        {m_frame->m_brainRow.fromFileItem, motorImage,
         "This is not Robot Brain firmware: it does not look like a firmware file for the brain.",
         "Details: its initial stack pointer 0x30304640 does not lie in the Robot Brain's RAM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        Dialogs().ExpectFile(c.file);
        Dialogs().ExpectMessageBox();
        ASSERT_TRUE(Choose(m_frame, c.item));
        const std::vector<ShownDialog> shown = Dialogs().TakeShown();
        ASSERT_EQ(shown.size(), 2u) << "the file dialog and the refusal, no question";
        const std::string message = shown[1].message;
        EXPECT_EQ(message.substr(0, message.find('\n')), c.refusal);
        EXPECT_EQ(message.find(std::string("\n") + c.detail), message.find('\n')) << message;
        EXPECT_TRUE(shown[1].style & wxICON_ERROR);
        EXPECT_TRUE(HandedUpdates().empty());
    }
}

TEST_F(MainFrameTest, MultipleBrainsAndInformationAreShownInMessageBoxes) {
    Dialogs().ExpectMessageBox();
    Dialogs().ExpectMessageBox();
    Engine().ReportMultipleBrains();
    Tell("The brain ID was written.");
    PumpEvents();
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Multiple Robot Brains Found");
    EXPECT_EQ(shown[0].message,
              "More than one Robot Brain is connected to this computer.\nUnplug all except one and try again.");
    EXPECT_TRUE(shown[0].style & wxICON_WARNING);
    EXPECT_EQ(shown[1].title, "Information");
    EXPECT_EQ(shown[1].message, "The brain ID was written.");
    EXPECT_TRUE(shown[1].style & wxICON_INFORMATION);
}

}  // namespace
