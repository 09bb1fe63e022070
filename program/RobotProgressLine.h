#pragma once
// One robot's update as it goes, kept as one line of text for a view of several robots at
// once: the step and its device, the phase, the percent written. Shown by one thread while
// another (the robot's own) reports into it.

#include <mutex>
#include <string>

#include "program/ConsoleProgress.h"

class RobotProgressLine final : public ProgressShown {
public:
    void ShowStep(const UpdateStepStarted& step) override;
    void ShowPhase(const UpdatePhaseReport& phase) override;
    void ShowPercent(int percent) override;
    void End() override {}

    // "[2/5] Controller: writing the new firmware 40%"; empty before the first step.
    std::string Text() const;

private:
    mutable std::mutex m_lock;
    std::string m_step;
    std::string m_phase;
    int m_percent = -1;
};
