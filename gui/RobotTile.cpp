#include "gui/RobotTile.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "app/ShownSerialNumber.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "gui/AccessibleText.h"
#include "gui/RobotResultText.h"

namespace {

const wxColour kDoneColour(0x1b, 0x7a, 0x2e);
const wxColour kFailedColour(0xb0, 0x1c, 0x1c);
const wxColour kNeutralColour(0x2f, 0x3b, 0x4a);

// Four tiles side by side fit a small laptop's 1366 pixels.
const int kTileTextWidth = 280;

wxFont Enlarged(wxFont font, double factor) {
    font.SetFractionalPointSize(font.GetFractionalPointSize() * factor);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

wxString TitleOf(const std::string& portPath, const BrainIdentity* brain) {
    // TRANSLATORS: %s is a USB port path such as "1-2.3".
    wxString title = wxString::Format(_("USB port %s"), portPath);
    if (brain) title += wxString(L" \u00b7 ") + ShownSerialNumber(brain->serialNumber);
    return title;
}

}  // namespace

RobotTile::RobotTile(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "robot tile") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_title = new wxStaticText(this, wxID_ANY, "");
    m_title->SetFont(Enlarged(m_title->GetFont(), 1.2));
    m_title->SetForegroundColour(*wxWHITE);
    sizer->Add(m_title, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_doing = new wxStaticText(this, wxID_ANY, "");
    m_doing->SetForegroundColour(*wxWHITE);
    sizer->Add(m_doing, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_gauge = new wxGauge(this, wxID_ANY, 100);
    sizer->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    m_big = new wxStaticText(this, wxID_ANY, "");
    m_big->SetFont(Enlarged(m_big->GetFont(), 1.6));
    m_big->SetForegroundColour(*wxWHITE);
    sizer->Add(m_big, 1, wxALL, 10);
    sizer->SetMinSize(wxSize(kTileTextWidth + 20, -1));
    SetSizer(sizer);
    ShowFree();
}

void RobotTile::ShowFree() {
    m_portPath.clear();
    ShowState(State::Free, "", "", -1, _("Connect a robot."));
}

void RobotTile::ShowRunning(const HubRobotNow& robot) {
    m_portPath = robot.portPath;
    wxString doing;
    if (robot.progress.number > 0) {
        doing = wxString::Format("[%d/%d] ", robot.progress.number, robot.progress.total) + robot.progress.device;
        if (!robot.progress.phase.empty()) doing += ": " + robot.progress.phase;
    }
    const wxString big = robot.scanned
                             ? wxString::Format(_("Updating robot %s..."), ShownSerialNumber(robot.brain.serialNumber))
                             : _("Reading the robot...");
    ShowState(State::Updating, TitleOf(robot.portPath, robot.scanned ? &robot.brain : nullptr), doing,
         robot.progress.percent, big);
}

void RobotTile::ShowEnded(const std::string& portPath, const RobotLine& robot) {
    m_portPath = portPath;
    const wxString title = TitleOf(portPath, &robot.brain);
    if (robot.result == RobotResult::Updated || robot.result == RobotResult::Current) {
        ShowState(State::Done, title, RobotResultText(robot), 100, _("Done: unplug this robot"));
        return;
    }
    const UpdateStep* failed = robot.reason.empty() ? FirstStepNotSucceeded(robot.steps) : nullptr;
    if (failed) {
        ShowState(State::Failed, title, OneLine(StepResultText(*failed)), -1,
             wxString::Format(_("Failed: %s"), StepDeviceName(failed->type, failed->port)));
        return;
    }
    ShowState(State::Failed, title, "", -1, wxString::Format(_("Failed: %s"), RobotResultText(robot)));
}

void RobotTile::ShowState(State state, const wxString& title, const wxString& doing, int percent,
                          const wxString& big) {
    // Shown again at every step of the station: only a change is drawn, and told.
    if (m_shownOnce && state == m_state && title == m_title->GetLabel() && doing == m_doingText &&
        percent == m_percent && big == m_bigText)
        return;
    m_shownOnce = true;
    m_state = state;
    m_doingText = doing;
    m_percent = percent;
    m_bigText = big;
    SetBackgroundColour(state == State::Done ? kDoneColour : state == State::Failed ? kFailedColour : kNeutralColour);
    m_title->SetLabel(title);
    m_doing->SetLabel(doing);
    m_doing->Wrap(kTileTextWidth);
    m_gauge->Show(state == State::Updating);
    if (percent >= 0) m_gauge->SetValue(percent);
    else if (state == State::Updating) m_gauge->Pulse();
    m_big->SetLabel(big);
    m_big->Wrap(kTileTextWidth);
    SetAccessibleName(this, Described());
    Layout();
    Refresh();
}

wxString RobotTile::StateText() const { return OneLine(m_big->GetLabel()); }

wxString RobotTile::Described() const {
    wxString text;
    for (const wxString& part : {m_title->GetLabel(), StateText(), OneLine(m_doing->GetLabel())})
        if (!part.empty()) text += (text.empty() ? "" : text.EndsWith(".") ? " " : ". ") + part;
    return text;
}
