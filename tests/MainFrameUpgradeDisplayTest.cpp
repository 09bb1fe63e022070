// What the window shows while an upgrade runs.
#include <gtest/gtest.h>

#include <wx/button.h>
#include "gui/ReusableProgressDialog.h"

#include "gui/MessageDialog.h"
#include "gui/WindowTimings.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainFrameFixture.h"

namespace {

using namespace std::chrono_literals;

class MainFrameUpgradeDisplayTest : public MainFrameFixture {
protected:
    wxProgressDialog* Progress() { return m_frame->m_upgradeProgressDialog; }
    MessageDialog* Prompt() { return m_frame->m_turnOnPrompt; }
};

TEST_F(MainFrameUpgradeDisplayTest, BrainThatDoesNotComeBackBringsUpOnePromptReusedLater) {
    Engine().ShowUpgradeWait();
    PumpEvents();
    ASSERT_NE(Progress(), nullptr);
    EXPECT_TRUE(Progress()->IsShown());
    EXPECT_EQ(Progress()->GetTitle(), "Upgrade in Progress");
    EXPECT_EQ(Progress()->GetMessage(), "Please wait...\n");
    EXPECT_TRUE(m_frame->m_reminderTimer.IsRunning());
    EXPECT_EQ(m_frame->m_reminderTimer.GetInterval(), kTurnOnReminderMs);
    EXPECT_EQ(Prompt(), nullptr);

    // The real timer, once: no reappearance within five seconds raises the prompt.
    ASSERT_TRUE(PumpUntil([&] { return Prompt() && Prompt()->IsShown(); }, 2 * std::chrono::milliseconds(kTurnOnReminderMs)));
    MessageDialog* prompt = Prompt();
    EXPECT_EQ(prompt->GetTitle(), "Turn On To Continue");
    EXPECT_TRUE(prompt->HasFlag(wxSTAY_ON_TOP));
    EXPECT_FALSE(m_frame->m_reminderTimer.IsRunning());

    Engine().BrainReappeared();
    PumpEvents();
    EXPECT_FALSE(prompt->IsShown());

    // A second wait reuses the dialogs; the reminder is not stopped by completion.
    Engine().ShowUpgradeWait();
    PumpEvents();
    EXPECT_TRUE(m_frame->m_reminderTimer.IsRunning());
    Engine().UpgradeSucceeded(BRAIN, 0);
    PumpEvents();
    EXPECT_FALSE(Progress()->IsShown());
    EXPECT_TRUE(m_frame->m_reminderTimer.IsRunning());
    m_frame->m_reminderTimer.Stop();
    m_frame->m_reminderTimer.Notify();
    PumpEvents();
    EXPECT_EQ(Prompt(), prompt);
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_TRUE(prompt->IsEnabled());

    // The next wait holds the window again, but never the prompt the user must answer.
    Engine().ShowUpgradeWait();
    PumpEvents();
    EXPECT_TRUE(Progress()->IsShown());
    EXPECT_FALSE(m_frame->IsEnabled());
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_TRUE(prompt->IsEnabled());
    m_frame->m_reminderTimer.Stop();
}

TEST_F(MainFrameUpgradeDisplayTest, ProgressNamesTheDeviceAndItsPort) {
    Engine().ReportUpgradeProgress(BRAIN, 0, 0);
    PumpEvents();
    ASSERT_NE(Progress(), nullptr);
    wxProgressDialog* dialog = Progress();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetMessage(), "Upgrading the Robot Brain.  Do not disconnect\nanything during this time.");
    Engine().ReportUpgradeProgress(BRAIN, 0, 40);
    PumpEvents();
    EXPECT_EQ(dialog->GetValue(), 40);

    EXPECT_FALSE(m_frame->IsEnabled()) << "the window waits while the dialog is up";
    Engine().UpgradeSucceeded(BRAIN, 0);
    PumpEvents();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(m_frame->IsEnabled()) << "the user can go on once the upgrade is done";

    Engine().ReportUpgradeProgress(LED_SENSOR, 5, 10);
    PumpEvents();
    EXPECT_EQ(Progress(), dialog);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(m_frame->IsEnabled()) << "a dialog shown again holds the window again";
    EXPECT_EQ(dialog->GetMessage(), "Upgrading the Touch LED on port 5.  Do not\ndisconnect anything during this time.");
    EXPECT_EQ(dialog->GetValue(), 10);

    // The maximum hides the dialog by itself, and the next upgrade brings it back.
    Engine().ReportUpgradeProgress(LED_SENSOR, 5, 100);
    PumpEvents();
    EXPECT_FALSE(dialog->IsShown());
    Engine().ShowUpgradeWait();
    PumpEvents();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetMessage(), "Please wait...\n");
    EXPECT_EQ(dialog->GetValue(), 0);
    Engine().ReportUpgradeProgress(BRAIN, 0, 55);
    PumpEvents();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetValue(), 55);
    m_frame->m_reminderTimer.Stop();
}

TEST_F(MainFrameUpgradeDisplayTest, FailureHidesTheDialogsAndNamesTheDeviceAndTheBrain) {
    Engine().ReportUpgradeProgress(MOTOR, 3, 20);
    PumpEvents();
    ASSERT_NE(Progress(), nullptr);

    Dialogs().Expect([&](wxDialog&) {
        EXPECT_FALSE(Progress()->IsShown()) << "the progress dialog is hidden before the message";
        return int(wxID_OK);
    });
    Engine().UpgradeFailed(MOTOR, 3);
    PumpEvents();
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Upgrade Failed");
    EXPECT_EQ(shown[0].message,
              "There was a problem while upgrading the Motor.  Turn off the Robot Brain and then turn it back on "
              "and try again. If you\ncontinue to have problems, contact support.");
    EXPECT_TRUE(shown[0].style & wxICON_ERROR);
}

}  // namespace
