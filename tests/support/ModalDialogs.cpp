/*
 * Answers modal dialogs from a queue, so that no test stops to wait for a user. Each Expect method
 * queues a function, and wx calls Enter before showing a dialog; Enter records the dialog and runs
 * the oldest function. The value returned becomes the dialog's result without it being shown,
 * except wxID_NONE, which lets it open. The one instance is shared by all tests, so
 * GuiTest::TearDown empties both the queue and the record.
 */
#include "tests/support/ModalDialogs.h"

#include <algorithm>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "gui/UpdateSummaryDialog.h"
#include "tests/support/EventLoop.h"

ModalDialogs& ModalDialogs::Instance() {
    static ModalDialogs guard;
    return guard;
}

void ModalDialogs::Expect(const Answer& answer) { m_answers.push_back(answer); }

void ModalDialogs::ExpectMessageBox(int button) {
    Expect([button](wxDialog& dialog) {
        // A wrong kind of dialog fails the test but still gets the button, so the code under test
        // goes on.
        EXPECT_NE(dynamic_cast<wxMessageDialog*>(&dialog), nullptr) << "expected a message box";
        return button;
    });
}

// texts may be null; otherwise it must live until the dialog appears, because it is filled then
// and not here.
void ModalDialogs::ExpectSummary(std::vector<std::string>* texts) {
    Expect([texts](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), wxGetTranslation(kSummaryTitle)) << "expected an update run's summary";
        if (texts) {
            texts->clear();
            for (wxWindow* child : dialog.GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child)) texts->push_back(text->GetLabel().utf8_string());
        }
        return int(wxID_OK);
    });
}

void ModalDialogs::ForgetShown(const std::string& title) {
    m_shown.erase(std::remove_if(m_shown.begin(), m_shown.end(),
                                 [&](const ShownDialog& shown) { return shown.title == title; }),
                  m_shown.end());
}

// An empty path stands for cancelling the dialog.
void ModalDialogs::ExpectFile(const std::string& path) {
    Expect([path](wxDialog& dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        EXPECT_NE(files, nullptr) << "expected a file dialog";
        if (!files || path.empty()) return int(wxID_CANCEL);
        files->SetPath(wxString::FromUTF8(path));
        // GTK's file chooser takes the new path in over a few turns of its loop.
        PumpUntil([&] { return files->GetPath() == wxString::FromUTF8(path); }, std::chrono::seconds(2));
        return int(wxID_OK);
    });
}

// seen gets the offered value and range even when there is no answer and the dialog is cancelled.
// It must outlive this call, as it is written when the dialog appears.
void ModalDialogs::ExpectNumber(NumberOffer* seen, std::optional<long> answer) {
    Expect([seen, answer](wxDialog& dialog) {
        EXPECT_NE(dynamic_cast<wxNumberEntryDialog*>(&dialog), nullptr) << "expected a number entry dialog";
        wxSpinCtrl* spin = nullptr;
        for (wxWindow* child : dialog.GetChildren())
            if (auto* found = dynamic_cast<wxSpinCtrl*>(child)) spin = found;
        if (!spin) {
            ADD_FAILURE() << "the number dialog has no spin control";
            return int(wxID_CANCEL);
        }
        *seen = {spin->GetValue(), spin->GetMin(), spin->GetMax()};
        if (!answer) return int(wxID_CANCEL);
        // The dialog takes its value from the spin control when OK is pressed, so it runs
        // modally for a moment and is answered from its own loop.
        dialog.CallAfter([&dialog, spin, answer] {
            spin->SetValue(static_cast<int>(*answer));
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            // The event carries the OK button as its source, as a real press would.
            ok.SetEventObject(dialog.FindWindow(wxID_OK));
            dialog.GetEventHandler()->ProcessEvent(ok);
        });
        // Lets the dialog open, so that its modal loop runs the call queued above.
        return int(wxID_NONE);
    });
}

std::vector<ShownDialog> ModalDialogs::TakeShown() {
    std::vector<ShownDialog> shown;
    shown.swap(m_shown);
    return shown;
}

// Returns how many answers were left, so that the caller can report dialogs that never came.
size_t ModalDialogs::ForgetUnused() {
    const size_t unused = m_answers.size();
    m_answers.clear();
    return unused;
}

int ModalDialogs::Enter(wxDialog* dialog) {
    ShownDialog shown;
    shown.title = dialog->GetTitle().utf8_string();
    shown.style = dialog->GetWindowStyleFlag();
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        shown.message = box->GetMessage().utf8_string();
        // A message box keeps its buttons and icon in its own style value, so that one replaces
        // the window's flags.
        shown.style = box->GetMessageDialogStyle();
    }
    if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
        // GTK keeps a file dialog's title as its message.
        shown.title = files->GetMessage().utf8_string();
        shown.wildcard = files->GetWildcard().utf8_string();
    }
    // Recorded before any answer is looked for, so an unexpected dialog is listed too.
    m_shown.push_back(shown);

    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected modal dialog \"" << shown.title << "\": " << shown.message;
        return wxID_CANCEL;
    }
    // The answer is copied and removed before it runs. It may pump events and bring up another
    // dialog, which would otherwise find the same answer at the front.
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer(*dialog);
}

void GuiTest::TearDown() {
    EXPECT_EQ(Dialogs().ForgetUnused(), 0u) << "an expected modal dialog was never shown";
    Dialogs().TakeShown();
}
