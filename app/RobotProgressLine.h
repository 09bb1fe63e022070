#pragma once
// One robot's update as it goes, for a view of several robots at once: the step and its
// device, the phase, the percent written. Shown by one thread while another (the robot's
// own) reports into it.

#include <mutex>
#include <string>

#include <wx/string.h>

#include "app/ProgressShown.h"

// What a robot's update is doing now, in the user's words.
struct RobotProgressNow {
    int number = 0;  // of the step, from 1; 0 before the first
    int total = 0;
    wxString device;  // "Motor on port 3"
    wxString phase;   // "writing the new firmware"; empty until the device reports one
    int percent = -1; // of the phase's write; -1 while it reports none
};

class RobotProgressLine final : public ProgressShown {
public:
    void ShowStep(const UpdateStepStarted& step) override;
    void ShowPhase(const UpdatePhaseReport& phase) override;
    void ShowPercent(int percent) override;
    void End() override {}

    RobotProgressNow Now() const;
    // "[2/5] Controller: writing the new firmware 40%"; empty before the first step.
    std::string Text() const;

private:
    mutable std::mutex m_lock;
    RobotProgressNow m_now;
};
