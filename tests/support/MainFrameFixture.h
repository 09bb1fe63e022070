#pragma once
// The real main window on the test display, its engine driving a recording brain link, in
// private folders. Tests send it what the engine would and read back the controls. Its web
// checks read an empty local manifest unless the test points them elsewhere; every opening
// waits for the check after start-up to end. The engine's clock is a fake one: the check's
// pauses and the store's retries take no time.

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/FakeClock.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/OpenWindows.h"
#include "tests/support/RecordingBrainLink.h"
#include "tests/support/TestFolders.h"

// Far above the time a check takes on loopback, far below the transfer time-outs.
inline constexpr std::chrono::seconds kWebCheckDeadline{20};

class MainFrameFixture : public GuiTest {
protected:
    MainFrameFixture();
    void SetUp() override { OpenWindow(); }
    void TearDown() override;

    // Opens the window and, unless told not to, waits until its check after start-up has
    // ended and the toolkit has laid it out.
    void OpenWindow(bool waitForItsCheck = true);
    // Where the window's next web checks read the manifest.
    void UseManifest(const std::string& url);
    // Waits until the window has handled the outcome of count checks since it opened.
    bool WaitForWebChecks(int count);
    void CloseWindow();
    OKTUAppEngine& Engine() { return m_frame->Engine(); }

    // Stores an image whose bytes are its key text ("MOTOR"), so what reaches the worker
    // names its kind.
    void StoreImage(const char* key, const char* version = "1");
    // Each report ends a scan: the window gets the whole picture as the engine has it then.
    void ReportDevice(int type, int count, const std::string& version);
    void ReportPort(int port, int type, bool present, bool updateNeeded);
    // What the engine tells the user (English), posted to the window as the engine posts it.
    void Tell(const std::string& text);
    // The next dialog must be the preferences, answered with OK after choosing folder as the
    // update source.
    void ExpectPreferencesChoosingFolder(const std::string& folder);
    // Every update handed to the worker since the last call, as "<image bytes>@<port>", in
    // order. Each is reported done so that the engine hands over the next one; the summary
    // shown when the last one has ended is answered.
    std::vector<std::string> HandedUpdates();

    TestFolders m_folders;
    WorkerCalls m_calls;
    FakeClock m_clock;
    size_t m_callsSeen = 0;
    OpenMainFrame* m_frame = nullptr;
};
