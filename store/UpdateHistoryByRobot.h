#pragma once
// The update history and the robots seen read per robot: a robot is its brain's USB serial
// number. What each device was last known at, when the robot was last updated and last seen,
// and whether it needs a second look: a device whose last update did not succeed, or a robot
// last seen needing an update that was not brought current after. A run on a brain without a
// serial number is a robot of its own, and so is each connection of such a brain that was
// seen: it is never merged with another, only with the runs made while it was connected.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store/RobotsSeen.h"
#include "store/UpdateHistory.h"

struct RobotDeviceRecord {
    std::string deviceType;  // the catalog key
    int port = 0;            // 0 for the brain and the controller
    std::string version;     // the last version known; empty when none is
    std::string result;      // of its last update; empty when it was only seen, never updated
    std::string reason;
};

struct RobotRecord {
    std::string serialNumber;  // empty: "unknown serial", this entry is one run
    std::string lastUpdatedUtc;  // empty when never updated
    std::string lastPortPath;    // the USB port path of its last update; empty when not known
    bool lastRunSucceeded = false;
    std::string lastSeenUtc;  // empty when no scan recorded it
    // Last seen, after its last update if any, with something needing an update.
    bool notBroughtCurrent = false;
    // The brain, the controller, then the ports in order: each device's last update.
    std::vector<RobotDeviceRecord> devices;

    // A device whose last update did not succeed (failed, stopped, not started, ...), or
    // not brought current.
    bool NeedsSecondLook() const;
    // The later of the last update and the last sighting.
    const std::string& LastActivityUtc() const;
    const RobotDeviceRecord* Device(const std::string& deviceType, int port) const;
};

// A serial-less run ends where the same device comes again or the next row starts more than
// this long after the last one ended: the next robot on a station takes at least that long.
inline constexpr int kRunGapSeconds = 60;

// The robots of a history handed over one row at a time, oldest first: only the robots are
// kept, never the rows.
class RobotRecordsBuilder {
public:
    void Add(const UpdateHistoryRow& row);
    // seen as the store reads them. The robots that need a second look come first, then the
    // most recently updated or seen.
    std::vector<RobotRecord> Finish(const std::vector<RobotSeen>& seen);

private:
    // The run the last row belongs to: one robot's stretch of rows.
    struct Run {
        size_t robot = 0;
        std::string serialNumber;
        std::string endedUtc;  // of its last row
        std::vector<std::pair<std::string, int>> devices;  // each device and port it holds
    };
    bool Continues(const UpdateHistoryRow& row) const;
    void StartRun(const UpdateHistoryRow& row);

    std::vector<RobotRecord> m_robots;
    std::map<std::string, size_t> m_bySerial;
    std::map<size_t, std::string> m_serialLessStarts;  // when each serial-less robot's run started
    bool m_inRun = false;
    Run m_run;
};

// rows newest first, as the store reads them; seen as the store reads them.
std::vector<RobotRecord> RobotRecordsOf(const std::vector<UpdateHistoryRow>& rows,
                                        const std::vector<RobotSeen>& seen = {});

// The robot as every output shows it (see ShownHistoryRow).
RobotRecord ShownRobotRecord(const RobotRecord& robot);

// What the robot's state is called, in English (translated where shown): "needs a second
// look", "not brought current (seen needing an update)", "up to date when last seen" or
// "last update succeeded".
const char* RobotStateText(const RobotRecord& robot);
