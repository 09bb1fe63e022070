// The "Help" menu: restoring a brain that no longer starts, entering a support code, saving
// a copy of the log, and the about box.
#include "gui/MainFrame.h"

#include <wx/filedlg.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/Settings.h"
#include "app/SupportCode.h"
#include "app/UserFolders.h"
#include "gui/AboutDialog.h"
#include "gui/BrainRestoreDialog.h"
#include "gui/FactoryMenu.h"
#include "gui/UpdateDisplay.h"

namespace {

const char kRestoreImageName[] = "Brain_RestoreV1_00.bin";
const size_t kLogCopyBlock = 4096;

// Copies the whole of source into target; false when either cannot be opened or the copy
// could not be written whole (a full disk must not be reported as a saved log).
bool CopyLogFile(const wxString& source, const wxString& target) {
    wxLogNull quiet;  // the user is told in a message box
    wxFile in, out;
    if (!in.Open(source, wxFile::read) || !out.Create(target, true)) return false;
    char block[kLogCopyBlock];
    for (;;) {
        const ssize_t got = in.Read(block, sizeof block);
        if (got == wxInvalidOffset) return false;
        if (got == 0) return out.Close();
        if (out.Write(block, static_cast<size_t>(got)) != static_cast<size_t>(got)) return false;
    }
}

}  // namespace

void MainFrame::OnRestoreBrainMenuItem(wxCommandEvent&) {
    // Without its recovery image the restore cannot work: the user learns so before the steps
    // of unplugging and holding buttons, and what to do instead.
    const std::string path = m_resourcesDirectory + "/" + kRestoreImageName;
    if (!wxFileName::FileExists(wxString::FromUTF8(path))) {
        wxLogWarning("Brain Restore file %s does not exist", path);
        wxMessageBox(wxString::Format(_("The Robot Brain cannot be restored: its recovery file %1$s is missing from "
                                        "%2$s.\nInstall this program again (or ask the person who looks after this "
                                        "computer to), then choose \"Restore Brain Firmware\" again."),
                                      kRestoreImageName, wxString::FromUTF8(m_resourcesDirectory)),
                     _("Restore Brain Firmware"), wxOK | wxICON_ERROR, this);
        return;
    }
    BrainRestoreDialog dialog(this, wxID_ANY, _("Restore Brain Firmware"), wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_DIALOG_STYLE);
    if (dialog.ShowModal() != wxID_OK) return;
    // The recovery image brings the brain back; the newest stored firmware follows it.
    m_updates->Queue(UPGRADE_FROM_RESTORE_IMAGE, BRAIN, path, 0);
    m_updates->Queue(UPGRADE_FROM_STORE, BRAIN, "", 0);
}

void MainFrame::OnSupportCodeMenuItem(wxCommandEvent&) {
    const wxString entered = wxGetTextFromUser(_("Enter the code given to you by support here:"),
                                               _("Enter Support Code"), wxEmptyString, nullptr);
    if (entered.empty()) return;  // cancelled: nothing was entered, so nothing was refused
    const SupportCodeJudgement judgement = JudgeSupportCode(entered.utf8_string());
    if (judgement.verdict != SupportCodeVerdict::Invalid) {
        wxLogMessage("A valid support code was entered");
        Settings::WriteText(Settings::kSupportCode, judgement.digestText);
    } else {
        wxLogWarning("An invalid support code was entered");
        Settings::Delete(Settings::kSupportCode);
        wxMessageBox(_("The support code you entered was not valid."), _("Invalid Support Code"),
                     wxOK | wxICON_ERROR, this);
    }
    m_factoryMenu->BuildFactoryMenu();
}

void MainFrame::OnSaveLogFilesMenuItem(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Save As..."), "", "UpdateUtil.log", _("Log Files (*.log)|*.log|All Files (*.*)|*.*"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    if (CopyLogFile(wxString::FromUTF8(LogFilePath()), dialog.GetPath()))
        wxMessageBox(_("The log files were saved successfully."), _("Log Files Saved"),
                     wxOK | wxICON_INFORMATION, this);
    else
        wxMessageBox(_("There was a problem while saving the log files. Please close\nthe application and try again."),
                     _("Save Failed"), wxOK | wxICON_ERROR, this);
}

void MainFrame::OnAboutMenuItem(wxCommandEvent&) {
    if (!m_aboutDialog) {
        m_aboutDialog = new AboutDialog(this, wxID_ANY, _("About..."), wxDefaultPosition, wxDefaultSize,
                                        wxDEFAULT_DIALOG_STYLE);
        m_aboutDialog->m_applicationNameText->SetLabel(kApplicationName);
        m_aboutDialog->m_versionText->SetLabel(wxString::Format(_("Version %s"), kApplicationVersion));
        m_aboutDialog->Fit();
    }
    m_aboutDialog->Show();
}
