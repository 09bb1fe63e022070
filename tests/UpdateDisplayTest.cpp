// What the window shows while an update run goes on, and what closing it then does.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "app/ShownText.h"
#include "gui/MessageDialog.h"
#include "gui/UpdateProgressWindow.h"
#include "gui/WindowTimings.h"
#include "gui/UpdateDisplay.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainFrameFixture.h"
#include "tests/support/StrictLog.h"

namespace {

using namespace std::chrono_literals;

class UpdateDisplayTest : public MainFrameFixture {
protected:
    // Three motors that need the stored firmware, on ports 1, 3 and 5.
    void ThreeMotorsToUpdate() {
        StoreImage("MOTOR", "12");
        for (int port : {1, 3, 5}) ReportPort(port, MOTOR, true, true);
    }
    UpdateProgressWindow* Progress() { return m_frame->m_updates->ProgressWindow(); }
    std::string Step() { return Progress()->m_stepText->GetLabel().utf8_string(); }
    // The progress window is up and holds the main window.
    bool Holding() { return Progress() && Progress()->IsShown() && !m_frame->IsEnabled(); }
    // The ports handed to the worker so far, without reporting their outcome.
    std::vector<int> HandedPorts() {
        std::vector<int> ports;
        for (size_t i = 0; i < m_calls.names.size(); ++i)
            if (m_calls.names[i] == "Device") ports.push_back(m_calls.arguments[i]);
        return ports;
    }
    // Whether the window was closed: it goes at the next idle time, or has gone already.
    bool Closed() { return m_destroyed || wxTheApp->IsScheduledForDestruction(m_frame); }
    void WatchDestruction() {
        m_destroyed = false;
        m_frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == m_frame) m_destroyed = true;
            event.Skip();
        });
    }
    void ForgetClosedWindow() {
        m_frame = nullptr;
        PumpEvents();
    }
    bool m_destroyed = false;
    MessageDialog* Prompt() { return m_frame->m_updates->TurnOnPrompt(); }
};

TEST_F(UpdateDisplayTest, OneWindowFromTheClickToTheSummaryWhichSaysWhatHappenedToEachDevice) {
    ExpectLog(wxLOG_Error, "Update of the Motor on port");
    ThreeMotorsToUpdate();
    Click(m_frame->m_updateAllButton);
    ASSERT_TRUE(Holding()) << "up in the same turn as the click";
    PumpEvents();
    EXPECT_EQ(Step(), "Updating 1 of 3: Motor on port 1");
    EXPECT_EQ(HandedPorts(), std::vector<int>{1});

    // A second "Update All" (the button is out of reach, but its command is not) queues nothing twice.
    Click(m_frame->m_updateAllButton);
    Engine().ReportUpdatePhase(MOTOR, 1, UpdatePhase::Erasing);
    PumpEvents();
    EXPECT_EQ(Progress()->m_phaseText->GetLabel(), "Erasing the old firmware. Do not disconnect anything.");
    Engine().ReportUpdatePhase(MOTOR, 1, UpdatePhase::Writing);
    Engine().ReportUpgradeProgress(MOTOR, 1, 40);
    PumpEvents();
    EXPECT_EQ(Progress()->m_gauge->GetValue(), 40);
    EXPECT_EQ(Progress()->m_phaseText->GetLabel(), "Writing the new firmware. Do not disconnect anything.");
    Engine().ReportUpdatePhase(MOTOR, 1, UpdatePhase::Restarting);
    PumpEvents();
    EXPECT_EQ(Progress()->m_phaseText->GetLabel(), "Restarting the Motor...");

    Engine().UpgradeSucceeded(MOTOR, 1);
    ASSERT_TRUE(Holding()) << "no gap between two devices";
    PumpEvents();
    EXPECT_TRUE(Holding());
    EXPECT_EQ(Step(), "Updating 2 of 3: Motor on port 3");
    EXPECT_EQ(Progress()->m_gauge->GetValue(), 0);

    std::vector<std::string> summary;
    Dialogs().ExpectSummary(&summary);
    const Error silent(ErrorCode::BootLoaderSilent);
    Engine().UpgradeFailed(MOTOR, 3, silent);
    PumpEvents();
    EXPECT_EQ(HandedPorts(), (std::vector<int>{1, 3})) << "nothing after the failure, nothing twice";
    EXPECT_FALSE(Progress()->IsShown());
    EXPECT_TRUE(m_frame->IsEnabled());
    // The summary wraps its long lines as it likes.
    for (std::string& line : summary) line = OneLine(wxString::FromUTF8(line)).utf8_string();
    EXPECT_EQ(summary, (std::vector<std::string>{
                           "Not every update finished. What happened to each device:",
                           "Motor on port 1", "Updated to version 12.",
                           "Motor on port 3",
                           "Failed. The boot loader of the Motor on port 3 did not answer, so nothing was written. "
                           "Check its cable, turn the Robot Brain off and on, then try again.",
                           "Motor on port 5", "Not started, because an earlier update failed."}));
    EXPECT_EQ(m_calls.names.back(), "RequestRescan") << "the rows are read again";
    EXPECT_TRUE(Dialogs().TakeShown().size() == 1u) << "no other box than the summary";
}

// "Update All" writes what is stored and leaves out the rest, which the summary names: no
// box holds up the run, and a run of nothing but such devices is a summary at once.
TEST_F(UpdateDisplayTest, UpdateAllLeavesOutWhatHasNothingStoredAndTheSummaryNamesIt) {
    StoreImage("MOTOR", "12");
    ReportPort(4, LED_SENSOR, true, true);
    std::vector<std::string> summary;
    Dialogs().ExpectSummary(&summary);
    ASSERT_TRUE(Click(m_frame->m_updateAllButton));
    PumpEvents();
    EXPECT_EQ(summary, (std::vector<std::string>{"Not every update finished. What happened to each device:",
                                                 "Touch LED on port 4", "Not started: no firmware available."}));
    EXPECT_TRUE(HandedPorts().empty());

    for (int port : {1, 5}) ReportPort(port, MOTOR, true, true);
    ASSERT_TRUE(Click(m_frame->m_updateAllButton));
    PumpEvents();
    EXPECT_EQ(Step(), "Updating 1 of 2: Motor on port 1") << "the device left out is not counted";
    Engine().UpgradeSucceeded(MOTOR, 1);
    PumpEvents();
    EXPECT_EQ(Step(), "Updating 2 of 2: Motor on port 5");
    Dialogs().ExpectSummary(&summary);
    Engine().UpgradeSucceeded(MOTOR, 5);
    PumpEvents();
    EXPECT_EQ(HandedPorts(), (std::vector<int>{1, 5}));
    EXPECT_EQ(summary, (std::vector<std::string>{"Not every update finished. What happened to each device:",
                                                 "Motor on port 1", "Updated to version 12.",
                                                 "Motor on port 5", "Updated to version 12.",
                                                 "Touch LED on port 4", "Not started: no firmware available."}));
    EXPECT_EQ(Dialogs().TakeShown().size(), 2u) << "no other box than the two summaries";
}

TEST_F(UpdateDisplayTest, StopAfterThisDeviceFinishesTheOneBeingWrittenAndDropsTheRest) {
    ThreeMotorsToUpdate();
    Click(m_frame->m_updateAllButton);
    PumpEvents();
    Click(Progress()->m_stopButton);
    EXPECT_FALSE(Progress()->m_stopButton->IsEnabled());
    EXPECT_TRUE(Holding()) << "port 1 is still being written";

    std::vector<std::string> summary;
    Dialogs().ExpectSummary(&summary);
    Engine().UpgradeSucceeded(MOTOR, 1);
    PumpEvents();
    EXPECT_EQ(HandedPorts(), std::vector<int>{1});
    EXPECT_EQ(summary, (std::vector<std::string>{
                           "The updates were stopped. What happened to each device:",
                           "Motor on port 1", "Updated to version 12.",
                           "Motor on port 3", "Not started: the updates were stopped.",
                           "Motor on port 5", "Not started: the updates were stopped."}));
}

TEST_F(UpdateDisplayTest, BrainThatDoesNotComeBackBringsUpAPromptAboveTheProgress) {
    StoreImage("BRAIN", "2");
    ReportDevice(BRAIN, 1, "1");
    Click(m_frame->m_brainRow.updateButton);
    Engine().ShowUpgradeWait();
    Engine().ReportUpdatePhase(BRAIN, 0, UpdatePhase::WaitingForBootLoader);
    PumpEvents();
    EXPECT_TRUE(Holding());
    EXPECT_EQ(Progress()->m_phaseText->GetLabel(), "Waiting for the Robot Brain to get ready for its new firmware...");
    // No reappearance within five seconds raises the prompt: the timer runs once with that
    // span, and its end is played rather than waited for.
    ASSERT_TRUE(m_frame->m_updates->ReminderTimer().IsRunning());
    EXPECT_TRUE(m_frame->m_updates->ReminderTimer().IsOneShot());
    EXPECT_EQ(m_frame->m_updates->ReminderTimer().GetInterval(), 5000);
    EXPECT_FALSE(Prompt() && Prompt()->IsShown()) << "nothing before the time is up";
    m_frame->m_updates->ReminderTimer().Stop();
    m_frame->m_updates->ReminderTimer().Notify();
    ASSERT_TRUE(PumpUntil([&] { return Prompt() && Prompt()->IsShown(); }, 5s));
    EXPECT_TRUE(Prompt()->IsEnabled()) << "the prompt is answerable above the progress window";
    EXPECT_TRUE(Prompt()->HasFlag(wxSTAY_ON_TOP));

    Engine().BrainReappeared();
    PumpEvents();
    EXPECT_FALSE(Prompt()->IsShown());
    Dialogs().ExpectSummary();
    Engine().UpgradeSucceeded(BRAIN, 0);
    PumpEvents();
    EXPECT_FALSE(m_frame->m_updates->ReminderTimer().IsRunning());
}

TEST_F(UpdateDisplayTest, CloseDuringARunAsksAndWaitsOrStopsAfterTheCurrentDevice) {
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "wait" : "quit after this device");
        if (!m_frame) OpenWindow();
        WatchDestruction();
        ThreeMotorsToUpdate();
        Click(m_frame->m_updateAllButton);
        PumpEvents();

        Dialogs().ExpectMessageBox(wait ? wxID_YES : wxID_NO);
        m_frame->Close();
        const std::vector<ShownDialog> shown = Dialogs().TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Update in Progress");
        EXPECT_NE(shown[0].message.find("A firmware update is in progress."), std::string::npos);
        EXPECT_FALSE(Closed()) << "never in the middle of a write";
        m_frame->Close();
        EXPECT_TRUE(Dialogs().TakeShown().empty()) << "asked once";

        Engine().UpgradeSucceeded(MOTOR, 1);
        PumpEvents();
        if (wait) {
            EXPECT_FALSE(Closed());
            Engine().UpgradeSucceeded(MOTOR, 3);
            Engine().UpgradeSucceeded(MOTOR, 5);
            PumpEvents();
        }
        EXPECT_EQ(HandedPorts(), wait ? (std::vector<int>{1, 3, 5}) : std::vector<int>{1});
        EXPECT_TRUE(Closed()) << "closed once the run ended, without a summary";
        ForgetClosedWindow();
    }
}

// A signal during a run closes the window after the device: a dialog open then is ended, and
// none opens afterwards, so nothing can keep the program alive once the window has gone.
TEST_F(UpdateDisplayTest, OnceTheWindowClosesAfterTheDeviceNoDialogStaysOrOpens) {
    WatchDestruction();
    ThreeMotorsToUpdate();
    Click(m_frame->m_updateAllButton);
    PumpEvents();

    wxDialog open(nullptr, wxID_ANY, "Open When The Signal Comes");  // outlives the window
    Dialogs().Expect([](wxDialog&) { return int(wxID_NONE); });  // shown for real
    open.CallAfter([this] { EXPECT_TRUE(m_frame->StopAfterCurrentDeviceAndClose()); });
    // Should it stay open, the test fails rather than waiting for ever.
    wxTimer stillOpen;
    stillOpen.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { open.EndModal(wxID_ABORT); });
    stillOpen.StartOnce(10000);
    EXPECT_EQ(open.ShowModal(), wxID_CANCEL);
    stillOpen.Stop();
    Dialogs().TakeShown();

    Tell("The Robot Brain said something.");
    PumpEvents();
    EXPECT_TRUE(Dialogs().TakeShown().empty()) << "no box once the window is closing";
    Engine().UpgradeSucceeded(MOTOR, 1);
    PumpEvents();
    EXPECT_EQ(HandedPorts(), std::vector<int>{1});
    EXPECT_TRUE(Closed());
    ForgetClosedWindow();
}

TEST_F(UpdateDisplayTest, CloseWithNothingRunningClosesAtOnce) {
    WatchDestruction();
    m_frame->Close();
    EXPECT_TRUE(Closed());
    ForgetClosedWindow();
}

}  // namespace
