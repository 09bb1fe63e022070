#pragma once
// The update history as CSV (RFC 4180): a header line, then one line per row, fields quoted
// where they hold a comma, a quote or a line break. Times are UTC in ISO 8601; the device's own
// texts are written as every output shows them (ShownHistoryRow).

#include <string>

#include "store/UpdateHistory.h"
#include "store/UpdateHistoryByRobot.h"

// Written a line at a time, as the history is read.
std::string UpdateHistoryCsvHeader();
std::string UpdateHistoryCsvLine(const UpdateHistoryRow& row);
// One line per device of each robot, the robot's fields repeated on each; a robot with no
// device known gets one line of its own.
std::string RobotRecordsCsvHeader();
std::string RobotRecordCsvLines(const RobotRecord& robot);
