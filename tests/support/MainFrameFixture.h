#pragma once
// The real main window on the test display, its engine driving a recording brain link, in
// private folders. Tests send it what the engine would and read back the controls.

#include <string>
#include <vector>

#include "tests/support/ModalDialogs.h"
#include "tests/support/OpenWindows.h"
#include "tests/support/RecordingBrainLink.h"
#include "tests/support/TestFolders.h"

class MainFrameFixture : public GuiTest {
protected:
    void SetUp() override { OpenWindow(); }
    void TearDown() override;

    void OpenWindow();
    void CloseWindow();
    OKTUAppEngine& Engine() { return m_frame->Engine(); }

    // Stores an image whose bytes are its key text ("MOTOR"), so what reaches the worker
    // names its kind.
    void StoreImage(const char* key, const char* version = "1");
    void ReportDevice(int type, int count, const std::string& version);
    void ReportPort(int port, int type, bool present, bool updateNeeded);
    // Every upgrade handed to the worker since the last call, as "<image bytes>@<port>", in
    // order. Each is reported done so that the engine hands over the next one.
    std::vector<std::string> HandedUpgrades();

    TestFolders m_folders;
    WorkerCalls m_calls;
    size_t m_callsSeen = 0;
    OpenMainFrame* m_frame = nullptr;
};
