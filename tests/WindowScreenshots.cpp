// Saves pictures of the real main window in three states into the folder named on the
// command line: the first screen (nothing connected, no update source), a brain with devices
// and updates available, and an update in progress; the Preferences dialog; then the demo's
// states (see DemoScreenshots.h). With --first-screen only the first one. Fails when a text
// of the first screen is cut. Run on an X display with the umockdev preload
// (scripts/screenshots.sh starts a private Xvfb).
#include <chrono>
#include <iostream>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/Settings.h"
#include "app/Translations.h"
#include "app/UpdateSourceSetting.h"
#include "gui/PreferencesDialog.h"
#include "tests/demo/DemoScreenshots.h"
#include "tests/support/CutControls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/OpenWindows.h"
#include "tests/support/RecordingBrainLink.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestFolders.h"

// Outside the unnamed namespace: the wx macro below gives it a wxGetApp() of its own.
class ScreenshotApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

namespace {

void Port(OKTUAppEngine& engine, int port, int type, bool updateNeeded) {
    PortState state = PortState::Cleared(port);
    state.type = type;
    state.present = true;
    state.updateNeeded = updateNeeded;
    engine.PostPortState(state);
}

void Store(OKTUAppEngine& engine, const char* key, const char* version) {
    engine.Store().StoreFirmware(key, version, "blocko", reinterpret_cast<const uint8_t*>(key), 1);
}

// The Preferences dialog, then the window with updates available and during an update.
bool ShootTheRest(OpenMainFrame* frame, const std::string& folder) {
    bool saved = true;
    // Preferences with a classroom's mirror folder chosen, and no override to show.
    Settings::WriteText(Settings::kUpdateSource, "/srv/oktu-firmware");
    frame->RefreshSourceInfoBar();
    auto* preferences = new PreferencesDialog(frame);
    preferences->Show();
    saved = Shoot(preferences, folder + "/preferences.png") && saved;
    preferences->Destroy();
    PumpEvents();

    OKTUAppEngine& engine = frame->Engine();
    // The source just chosen is checked at once; the rows take their states once it has ended.
    PumpUntil([&] { return !engine.WebCheck().WebCheckRunning(); }, std::chrono::seconds(10));
    PumpEvents();
    Store(engine, "BRAIN", "1.21");
    Store(engine, "CONTROLLER", "1.10");
    engine.RefreshStoredVersions();
    engine.SetDeviceStatus(BRAIN, 1, "1.20");
    engine.SetDeviceStatus(CONTROLLER, 1, "1.10");
    Port(engine, 1, MOTOR, true);
    Port(engine, 2, MOTOR, false);
    Port(engine, 6, MOTOR, true);
    Port(engine, 3, LED_SENSOR, false);
    Port(engine, 5, RGB_SENSOR, false);
    Port(engine, 8, GYRO_SENSOR, true);
    engine.ScanFinished();  // the window judges the rows and Update All from a whole scan
    // The engine hands the scan to the window from its own thread: the picture is of the window
    // once it has taken it.
    engine.WaitUntilReportsHandled();
    PumpEvents();
    saved = Shoot(frame, folder + "/updates-available.png") && saved;

    // The first report opens the progress window; the next ones say where the write stands.
    engine.ReportUpdatePhase(MOTOR, 1, UpdatePhase::Writing);
    engine.ReportUpgradeProgress(MOTOR, 1, 0);
    engine.ReportUpgradeProgress(MOTOR, 1, 45);
    saved = Shoot(frame, folder + "/update-in-progress.png") && saved;
    return saved;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ScreenshotApp);

int main(int argc, char** argv) {
    const bool firstScreenOnly = argc == 3 && std::string(argv[1]) == "--first-screen";
    if (argc != 2 && !firstScreenOnly) {
        std::cerr << "usage: " << argv[0] << " [--first-screen] <output folder>\n";
        return 2;
    }
    const std::string folder = argv[argc - 1];
    wxApp::SetInstance(new ScreenshotApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    // In the language the environment asks for, as the program is: LANGUAGE=de for German pictures.
    UseUserLanguage();
    wxInitAllImageHandlers();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ModalDialogs::Instance().Register();

    bool saved = true;
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        TestFolders folders;
        // What a newcomer sees: no update source, so no check after start-up.
        unsetenv(kManifestUrlVariable);
        WorkerCalls calls;
        auto* frame = new OpenMainFrame([&](BrainLinkReports&) { return std::make_unique<RecordingBrainLink>(calls); });
        frame->Show();
        PumpEvents();
        saved = Shoot(frame, folder + "/not-connected.png") && saved;
        for (const std::string& cut : CutControls(frame)) {
            std::cerr << "cut on the first screen: " << cut << "\n";
            saved = false;
        }
        if (!firstScreenOnly) saved = ShootTheRest(frame, folder) && saved;
        frame->Destroy();
        PumpEvents();
        // The demo's check after start-up ends with a message box.
        if (!firstScreenOnly) {
            ModalDialogs::Instance().ExpectMessageBox();
            saved = ShootDemo(folder) && saved;
        }
    }
    ModalDialogs::Instance().Unregister();
    wxEntryCleanup();
    return saved ? 0 : 1;
}
