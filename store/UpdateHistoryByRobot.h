#pragma once
// The update history read per robot: a robot is its brain's USB serial number. What each
// device was last known at, when the robot was last updated, and which devices need a second
// look (their last update did not succeed). A run on a brain without a serial number is a
// robot of its own: it is never merged with another.

#include <string>
#include <vector>

#include "store/UpdateHistory.h"

struct RobotDeviceRecord {
    std::string deviceType;  // the catalog key
    int port = 0;            // 0 for the brain and the controller
    std::string version;     // the last version known; empty when none is
    std::string result;      // of its last update
    std::string reason;
};

struct RobotRecord {
    std::string serialNumber;  // empty: "unknown serial", this entry is one run
    std::string lastUpdatedUtc;
    bool lastRunSucceeded = false;
    // The brain, the controller, then the ports in order: each device's last update.
    std::vector<RobotDeviceRecord> devices;

    // A device whose last update did not succeed (failed, stopped, not started, ...).
    bool NeedsSecondLook() const;
    const RobotDeviceRecord* Device(const std::string& deviceType, int port) const;
};

// A serial-less run ends where the same device comes again or the next row starts more than
// this long after the last one ended: the next robot on a station takes at least that long.
inline constexpr int kRunGapSeconds = 60;

// rows newest first, as the store reads them. The robots that need a second look come first,
// then the most recently updated.
std::vector<RobotRecord> RobotRecordsOf(const std::vector<UpdateHistoryRow>& rows);
