#include "tests/demo/DemoScreenshots.h"

#include <chrono>
#include <iostream>

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "app/DeviceCatalog.h"
#include "app/UpdateSummaryText.h"
#include "gui/ClassroomDialog.h"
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

// Classroom Mode after two robots: the demo brain, up to date by now, and one whose motor
// cannot be written, which leaves the large state red.
bool ShootClassroom(DemoWindow& demo, const std::string& path) {
    OpenMainFrame& frame = demo.Frame();
    Choose(&frame, frame.m_classroomItem);
    ClassroomDialog* station = frame.m_classroom;
    const auto handled = [&](int robots) {
        return station->CurrentState() != ClassroomDialog::State::Updating &&
               station->CurrentState() != ClassroomDialog::State::Waiting && station->Robots()->GetItemCount() == robots;
    };
    if (!station || !PumpUntil([&] { return handled(1); }, 60s)) return false;
    demo.Brain().Unplug();
    if (!PumpUntil([&] { return station->CurrentState() == ClassroomDialog::State::Waiting; }, 20s)) return false;
    demo.Brain().PlugIn(DemoRobot{"0000B001", true, 1});
    if (!PumpUntil([&] { return handled(2); }, 60s)) {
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
