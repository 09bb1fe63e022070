#include "gui/UpdateProgressWindow.h"

#include <utility>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/UpdateSession.h"
#include "app/UpdateSummaryText.h"
#include "gui/Pictures.h"
#include "gui/WorkArea.h"
#include "gui/WrapLabel.h"

namespace {
const int kGaugeRange = 100;
const int kGaugeWidth = 420;  // in pixels at 1x: the width the phase text wraps at
const char kStopLabel[] = wxTRANSLATE("&Stop After This Device");
}  // namespace

wxString UpdatePhaseText(UpdatePhase phase, int type) {
    switch (phase) {
        case UpdatePhase::WaitingForBootLoader:
            return _("Waiting for the Robot Brain to get ready for its new firmware...");
        case UpdatePhase::Erasing:
            return _("Erasing the old firmware. Do not disconnect anything.");
        case UpdatePhase::Writing:
            return _("Writing the new firmware. Do not disconnect anything.");
        case UpdatePhase::Verifying:
            return _("Checking the written firmware. Do not disconnect anything.");
        case UpdatePhase::Restarting:
            // TRANSLATORS: the device being restarted, e.g. "Robot Brain".
            return wxString::Format(_("Restarting the %s..."), ShownDeviceName(type));
    }
    return wxGetTranslation(kPhaseStarting);
}

UpdateProgressWindow::UpdateProgressWindow(wxWindow* parent, std::function<void()> stopAfterCurrent)
    // No close box: the device being written must not be abandoned from here.
    : wxDialog(parent, wxID_ANY, _("Updating Firmware"), wxDefaultPosition, wxDefaultSize, wxCAPTION),
      m_stopAfterCurrent(std::move(stopAfterCurrent)) {
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
    m_picture = new wxStaticBitmap(this, wxID_ANY, BrainPicture());
    top->Add(m_picture, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    m_stepText = new wxStaticText(this, wxID_ANY, wxGetTranslation(kPhaseStarting));
    m_stepText->SetFont(m_stepText->GetFont().Bold());
    top->Add(m_stepText, 1, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    sizer->Add(top, 0, wxEXPAND);

    m_gauge = new wxGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(FromDIP(kGaugeWidth), -1));
    sizer->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_phaseText = new wxStaticText(this, wxID_ANY, wxGetTranslation(kPhaseStarting));
    sizer->Add(m_phaseText, 0, wxEXPAND | wxALL, 10);

    m_stopButton = new wxButton(this, wxID_ANY, wxGetTranslation(kStopLabel));
    sizer->Add(m_stopButton, 0, wxALIGN_RIGHT | wxALL, 10);
    m_stopButton->Bind(wxEVT_BUTTON, &UpdateProgressWindow::OnStop, this);
    // No default button, and Enter reaches no button either: pressed out of habit, or
    // bouncing from the key that started the run, it must not stop the rest of the queue.
    // Stopping takes a click, the button's mnemonic, or Space on the focused button.
    SetDefaultItem(nullptr);
    Bind(wxEVT_CHAR_HOOK, &UpdateProgressWindow::OnCharHook, this);

    SetSizerAndFit(sizer);
    CentreOnParent();
}

UpdateProgressWindow::~UpdateProgressWindow() = default;

void UpdateProgressWindow::Begin() {
    if (Running()) return;
    m_stopButton->SetLabel(wxGetTranslation(kStopLabel));
    m_stopButton->Enable();
    m_gauge->SetValue(0);
    ShowPhase(wxGetTranslation(kPhaseStarting));
    m_holdOthers = std::make_unique<wxWindowDisabler>(this);
    Show();
    Raise();
}

void UpdateProgressWindow::End() {
    m_holdOthers.reset();
    Hide();
}

void UpdateProgressWindow::ShowStep(const UpdateStepStarted& step) {
    // TRANSLATORS: %1$d is this step's number, %2$d how many there are, %3$s the device.
    m_stepText->SetLabel(wxString::Format(_("Updating %1$d of %2$d: %3$s"), step.number, step.total,
                                          StepDeviceName(step.type, step.port)));
    m_picture->SetBitmap(DevicePicture(step.type));
    m_gauge->SetValue(0);
    ShowPhase(wxGetTranslation(kPhaseStarting));
    FitToTexts();
}

void UpdateProgressWindow::ShowPercent(int percent) {
    const int value = percent < 0 ? 0 : percent > kGaugeRange ? kGaugeRange : percent;
    // The toolkit's gauge is slow to redraw: only when the value changes.
    if (m_gauge->GetValue() != value) m_gauge->SetValue(value);
}

void UpdateProgressWindow::ShowPhase(const wxString& phase) {
    if (m_shownPhase == phase) return;
    m_shownPhase = phase;
    m_phaseText->SetLabel(phase);
    // A longer phase takes another line, and the window the room for it: no text is cut.
    WrapLabel(m_phaseText, FromDIP(kGaugeWidth));
    FitToTexts();
}

void UpdateProgressWindow::FitToTexts() {
    Layout();
    Fit();
    MoveIntoWorkArea(this);
}

void UpdateProgressWindow::OnCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return;
    event.Skip();
}

void UpdateProgressWindow::OnStop(wxCommandEvent&) {
    m_stopButton->Disable();
    m_stopButton->SetLabel(_("Stopping After This Device..."));
    // The longer label gets its full width.
    FitToTexts();
    if (m_stopAfterCurrent) m_stopAfterCurrent();
}
