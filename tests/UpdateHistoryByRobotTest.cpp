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
std::vector<RobotRecord> RecordsOf(std::vector<UpdateHistoryRow> rows, const std::vector<RobotSeen>& seen = {}) {
    return RobotRecordsOf(std::vector<UpdateHistoryRow>(rows.rbegin(), rows.rend()), seen);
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

// Scans record robots too: one only seen is listed, marked when it needed an update then; a
// sighting after the last update brings the versions and says whether the update made it
// current; one before it says nothing more than the update. A brain without a serial number
// seen is joined only with the run made while it was connected.
TEST(UpdateHistoryByRobotTest, RobotsSeenAreListedAndThoseNotBroughtCurrentComeFirst) {
    const std::vector<UpdateHistoryRow> rows = {
        Row("A1", "2026-12-15T09:00:00Z", "2026-12-15T09:01:00Z", "BRAIN", 0, "1.20", "1.22", kHistorySucceeded),
        Row("B2", "2026-12-15T09:10:00Z", "2026-12-15T09:11:00Z", "BRAIN", 0, "1.20", "1.22", kHistorySucceeded),
        Row("", "2026-12-15T09:20:00Z", "2026-12-15T09:21:00Z", "BRAIN", 0, "1.20", "1.22", kHistorySucceeded),
    };
    const std::vector<RobotSeen> seen = {
        // A1 seen before its update, needing it: the update answered that.
        {1, "A1", "2026-12-15T08:59:00Z", "2026-12-15T08:59:30Z", {{"BRAIN", 0, "1.20"}}, true},
        // B2 seen after its update, a motor on it still out of date.
        {2, "B2", "2026-12-15T09:09:00Z", "2026-12-15T09:12:00Z", {{"BRAIN", 0, "1.22"}, {"MOTOR", 3, "7"}}, true},
        // Only seen: D4 current, E5 needing an update.
        {3, "D4", "2026-12-15T09:30:00Z", "2026-12-15T09:30:00Z", {{"BRAIN", 0, "1.22"}}, false},
        {4, "E5", "2026-12-15T09:31:00Z", "2026-12-15T09:31:00Z", {{"BRAIN", 0, "1.20"}}, true},
        // Serial-less: connected while the serial-less run ran, then another one never updated.
        {5, "", "2026-12-15T09:19:50Z", "2026-12-15T09:21:05Z", {{"BRAIN", 0, "1.22"}}, false},
        {6, "", "2026-12-15T09:40:00Z", "2026-12-15T09:40:00Z", {{"BRAIN", 0, "1.20"}}, true},
    };
    const std::vector<RobotRecord> robots = RecordsOf(rows, seen);
    struct Expected {
        const char* serial;
        const char* state;
        const char* lastUpdated;
        const char* lastSeen;
        const char* brainVersion;
    };
    const Expected expected[] = {
        {"", "not brought current (seen needing an update)", "", "2026-12-15T09:40:00Z", "1.20"},
        {"E5", "not brought current (seen needing an update)", "", "2026-12-15T09:31:00Z", "1.20"},
        {"B2", "not brought current (seen needing an update)", "2026-12-15T09:11:00Z", "2026-12-15T09:12:00Z", "1.22"},
        {"D4", "up to date when last seen", "", "2026-12-15T09:30:00Z", "1.22"},
        {"", "up to date when last seen", "2026-12-15T09:21:00Z", "2026-12-15T09:21:05Z", "1.22"},
        {"A1", "last update succeeded", "2026-12-15T09:01:00Z", "2026-12-15T08:59:30Z", "1.22"},
    };
    ASSERT_EQ(robots.size(), std::size(expected));
    for (size_t i = 0; i < robots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(robots[i].serialNumber, expected[i].serial);
        EXPECT_STREQ(RobotStateText(robots[i]), expected[i].state);
        EXPECT_EQ(robots[i].NeedsSecondLook(), i < 3);
        EXPECT_EQ(robots[i].lastUpdatedUtc, expected[i].lastUpdated);
        EXPECT_EQ(robots[i].lastSeenUtc, expected[i].lastSeen);
        ASSERT_NE(robots[i].Device("BRAIN", 0), nullptr);
        EXPECT_EQ(robots[i].Device("BRAIN", 0)->version, expected[i].brainVersion);
    }
    const RobotDeviceRecord* motor = robots[2].Device("MOTOR", 3);
    ASSERT_NE(motor, nullptr) << "the port device seen on B2";
    EXPECT_EQ(motor->version, "7");
    EXPECT_EQ(motor->result, "") << "seen, never updated";
    EXPECT_EQ(robots[2].Device("BRAIN", 0)->result, kHistorySucceeded);
}

}  // namespace
