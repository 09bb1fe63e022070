// The "Factory" menu of service commands, unlocked by a stored support code.
#include <gtest/gtest.h>

#include <optional>

#include <wx/menu.h>
#include <wx/stattext.h>

#include "app/Settings.h"
#include "app/SupportCode.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MainFrameFixture.h"

namespace {

// Each test starts with a support code stored and communication logging on, then opens the window.
// A test that needs another setting closes the window, writes it and opens the window again.
class FactoryMenuTest : public MainFrameFixture {
protected:
    void SetUp() override {
        // Both settings are written before the window opens, because the tests expect the menu and
        // its check mark to be there from the start.
        Settings::WriteText(Settings::kSupportCode, SupportCodeDigestText(kSupportUnlockDigest));
        Settings::WriteBool(Settings::kLogCommData, true);
        OpenWindow();
    }

    // Null when the bar has no such menu, so that a test can assert on it; wxNOT_FOUND is -1 and
    // would become a huge index in the cast.
    wxMenu* Factory() {
        const int index = m_frame->m_menuBar->FindMenu("Factory");
        return index == wxNOT_FOUND ? nullptr : m_frame->m_menuBar->GetMenu(static_cast<size_t>(index));
    }
    // Also finds the entries of the port submenu, such as "Port 12". The item belongs to the open
    // window's menu, so look it up again after CloseWindow.
    wxMenuItem* Item(const char* label) { return FindMenuItem(m_frame->m_menuBar, "Factory", label); }
    // What a click on a check item does: the item flips, and the command carries its state.
    void Toggle(wxMenuItem* item) {
        // Sending the event does not flip the item, so it is flipped first and the event then
        // carries the new state: 1 for checked, 0 for cleared.
        item->Check(!item->IsChecked());
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        event.SetInt(item->IsChecked() ? 1 : 0);
        event.SetEventObject(m_frame);
        // The handler runs within this call, so the caller can check the effects without pumping
        // events.
        m_frame->GetEventHandler()->ProcessEvent(event);
    }
    LogCapture m_log;
};

TEST_F(FactoryMenuTest, MenuFollowsHelpWithEveryCommandAndKeepsItsIdentifiers) {
    wxMenu* factory = Factory();
    ASSERT_NE(factory, nullptr);
    // FindMenu gives positions in the bar, so the menu must stand directly after Help with nothing
    // between them.
    EXPECT_EQ(m_frame->m_menuBar->FindMenu("Factory"), m_frame->m_menuBar->FindMenu("&Help") + 1);
    std::vector<std::string> labels;
    // Separators are listed too, so the comparison covers the grouping as well as the order.
    for (wxMenuItem* item : factory->GetMenuItems())
        labels.push_back(item->IsSeparator() ? "---" : item->GetItemLabelText().utf8_string());
    EXPECT_EQ(labels, (std::vector<std::string>{"Log Communications", "---", "Force Joystick Present",
                                                "Force Motor/Sensor Update", "---", "Program Brain ID Number",
                                                "Erase Catalog Data", "Erase Entire EEPROM",
                                                "Write Default EEPROM Config"}));
    wxMenu* ports = Item("Force Motor/Sensor Update")->GetSubMenu();
    ASSERT_NE(ports, nullptr);
    // Asserted before positions 0 and 11 are read; position n holds port n + 1.
    ASSERT_EQ(ports->GetMenuItemCount(), 12u);
    EXPECT_EQ(ports->FindItemByPosition(0)->GetItemLabelText(), "Port 1");
    EXPECT_EQ(ports->FindItemByPosition(11)->GetItemLabelText(), "Port 12");

    // Rebuilt (here: after a new start), the menu keeps the identifiers of this run.
    std::vector<int> ids;
    // Identifiers are kept as plain numbers because the items themselves do not outlive the window
    // closed below.
    for (const char* label : {"Log Communications", "Port 12", "Write Default EEPROM Config"}) ids.push_back(Item(label)->GetId());
    CloseWindow();
    OpenWindow();
    std::vector<int> rebuilt;
    for (const char* label : {"Log Communications", "Port 12", "Write Default EEPROM Config"})
        rebuilt.push_back(Item(label)->GetId());
    EXPECT_EQ(rebuilt, ids);
}

TEST_F(FactoryMenuTest, LogCommunicationsFollowsTheSettingAndDrivesTheSwitch) {
    wxMenuItem* item = Item("Log Communications");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsCheckable());
    EXPECT_TRUE(item->IsChecked()) << "checked from the stored setting";

    // The worker is told of each change, from the next transfer on.
    const size_t before = m_calls.names.size();
    // The setting starts as true, so the first click clears it and sends 0, and the second sets it
    // again and sends 1.
    Toggle(item);
    // The fallback is the opposite of the expected value, so a setting that is missing fails the
    // check instead of passing by default.
    EXPECT_FALSE(Settings::ReadBool(Settings::kLogCommData, true));
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "GUI: OnLogCommDataMenu: 0"));

    Toggle(item);
    EXPECT_TRUE(Settings::ReadBool(Settings::kLogCommData, false));
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "GUI: OnLogCommDataMenu: 1"));
    // Exactly one call for each click; asserted, since the lines below index up to before + 1.
    ASSERT_EQ(m_calls.names.size(), before + 2);
    EXPECT_EQ(m_calls.names[before], "LogCommunications");
    EXPECT_EQ(m_calls.arguments[before], 0);
    EXPECT_EQ(m_calls.names[before + 1], "LogCommunications");
    EXPECT_EQ(m_calls.arguments[before + 1], 1);

    // With the stored value false the item must open cleared, which shows that the check mark is
    // not simply set at every start.
    CloseWindow();
    Settings::WriteBool(Settings::kLogCommData, false);
    OpenWindow();
    EXPECT_FALSE(Item("Log Communications")->IsChecked());
}

// shown: what the user reads when the worker reports the job done; none for a forced update,
// which goes into the history.
struct ServiceCommand { const char* label; const char* job; int argument; const char* logLine; const char* shown; };
const ServiceCommand kServiceCommands[] = {
    {"Port 7", "ForcePort", 7, "GUI: OnForceI2CPortUpdate", nullptr},
    {"Port 12", "ForcePort", 12, "GUI: OnForceI2CPortUpdate", nullptr},
    {"Erase Catalog Data", "EraseCatalog", 0, "GUI: OnEraseCatalog", "Erasing the catalog data was successful!"},
    {"Erase Entire EEPROM", "EraseEeprom", 0, "GUI: OnEraseEeprom", "EEPROM was successfully erased!"},
    {"Write Default EEPROM Config", "WriteDefaultEeprom", 0, "GUI: OnWriteDefaultEeprom",
     "Default EEPROM Config was successfully written and verified."},
};

TEST_F(FactoryMenuTest, ServiceCommandsReachTheWorkerAndItsAnswerIsShown) {
    m_calls.endFactoryJobs = true;
    for (const ServiceCommand& c : kServiceCommands) {
        SCOPED_TRACE(c.label);
        const size_t before = m_calls.names.size();
        if (c.shown) Dialogs().ExpectMessageBox();
        ASSERT_TRUE(Choose(m_frame, Item(c.label)));
        Engine().WaitUntilReportsHandled();  // the worker's answer reaches the window through the engine's queue
        PumpEvents();
        ASSERT_EQ(m_calls.names.size(), before + 1);
        EXPECT_EQ(m_calls.names.back(), c.job);
        EXPECT_EQ(m_calls.arguments.back(), c.argument);
        EXPECT_TRUE(m_log.Contains(wxLOG_Message, c.logLine));
        const std::vector<ShownDialog> shown = Dialogs().TakeShown();
        if (!c.shown) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Information");
        EXPECT_EQ(shown[0].message, c.shown);
    }
}

TEST_F(FactoryMenuTest, ServiceCommandRefusedWhileAJobRunsSaysSo) {
    m_calls.answer = WorkerBusyError();
    for (const ServiceCommand& c : kServiceCommands) {
        SCOPED_TRACE(c.label);
        Dialogs().ExpectMessageBox();
        ASSERT_TRUE(Choose(m_frame, Item(c.label)));
        PumpEvents();
        const std::vector<ShownDialog> shown = Dialogs().TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Robot Brain Busy");
        EXPECT_NE(shown[0].message.find("busy with another task"), std::string::npos);
    }
}

TEST_F(FactoryMenuTest, ForceJoystickPresentShowsAControllerWithVersionZero) {
    ASSERT_TRUE(Choose(m_frame, Item("Force Joystick Present")));
    PumpEvents();
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "GUI: OnForceJoystickPresent"));
    EXPECT_EQ(m_frame->m_controllerRow.versionLabel->GetLabel(), "Current Version: 0.00");
    // The exact status text is left open; it only must no longer say that nothing is connected.
    EXPECT_NE(m_frame->m_controllerRow.statusLabel->GetLabel(), "Not Connected");
}

// An offer uses up its number even when cancelled: after 41 is programmed, 42 is offered and
// cancelled, then 43, then 44. An answer typed instead restarts the count from there, so 7 leads
// to 8.
TEST_F(FactoryMenuTest, IdNumberOffersOneMoreThanTheLastEvenAfterACancel) {
    wxMenuItem* program = Item("Program Brain ID Number");
    ASSERT_NE(program, nullptr);
    // An empty answer cancels the dialog; an empty programmed value means that the worker must get
    // no call.
    struct Step { std::optional<long> answer; long offered; std::optional<int> programmed; };
    const Step steps[] = {
        {41, 0, 41},
        {std::nullopt, 42, std::nullopt},
        {std::nullopt, 43, std::nullopt},
        {7, 44, 7},
        {std::nullopt, 8, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.offered);
        NumberOffer seen;
        const size_t before = m_calls.names.size();
        Dialogs().ExpectNumber(&seen, step.answer);
        ASSERT_TRUE(Choose(m_frame, program));
        EXPECT_EQ(seen.offered, step.offered);
        EXPECT_EQ(seen.min, 0);
        // The largest 32-bit int, which matches the int the worker takes as serial number.
        EXPECT_EQ(seen.max, 2147483647);
        const std::vector<ShownDialog> shown = Dialogs().TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Enter ID Number");
        if (step.programmed) {
            ASSERT_EQ(m_calls.names.size(), before + 1);
            EXPECT_EQ(m_calls.names.back(), "SerialNumber");
            EXPECT_EQ(m_calls.arguments.back(), *step.programmed);
        } else {
            EXPECT_EQ(m_calls.names.size(), before);
        }
    }
    // One line for each of the five steps: cancelled dialogs are logged too.
    EXPECT_EQ(m_log.Count("GUI: OnSetBrainSerialNumber"), 5);
}

}  // namespace
