#pragma once
// The update history as CSV (RFC 4180): a header line, then one line per row, fields quoted
// where they hold a comma, a quote or a line break.

#include <string>
#include <vector>

#include "store/UpdateHistory.h"
#include "store/UpdateHistoryByRobot.h"

std::string UpdateHistoryCsv(const std::vector<UpdateHistoryRow>& rows);
// One line per device of each robot, the robot's fields repeated on each; a robot with no
// device known gets one line of its own.
std::string RobotRecordsCsv(const std::vector<RobotRecord>& robots);
