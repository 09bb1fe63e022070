#pragma once
// What the user sees while an update run goes on: one progress window from the accepted
// request to the last device, the reminder that raises the turn-on prompt when a brain does
// not come back, and the summary at the end. A request to update goes through here, so that
// a new run is started only on enough power and its progress is shown in the same turn.

#include <functional>
#include <string>

#include <wx/timer.h>

#include "app/DeviceCatalog.h"
#include "app/EngineEvents.h"
#include "app/UpdateImageLoad.h"

class MessageDialog;
class OKTUAppEngine;
class UpdateProgressWindow;
class wxFrame;
class wxString;
class wxThreadEvent;
struct UpdateSummary;

class UpdateDisplay {
public:
    // The engine's run events reach frame; runEnded is told each run's summary once the
    // progress is gone, to show it (ShowSummary) or to do what the window does instead.
    UpdateDisplay(wxFrame& frame, OKTUAppEngine& engine, std::function<void(const UpdateSummary&)> runEnded);
    ~UpdateDisplay();
    UpdateDisplay(const UpdateDisplay&) = delete;
    UpdateDisplay& operator=(const UpdateDisplay&) = delete;

    // Queues an update in the engine and, when a run is under way, shows its progress.
    void Queue(UpgradeMode mode, DeviceType type, const std::string& path, int port);
    // The progress of a run the engine has just accepted, in the same turn as the click.
    void ShowAcceptedRun();
    // A line in the progress window, when it is there.
    void ShowPhase(const wxString& text);
    void ShowSummary(const UpdateSummary& summary);
    // No reminder runs after this.
    void StopReminder() { m_reminderTimer.Stop(); }

    wxTimer& ReminderTimer() { return m_reminderTimer; }
    UpdateProgressWindow* ProgressWindow() const { return m_progress; }
    MessageDialog* TurnOnPrompt() const { return m_turnOnPrompt; }

private:
    // Before a new run: on a low battery asks whether to update anyway; false when not.
    bool PowerAllowsANewRun();
    UpdateProgressWindow& Progress();
    void BeginProgress();
    void HideTurnOnPrompt();

    void OnUpgradeStartedEvent(wxThreadEvent& event);
    void OnShowUpgradeWait(wxThreadEvent& event);
    void OnTurnOnReminderTimer(wxTimerEvent& event);
    void OnBrainReappeared(wxThreadEvent& event);
    void OnUpgradeProgressEvent(wxThreadEvent& event);
    void OnUpdatePhaseEvent(wxThreadEvent& event);
    void OnDeviceUpgradeComplete(wxThreadEvent& event);
    void OnDeviceUpgradeFailed(wxThreadEvent& event);
    void OnUpdateSessionFinished(wxThreadEvent& event);

    wxFrame& m_frame;
    OKTUAppEngine& m_engine;
    const std::function<void(const UpdateSummary&)> m_runEnded;
    wxTimer m_reminderTimer;
    UpdateProgressWindow* m_progress = nullptr;  // a child of the window, made on first use
    MessageDialog* m_turnOnPrompt = nullptr;
    // Set for the rest of a click whose run the user did not start on a low battery.
    bool m_lowBatteryDeclined = false;
};
