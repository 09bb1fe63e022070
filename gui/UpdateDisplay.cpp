#include "gui/UpdateDisplay.h"

#include <algorithm>
#include <utility>

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "app/OKTUAppEngine.h"
#include "app/PowerRule.h"
#include "app/ShownText.h"
#include "app/UpdateSession.h"
#include "gui/MessageDialog.h"
#include "gui/UpdateProgressWindow.h"
#include "gui/UpdateSummaryDialog.h"
#include "gui/WindowTimings.h"

UpdateDisplay::UpdateDisplay(wxFrame& frame, OKTUAppEngine& engine, std::function<void(const UpdateSummary&)> runEnded)
    : m_frame(frame), m_engine(engine), m_runEnded(std::move(runEnded)), m_reminderTimer(&frame, wxWindow::NewControlId()) {
    m_frame.Bind(wxEVT_TIMER, &UpdateDisplay::OnTurnOnReminderTimer, this, m_reminderTimer.GetId());
    m_frame.Bind(EVT_UPGRADE_STARTED, &UpdateDisplay::OnUpgradeStartedEvent, this);
    m_frame.Bind(EVT_UPDATE_SESSION_FINISHED, &UpdateDisplay::OnUpdateSessionFinished, this);
    m_frame.Bind(EVT_UPGRADE_PROGRESS, &UpdateDisplay::OnUpgradeProgressEvent, this);
    m_frame.Bind(EVT_UPDATE_PHASE, &UpdateDisplay::OnUpdatePhaseEvent, this);
    m_frame.Bind(EVT_DEVICE_UPGRADE_COMPLETE, &UpdateDisplay::OnDeviceUpgradeComplete, this);
    m_frame.Bind(EVT_DEVICE_UPGRADE_FAILED, &UpdateDisplay::OnDeviceUpgradeFailed, this);
    m_frame.Bind(EVT_BRAIN_REAPPEARED, &UpdateDisplay::OnBrainReappeared, this);
    m_frame.Bind(EVT_SHOW_UPGRADE_WAIT, &UpdateDisplay::OnShowUpgradeWait, this);
}

UpdateDisplay::~UpdateDisplay() { m_reminderTimer.Stop(); }

void UpdateDisplay::Queue(UpgradeMode mode, DeviceType type, const std::string& path, int port) {
    if (!m_engine.UpdateInProgress() && !PowerAllowsANewRun()) return;
    m_engine.QueueUpgrade(mode, type, path, port);
    ShowAcceptedRun();
}

void UpdateDisplay::ShowAcceptedRun() {
    // Shown at once: the window is never free between an accepted request and its progress.
    if (m_engine.UpdateInProgress()) Progress().Begin();
}

bool UpdateDisplay::PowerAllowsANewRun() {
    // One answer holds for every device a click queues.
    if (m_lowBatteryDeclined) return false;
    const PowerVerdict power = m_engine.PowerNow();
    bool anyway = false;
    if (power.kind == PowerVerdict::Refuse) {
        wxMessageDialog ask(&m_frame, ShownText(wxString::FromUTF8(power.sentence)), _("Battery Low"),
                            wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
        ask.SetYesNoLabels(_("Update Anyway"), wxID_CANCEL);
        anyway = ask.ShowModal() == wxID_YES;
        wxLogMessage("GUI: on a low battery the user chose %s", anyway ? "to update anyway" : "not to update");
        if (!anyway) {
            m_lowBatteryDeclined = true;
            m_frame.CallAfter([this] { m_lowBatteryDeclined = false; });
            return false;
        }
    }
    m_engine.WriteOnLowBattery(anyway);
    return true;
}

UpdateProgressWindow& UpdateDisplay::Progress() {
    if (!m_progress)
        m_progress = new UpdateProgressWindow(&m_frame, [this] { m_engine.StopAfterCurrentUpdate(); });
    return *m_progress;
}

void UpdateDisplay::BeginProgress() {
    Progress().Begin();
    // The prompt must stay answerable above the progress window.
    if (m_turnOnPrompt && m_turnOnPrompt->IsShown()) m_turnOnPrompt->Enable();
}

void UpdateDisplay::OnUpgradeStartedEvent(wxThreadEvent& event) {
    BeginProgress();
    UpdateStepStarted step = event.GetPayload<UpdateStepStarted>();
    step.total = std::max(step.total, m_engine.UpdateRunLength());
    Progress().ShowStep(step);
}

void UpdateDisplay::OnShowUpgradeWait(wxThreadEvent&) {
    BeginProgress();
    m_reminderTimer.StartOnce(kTurnOnReminderMs);
}

void UpdateDisplay::OnTurnOnReminderTimer(wxTimerEvent&) {
    if (!m_turnOnPrompt)
        m_turnOnPrompt = new MessageDialog(&m_frame,
                                           _("If the Robot Brain has turned off, turn it back on now.\n"
                                             "If it is already on, click OK to continue."),
                                           _("Turn On To Continue"));
    m_turnOnPrompt->Enable();
    m_turnOnPrompt->Show();
    m_turnOnPrompt->Raise();
}

void UpdateDisplay::OnBrainReappeared(wxThreadEvent&) {
    HideTurnOnPrompt();
}

void UpdateDisplay::OnUpdatePhaseEvent(wxThreadEvent& event) {
    BeginProgress();
    Progress().ShowPhase(event.GetPayload<UpdatePhaseReport>());
}

void UpdateDisplay::OnUpgradeProgressEvent(wxThreadEvent& event) {
    const UpgradeProgress progress = event.GetPayload<UpgradeProgress>();
    BeginProgress();
    Progress().ShowPercent(progress.percent);
}

void UpdateDisplay::OnDeviceUpgradeComplete(wxThreadEvent&) {
    wxLogMessage("GUI: Device Upgrade Complete");
    HideTurnOnPrompt();
}

void UpdateDisplay::OnDeviceUpgradeFailed(wxThreadEvent& event) {
    const UpgradeProgress progress = event.GetPayload<UpgradeProgress>();
    wxLogMessage("GUI: Device Upgrade Failed (type %d, port %d)", progress.type, progress.port);
    HideTurnOnPrompt();
}

void UpdateDisplay::OnUpdateSessionFinished(wxThreadEvent& event) {
    if (m_progress) m_progress->End();
    HideTurnOnPrompt();
    m_runEnded(event.GetPayload<UpdateSummary>());
}

void UpdateDisplay::ShowPhase(const wxString& text) {
    if (m_progress) m_progress->ShowPhase(text);
}

void UpdateDisplay::ShowSummary(const UpdateSummary& summary) {
    UpdateSummaryDialog dialog(&m_frame, summary);
    dialog.ShowModal();
}

void UpdateDisplay::HideTurnOnPrompt() {
    m_reminderTimer.Stop();
    if (m_turnOnPrompt) m_turnOnPrompt->Hide();
}
