#pragma once
// An update run as it goes, on standard output: one line per device and per step of its
// update, and on a terminal a progress bar with percent that redraws itself in place.

#include <iosfwd>

#include "app/EngineEvents.h"
#include "app/UpdateSession.h"

class ConsoleProgress {
public:
    ConsoleProgress(std::ostream& out, bool terminal) : m_out(out), m_terminal(terminal) {}

    void ShowStep(const UpdateStepStarted& step);
    void ShowPhase(const UpdatePhaseReport& phase);
    void ShowPercent(int percent);
    // Ends the bar's line, so that the next text starts on a line of its own.
    void End();

private:
    std::ostream& m_out;
    bool m_terminal;
    bool m_barShown = false;
    int m_lastPercent = -1;
};
