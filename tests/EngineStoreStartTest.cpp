// What the engine reads from the store when it starts: the versions of the environment last
// chosen, once, and every page of the file only when asked to, off the calling thread.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/OKTUAppEngine.h"
#include "app/Settings.h"
#include "app/UserFolders.h"
#include "tests/support/DamagedStore.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RecordingBrainLink.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

class EngineStoreStartTest : public testing::Test {
protected:
    void SetUp() override { EnsureDirectoryExists(m_folders.DataDirectory()); }

    void Store(const char* type, const char* version, const char* environment, const std::string& bytes = "image") {
        FirmwareStore store;
        ASSERT_EQ(store.Open(m_folders.StorePath()), STORE_OK);
        ASSERT_TRUE(store.StoreFirmware(type, version, environment, reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size()).Ok());
    }

    void StartEngine() {
        m_engine = std::make_unique<OKTUAppEngine>(
            &m_window, [this](BrainLinkReports&) { return std::make_unique<RecordingBrainLink>(m_calls); });
    }

    // How many stored-version events arrived since the last call.
    size_t VersionEvents() {
        size_t count = 0;
        for (const RecordedEvent& event : m_window.Take()) count += event.type == EVT_STORED_VERSION_CHANGED;
        return count;
    }

    TestFolders m_folders;
    EventRecorder m_window;
    WorkerCalls m_calls;
    std::unique_ptr<OKTUAppEngine> m_engine;
};

// The window shows the last choice again as it starts: that reads nothing more.
TEST_F(EngineStoreStartTest, StartsInTheLastEnvironmentAndReadsItsVersionsOnce) {
    Store("BRAIN", "4", "blocko");
    Store("BRAIN", "5", "scriba");
    Settings::WriteText(Settings::kLastEnvironment, "scriba");
    StartEngine();
    EXPECT_EQ(m_engine->Store().GetEnvironment(), "scriba");
    EXPECT_EQ(m_engine->GetStoredVersion("BRAIN"), "5");
    EXPECT_EQ(VersionEvents(), kCatalog.size());

    m_engine->SetEnvironment("scriba");
    EXPECT_EQ(VersionEvents(), 0u);
    m_engine->SetEnvironment("blocko");
    EXPECT_EQ(VersionEvents(), kCatalog.size());
    EXPECT_EQ(m_engine->GetStoredVersion("BRAIN"), "4");
}

// Damage only the full check finds: the start goes on with the versions the index holds; the
// check on its own thread then sets the file aside, tells the user, and the versions are read
// again from the fresh store.
TEST_F(EngineStoreStartTest, DamageFoundByTheBackgroundCheckIsSetAsideToldAndTheVersionsReadAgain) {
    ExpectLog(wxLOG_Error, "Firmware.db is damaged");
    // Different images: the store keeps an image it already holds only once.
    for (int n = 0; n < 12; ++n)
        Store("MOTOR", std::to_string(n).c_str(), "blocko", std::string(3000, static_cast<char>('a' + n)));
    OverwritePagesAfterTheRoots(m_folders.StorePath());
    StartEngine();
    EXPECT_EQ(m_engine->GetStoredVersion("MOTOR"), "11");
    EXPECT_TRUE(DamagedCopiesOf(m_folders.StorePath()).empty());
    m_window.Take();

    m_engine->CheckStoreInBackground();
    ASSERT_TRUE(m_window.WaitFor({EVT_INFORMATION}, 20s));
    const auto told = m_window.OfType(EVT_INFORMATION);
    ASSERT_EQ(told.size(), 1u);
    const auto copies = DamagedCopiesOf(m_folders.StorePath());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(told[0].text.find("was damaged"), std::string::npos) << told[0].text;
    EXPECT_NE(told[0].text.find(copies[0]), std::string::npos) << told[0].text;

    EXPECT_TRUE(WaitUntil([&] { return m_engine->GetStoredVersion("MOTOR").empty(); }, 20s));
    EXPECT_EQ(m_engine->Store().GetUserVersion(), kFirmwareSchemaVersion);
}

}  // namespace
