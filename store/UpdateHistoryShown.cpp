#include "store/OutsideText.h"
#include "store/UpdateHistory.h"
#include "store/UpdateHistoryByRobot.h"

UpdateHistoryRow ShownHistoryRow(const UpdateHistoryRow& row) {
    UpdateHistoryRow shown = row;
    shown.serialNumber = EscapeOutsideText(row.serialNumber);
    shown.portPath = EscapeOutsideText(row.portPath);
    shown.versionBefore = EscapeOutsideText(row.versionBefore);
    shown.versionAfter = EscapeOutsideText(row.versionAfter);
    shown.startedUtc = EscapeOutsideText(row.startedUtc);
    shown.endedUtc = EscapeOutsideText(row.endedUtc);
    shown.deviceType = EscapeOutsideText(row.deviceType);
    shown.source = ValidUtf8Text(row.source);
    shown.sha256 = EscapeOutsideText(row.sha256);
    shown.result = EscapeOutsideText(row.result);
    shown.reason = ValidUtf8Text(row.reason);
    return shown;
}

void TakeRunningAsInterrupted(UpdateHistoryRow& row) {
    if (row.result != kHistoryRunning) return;
    row.result = kHistoryInterrupted;
    row.reason = kHistoryInterruptedReason;
}

RobotRecord ShownRobotRecord(const RobotRecord& robot) {
    RobotRecord shown = robot;
    shown.serialNumber = EscapeOutsideText(robot.serialNumber);
    shown.lastUpdatedUtc = EscapeOutsideText(robot.lastUpdatedUtc);
    shown.lastPortPath = EscapeOutsideText(robot.lastPortPath);
    shown.lastSeenUtc = EscapeOutsideText(robot.lastSeenUtc);
    for (RobotDeviceRecord& device : shown.devices) {
        device.deviceType = EscapeOutsideText(device.deviceType);
        device.version = EscapeOutsideText(device.version);
        device.result = EscapeOutsideText(device.result);
        device.reason = ValidUtf8Text(device.reason);
    }
    return shown;
}
