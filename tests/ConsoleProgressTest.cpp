// An update run's lines on standard output: a bar drawn in place on a terminal only.
#include <gtest/gtest.h>

#include <sstream>

#include "app/DeviceCatalog.h"
#include "program/ConsoleProgress.h"

namespace {

// Runs one fixed sequence of calls, so the two expected texts differ only by what the terminal
// flag changes.
std::string Shown(bool terminal) {
    std::ostringstream out;
    ConsoleProgress progress(out, terminal);
    progress.ShowStep(UpdateStepStarted{MOTOR, 3, 2, 4});
    progress.ShowPhase(UpdatePhaseReport{MOTOR, 3, UpdatePhase::Writing});
    // The second 50 draws nothing new, and 120 is held at 100.
    for (int percent : {0, 50, 50, 120}) progress.ShowPercent(percent);
    progress.ShowPhase(UpdatePhaseReport{MOTOR, 3, UpdatePhase::Restarting});
    progress.End();
    return out.str();
}

TEST(ConsoleProgressTest, BarOnATerminalPlainLinesOtherwise) {
    const std::string lines = "[2/4] Motor on port 3\n      writing the new firmware...\n";
    EXPECT_EQ(Shown(false), lines + "      restarting the Motor...\n");
    // Each drawing begins with a carriage return and so covers the one before. At 50 percent, 15
    // of the 30 places are filled. The line break comes before the next phase's text, which would
    // otherwise run on behind the bar.
    EXPECT_EQ(Shown(true), lines +
                               "\r      [------------------------------] 0%"
                               "\r      [###############---------------] 50%"
                               "\r      [##############################] 100%\n"
                               "      restarting the Motor...\n");
}

}  // namespace
