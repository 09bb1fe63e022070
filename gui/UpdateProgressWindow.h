#pragma once
// The one window an update run is followed in: up from the moment the queue is accepted
// until its last device has ended, with no gap between devices. It holds every other
// window of the program while it is up, so nothing can be queued twice, and offers to stop
// after the device being written.

#include <functional>
#include <memory>

#include <wx/dialog.h>
#include <wx/translation.h>

#include "app/EngineEvents.h"

class wxButton;
class wxGauge;
class wxStaticBitmap;
class wxStaticText;
class wxWindowDisabler;
struct UpdateStepStarted;

// What the window says before the worker reports the first phase of a device.
inline constexpr const char* kPhaseStarting = wxTRANSLATE("Starting...");
// What it says in each phase of the update of a device of type.
wxString UpdatePhaseText(UpdatePhase phase, int type);

class UpdateProgressWindow : public wxDialog {
public:
    // stopAfterCurrent runs when the user asks to stop after the device being written.
    UpdateProgressWindow(wxWindow* parent, std::function<void()> stopAfterCurrent);
    ~UpdateProgressWindow() override;

    // Shows the window and holds the others; nothing happens when it is up already.
    void Begin();
    // Hides it and lets the other windows go.
    void End();
    bool Running() const { return m_holdOthers != nullptr; }

    void ShowStep(const UpdateStepStarted& step);
    void ShowPercent(int percent);
    void ShowPhase(const wxString& phase);
    void ShowPhase(const UpdatePhaseReport& report) { ShowPhase(UpdatePhaseText(report.phase, report.type)); }

    wxStaticText* m_stepText;
    wxStaticBitmap* m_picture;
    wxGauge* m_gauge;
    wxStaticText* m_phaseText;
    wxButton* m_stopButton;

private:
    void OnStop(wxCommandEvent& event);
    // The window sized to its texts as they are now.
    void FitToTexts();
    void OnCharHook(wxKeyEvent& event);

    std::function<void()> m_stopAfterCurrent;
    wxString m_shownPhase;  // the phase text before wrapping
    std::unique_ptr<wxWindowDisabler> m_holdOthers;
};

