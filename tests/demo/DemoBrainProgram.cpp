// demo-brain-program: the real program, with its own answer to signals, on the demo's simulated
// Robot Brain (which the program meets through the umockdev preload, in this process), in the
// folders and with the update source the environment names. Its user presses "Update All
// Components" as soon as it can be pressed, and nothing else: every box the program opens
// stays open until the program itself closes it. The log says when each opens.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "program/OktuApp.h"
#include "tests/demo/DemoBrain.h"
#include "tests/demo/UmockdevPreload.h"

namespace {

// How often the user looks whether the button can be pressed.
const int kLookMs = 50;

// The button of the label (without its mnemonic) among window and its children.
wxButton* FindButton(wxWindow* window, const wxString& label) {
    if (auto* button = dynamic_cast<wxButton*>(window); button && button->GetLabelText() == label) return button;
    for (wxWindow* child : window->GetChildren())
        if (wxButton* found = FindButton(child, label)) return found;
    return nullptr;
}

// Notes each modal dialog in the log and lets it open.
class BoxesNoted : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        wxLogMessage("Test user: the box \"%s\" is open", dialog->GetTitle());
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class UserPressingUpdateAll : public OktuApp {
public:
    bool OnInit() override {
        if (!OktuApp::OnInit()) return false;
        m_boxes.Register();
        m_look.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PressWhenEnabled(); });
        m_look.Start(kLookMs);
        return true;
    }
    int OnExit() override {
        m_look.Stop();
        m_boxes.Unregister();
        return OktuApp::OnExit();
    }

private:
    void PressWhenEnabled() {
        wxButton* button = GetTopWindow() ? FindButton(GetTopWindow(), "Update All Components") : nullptr;
        if (!button || !button->IsEnabled()) return;
        m_look.Stop();
        wxLogMessage("Test user: pressed \"Update All Components\"");
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);
    }

    BoxesNoted m_boxes;
    wxTimer m_look;
};

}  // namespace

int main(int argc, char** argv) {
    EnsureUmockdevPreloaded(argv);
    DemoBrain brain;
    wxApp::SetInstance(new UserPressingUpdateAll);
    return wxEntry(argc, argv);
}
