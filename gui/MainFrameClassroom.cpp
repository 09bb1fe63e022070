// "Update" > "Classroom Mode...": the station dialog, fed with what the engine reports, and
// the whole scans it acts on; with several robots at once, the hub's station in place of the
// window's own engine.

#include "gui/MainFrame.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "app/DeviceCatalog.h"
#include "app/Settings.h"
#include "gui/ClassroomDialog.h"
#include "gui/Component.h"

namespace {

// How often the hub's station looks at the robots: the tiles follow at this pace.
const int kHubStepMs = 250;

int ChosenRobotsAtOnce() {
    const std::string text = Settings::ReadText(Settings::kClassroomRobotsAtOnce, "");
    const long chosen = std::strtol(text.c_str(), nullptr, 10);
    return chosen >= 1 ? static_cast<int>(chosen) : kDefaultRobotsAtOnce;
}

}  // namespace

void MainFrame::OnClassroomMenuItem(wxCommandEvent&) {
    if (!m_classroom) {
        ClassroomDialog::Actions actions;
        actions.updateAll = [this] {
            wxCommandEvent none;
            OnUpdateAllButton(none);
        };
        actions.stop = [this] { m_engine->StopAfterCurrentUpdate(); };
        actions.closed = [this] {
            m_classroom = nullptr;
            StepHub();
        };
        actions.atOnceChosen = [this](int atOnce) {
            Settings::WriteText(Settings::kClassroomRobotsAtOnce, std::to_string(atOnce));
            StepHub();
        };
        m_classroom = new ClassroomDialog(this, std::move(actions), ChosenEnvironmentName(), ChosenRobotsAtOnce());
        m_classroom->CentreOnParent();
    }
    m_classroom->Show();
    m_classroom->Raise();
    StepHub();
    // A robot connected already is taken once a new scan has seen it whole.
    if (!m_engine->StandingAside()) m_engine->RequestPoll();
}

void MainFrame::OnHubTimer(wxTimerEvent&) { StepHub(); }

void MainFrame::StepHub() {
    const bool wanted = m_classroom && m_classroom->AtOnce() > 1;
    if (wanted && !m_hub) {
        // A run the window started finishes first: its worker is the one writing.
        if (m_engine->UpdateInProgress()) {
            m_hubTimer.StartOnce(kHubStepMs);
            return;
        }
        m_engine->StandAside();
        m_hub = std::make_unique<RobotHub>(*m_hubRobots, m_classroom->AtOnce(), Settings::LastEnvironment());
    }
    if (!m_hub) return;
    if (!wanted) m_hub->Stop();
    else m_hub->SetAtOnce(m_classroom->AtOnce());
    const HubTurn turn = m_hub->Step();
    if (m_classroom && wanted) m_classroom->HubFollow(turn, m_hub->Running());
    if (m_hub->Stopping() && m_hub->Idle()) {
        m_hub.reset();
        // Classroom Mode opened again meanwhile gets a station anew at the next step.
        if (!wanted) {
            m_engine->TakeUpScanning();
            return;
        }
    }
    m_hubTimer.StartOnce(kHubStepMs);
}

void MainFrame::OnScanCompleted(wxThreadEvent& event) {
    m_rows.ScanCompleted(event.GetPayload<ScanPicture>());
    RowsChanged();
    const ScanPicture& scan = m_rows.Picture();
    if (m_classroom) m_classroom->ScanEnded(scan.Identity(), !UpdateAllPlan(scan).empty());
}
