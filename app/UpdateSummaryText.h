#pragma once
// The words a finished run of the upgrade queue is told in: the same for the window's
// summary and for anything else that reports it.

#include <string>

#include "app/UpdateSession.h"

// "Robot Brain", "Motor on port 3".
std::string StepDeviceName(int type, int port);
// What became of the step: "Updated from version 1.00 to 1.22.", the failure's reason, ...
std::string StepResultText(const UpdateStep& step);
// One line over the whole run: all done, some failed, or stopped.
std::string SummaryHeadline(const UpdateSummary& summary);
