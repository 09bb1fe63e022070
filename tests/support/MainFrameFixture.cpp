#include "tests/support/MainFrameFixture.h"

#include <cstdlib>

#include <wx/filepicker.h>
#include <wx/radiobut.h>

#include "app/EnginePost.h"
#include "gui/PreferencesDialog.h"
#include "gui/UpdateSummaryDialog.h"
#include "store/ManifestLocation.h"
#include "tests/support/EventLoop.h"
#include "tests/support/SettledLayout.h"
#include "tests/support/StoreClock.h"

MainFrameFixture::MainFrameFixture() {
    const std::string emptyManifest = m_folders.Root() + "/manifest";
    WriteFile(emptyManifest, "");
    UseManifest("file://" + emptyManifest);
}

// The variable belongs to the whole process and outlives the test; each new fixture sets it again.
void MainFrameFixture::UseManifest(const std::string& url) { setenv(kManifestUrlVariable, url.c_str(), 1); }

bool MainFrameFixture::WaitForWebChecks(int count) {
    return PumpUntil([&] { return m_frame->webChecksEnded >= count; }, kWebCheckDeadline);
}

void MainFrameFixture::OpenWindow(bool waitForItsCheck) {
    m_calls = WorkerCalls{};
    m_callsSeen = 0;
    WaitForTheStoreInRealTime(m_clock);
    m_frame = new OpenMainFrame(
        [this](BrainLinkReports& reports) { return std::make_unique<RecordingBrainLink>(m_calls, &reports); },
        m_clock);
    m_frame->Show();
    if (!waitForItsCheck) return;
    ASSERT_TRUE(WaitForWebChecks(1)) << "the check after start-up did not end";
    // What a test reads of the window is what the user sees only once the toolkit has laid it out.
    ASSERT_TRUE(WaitForLayout(m_frame)) << "the window's layout did not settle";
}

void MainFrameFixture::CloseWindow() {
    if (!m_frame) return;
    // wx deletes a top-level window later, from its event loop, so the events are pumped before
    // going on. Clearing m_frame lets TearDown follow a test that closed the window itself.
    m_frame->Destroy();
    m_frame = nullptr;
    PumpEvents();
}

void MainFrameFixture::TearDown() {
    // The window goes first, so a dialog raised while closing still meets the expected answers.
    CloseWindow();
    GuiTest::TearDown();
}

void MainFrameFixture::StoreImage(const char* key, const char* version) {
    const std::string bytes = key;
    ASSERT_TRUE(Engine().Store().StoreFirmware(key, version, Engine().Store().GetEnvironment(),
                                               reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).Ok());
    Engine().RefreshStoredVersions();
    PumpEvents();
}

void MainFrameFixture::ReportDevice(int type, int count, const std::string& version) {
    Engine().SetDeviceStatus(type, count, version);
    Engine().ScanFinished();
    PumpEvents();
}

void MainFrameFixture::Tell(const std::string& text) {
    PostEvent(m_frame, EVT_INFORMATION, [&](wxThreadEvent& event) { event.SetString(wxString::FromUTF8(text)); });
}

void MainFrameFixture::ReportPort(int port, int type, bool present, bool updateNeeded) {
    PortState state = PortState::Cleared(port);
    state.type = type;
    state.present = present;
    state.updateNeeded = updateNeeded;
    Engine().PostPortState(state);
    Engine().ScanFinished();
    PumpEvents();
}

std::vector<std::string> MainFrameFixture::HandedUpdates() {
    std::vector<std::string> handed;
    // Reporting success makes the engine hand over the next request, which adds calls.
    for (; m_callsSeen < m_calls.names.size(); ++m_callsSeen) {
        const std::string name = m_calls.names[m_callsSeen];
        if (name != "Brain" && name != "Controller" && name != "Device") continue;
        const std::string image(m_calls.images[m_callsSeen].begin(), m_calls.images[m_callsSeen].end());
        const int port = m_calls.arguments[m_callsSeen];
        handed.push_back(image + "@" + std::to_string(port));
        Engine().UpgradeSucceeded(GetDeviceType(image), port);
    }
    // The run's summary comes once the last update has ended.
    const bool runEnded = !handed.empty() && !Engine().UpdateInProgress();
    if (runEnded) Dialogs().ExpectSummary();
    PumpEvents();
    if (runEnded) Dialogs().ForgetShown(wxGetTranslation(kSummaryTitle).utf8_string());
    return handed;
}

void MainFrameFixture::ExpectPreferencesChoosingFolder(const std::string& folder) {
    Dialogs().Expect([folder](wxDialog& dialog) {
        auto* preferences = dynamic_cast<PreferencesDialog*>(&dialog);
        EXPECT_NE(preferences, nullptr) << "expected the preferences";
        if (!preferences) return int(wxID_CANCEL);
        preferences->m_folder->SetValue(true);
        preferences->m_folderPicker->SetPath(wxString::FromUTF8(folder));
        return int(wxID_OK);
    });
}
