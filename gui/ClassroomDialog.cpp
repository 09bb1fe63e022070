#include "gui/ClassroomDialog.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "app/ShownSerialNumber.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "gui/ClassroomHubView.h"
#include "gui/RobotResultText.h"

namespace {

const wxColour kDoneColour(0x1b, 0x7a, 0x2e);
const wxColour kFailedColour(0xb0, 0x1c, 0x1c);
const wxColour kNeutralColour(0x2f, 0x3b, 0x4a);

enum Column { SERIAL, RESULT, TIME, PORT };

const int kBandTextWidth = 600;
const int kColumnPadding = 24;
// As many as a hub of eight ports takes, and the window's tiles show on a small laptop.
const int kMostAtOnce = 8;

}  // namespace

ClassroomDialog::ClassroomDialog(wxWindow* parent, Actions actions, const wxString& environment, int atOnce)
    : wxDialog(parent, wxID_ANY, _("Classroom Mode"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_actions(std::move(actions)),
      m_atOnce(std::clamp(atOnce, 1, kMostAtOnce)) {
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
    // Which firmware the robots get, before the first one is written.
    m_environmentText = new wxStaticText(m_band, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                         wxALIGN_CENTRE_HORIZONTAL);
    m_environmentText->SetForegroundColour(*wxWHITE);
    bandSizer->Add(m_environmentText, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    bandSizer->SetMinSize(wxSize(kBandTextWidth + 48, -1));
    m_band->SetSizer(bandSizer);
    sizer->Add(m_band, 0, wxEXPAND | wxALL, 8);
    m_hub = new ClassroomHubView(this);
    sizer->Add(m_hub, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    m_robots = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_robots->SetMinSize(wxSize(640, 170));
    for (const auto& [title, width] : {std::pair<wxString, int>{_("Serial Number"), 110}, {_("Result"), 440},
                                       {_("Time"), 80}, {_("USB Port"), 90}})
        // Each column's title is read whole in every language.
        m_robots->AppendColumn(title, wxLIST_FORMAT_LEFT,
                               std::max(width, m_robots->GetTextExtent(title).x + kColumnPadding));
    sizer->Add(m_robots, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* atOnceLabel = new wxStaticText(this, wxID_ANY, _("Robots at once:"));
    buttons->Add(atOnceLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 6);
    m_atOnceChoice = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                                    kMostAtOnce, m_atOnce);
    buttons->Add(m_atOnceChoice, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddStretchSpacer();
    m_stop = new wxButton(this, wxID_STOP, _("Stop"));
    buttons->Add(m_stop);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);

    m_environmentText->SetLabel(EnvironmentLine(environment));
    m_environmentText->Wrap(kBandTextWidth);
    ShowAtOnce();
    m_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(); });
    m_atOnceChoice->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) {
        if (m_atOnceChoice->GetValue() == m_atOnce) return;
        m_atOnce = m_atOnceChoice->GetValue();
        ShowAtOnce();
        if (m_actions.atOnceChosen) m_actions.atOnceChosen(m_atOnce);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(); });
}

wxString ClassroomDialog::EnvironmentLine(const wxString& environment) {
    // TRANSLATORS: %s is the programming environment chosen in the main window, e.g. "SCRIBA".
    return wxString::Format(_("Every robot gets the firmware for %s, the programming environment chosen in the "
                              "main window."),
                            environment);
}

void ClassroomDialog::ShowEnvironment(const wxString& environment) {
    m_environmentText->SetLabel(EnvironmentLine(environment));
    m_environmentText->Wrap(kBandTextWidth);
    ShowState(m_state, m_stateText->GetLabel(), m_detailText->GetLabel());
}

wxString ClassroomDialog::EnvironmentText() const { return OneLine(m_environmentText->GetLabel()); }

wxString ClassroomDialog::StateText() const {
    return OneLine(m_stateText->GetLabel());  // without the breaks of the wrapped label
}

void ClassroomDialog::ShowState(State state, const wxString& text, const wxString& detail) {
    m_state = state;
    // The robot being written finishes in the mode it started in.
    m_atOnceChoice->Enable(state != State::Updating);
    m_band->SetBackgroundColour(state == State::Done     ? kDoneColour
                                : state == State::Failed ? kFailedColour
                                                         : kNeutralColour);
    m_stateText->SetLabel(text);
    m_stateText->Wrap(kBandTextWidth);
    m_detailText->SetLabel(detail);
    m_detailText->Wrap(kBandTextWidth);
    m_band->Refresh();
    GrowToFit();
}

void ClassroomDialog::GrowToFit() {
    // Nothing of a state may be cut: the dialog grows when it needs more room.
    Layout();
    const wxSize needed = GetSizer()->ComputeFittingWindowSize(this);
    const wxSize now = GetSize();
    if (needed.y > now.y || needed.x > now.x) SetSize(wxSize(std::max(needed.x, now.x), std::max(needed.y, now.y)));
}

void ClassroomDialog::BrainStatus(int count) {
    m_brainPresent = count > 0;
    if (m_atOnce > 1) return;  // the tiles follow the hub's own engines
    // A brain restarting during its own update leaves for a moment: only a robot whose run
    // has ended is taken as unplugged.
    if (m_brainPresent || m_state == State::Updating || m_state == State::Waiting) return;
    ShowState(State::Waiting, _("Connect the next robot."));
}

void ClassroomDialog::MultipleBrains() {
    m_brainPresent = false;
    if (m_state == State::Updating || m_atOnce > 1) return;
    ShowState(State::OneAtATime, _("Connect one robot at a time."));
}

void ClassroomDialog::Inform(const wxString& text) {
    if (m_atOnce > 1) m_hub->Note(text);
    else ShowState(m_state, m_stateText->GetLabel(), text);
}

void ClassroomDialog::ScanEnded(const BrainIdentity& brain, bool needsUpdate) {
    const bool waiting = m_state == State::Waiting || m_state == State::OneAtATime;
    const bool replaced = (m_state == State::Done || m_state == State::Failed) && AnotherBrain(m_robot, brain);
    if (m_atOnce > 1 || !m_brainPresent || !(waiting || replaced)) return;
    m_robot = brain;
    const std::string& serialNumber = brain.serialNumber;
    if (!needsUpdate) {
        AddRobot(m_robot, _("already up to date"));
        ShowState(State::Done, _("Done: unplug this robot and connect the next one"));
        return;
    }
    wxLogMessage("Classroom Mode: updating robot %s", serialNumber.empty() ? std::string("without serial number")
                                                                           : SerialNumberText(serialNumber));
    ShowState(State::Updating, wxString::Format(_("Updating robot %s..."), ShownSerialNumber(serialNumber)));
    m_actions.updateAll();
}

void ClassroomDialog::RunFinished(const UpdateSummary& summary) {
    const UpdateStep* failed = FirstStepNotSucceeded(summary.steps);
    if (!failed) {
        AddRobot(m_robot, SummaryHeadline(summary));
        ShowState(State::Done, _("Done: unplug this robot and connect the next one"));
        return;
    }
    const wxString device = StepDeviceName(failed->type, failed->port);
    const wxString why = OneLine(StepResultText(*failed));
    AddRobot(m_robot, device + ": " + why);
    ShowState(State::Failed, wxString::Format(_("Failed: %s"), device), why);
}

void ClassroomDialog::HubFollow(const HubTurn& turn, const std::vector<HubRobotNow>& running) {
    m_hub->Follow(turn, running, m_atOnce);
    if (!turn.ended.empty() || !turn.started.empty() || !turn.unplugged.empty()) GrowToFit();
    for (const auto& [path, robot] : turn.ended) AddRobot(robot.brain, RobotResultText(robot));
    // Another number of tiles is taken only while no robot is being written.
    m_atOnceChoice->Enable(running.empty());
}

void ClassroomDialog::ShowAtOnce() {
    const bool hub = m_atOnce > 1;
    m_stateText->Show(!hub);
    m_detailText->Show(!hub);
    m_hub->Show(hub);
    if (hub) {
        m_band->SetBackgroundColour(kNeutralColour);
        m_hub->SetTiles(m_atOnce);
    } else {
        ShowState(State::Waiting, _("Connect a robot."));
    }
    Layout();
    const wxSize needed = GetSizer()->ComputeFittingWindowSize(this);
    SetMinSize(wxDefaultSize);
    SetSize(needed);
    SetMinSize(needed);
}

void ClassroomDialog::AddRobot(const BrainIdentity& robot, const wxString& result) {
    char time[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    const long item = m_robots->InsertItem(m_robots->GetItemCount(), ShownSerialNumber(robot.serialNumber));
    m_robots->SetItem(item, RESULT, result);
    m_robots->SetItem(item, TIME, time);
    m_robots->SetItem(item, PORT, wxString::FromUTF8(robot.portPath));
    m_robots->EnsureVisible(item);
}

void ClassroomDialog::End() {
    // A device being written is finished first; the run's summary then comes as outside the station.
    if (Running()) m_actions.stop();
    // The owner is told while the dialog still exists, so it can let go of its pointer first.
    // Destroy defers the deletion of a top-level window, which lets the button or close handler
    // that led here return.
    m_actions.closed();
    Destroy();
}
