/*
 * Checks that a port table answers its per-kind counts and port lists from the latest report
 * stored for each port, and that port numbers are valid only from 1 to 12. The reports go in out
 * of port order, so the expected lists also fix the ascending order of the result.
 */
#include "app/PortTable.h"

#include <gtest/gtest.h>

#include "app/DeviceCatalog.h"

namespace {

PortState Port(int port, int type, bool present, bool updateNeeded) {
    PortState state = PortState::Cleared(port);
    state.type = type;
    state.present = present;
    state.updateNeeded = updateNeeded;
    return state;
}

TEST(PortTableTest, CountsAndPortListsFollowTheLastReportOfEachPort) {
    PortTable table;
    table.Store(Port(9, MOTOR, true, true));
    table.Store(Port(2, MOTOR, true, false));
    table.Store(Port(4, MOTOR, true, true));
    table.Store(Port(5, LED_SENSOR, true, true));
    // Reported with a type but not present: counted on the row, never updated.
    table.Store(Port(7, MOTOR, false, true));

    EXPECT_EQ(table.ConnectedCount(MOTOR), 4);
    // Ports 4, 7 and 9 carry the flag; the motor on port 2 does not, and port 5 is another kind.
    EXPECT_EQ(table.NeedingCount(MOTOR), 3);
    EXPECT_EQ(table.PresentPorts(MOTOR), (std::vector<int>{2, 4, 9}));
    EXPECT_EQ(table.PortsNeedingUpdate(MOTOR), (std::vector<int>{4, 9}));
    EXPECT_EQ(table.TypeOfPort(5), LED_SENSOR);
    EXPECT_EQ(table.TypeOfPort(6), 0);

    // A later report replaces the earlier one.
    table.Store(PortState::Cleared(9));
    // Clearing port 9 leaves the motors on 2, 4 and 7.
    EXPECT_EQ(table.ConnectedCount(MOTOR), 3);
    EXPECT_EQ(table.PortsNeedingUpdate(MOTOR), (std::vector<int>{4}));
    EXPECT_EQ(table.TypeOfPort(9), 0);
    EXPECT_TRUE(table.PresentPorts(GYRO_SENSOR).empty());
}

TEST(PortTableTest, OnlyPortsOneToTwelveAreValid) {
    for (int port : {0, -1, 13, 255}) EXPECT_FALSE(IsValidPort(port)) << port;
    for (int port : {1, 12}) EXPECT_TRUE(IsValidPort(port)) << port;
}

}  // namespace
