// What the user sees while an update run goes on: one progress window from the accepted
// request to the last device, the reminder that raises the turn-on prompt when a brain does
// not come back, and the summary at the end.
#include "gui/ClassroomDialog.h"
#include "gui/MainFrame.h"

#include <algorithm>

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "app/PowerRule.h"
#include "app/ShownText.h"
#include "app/UpdateSession.h"
#include "gui/MessageDialog.h"
#include "gui/UpdateProgressWindow.h"
#include "gui/UpdateSummaryDialog.h"
#include "gui/WindowTimings.h"

void MainFrame::Queue(UpgradeMode mode, DeviceType type, const std::string& path, int port) {
    if (!m_engine->UpgradeInProgress() && !PowerAllowsANewRun()) return;
    m_engine->QueueUpgrade(mode, type, path, port);
    ShowAcceptedRun();
}

void MainFrame::ShowAcceptedRun() {
    // Shown at once: the window is never free between an accepted request and its progress.
    if (m_engine->UpgradeInProgress()) UpdateProgress().Begin();
}

bool MainFrame::PowerAllowsANewRun() {
    // One answer holds for every device a click queues.
    if (m_lowBatteryDeclined) return false;
    const PowerVerdict power = m_engine->PowerNow();
    bool anyway = false;
    if (power.kind == PowerVerdict::Refuse) {
        wxMessageDialog ask(this, ShownText(wxString::FromUTF8(power.sentence)), _("Battery Low"),
                            wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
        ask.SetYesNoLabels(_("Update Anyway"), wxID_CANCEL);
        anyway = ask.ShowModal() == wxID_YES;
        wxLogMessage("GUI: on a low battery the user chose %s", anyway ? "to update anyway" : "not to update");
        if (!anyway) {
            m_lowBatteryDeclined = true;
            CallAfter([this] { m_lowBatteryDeclined = false; });
            return false;
        }
    }
    m_engine->WriteOnLowBattery(anyway);
    return true;
}

UpdateProgressWindow& MainFrame::UpdateProgress() {
    if (!m_updateProgress)
        m_updateProgress = new UpdateProgressWindow(this, [this] { m_engine->StopAfterCurrentUpgrade(); });
    return *m_updateProgress;
}

void MainFrame::BeginUpdateProgress() {
    UpdateProgress().Begin();
    // The prompt must stay answerable above the progress window.
    if (m_turnOnPrompt && m_turnOnPrompt->IsShown()) m_turnOnPrompt->Enable();
}

void MainFrame::OnUpgradeStartedEvent(wxThreadEvent& event) {
    BeginUpdateProgress();
    UpdateStepStarted step = event.GetPayload<UpdateStepStarted>();
    step.total = std::max(step.total, m_engine->UpgradeRunLength());
    UpdateProgress().ShowStep(step);
}

void MainFrame::OnShowUpgradeWait(wxThreadEvent&) {
    BeginUpdateProgress();
    m_reminderTimer.StartOnce(kTurnOnReminderMs);
}

void MainFrame::OnTurnOnReminderTimer(wxTimerEvent&) {
    if (!m_turnOnPrompt)
        m_turnOnPrompt = new MessageDialog(this,
                                           _("If the Robot Brain has turned off, turn it back on now.\n"
                                             "If it is already on, click OK to continue."),
                                           _("Turn On To Continue"));
    m_turnOnPrompt->Enable();
    m_turnOnPrompt->Show();
    m_turnOnPrompt->Raise();
}

void MainFrame::OnBrainReappeared(wxThreadEvent&) {
    HideTurnOnPrompt();
}

void MainFrame::OnUpdatePhaseEvent(wxThreadEvent& event) {
    BeginUpdateProgress();
    UpdateProgress().ShowPhase(event.GetPayload<UpdatePhaseReport>());
}

void MainFrame::OnUpgradeProgressEvent(wxThreadEvent& event) {
    const UpgradeProgress progress = event.GetPayload<UpgradeProgress>();
    BeginUpdateProgress();
    UpdateProgress().ShowPercent(progress.percent);
}

void MainFrame::OnDeviceUpgradeComplete(wxThreadEvent&) {
    wxLogMessage("GUI: Device Upgrade Complete");
    HideTurnOnPrompt();
}

void MainFrame::OnDeviceUpgradeFailed(wxThreadEvent& event) {
    const UpgradeProgress progress = event.GetPayload<UpgradeProgress>();
    wxLogMessage("GUI: Device Upgrade Failed (type %d, port %d)", progress.type, progress.port);
    HideTurnOnPrompt();
}

void MainFrame::OnUpdateSessionFinished(wxThreadEvent& event) {
    if (m_updateProgress) m_updateProgress->End();
    HideTurnOnPrompt();
    if (m_closeWhenUpdatesEnd) {
        Close(true);
        return;
    }
    if (m_classroom && m_classroom->Running()) {  // the station shows it and goes on
        m_classroom->RunFinished(event.GetPayload<UpdateSummary>());
        return;
    }
    UpdateSummaryDialog summary(this, event.GetPayload<UpdateSummary>());
    summary.ShowModal();
    ReturnKeyboardAfterRun();
}

void MainFrame::ReturnKeyboardAfterRun() {
    // The keyboard goes back to the main window, and to a control that still does something:
    // the button that started the run is usually disabled by now.
    Raise();
    FocusNextStep();
}

void MainFrame::HideTurnOnPrompt() {
    m_reminderTimer.Stop();
    if (m_turnOnPrompt) m_turnOnPrompt->Hide();
}
