#pragma once
// A command of the program run in the test's own process, as the console runs it: the real
// engine and brain link worker on the simulated link's short time-outs, beside a simulated
// brain; the history it left in the store; and a test's set-up for it, with the demo's mirror
// as the update source.

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "comm/CDC.h"
#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"
#include "store/FirmwareStore.h"
#include "tests/demo/DemoMirror.h"
#include "tests/support/DemoBrainClock.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SimulatedLinkTimeouts.h"
#include "tests/support/StoreClock.h"
#include "tests/support/TestFolders.h"

// words without the program's name. answer is what a user at a terminal types when asked
// (none: standard input is no terminal); terminal: standard output is one. makeLink, when
// given, builds the workers instead of the real one on the simulated link's time-outs.
inline int RunConsoleCommand(std::vector<std::string> words, std::ostream& out, std::ostream& err, Clock& clock,
                             const std::string& answer = "", bool terminal = false,
                             OKTUAppEngine::BrainLinkFactory makeLink = {}) {
    words.insert(words.begin(), "oktu-firmware-update");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    const CommandLineRequest request = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    std::istringstream in(answer);
    ConsoleStreams streams{out, err, in, terminal, !answer.empty()};
    if (!makeLink)
        makeLink = [&clock](BrainLinkReports& reports) {
            return std::make_unique<CDC>(reports, clock, kSimulatedLinkTimeouts);
        };
    return RunBrainCommand(request, makeLink, streams, clock);
}

inline std::vector<UpdateHistoryRow> StoredHistory(const TestFolders& folders) {
    FirmwareStore store;
    std::vector<UpdateHistoryRow> rows;
    EXPECT_EQ(store.Open(folders.StorePath()), STORE_OK);
    EXPECT_EQ(store.ReadHistory(rows), STORE_OK);
    return rows;
}

// The worker's clock runs its looks for the brain, the waits for the store and the console's
// turns in real time and its other pauses at once; the web check reads the demo's mirror.
class ConsoleCommandTest : public testing::Test {
protected:
    void SetUp() override {
        WatchTheDemoBrainInRealTime(m_clock);
        WaitForTheStoreInRealTime(m_clock);
        // A robot's driver of a station waits for its events on a thread of its own.
        m_clock.RunInRealTime(kConsoleTurnMs);
        const std::string mirror = m_folders.Root() + "/mirror";
        mkdir(mirror.c_str(), 0700);
        setenv("OKTU_MANIFEST_URL", WriteDemoMirror(mirror).c_str(), 1);
    }
    void TearDown() override { unsetenv("OKTU_MANIFEST_URL"); }

    TestFolders m_folders;
    FakeClock m_clock;
};
