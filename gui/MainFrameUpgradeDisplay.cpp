// What the user sees while an upgrade runs: the progress dialog, the reminder that raises the
// turn-on prompt when a brain does not come back, and the outcome.
#include "gui/MainFrame.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include "gui/ReusableProgressDialog.h"

#include "app/DeviceCatalog.h"
#include "gui/MessageDialog.h"
#include "gui/WindowTimings.h"

namespace {

const char kUpgradeTitle[] = "Upgrade in Progress";
const char kWaitMessage[] = "Please wait...\n";
const int kProgressMaximum = 100;

wxString UpgradeProgressMessage(int type, int port) {
    const wxString name = GetDeviceDisplayName(type);
    if (port <= 0) return wxString::Format("Upgrading the %s.  Do not disconnect\nanything during this time.", name);
    return wxString::Format("Upgrading the %s on port %d.  Do not\ndisconnect anything during this time.", name, port);
}

}  // namespace

void MainFrame::OnShowUpgradeWait(wxThreadEvent&) {
    if (!m_upgradeProgressDialog) {
        CreateUpgradeProgressDialog(kWaitMessage);
    } else if (!m_upgradeProgressDialog->IsShown()) {
        m_upgradeProgressDialog->Update(0, kWaitMessage);
        ShowUpgradeProgressDialog();
    }
    m_reminderTimer.StartOnce(kTurnOnReminderMs);
}

void MainFrame::CreateUpgradeProgressDialog(const wxString& message) {
    m_upgradeProgressDialog = new ReusableProgressDialog(kUpgradeTitle, message, kProgressMaximum, this,
                                                         wxPD_APP_MODAL | wxPD_AUTO_HIDE);
}

void MainFrame::ShowUpgradeProgressDialog() {
    m_upgradeProgressDialog->Show();
    m_upgradeProgressDialog->Raise();
    // The dialog holds every other window while it is up, but the turn-on prompt must stay
    // answerable above it.
    if (m_turnOnPrompt && m_turnOnPrompt->IsShown()) m_turnOnPrompt->Enable();
}

void MainFrame::OnTurnOnReminderTimer(wxTimerEvent&) {
    if (!m_turnOnPrompt)
        m_turnOnPrompt = new MessageDialog(this,
                                           "If the Robot Brain has turned off, turn it back on now.\n"
                                           "If it is already on, click OK to continue.",
                                           "Turn On To Continue");
    m_turnOnPrompt->Enable();
    m_turnOnPrompt->Show();
    m_turnOnPrompt->Raise();
}

void MainFrame::OnBrainReappeared(wxThreadEvent&) {
    m_reminderTimer.Stop();
    if (m_turnOnPrompt) m_turnOnPrompt->Hide();
}

void MainFrame::OnUpgradeProgressEvent(wxThreadEvent& event) {
    const UpgradeProgress progress = event.GetPayload<UpgradeProgress>();
    const wxString message = UpgradeProgressMessage(progress.type, progress.port);
    if (!m_upgradeProgressDialog) {
        CreateUpgradeProgressDialog(message);
        return;
    }
    const bool wasHidden = !m_upgradeProgressDialog->IsShown();
    m_upgradeProgressDialog->Update(progress.percent, message);
    // Reaching the maximum hides the dialog by itself; showing it again would leave it up.
    if (wasHidden && progress.percent < kProgressMaximum) ShowUpgradeProgressDialog();
}

void MainFrame::OnDeviceUpgradeComplete(wxThreadEvent&) {
    wxLogMessage("GUI: Device Upgrade Complete");
    HideUpgradeDialogs();
}

void MainFrame::OnDeviceUpgradeFailed(wxThreadEvent& event) {
    const UpgradeProgress progress = event.GetPayload<UpgradeProgress>();
    HideUpgradeDialogs();
    wxMessageBox(wxString::Format("There was a problem while upgrading the %s.  Turn off the %s and then turn it "
                                  "back on and try again. If you\ncontinue to have problems, contact support.",
                                  GetDeviceDisplayName(progress.type), "Robot Brain"),
                 "Upgrade Failed", wxOK | wxICON_ERROR, this);
}

void MainFrame::HideUpgradeDialogs() {
    // Kept for reuse: the dialogs live as long as the window.
    if (m_upgradeProgressDialog) m_upgradeProgressDialog->Hide();
    if (m_turnOnPrompt) m_turnOnPrompt->Hide();
}
