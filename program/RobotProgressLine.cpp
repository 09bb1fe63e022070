#include "program/RobotProgressLine.h"

#include <algorithm>

#include "app/UpdateSummaryText.h"

void RobotProgressLine::ShowStep(const UpdateStepStarted& step) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_step = "[" + std::to_string(step.number) + "/" + std::to_string(step.total) + "] " +
             StepDeviceName(step.type, step.port).utf8_string();
    m_phase.clear();
    m_percent = -1;
}

void RobotProgressLine::ShowPhase(const UpdatePhaseReport& phase) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_phase = UpdatePhaseWords(phase.phase, phase.type).utf8_string();
    m_percent = -1;
}

void RobotProgressLine::ShowPercent(int percent) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_percent = std::clamp(percent, 0, 100);
}

std::string RobotProgressLine::Text() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::string text = m_step;
    if (!m_phase.empty()) text += ": " + m_phase;
    if (m_percent >= 0) text += " " + std::to_string(m_percent) + "%";
    return text;
}
