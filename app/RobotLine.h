#pragma once
// How one robot of a station went: what its first scan found, what was written from which
// version to which, or why nothing could be.

#include <string>
#include <vector>

#include "app/BrainIdentity.h"
#include "app/UpdateSession.h"

// How many robots a station updates at the same time unless told otherwise: a powered hub of
// eight ports is the usual classroom set-up.
inline constexpr int kDefaultRobotsAtOnce = 8;

enum class RobotResult { Updated, Current, Failed, Unconfirmed };

struct RobotLine {
    BrainIdentity brain;  // as the scan before its run found it
    RobotResult result = RobotResult::Current;
    std::vector<UpdateStep> steps;  // each with the version read back on the scan after the run
    std::string reason;             // when nothing could be run, in English (ShownText)
};
