#include "gui/ClassroomDialog.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "app/ShownSerialNumber.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"

namespace {

const wxColour kDoneColour(0x1b, 0x7a, 0x2e);
const wxColour kFailedColour(0xb0, 0x1c, 0x1c);
const wxColour kNeutralColour(0x2f, 0x3b, 0x4a);

enum Column { SERIAL, RESULT, TIME };

const int kBandTextWidth = 600;

// The first device that did not succeed; null when all did.
const UpdateStep* FailedStep(const UpdateSummary& summary) {
    for (const UpdateStep& step : summary.steps)
        if (step.outcome != UpdateOutcome::Succeeded) return &step;
    return nullptr;
}

}  // namespace

ClassroomDialog::ClassroomDialog(wxWindow* parent, Actions actions)
    : wxDialog(parent, wxID_ANY, _("Classroom Mode"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_actions(std::move(actions)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_band = new wxPanel(this);
    auto* bandSizer = new wxBoxSizer(wxVERTICAL);
    m_stateText = new wxStaticText(m_band, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    wxFont large = m_stateText->GetFont();
    large.SetPointSize(large.GetPointSize() * 2);
    large.SetWeight(wxFONTWEIGHT_BOLD);
    m_stateText->SetFont(large);
    m_stateText->SetForegroundColour(*wxWHITE);
    bandSizer->Add(m_stateText, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 24);
    m_detailText = new wxStaticText(m_band, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    m_detailText->SetForegroundColour(*wxWHITE);
    bandSizer->Add(m_detailText, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 12);
    bandSizer->SetMinSize(wxSize(kBandTextWidth + 48, -1));
    m_band->SetSizer(bandSizer);
    sizer->Add(m_band, 0, wxEXPAND | wxALL, 8);

    m_robots = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(640, 220), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_robots->AppendColumn(_("Serial Number"), wxLIST_FORMAT_LEFT, 110);
    m_robots->AppendColumn(_("Result"), wxLIST_FORMAT_LEFT, 440);
    m_robots->AppendColumn(_("Time"), wxLIST_FORMAT_LEFT, 80);
    sizer->Add(m_robots, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_stop = new wxButton(this, wxID_STOP, _("Stop"));
    buttons->Add(m_stop);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(sizer);

    ShowState(State::Waiting, _("Connect a robot."));
    m_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(); });
}

wxString ClassroomDialog::StateText() const {
    return OneLine(m_stateText->GetLabel());  // without the breaks of the wrapped label
}

void ClassroomDialog::ShowState(State state, const wxString& text, const wxString& detail) {
    m_state = state;
    m_band->SetBackgroundColour(state == State::Done     ? kDoneColour
                                : state == State::Failed ? kFailedColour
                                                         : kNeutralColour);
    m_stateText->SetLabel(text);
    m_stateText->Wrap(kBandTextWidth);
    m_detailText->SetLabel(detail);
    m_detailText->Wrap(kBandTextWidth);
    m_band->Refresh();
    // Nothing of the state may be cut: the dialog grows when it needs more room.
    Layout();
    const wxSize needed = GetSizer()->ComputeFittingWindowSize(this);
    const wxSize now = GetSize();
    if (needed.y > now.y || needed.x > now.x) SetSize(wxSize(std::max(needed.x, now.x), std::max(needed.y, now.y)));
}

void ClassroomDialog::BrainStatus(int count) {
    m_brainPresent = count > 0;
    // A brain restarting during its own update leaves for a moment: only a robot whose run
    // has ended is taken as unplugged.
    if (m_brainPresent || m_state == State::Updating || m_state == State::Waiting) return;
    ShowState(State::Waiting, _("Connect the next robot."));
}

void ClassroomDialog::MultipleBrains() {
    m_brainPresent = false;
    if (m_state == State::Updating) return;
    ShowState(State::OneAtATime, _("Connect one robot at a time."));
}

void ClassroomDialog::Inform(const wxString& text) { ShowState(m_state, m_stateText->GetLabel(), text); }

void ClassroomDialog::ScanEnded(const BrainIdentity& brain, bool needsUpdate) {
    const bool waiting = m_state == State::Waiting || m_state == State::OneAtATime;
    const bool replaced = (m_state == State::Done || m_state == State::Failed) && AnotherBrain(m_robot, brain);
    if (!m_brainPresent || !(waiting || replaced)) return;
    m_robot = brain;
    const std::string& serialNumber = brain.serialNumber;
    if (!needsUpdate) {
        AddRobot(_("already up to date"));
        ShowState(State::Done, _("Done: unplug this robot and connect the next one"));
        return;
    }
    wxLogMessage("Classroom Mode: updating robot %s", serialNumber.empty() ? std::string("without serial number")
                                                                           : SerialNumberText(serialNumber));
    ShowState(State::Updating, wxString::Format(_("Updating robot %s..."), ShownSerialNumber(serialNumber)));
    m_actions.updateAll();
}

void ClassroomDialog::RunFinished(const UpdateSummary& summary) {
    const UpdateStep* failed = FailedStep(summary);
    if (!failed) {
        AddRobot(SummaryHeadline(summary));
        ShowState(State::Done, _("Done: unplug this robot and connect the next one"));
        return;
    }
    const wxString device = StepDeviceName(failed->type, failed->port);
    const wxString why = OneLine(StepResultText(*failed));
    AddRobot(device + ": " + why);
    ShowState(State::Failed, wxString::Format(_("Failed: %s"), device), why);
}

void ClassroomDialog::AddRobot(const wxString& result) {
    char time[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    const long item = m_robots->InsertItem(m_robots->GetItemCount(), ShownSerialNumber(m_robot.serialNumber));
    m_robots->SetItem(item, RESULT, result);
    m_robots->SetItem(item, TIME, time);
    m_robots->EnsureVisible(item);
}

void ClassroomDialog::End() {
    // A device being written is finished first; the run's summary then comes as outside the station.
    if (Running()) m_actions.stop();
    m_actions.closed();
    Destroy();
}
