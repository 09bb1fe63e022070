// The turn-on prompt, the about box and the brain restore page.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/fontenum.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "gui/AboutDialog.h"
#include "gui/BrainRestoreDialog.h"
#include "gui/ClassroomDialog.h"
#include "gui/ClassroomHubView.h"
#include "gui/RobotTile.h"
#include "gui/MessageDialog.h"
#include "gui/MessageDialogBase.h"
#include "gui/Pictures.h"
#include "tests/support/EventLoop.h"
#include "tests/support/OddDeviceTexts.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/OpenWindows.h"

namespace {

// Walks the window tree depth first, listing a control ahead of its own descendants and leaving
// out the window itself. Classes derived from Control match too. The pointers still belong to
// their parents and must not be used once those are destroyed.
template <typename Control>
std::vector<Control*> ChildrenOf(wxWindow* window) {
    std::vector<Control*> found;
    for (wxWindow* child : window->GetChildren()) {
        if (auto* control = dynamic_cast<Control*>(child)) found.push_back(control);
        for (Control* deeper : ChildrenOf<Control>(child)) found.push_back(deeper);
    }
    return found;
}

// The whole label must match, line breaks included, so text that was wrapped on the way in is not
// found by its unwrapped form.
bool ShowsText(wxWindow* window, const wxString& text) {
    for (wxStaticText* label : ChildrenOf<wxStaticText>(window))
        if (label->GetLabel() == text) return true;
    return false;
}

// Owns the frame that parents every dialog here. Dialogs made with new are not deleted by the
// tests: they go when the frame does.
class DialogsTest : public GuiTest {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "owner");
        m_frame->Show();
    }
    void TearDown() override {
        // Destroy only schedules the deletion of a top-level window. Pumping the events carries it
        // out before the base class tears down.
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
    // Equal sizes show that the picture is used at its default size and not scaled.
    EXPECT_EQ(pictures[0]->GetBitmap().GetSize(), BrainPicture().GetDefaultSize());

    prompt->Show();
    PumpEvents();
    const auto buttons = ChildrenOf<wxButton>(prompt);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->GetLabel(), "OK");
    ASSERT_TRUE(Click(buttons[0]));
    PumpEvents();
    EXPECT_FALSE(prompt->IsShown());
    // Hidden and deleted look alike to the user, but the caller keeps its pointer, so the prompt
    // must survive the click.
    EXPECT_FALSE(prompt->IsBeingDeleted());
    // Still usable: the window shows the same object again at the next reminder.
    prompt->Show();
    EXPECT_TRUE(prompt->IsShown());
}

TEST_F(DialogsTest, ButtonFontFallsBackWhereTahomaIsMissing) {
    const wxFont font = DialogButtonFont();
    ASSERT_TRUE(font.IsOk());
    EXPECT_EQ(font.GetPointSize(), 10);
    // On a machine that has Tahoma there is no fallback to see, and only the validity and the size
    // are checked.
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
        auto* station = new ClassroomDialog(m_frame, {}, "Blocko for OKTU", 1);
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
    auto* station = new ClassroomDialog(m_frame, actions, "Blocko for OKTU", 1);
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
    EXPECT_FALSE(station->AtOnceChoice()->IsEnabled()) << "while the robot is written";
    station->Destroy();
    PumpEvents();
}

// With several robots at once each robot keeps its tile from its start until it is unplugged
// after its end; a new robot takes a free tile, or else the one that ended longest ago; the
// station says while more brains wait than it updates at once.
TEST_F(DialogsTest, ClassroomTilesKeepEachRobotUntilItIsUnplugged) {
    auto* station = new ClassroomDialog(m_frame, {}, "Blocko for OKTU", 2);
    const std::vector<RobotTile*>& tiles = station->Hub()->Tiles();
    ASSERT_EQ(tiles.size(), 2u);
    const auto running = [](const std::string& path) {
        HubRobotNow robot;
        robot.portPath = path;
        robot.scanned = true;
        robot.brain = {"0000" + path, path};
        robot.progress = {2, 5, "Controller", "writing the new firmware", 40};
        return robot;
    };
    const auto ended = [](const std::string& path, RobotResult result) {
        RobotLine robot;
        robot.brain = {"0000" + path, path};
        robot.result = result;
        robot.reason = result == RobotResult::Failed ? "the Robot Brain could not be read" : "";
        return std::make_pair(path, robot);
    };
    const auto ports = [&] { return std::vector<std::string>{tiles[0]->PortPath(), tiles[1]->PortPath()}; };

    HubTurn turn;
    turn.moreThanAtOnce = turn.moreThanAtOnceBegan = true;
    station->HubFollow(turn, {running("1-2"), running("1-3")});
    EXPECT_EQ(ports(), (std::vector<std::string>{"1-2", "1-3"}));
    EXPECT_EQ(tiles[0]->Described().utf8_string(), "USB port 1-2 \u00b7 00001-2. Updating robot 00001-2... [2/5] Controller: "
                                     "writing the new firmware");
    EXPECT_EQ(station->Hub()->NoteText().utf8_string(), "More Robot Brains are connected than are updated at once (2): the "
                                          "others wait until a robot is done.");
    EXPECT_FALSE(station->AtOnceChoice()->IsEnabled()) << "while robots are written";

    // 1-3 fails, then 1-2 is done: the robot waiting takes the tile that ended first.
    turn = HubTurn{};
    turn.ended = {ended("1-3", RobotResult::Failed)};
    station->HubFollow(turn, {running("1-2")});
    EXPECT_EQ(tiles[1]->StateText(), "Failed: the Robot Brain could not be read");
    EXPECT_EQ(station->Hub()->NoteText().utf8_string(), "");
    turn.ended = {ended("1-2", RobotResult::Updated)};
    station->HubFollow(turn, {});
    EXPECT_EQ(tiles[0]->StateText(), "Done: unplug this robot");
    EXPECT_TRUE(station->AtOnceChoice()->IsEnabled());
    turn.ended.clear();
    station->HubFollow(turn, {running("1-4")});
    EXPECT_EQ(ports(), (std::vector<std::string>{"1-2", "1-4"}));
    EXPECT_EQ(tiles[0]->CurrentState(), RobotTile::State::Done) << "kept until unplugged";

    // 1-2 unplugged: its tile is free for the next one.
    turn.unplugged = {"1-2"};
    station->HubFollow(turn, {running("1-4")});
    EXPECT_EQ(tiles[0]->CurrentState(), RobotTile::State::Free);
    EXPECT_EQ(tiles[0]->StateText(), "Connect a robot.");
    ASSERT_EQ(station->Robots()->GetItemCount(), 2);
    EXPECT_EQ(station->Robots()->GetItemText(0, 1), "the Robot Brain could not be read");
    EXPECT_EQ(station->Robots()->GetItemText(0, 3), "1-3");
    EXPECT_EQ(station->Robots()->GetItemText(1, 1), "All updates finished.");
    station->Destroy();
    PumpEvents();
}

TEST_F(DialogsTest, AboutBoxShowsWhatTheCallerSetAndTheBuildsSite) {
    auto* about = new AboutDialog(m_frame, wxID_ANY, "About...");
    // The placeholder is what the dialog shows until its caller sets the label. The later check
    // that it is gone proves that the label was replaced and not added to.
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
    // Only the start of the address is compared, so the test does not depend on which site a build
    // names.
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
