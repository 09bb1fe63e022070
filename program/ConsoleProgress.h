#pragma once
// An update run as it goes, on standard output: one line per device and per step of its
// update, and on a terminal a progress bar with percent that redraws itself in place.

#include <iosfwd>

#include <wx/string.h>

#include "app/ProgressShown.h"

class ConsoleProgress final : public ProgressShown {
public:
    ConsoleProgress(std::ostream& out, bool terminal) : m_out(out), m_terminal(terminal) {}

    void ShowStep(const UpdateStepStarted& step) override;
    void ShowPhase(const UpdatePhaseReport& phase) override;
    void ShowPercent(int percent) override;
    // Ends the bar's line, so that the next text starts on a line of its own.
    void End() override;

private:
    std::ostream& m_out;
    bool m_terminal;
    bool m_barShown = false;
    int m_lastPercent = -1;
};
