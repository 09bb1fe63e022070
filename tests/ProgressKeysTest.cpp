// Keys pressed on the display, as a user presses them, in the progress window of a run:
// Enter (a habit, or a bounce of the key that started the run) never stops it; the Stop
// button's mnemonic does.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/uiaction.h>

#include "gui/UpdateProgressWindow.h"
#include "gui/UpdateDisplay.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainFrameFixture.h"

namespace {

using namespace std::chrono_literals;

class ProgressKeysTest : public MainFrameFixture {};

TEST_F(ProgressKeysTest, EnterNeverStopsTheRunButTheStopMnemonicDoes) {
    StoreImage("MOTOR", "12");
    for (int port : {1, 3}) ReportPort(port, MOTOR, true, true);
    Click(m_frame->m_updateAllButton);
    PumpEvents();
    UpdateProgressWindow* progress = m_frame->m_updates->ProgressWindow();
    ASSERT_TRUE(progress && progress->IsShown());
    wxButton* stop = progress->m_stopButton;
    EXPECT_EQ(progress->GetDefaultItem(), nullptr) << "no default button";
    progress->Raise();
    stop->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == stop && progress->IsActive(); }, 5s))
        << "the progress window did not get the keyboard";

    // A key's release reaches the button after what its press did: once it has come, and the
    // events queued meanwhile are handled, a stop the press caused would show.
    int released = 0;
    stop->Bind(wxEVT_KEY_UP, [&](wxKeyEvent& event) {
        ++released;
        event.Skip();
    });
    wxUIActionSimulator keys;
    for (int key : {WXK_RETURN, WXK_NUMPAD_ENTER}) {
        const int before = released;
        keys.Char(key);
        ASSERT_TRUE(PumpUntil([&] { return released > before; }, 5s)) << "key " << key << " never reached the button";
        PumpEvents();
        EXPECT_TRUE(stop->IsEnabled()) << "key " << key << " stopped the run";
    }
    keys.Char('s', wxMOD_ALT);
    EXPECT_TRUE(PumpUntil([&] { return !stop->IsEnabled(); }, 5s)) << "Alt+S did not stop the run";

    // Port 1 is finished, port 3 dropped; the summary is answered.
    EXPECT_EQ(HandedUpdates(), std::vector<std::string>{"MOTOR@1"});
    EXPECT_FALSE(Engine().UpdateInProgress());
}

}  // namespace
