#pragma once
// One robot of a station: what "update all --yes" gives it, and how it went, as a line for
// the person, a JSON object and a count in the station's tally.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/RobotLine.h"
#include "program/BrainCommand.h"

// A station waits as long as the classroom needs; only Ctrl-C ends a wait.
inline constexpr Deadline kNoLimit{"kNoLimit", 365L * 24 * 3600 * 1000};

class ProgressShown;

// Runs on the robot the driver's last scan found what "update all --yes" runs, with the
// progress on progress, or else on streams.out; stopRequested as for RunToSummary.
RobotLine UpdateRobot(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams,
                      const std::function<bool()>& stopRequested = {}, ProgressShown* progress = nullptr);
std::string AsText(const RobotLine& robot);
nlohmann::json AsJson(const RobotLine& robot);

struct Tally {
    int updated = 0;
    int current = 0;
    std::vector<std::string> failed;       // serial numbers
    std::vector<std::string> unconfirmed;  // serial numbers

    void Count(const RobotLine& robot);
    bool AllWell() const { return failed.empty() && unconfirmed.empty(); }
    std::string AsText() const;
    nlohmann::json AsJson() const;
};
