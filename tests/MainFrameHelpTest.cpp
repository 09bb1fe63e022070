// The "Help" menu: restore, support code, saving the log, about.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "app/Settings.h"
#include "app/SupportCode.h"
#include "app/UserFolders.h"
#include "gui/AboutDialog.h"
#include "gui/BrainRestoreDialog.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MainFrameFixture.h"
#include "tests/support/StrictLog.h"
#include "tests/support/SupportCodes.h"

namespace {

using Handed = std::vector<std::string>;

// Each helper works on the window the base fixture has opened. The log capture lives as long as
// the test, so its counts add up over all steps of a test.
class MainFrameHelpTest : public MainFrameFixture {
protected:
    // The menus of the bar, by label.
    std::vector<std::string> Menus() {
        std::vector<std::string> labels;
        for (size_t i = 0; i < m_frame->m_menuBar->GetMenuCount(); ++i)
            labels.push_back(m_frame->m_menuBar->GetMenuLabel(i).utf8_string());
        return labels;
    }

    // Answers the restore page with button and chooses "Restore Brain Firmware".
    void Restore(int button) {
        // The answer is queued before the menu item is chosen, because the dialog opens while
        // Choose runs and needs its reply then.
        Dialogs().Expect([button](wxDialog& dialog) {
            EXPECT_NE(dynamic_cast<BrainRestoreDialog*>(&dialog), nullptr);
            EXPECT_EQ(dialog.GetTitle(), "Restore Brain Firmware");
            return button;
        });
        // An ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(Choose(m_frame, m_frame->m_restoreBrainItem));
    }

    LogCapture m_log;
};

const std::vector<std::string> kMenus{"&File", "&Update", "&Help"};
const std::vector<std::string> kMenusWithFactory{"&File", "&Update", "&Help", "Factory"};

TEST_F(MainFrameHelpTest, RestoreSendsTheRecoveryImageThenTheStoredFirmware) {
    ExpectLog(wxLOG_Warning, "Brain Restore file");
    EXPECT_EQ(m_frame->m_resourcesDirectory, ResourcesDirectory());
    m_frame->m_resourcesDirectory = m_folders.Root() + "/resources";
    const std::string image = m_frame->m_resourcesDirectory + "/Brain_RestoreV1_00.bin";
    StoreImage("BRAIN", "1.21");

    // Without the recovery image the user is told what is missing and what to do, before the
    // steps of the restore page.
    Dialogs().ExpectMessageBox();
    ASSERT_TRUE(Choose(m_frame, m_frame->m_restoreBrainItem));
    EXPECT_TRUE(HandedUpdates().empty());
    EXPECT_TRUE(m_log.Contains(wxLOG_Warning, "Brain Restore file " + image + " does not exist"));
    EXPECT_EQ(m_log.Count("Queued upgrade"), 0);
    const std::vector<ShownDialog> missing = Dialogs().TakeShown();
    ASSERT_EQ(missing.size(), 1u) << "the message, not the restore page";
    EXPECT_EQ(missing[0].title, "Restore Brain Firmware");
    EXPECT_EQ(missing[0].message, "The Robot Brain cannot be restored: its recovery file Brain_RestoreV1_00.bin is "
                                  "missing from " + m_frame->m_resourcesDirectory +
                                      ".\nInstall this program again (or ask the person who looks after this "
                                      "computer to), then choose \"Restore Brain Firmware\" again.");
    EXPECT_TRUE(missing[0].style & wxICON_ERROR);

    WriteFile(image, "RESTORE");
    Restore(wxID_CANCEL);
    EXPECT_TRUE(HandedUpdates().empty());

    Restore(wxID_OK);
    EXPECT_EQ(HandedUpdates(), (Handed{"RESTORE@0", "BRAIN@0"}));
}

TEST_F(MainFrameHelpTest, SupportCodeShowsTheFactoryMenuOnlyWhileItUnlocks) {
    ExpectLog(wxLOG_Warning, "An invalid support code was entered");
    const std::string unlock = CodeWithDigest(kSupportUnlockDigest);
    const std::string second = CodeWithDigest(kSupportSecondDigest);
    std::string lower = unlock;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const std::string unlockText = SupportCodeDigestText(kSupportUnlockDigest);
    EXPECT_EQ(Menus(), kMenus);

    struct Case {
        const char* name;
        std::optional<std::string> entered;  // none: the dialog is cancelled
        bool factory;
        std::string stored;  // empty: the setting is gone
    };
    const Case cases[] = {
        {"unlock code", unlock, true, unlockText},
        {"unlock code again", unlock, true, unlockText},
        {"second code", second, false, SupportCodeDigestText(kSupportSecondDigest)},
        {"lower case with trailing spaces", lower + "  ", true, unlockText},
        {"leading space", " " + unlock, false, ""},
        {"unlock code once more", unlock, true, unlockText},
        {"cancelled: nothing changes, nothing is said", std::nullopt, true, unlockText},
        {"unlock code after the cancel", unlock, true, unlockText},
        {"wrong code", std::string("WRONG"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> entered = c.entered;
        Dialogs().Expect([entered](wxDialog& dialog) {
            auto* text = dynamic_cast<wxTextEntryDialog*>(&dialog);
            EXPECT_NE(text, nullptr);
            if (!text || !entered) return int(wxID_CANCEL);
            EXPECT_EQ(text->GetValue(), "");
            text->SetValue(wxString::FromUTF8(*entered));
            return int(wxID_OK);
        });
        const bool invalid = c.stored.empty();
        if (invalid) Dialogs().ExpectMessageBox();
        ASSERT_TRUE(Choose(m_frame, m_frame->m_supportCodeItem));

        const std::vector<ShownDialog> shown = Dialogs().TakeShown();
        ASSERT_EQ(shown.size(), invalid ? 2u : 1u);
        EXPECT_EQ(shown[0].title, "Enter Support Code");
        EXPECT_EQ(shown[0].message, "");
        if (invalid) {
            EXPECT_EQ(shown[1].title, "Invalid Support Code");
            EXPECT_EQ(shown[1].message, "The support code you entered was not valid.");
            EXPECT_TRUE(shown[1].style & wxICON_ERROR);
        }
        EXPECT_EQ(Menus(), c.factory ? kMenusWithFactory : kMenus);
        EXPECT_EQ(Settings::ReadText(Settings::kSupportCode, ""), c.stored);
    }
    EXPECT_EQ(m_log.Count("A valid support code was entered"), 6);
    EXPECT_EQ(m_log.Count("Warning: An invalid support code was entered"), 2);
    EXPECT_EQ(m_log.Count(unlock), 0) << "the code itself is never logged";

    // What was stored decides at the next start.
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(Menus(), kMenus) << "the wrong code removed the stored one";
    Settings::WriteText(Settings::kSupportCode, unlockText);
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(Menus(), kMenusWithFactory);
    Settings::WriteText(Settings::kSupportCode, unlock);
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(Menus(), kMenusWithFactory) << "a stored code (not its digest) unlocks as well";
}

TEST_F(MainFrameHelpTest, SaveLogFilesCopiesTheWholeLogOrSaysItFailed) {
    std::string log;
    // Each record has its own number, so a lost, repeated or moved piece makes the comparison
    // fail. The loop stops at the first record that brings the text to 10000 bytes or more.
    for (int i = 0; log.size() < 10000; ++i) log += "12/15/2026 07:00:00: record " + std::to_string(i) + "\n";
    WriteFile(LogFilePath(), log);
    const std::string saved = m_folders.Root() + "/saved/UpdateUtil.log";
    // The target exists already, which shows that saving replaces the old text and does not append
    // to it.
    WriteFile(saved, "an older copy");
    // A folder where a file should be can be written by nobody, not even root.
    const std::string blocked = m_folders.Root() + "/blocked/UpdateUtil.log";
    std::filesystem::create_directories(blocked);

    // Two answers are queued in the order the dialogs appear: the file choice, then the message
    // about the result.
    Dialogs().ExpectFile(saved);
    Dialogs().ExpectMessageBox();
    ASSERT_TRUE(Choose(m_frame, m_frame->m_saveLogFilesItem));
    EXPECT_EQ(ReadFile(saved), log);
    std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Save As...");
    EXPECT_EQ(shown[0].wildcard, "Log Files (*.log)|*.log|All Files (*.*)|*.*");
    EXPECT_TRUE(shown[0].style & wxFD_SAVE);
    EXPECT_TRUE(shown[0].style & wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(shown[1].title, "Log Files Saved");
    EXPECT_EQ(shown[1].message, "The log files were saved successfully.");
    EXPECT_TRUE(shown[1].style & wxICON_INFORMATION);

    struct Failure { const char* name; std::string target; bool removeLog; };
    // The failures come at different stages. The folder cannot be opened as a file; /dev/full
    // opens normally but refuses the data with "no space left", so an error while writing has to
    // be noticed too. The case that removes the log comes last, because the others need a log to
    // copy.
    const Failure failures[] = {
        {"target cannot be created", blocked, false},
        {"disk full", "/dev/full", false},
        {"no log to copy", m_folders.Root() + "/saved/second.log", true},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        if (f.removeLog) std::filesystem::remove(LogFilePath());
        Dialogs().ExpectFile(f.target);
        Dialogs().ExpectMessageBox();
        ASSERT_TRUE(Choose(m_frame, m_frame->m_saveLogFilesItem));
        shown = Dialogs().TakeShown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].title, "Save Failed");
        EXPECT_EQ(shown[1].message,
                  "There was a problem while saving the log files. Please close\nthe application and try again.");
        EXPECT_TRUE(shown[1].style & wxICON_ERROR);
    }

    Dialogs().ExpectFile("");  // cancelled: nothing more
    ASSERT_TRUE(Choose(m_frame, m_frame->m_saveLogFilesItem));
    EXPECT_EQ(Dialogs().TakeShown().size(), 1u);
}

// The dialog is made at the first choice and then kept: the frame's pointer is null before, and
// the second choice must show the same object again.
TEST_F(MainFrameHelpTest, AboutIsOneDialogThatOkOnlyHides) {
    wxMenuItem* about = m_frame->m_menuBar->FindItem(wxID_ABOUT);
    EXPECT_EQ(m_frame->m_aboutDialog, nullptr);
    ASSERT_TRUE(Choose(m_frame, about));
    AboutDialog* dialog = m_frame->m_aboutDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    // Not modal, so Choose returns while it is open and no answer has to be queued for it.
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->GetTitle(), "About...");
    EXPECT_EQ(dialog->m_applicationNameText->GetLabel(), "Oktu Kip Firmware Update");
    EXPECT_EQ(dialog->m_versionText->GetLabel(), "Version 1.20");
    // Mapped on the display before the user can press its button.
    PumpEvents();

    // The press is imitated by an event that names the OK button as its source and is given
    // directly to the dialog's handler.
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog->FindWindow(wxID_OK));
    dialog->GetEventHandler()->ProcessEvent(ok);
    PumpEvents();
    EXPECT_FALSE(dialog->IsShown());

    ASSERT_TRUE(Choose(m_frame, about));
    // An equal pointer shows that OK hid the dialog and did not destroy it.
    EXPECT_EQ(m_frame->m_aboutDialog, dialog);
    EXPECT_TRUE(dialog->IsShown());
}

}  // namespace
