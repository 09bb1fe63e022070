// Saves pictures of the real main window in three states into the folder named on the
// command line: nothing connected, a brain with devices and updates available, and an
// update in progress; the Preferences dialog; then the demo's states (see DemoScreenshots.h). Run on an X display
// with the umockdev preload (scripts/screenshots.sh starts a private Xvfb).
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

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ScreenshotApp);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <output folder>\n";
        return 2;
    }
    const std::string folder = argv[1];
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
        // The check after start-up reads an empty local manifest; its progress dialog must be
        // gone before the first picture.
        WriteFile(folders.Root() + "/manifest", "");
        setenv("OKTU_MANIFEST_URL", ("file://" + folders.Root() + "/manifest").c_str(), 1);
        WorkerCalls calls;
        auto* frame = new OpenMainFrame([&](BrainLinkReports&) { return std::make_unique<RecordingBrainLink>(calls); });
        frame->Show();
        PumpUntil([&] { return frame->webChecksEnded > 0; }, std::chrono::seconds(20));
        saved = Shoot(frame, folder + "/not-connected.png") && saved;

        // Preferences with a classroom's mirror folder chosen, and no override to show.
        Settings::WriteText(Settings::kUpdateSource, "/srv/oktu-firmware");
        unsetenv(kManifestUrlVariable);
        auto* preferences = new PreferencesDialog(frame);
        preferences->Show();
        saved = Shoot(preferences, folder + "/preferences.png") && saved;
        preferences->Destroy();
        PumpEvents();

        OKTUAppEngine& engine = frame->Engine();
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
        saved = Shoot(frame, folder + "/updates-available.png") && saved;

        // The first report opens the progress window; the next ones say where the write stands.
        engine.ReportUpdatePhase(MOTOR, 1, UpdatePhase::Writing);
        engine.ReportUpgradeProgress(MOTOR, 1, 0);
        engine.ReportUpgradeProgress(MOTOR, 1, 45);
        saved = Shoot(frame, folder + "/update-in-progress.png") && saved;
        frame->Destroy();
        PumpEvents();
        // The demo's check after start-up ends with a message box.
        ModalDialogs::Instance().ExpectMessageBox();
        saved = ShootDemo(folder) && saved;
    }
    ModalDialogs::Instance().Unregister();
    wxEntryCleanup();
    return saved ? 0 : 1;
}
