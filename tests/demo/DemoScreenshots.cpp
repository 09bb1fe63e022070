#include "tests/demo/DemoScreenshots.h"

#include <algorithm>
#include <chrono>
#include <vector>
#include <iostream>

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "app/DeviceCatalog.h"
#include "app/UpdateSummaryText.h"
#include "app/Settings.h"
#include "gui/ClassroomDialog.h"
#include "gui/ClassroomHubView.h"
#include "gui/RobotTile.h"
#include "gui/UpdateDisplay.h"
#include "gui/UpdateProgressWindow.h"

#include "tests/demo/DemoWindow.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

// The progress window is up and names the device (of the type, in the language shown).
bool Upgrading(OpenMainFrame& frame, int type) {
    const std::string device = ShownDeviceName(type).utf8_string();
    UpdateProgressWindow* window = frame.m_updates->ProgressWindow();
    return window && window->IsShown() && window->m_gauge->GetValue() > 0 &&
           window->m_stepText->GetLabel().utf8_string().find(device) != std::string::npos;
}

bool ShootWhen(OpenMainFrame& frame, const std::function<bool()>& state, std::chrono::milliseconds timeout,
               const std::string& path) {
    if (PumpUntil(state, timeout)) return Shoot(&frame, path);
    std::cerr << "not reached: " << path << "\n";
    return false;
}

// The summary is modal: it is shown for the picture, then closed with OK.
void ShootSummaryWhenShown(const std::string& path, bool* saved) {
    ModalDialogs::Instance().Expect([path, saved](wxDialog& summary) {
        summary.Show();
        *saved = Shoot(&summary, path);
        summary.Hide();
        return int(wxID_OK);
    });
}

// Classroom Mode for a hub of four: the demo brain, up to date by now, and three robots beside
// it, one of them with a motor that cannot be written, which leaves its tile red.
bool ShootClassroom(DemoWindow& demo, const std::string& path) {
    OpenMainFrame& frame = demo.Frame();
    Settings::WriteText(Settings::kClassroomRobotsAtOnce, "4");
    Choose(&frame, frame.m_classroomItem);
    ClassroomDialog* station = frame.m_classroom;
    if (!station || !PumpUntil([&] { return frame.Engine().StandingAside(); }, 20s)) return false;
    DemoBrain second(demo.Brain().Testbed(), 2, DemoRobot{"0000B001"});
    DemoBrain third(demo.Brain().Testbed(), 3, DemoRobot{"0000B002", false, 1});
    DemoBrain fourth(demo.Brain().Testbed(), 4, DemoRobot{"0000B003"});
    const std::vector<RobotTile*>& tiles = station->Hub()->Tiles();
    const auto ended = [&] {
        return station->Robots()->GetItemCount() == 4 &&
               std::none_of(tiles.begin(), tiles.end(), [](RobotTile* tile) {
                   return tile->CurrentState() == RobotTile::State::Updating ||
                          tile->CurrentState() == RobotTile::State::Free;
               });
    };
    if (!PumpUntil(ended, 120s)) {
        std::cerr << "not reached: " << path << "\n";
        return false;
    }
    return Shoot(station, path);
}

}  // namespace

bool ShootDemo(const std::string& folder) {
    TestFolders folders("oktu-demo");
    // The boot loader asks for 100 ms after each block, so the brain's progress can be seen.
    DfuFaults slowBlocks;
    slowBlocks.pollTimeoutMs = 100;
    DemoWindow demo(folders.Root(), slowBlocks);
    const std::string failure = demo.Start();
    if (!failure.empty()) {
        std::cerr << failure << "\n";
        return false;
    }
    OpenMainFrame& frame = demo.Frame();
    bool saved = Shoot(&frame, folder + "/demo-updates-available.png");
    bool summarySaved = false;
    ShootSummaryWhenShown(folder + "/update-summary.png", &summarySaved);
    Click(frame.m_updateAllButton);
    saved = ShootWhen(frame, [&] { return Upgrading(frame, BRAIN); }, 60s, folder + "/demo-brain-update.png") &&
            saved;
    saved = ShootWhen(frame, [&] { return Upgrading(frame, MOTOR); }, 60s,
                      folder + "/demo-port-device-update.png") &&
            saved;
    saved = Shoot(frame.m_updates->ProgressWindow(), folder + "/update-progress.png") && saved;
    // Every row up to date, and the scan that ends the run judged: nothing left for "Update All".
    saved = ShootWhen(frame, [&] { return demo.AllUpToDate() && !frame.m_updateAllButton->IsEnabled(); }, 120s,
                      folder + "/demo-up-to-date.png") &&
            saved;
    if (!summarySaved) std::cerr << "no summary was shown\n";
    return ShootClassroom(demo, folder + "/classroom-mode.png") && saved && summarySaved;
}
