#pragma once
// An update run as it goes, on standard output: one line per device and per step of its
// update, and on a terminal a progress bar with percent that redraws itself in place.

#include <iosfwd>

#include <wx/string.h>

#include "app/EngineEvents.h"
#include "app/UpdateSession.h"

// Where a console command shows an update run as it goes.
class ProgressShown {
public:
    virtual ~ProgressShown() = default;
    virtual void ShowStep(const UpdateStepStarted& step) = 0;
    virtual void ShowPhase(const UpdatePhaseReport& phase) = 0;
    virtual void ShowPercent(int percent) = 0;
    // The run has ended, or a message is about to be shown.
    virtual void End() = 0;
};

// What a phase of a device's update is called ("writing the new firmware").
wxString UpdatePhaseWords(UpdatePhase phase, int type);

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
