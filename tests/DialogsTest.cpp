// The turn-on prompt, the about box and the brain restore page.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/fontenum.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "gui/AboutDialog.h"
#include "gui/BrainRestoreDialog.h"
#include "gui/ClassroomDialog.h"
#include "gui/MessageDialog.h"
#include "gui/MessageDialogBase.h"
#include "gui/Pictures.h"
#include "tests/support/EventLoop.h"
#include "tests/support/OddDeviceTexts.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/OpenWindows.h"

namespace {

template <typename Control>
std::vector<Control*> ChildrenOf(wxWindow* window) {
    std::vector<Control*> found;
    for (wxWindow* child : window->GetChildren()) {
        if (auto* control = dynamic_cast<Control*>(child)) found.push_back(control);
        for (Control* deeper : ChildrenOf<Control>(child)) found.push_back(deeper);
    }
    return found;
}

bool ShowsText(wxWindow* window, const wxString& text) {
    for (wxStaticText* label : ChildrenOf<wxStaticText>(window))
        if (label->GetLabel() == text) return true;
    return false;
}

class DialogsTest : public GuiTest {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "owner");
        m_frame->Show();
    }
    void TearDown() override {
        m_frame->Destroy();
        PumpEvents();
        GuiTest::TearDown();
    }
    wxFrame* m_frame = nullptr;
};

TEST_F(DialogsTest, TurnOnPromptStaysOnTopAndOkOnlyHidesIt) {
    auto* prompt = new MessageDialog(m_frame, "Turn it on.", "Turn On To Continue");
    EXPECT_TRUE(prompt->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(prompt->GetTitle(), "Turn On To Continue");
    EXPECT_TRUE(ShowsText(prompt, "Turn it on."));
    const auto pictures = ChildrenOf<wxStaticBitmap>(prompt);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->GetBitmap().GetSize(), BrainPicture().GetDefaultSize());

    prompt->Show();
    PumpEvents();
    const auto buttons = ChildrenOf<wxButton>(prompt);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->GetLabel(), "OK");
    ASSERT_TRUE(Click(buttons[0]));
    PumpEvents();
    EXPECT_FALSE(prompt->IsShown());
    EXPECT_FALSE(prompt->IsBeingDeleted());
    // Still usable: the window shows the same object again at the next reminder.
    prompt->Show();
    EXPECT_TRUE(prompt->IsShown());
}

TEST_F(DialogsTest, ButtonFontFallsBackWhereTahomaIsMissing) {
    const wxFont font = DialogButtonFont();
    ASSERT_TRUE(font.IsOk());
    EXPECT_EQ(font.GetPointSize(), 10);
    if (!wxFontEnumerator::IsValidFacename("Tahoma")) {
        EXPECT_NE(font.GetFaceName(), "Tahoma");
    }
}

// A robot's serial number is shown as the device's bytes escaped, never empty; only a brain
// without one is "unknown serial".
TEST_F(DialogsTest, ClassroomListShowsEachRobotsSerialNumberAsText) {
    std::vector<OddDeviceText> cases = OddDeviceTexts();
    cases.push_back({"none", "", "unknown serial"});
    for (const OddDeviceText& c : cases) {
        SCOPED_TRACE(c.name);
        auto* station = new ClassroomDialog(m_frame, {}, "Blocko for OKTU");
        station->BrainStatus(1);
        station->ScanEnded({c.reported, "1-1"}, false);
        ASSERT_EQ(station->Robots()->GetItemCount(), 1);
        EXPECT_EQ(station->Robots()->GetItemText(0, 0).utf8_string(), c.shown);
        station->Destroy();
        PumpEvents();
    }
}

// A robot done stays done while it is connected; another robot that took its place, without
// the station seeing the first one leave, is the next one.
TEST_F(DialogsTest, ClassroomTakesAnotherRobotInThePlaceOfTheOneDone) {
    int runs = 0;
    ClassroomDialog::Actions actions;
    actions.updateAll = [&] { ++runs; };
    auto* station = new ClassroomDialog(m_frame, actions, "Blocko for OKTU");
    station->BrainStatus(1);
    station->ScanEnded({"0000A7C3", "1-1"}, true);
    ASSERT_EQ(runs, 1);
    station->RunFinished(UpdateSummary{});
    ASSERT_EQ(station->CurrentState(), ClassroomDialog::State::Done);
    station->ScanEnded({"0000A7C3", "1-1"}, false);
    EXPECT_EQ(runs, 1) << "the same robot is not taken twice";
    EXPECT_EQ(station->Robots()->GetItemCount(), 1);
    station->ScanEnded({"0000B001", "1-1"}, true);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(station->CurrentState(), ClassroomDialog::State::Updating);
    station->Destroy();
    PumpEvents();
}

TEST_F(DialogsTest, AboutBoxShowsWhatTheCallerSetAndTheBuildsSite) {
    auto* about = new AboutDialog(m_frame, wxID_ANY, "About...");
    EXPECT_TRUE(ShowsText(about, "{{Application Name}}"));
    about->m_applicationNameText->SetLabel("Oktu Kip Firmware Update");
    about->m_versionText->SetLabel("Version 1.20");
    about->Fit();
    EXPECT_TRUE(ShowsText(about, "Oktu Kip Firmware Update"));
    EXPECT_TRUE(ShowsText(about, "Version 1.20"));
    EXPECT_FALSE(ShowsText(about, "{{Application Name}}"));
    EXPECT_TRUE(ShowsText(about, "Product Website:"));
    const auto links = ChildrenOf<wxHyperlinkCtrl>(about);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(links[0]->GetURL().StartsWith("http"));
    EXPECT_EQ(ChildrenOf<wxStaticBitmap>(about)[0]->GetBitmap().GetSize(), wxSize(200, 62));
    EXPECT_NE(about->FindWindow(wxID_OK), nullptr);
}

TEST_F(DialogsTest, RestorePageExplainsTheStepsAndReportsTheChoice) {
    for (int answer : {wxID_OK, wxID_CANCEL}) {
        BrainRestoreDialog page(m_frame, wxID_ANY, "Restore Brain Firmware", wxDefaultPosition, wxSize(500, 475));
        EXPECT_NE(page.FindWindow(wxID_OK), nullptr);
        EXPECT_NE(page.FindWindow(wxID_CANCEL), nullptr);
        bool stepsShown = false;
        for (wxStaticText* label : ChildrenOf<wxStaticText>(&page)) {
            // Wrapping turns some spaces into line breaks.
            wxString flat = label->GetLabel();
            flat.Replace("\n", " ");
            stepsShown = stepsShown ||
                         (flat.StartsWith("1. Disconnect the battery from the Robot Brain to turn it off.") &&
                          flat.EndsWith("7. Release the Up and Down buttons.  8. Press OK to restore the Robot Brain."));
            // One name for the brain, and the user's computer is "this computer".
            EXPECT_FALSE(flat.Contains("Oktu Kip Brain") || flat.Contains("the Brain") || flat.Contains("PC"))
                << flat.utf8_string();
        }
        EXPECT_TRUE(stepsShown);
        EXPECT_TRUE(ShowsText(&page, "Follow these steps to restore a Robot Brain that only shows the OKTU logo when "
                                     "it is\nturned on, and can only be turned off by removing its battery."));
        // Every line is inside the page: it sizes itself to its texts, never below its old size.
        const wxSize client = page.GetClientSize();
        EXPECT_GE(page.GetSize().GetWidth(), 500);
        EXPECT_GE(page.GetSize().GetHeight(), 475);
        for (wxStaticText* label : ChildrenOf<wxStaticText>(&page)) {
            EXPECT_LE(label->GetRect().GetBottom(), client.GetHeight());
            EXPECT_LE(label->GetRect().GetRight(), client.GetWidth());
            EXPECT_GE(label->GetSize().GetHeight(), label->GetBestSize().GetHeight());
        }
        Dialogs().Expect([answer](wxDialog&) { return answer; });
        EXPECT_EQ(page.ShowModal(), answer);
    }
}

}  // namespace
