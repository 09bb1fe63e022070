// The real window for the screen-reader and keyboard test (screen_reader_test.py), which reads
// it over the accessibility bus and types into it as a user would: private folders, the
// store holding the brain's current image and a newer controller image, the real brain link worker on a umockdev test bed
// with no brain yet. Each line on standard input is a command: "attach" plugs in a simulated
// brain whose controller is older than the stored image. The program ends when standard input
// does (the window closes, exit status 0). Run with LD_PRELOAD=libumockdev-preload.so.0.
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/Translations.h"
#include "comm/CDC.h"
#include "tests/demo/DemoMirror.h"
#include "tests/sim/BrainTestbed.h"
#include "tests/sim/SimulatedBrain.h"
#include "tests/support/OpenWindows.h"
#include "tests/support/TestFolders.h"

namespace {

const char kBrainTty[] = "ttyACM0";

}  // namespace

class ScreenReaderWindowApp : public wxApp {
public:
    bool OnInit() override {
        UseUserLanguage();
        wxInitAllImageHandlers();
        delete wxLog::SetActiveTarget(new wxLogStderr);
        m_folders = std::make_unique<TestFolders>("oktu-screen-reader");
        // Before the worker looks at /sys or /dev.
        m_testbed = std::make_unique<BrainTestbed>();
        m_frame = new OpenMainFrame([](BrainLinkReports& reports) { return std::make_unique<CDC>(reports); });
        // The brain's image is the one it runs (1.20): only the controller needs an update.
        FirmwareStore& store = m_frame->Engine().Store();
        const std::vector<uint8_t> brainImage = DemoBrainImage();
        store.StoreFirmware("BRAIN", "1.20", store.GetEnvironment(), brainImage.data(), brainImage.size());
        const std::string image = DemoTextImage(CONTROLLER);
        store.StoreFirmware("CONTROLLER", kDemoControllerVersion, store.GetEnvironment(),
                            reinterpret_cast<const uint8_t*>(image.data()), image.size());
        m_frame->Engine().RefreshStoredVersions();
        m_frame->Show();
        SetTopWindow(m_frame);
        // Reads the commands off the window's thread; each one runs on it.
        std::thread([this] {
            std::string line;
            while (std::getline(std::cin, line)) CallAfter([this, line] { Run(line); });
            CallAfter([this] { m_frame->Close(true); });
        }).detach();
        return true;
    }

    int OnExit() override {
        m_brain.reset();
        m_testbed.reset();
        m_folders.reset();
        return wxApp::OnExit();
    }

private:
    void Run(const std::string& command) {
        if (command == "attach" && !m_brain) {
            m_testbed->AddUsbSerial(kBrainTty, kSimBrainVendor, kSimBrainProduct, "0000A7C3");
            m_brain = std::make_unique<SimulatedBrain>(m_testbed->TakeLine(kBrainTty));
            std::cout << "attached" << std::endl;
        } else {
            std::cerr << "unknown command: " << command << std::endl;
        }
    }

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<BrainTestbed> m_testbed;
    std::unique_ptr<SimulatedBrain> m_brain;
    OpenMainFrame* m_frame = nullptr;  // owned by the toolkit
};

wxIMPLEMENT_APP(ScreenReaderWindowApp);
