#include "program/ConsoleProgress.h"

#include <algorithm>
#include <ostream>
#include <string>

#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/UpdateSummaryText.h"

namespace {

const int kBarWidth = 30;

}  // namespace

void ConsoleProgress::ShowStep(const UpdateStepStarted& step) {
    End();
    m_out << "[" << step.number << "/" << step.total << "] " << StepDeviceName(step.type, step.port).utf8_string()
          << std::endl;
}

void ConsoleProgress::ShowPhase(const UpdatePhaseReport& phase) {
    End();
    m_out << "      " << UpdatePhaseWords(phase.phase, phase.type).utf8_string() << "..." << std::endl;
}

void ConsoleProgress::ShowPercent(int percent) {
    // Without a terminal a bar drawn in place would be a heap of lines in a file.
    if (!m_terminal) return;
    percent = std::clamp(percent, 0, 100);
    // An unchanged percent is not drawn again, but a bar that End has closed is, even at the same
    // value.
    if (m_barShown && percent == m_lastPercent) return;
    // Rounded down: 50 fills 15 of the 30 places and 99 fills 29, so the bar is full only at 100.
    const int filled = percent * kBarWidth / 100;
    m_out << "\r      [" << std::string(filled, '#') << std::string(kBarWidth - filled, '-') << "] " << percent << "%"
          << std::flush;
    m_barShown = true;
    m_lastPercent = percent;
}

void ConsoleProgress::End() {
    if (!m_barShown) return;
    m_out << std::endl;
    m_barShown = false;
    m_lastPercent = -1;
}
