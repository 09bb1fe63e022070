#pragma once
// Where an update run is shown as it goes, step by step: a console's lines, a robot's line in
// a station's live view, a tile of the window's Classroom Mode.

#include "app/EngineEvents.h"
#include "app/UpdateSession.h"

class ProgressShown {
public:
    virtual ~ProgressShown() = default;
    virtual void ShowStep(const UpdateStepStarted& step) = 0;
    virtual void ShowPhase(const UpdatePhaseReport& phase) = 0;
    virtual void ShowPercent(int percent) = 0;
    // The run has ended, or a message is about to be shown.
    virtual void End() = 0;
};
