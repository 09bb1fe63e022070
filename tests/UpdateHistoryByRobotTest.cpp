// The history read per robot: one entry per brain serial number, a serial-less run on its own,
// each device at its last update, and the robots needing a second look first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/UpdateHistoryByRobot.h"

namespace {

UpdateHistoryRow Row(const std::string& serial, const std::string& started, const std::string& ended,
                     const std::string& device, int port, const std::string& before, const std::string& after,
                     const char* result, const std::string& reason = "") {
    UpdateHistoryRow row;
    row.serialNumber = serial;
    row.startedUtc = started;
    row.endedUtc = ended;
    row.deviceType = device;
    row.port = port;
    row.versionBefore = before;
    row.versionAfter = after;
    row.result = result;
    row.reason = reason;
    return row;
}

// rows oldest first; the store reads them newest first.
std::vector<RobotRecord> RecordsOf(std::vector<UpdateHistoryRow> rows) {
    return RobotRecordsOf(std::vector<UpdateHistoryRow>(rows.rbegin(), rows.rend()));
}

TEST(UpdateHistoryByRobotTest, EachSerialIsOneRobotAtItsLatestVersionsFailuresFirst) {
    const std::vector<RobotRecord> robots = RecordsOf({
        Row("A1", "2026-12-15T09:00:00Z", "2026-12-15T09:01:00Z", "BRAIN", 0, "1.20", "1.22", kHistorySucceeded),
        Row("A1", "2026-12-15T09:01:10Z", "2026-12-15T09:02:00Z", "MOTOR", 4, "1.0", "", kHistoryFailed, "no answer"),
        Row("A1", "2026-12-15T09:01:10Z", "2026-12-15T09:01:10Z", "TOUCH", 2, "1.0", "", kHistoryNotStarted),
        Row("B2", "2026-12-15T09:10:00Z", "2026-12-15T09:11:00Z", "CONTROLLER", 0, "1.05", "1.06", kHistorySucceeded),
        Row("C3", "2026-12-15T09:20:00Z", "2026-12-15T09:21:00Z", "MOTOR", 1, "1.0", "1.9", kHistoryFailed, "x"),
        // A1 again later: the motor now succeeds, another device took port 2, the touch sensor's
        // failure is gone with it.
        Row("A1", "2026-12-15T10:00:00Z", "2026-12-15T10:01:00Z", "MOTOR", 4, "1.0", "1.9", kHistorySucceeded),
        Row("A1", "2026-12-15T10:01:00Z", "2026-12-15T10:02:00Z", "COLOR", 2, "1.1", "1.9", kHistorySucceeded),
    });
    ASSERT_EQ(robots.size(), 3u);
    EXPECT_EQ(robots[0].serialNumber, "C3") << "the only one needing a second look comes first";
    EXPECT_TRUE(robots[0].NeedsSecondLook());
    EXPECT_FALSE(robots[0].lastRunSucceeded);
    EXPECT_EQ(robots[0].devices[0].version, "1.9") << "the version read back, even after a failure";

    EXPECT_EQ(robots[1].serialNumber, "A1") << "then the most recently updated";
    EXPECT_FALSE(robots[1].NeedsSecondLook());
    EXPECT_TRUE(robots[1].lastRunSucceeded);
    EXPECT_EQ(robots[1].lastUpdatedUtc, "2026-12-15T10:02:00Z");
    ASSERT_EQ(robots[1].devices.size(), 3u);
    EXPECT_EQ(robots[1].devices[0].deviceType, "BRAIN");
    EXPECT_EQ(robots[1].devices[0].version, "1.22");
    EXPECT_EQ(robots[1].devices[1].deviceType, "COLOR");
    EXPECT_EQ(robots[1].devices[1].port, 2);
    EXPECT_EQ(robots[1].devices[2].port, 4);
    EXPECT_EQ(robots[1].devices[2].version, "1.9");
    EXPECT_EQ(robots[1].Device("TOUCH", 2), nullptr);

    EXPECT_EQ(robots[2].serialNumber, "B2");
    EXPECT_EQ(robots[2].Device("CONTROLLER", 0)->version, "1.06");
}

// Without a serial number nothing says two runs were the same robot: each run stays apart, a
// device coming again or a pause both end a run, and a robot with a serial in between too.
TEST(UpdateHistoryByRobotTest, RunsWithoutSerialNumberAreNeverMerged) {
    const std::vector<RobotRecord> robots = RecordsOf({
        Row("", "2026-12-15T09:00:00Z", "2026-12-15T09:01:00Z", "BRAIN", 0, "1.20", "1.22", kHistorySucceeded),
        Row("", "2026-12-15T09:01:20Z", "2026-12-15T09:02:00Z", "CONTROLLER", 0, "1.05", "1.06", kHistorySucceeded),
        // The next robot at once: its brain again.
        Row("", "2026-12-15T09:02:10Z", "2026-12-15T09:03:00Z", "BRAIN", 0, "1.20", "", kHistoryFailed, "gone"),
        // Another after a pause.
        Row("", "2026-12-15T09:30:00Z", "2026-12-15T09:31:00Z", "MOTOR", 3, "1.0", "1.9", kHistorySucceeded),
        Row("S1", "2026-12-15T09:31:10Z", "2026-12-15T09:32:00Z", "MOTOR", 3, "1.0", "1.9", kHistorySucceeded),
        Row("", "2026-12-15T09:32:10Z", "2026-12-15T09:33:00Z", "COLOR", 1, "1.0", "1.9", kHistorySucceeded),
    });
    ASSERT_EQ(robots.size(), 5u);
    EXPECT_TRUE(robots[0].NeedsSecondLook());
    EXPECT_EQ(robots[0].devices.size(), 1u);
    int serialLess = 0;
    for (const RobotRecord& robot : robots) serialLess += robot.serialNumber.empty();
    EXPECT_EQ(serialLess, 4);
    EXPECT_EQ(robots[4].devices.size(), 2u) << "the first run: brain and controller";
    EXPECT_EQ(robots[4].lastUpdatedUtc, "2026-12-15T09:02:00Z");
}

}  // namespace
