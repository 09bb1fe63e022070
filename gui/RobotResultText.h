#pragma once
// What the Classroom window says of a robot's run: its first device that did not succeed,
// and the result on one line for the list of robots handled.

#include <vector>

#include <wx/string.h>

#include "app/RobotLine.h"
#include "app/UpdateSession.h"

// The first device that did not succeed; null when all did.
const UpdateStep* FirstStepNotSucceeded(const std::vector<UpdateStep>& steps);
// "All updates finished.", "already up to date", "Controller: <why>", or why nothing ran.
wxString RobotResultText(const RobotLine& robot);
