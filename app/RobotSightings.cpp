#include "app/RobotSightings.h"

#include <wx/log.h>

#include "store/FirmwareStore.h"
#include "store/RobotsSeen.h"
#include "store/StoreRefusal.h"
#include "store/UpdateHistory.h"

namespace {

RobotSeen SightingOf(const ScanPicture& picture) {
    RobotSeen robot;
    robot.serialNumber = picture.serialNumber;
    robot.lastSeenUtc = UtcTimestampNow();
    // Added without a test because Record has already turned away scans without a brain.
    robot.devices.push_back({GetDeviceTypeName(BRAIN), 0, picture.brain.version});
    if (picture.controller.present) robot.devices.push_back({GetDeviceTypeName(CONTROLLER), 0, picture.controller.version});
    for (const PortState& port : picture.ports)
        if (port.present && IsPortDevice(port.type))
            robot.devices.push_back({GetDeviceTypeName(port.type), port.port, port.version});
    // A brain without working firmware needs a second look even when nothing is stored for it.
    robot.neededUpdate = picture.brainInBootLoader || !UpdateAllPlan(picture).empty();
    return robot;
}

}  // namespace

bool RobotSightings::Record(const ScanPicture& picture, Error& refusal) {
    refusal = Error();
    std::lock_guard<std::mutex> hold(m_lock);
    if (!picture.brain.present) {
        m_serialLessRow = 0;
        return false;
    }
    for (const auto& [type, stored] : picture.stored)
        if (!stored.known) return false;
    RobotSeen robot = SightingOf(picture);
    if (robot.serialNumber.empty()) robot.id = m_serialLessRow;
    refusal = m_store.RecordRobotSeen(robot);
    const bool written = refusal.Ok();
    if (!written && !RefusedBeforeTrying(refusal))
        wxLogError("Robots seen: the robot %s was not recorded: %s",
                   robot.serialNumber.empty() ? "without serial number" : robot.serialNumber, refusal.Detail());
    m_serialLessRow = robot.serialNumber.empty() ? robot.id : 0;
    return written;
}
