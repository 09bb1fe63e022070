#include "app/RobotProgressLine.h"

#include <algorithm>

#include "app/UpdateSummaryText.h"

void RobotProgressLine::ShowStep(const UpdateStepStarted& step) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_now = RobotProgressNow{step.number, step.total, StepDeviceName(step.type, step.port), wxString(), -1};
}

void RobotProgressLine::ShowPhase(const UpdatePhaseReport& phase) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_now.phase = UpdatePhaseWords(phase.phase, phase.type);
    m_now.percent = -1;
}

void RobotProgressLine::ShowPercent(int percent) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_now.percent = std::clamp(percent, 0, 100);
}

RobotProgressNow RobotProgressLine::Now() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_now;
}

std::string RobotProgressLine::Text() const {
    const RobotProgressNow now = Now();
    if (now.number == 0) return "";
    std::string text = "[" + std::to_string(now.number) + "/" + std::to_string(now.total) + "] " +
                       now.device.utf8_string();
    if (!now.phase.empty()) text += ": " + now.phase.utf8_string();
    if (now.percent >= 0) text += " " + std::to_string(now.percent) + "%";
    return text;
}
