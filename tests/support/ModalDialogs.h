#pragma once
// Answers the modal dialogs a GUI test expects, in order, without showing them. A dialog the
// test did not expect fails the test and is cancelled, so no test can hang on one.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/modalhook.h>

class wxDialog;

struct ShownDialog {
    std::string title;
    std::string message;   // message boxes
    std::string wildcard;  // file dialogs
    long style = 0;
};

// What a number entry dialog offered: its starting number and its range.
struct NumberOffer {
    long offered = -1;
    long min = 0;
    long max = 0;
};

class ModalDialogs : public wxModalDialogHook {
public:
    using Answer = std::function<int(wxDialog&)>;

    // The one guard of the test process; registered by the GUI test main.
    static ModalDialogs& Instance();

    void Expect(const Answer& answer);
    // A message box, dismissed with the button.
    void ExpectMessageBox(int button = wxID_OK);
    // A file dialog that picks path (OK), or is cancelled when path is empty.
    void ExpectFile(const std::string& path);
    // The number entry dialog, shown for real: *seen gets what it offers; answer is entered
    // with OK, or the dialog is cancelled without one.
    void ExpectNumber(NumberOffer* seen, std::optional<long> answer);

    // An update run's summary, closed with OK; its texts are kept in *texts when given.
    void ExpectSummary(std::vector<std::string>* texts = nullptr);
    // What was shown since the last call, in order.
    std::vector<ShownDialog> TakeShown();
    // Forgets the shown dialogs of this title (what a fixture answered for every test).
    void ForgetShown(const std::string& title);
    // Forgets answers nobody asked for; how many there were.
    size_t ForgetUnused();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::deque<Answer> m_answers;
    std::vector<ShownDialog> m_shown;
};

// A test that shows the real window: fails when a dialog it expected never came.
class GuiTest : public testing::Test {
protected:
    void TearDown() override;
    ModalDialogs& Dialogs() { return ModalDialogs::Instance(); }
};
