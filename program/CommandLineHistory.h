#pragma once
// "history": the update history of the store, as text or JSON, on standard output.

#include <string>
#include <vector>

#include "store/RobotsSeen.h"
#include "store/UpdateHistory.h"

// The exit code: 0, or 1 when the store cannot be read.
int PrintHistory(bool json, int limit);
// The same, one entry per robot (brain serial number); limit counts robots.
int PrintHistoryByRobot(bool json, int limit);

// Reads the history, newest first (limit rows, 0 for all), and the robots seen when asked;
// false, said on standard error, when it cannot be read.
bool ReadStoredHistory(std::vector<UpdateHistoryRow>& rows, int limit, std::vector<RobotSeen>* seen = nullptr);
// A device of the history as the user reads it: "Motor on port 4".
std::string HistoryDeviceName(const std::string& deviceType, int port);
