#include "store/UpdateHistoryByRobot.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <utility>

namespace {

// Seconds since the epoch of a history time; -1 when it cannot be read.
long long SecondsOf(const std::string& utc) {
    std::tm time{};
    const char* end = strptime(utc.c_str(), "%Y-%m-%dT%H:%M:%SZ", &time);
    if (!end || *end != '\0') return -1;
    // timegm takes the fields as UTC; mktime would shift them by the local time zone.
    return static_cast<long long>(timegm(&time));
}

int DeviceOrder(const RobotDeviceRecord& device) {
    // Port 1 gives 2, so port devices follow those without a port, which get 0 or 1.
    if (device.port > 0) return 1 + device.port;
    return device.deviceType == "BRAIN" ? 0 : 1;
}

// A robot's devices brought to what a scan saw: a device seen again takes the version seen
// and keeps its last update; a port holding another device now takes that one.
void TakeSighting(RobotRecord& robot, const RobotSeen& seen) {
    if (seen.lastSeenUtc > robot.lastSeenUtc) robot.lastSeenUtc = seen.lastSeenUtc;
    // A scan before the last update knows less than the update.
    if (!robot.lastUpdatedUtc.empty() && seen.lastSeenUtc < robot.lastUpdatedUtc) return;
    // Overwritten, not combined: a sighting that needs nothing clears the mark left by one applied
    // before it.
    robot.notBroughtCurrent = seen.neededUpdate;
    auto& devices = robot.devices;
    for (const SeenDevice& device : seen.devices) {
        // On a port the type is not compared, so a different device found there is erased below;
        // with port 0 the type must match, since several devices can share it.
        const auto known = std::find_if(devices.begin(), devices.end(), [&](const RobotDeviceRecord& record) {
            return record.port == device.port && (device.port > 0 || record.deviceType == device.deviceType);
        });
        if (known != devices.end() && known->deviceType == device.deviceType) {
            known->version = device.version;
            continue;
        }
        if (known != devices.end()) devices.erase(known);
        // The empty result marks a device that was seen but has no update on record.
        devices.push_back({device.deviceType, device.port, device.version, "", ""});
    }
}

// The serial-less robot (one run) whose run started while this brain without a serial number
// was connected; robots.size() when none did.
size_t RunDuring(const std::vector<RobotRecord>& robots, const std::map<size_t, std::string>& serialLessStarts,
                 const RobotSeen& seen) {
    // Runs are tried in index order, oldest first. One that already has a sighting is passed over,
    // so two connections do not merge into one robot.
    for (const auto& [index, started] : serialLessStarts)
        if (robots[index].lastSeenUtc.empty() && started >= seen.firstSeenUtc && started <= seen.lastSeenUtc)
            return index;
    return robots.size();
}

RobotDeviceRecord DeviceOf(const UpdateHistoryRow& row) {
    // The version read back on the scan after the update, or else the one before it.
    return {row.deviceType, row.port, row.versionAfter.empty() ? row.versionBefore : row.versionAfter, row.result,
            row.reason};
}

}  // namespace

// An empty result does not count against the robot, but any word other than succeeded does,
// running included.
bool RobotRecord::NeedsSecondLook() const {
    return notBroughtCurrent || std::any_of(devices.begin(), devices.end(), [](const RobotDeviceRecord& device) {
               return !device.result.empty() && device.result != kHistorySucceeded;
           });
}

const std::string& RobotRecord::LastActivityUtc() const {
    // Refers to one of the record's own members, so it must not be used after the record is gone.
    return lastSeenUtc > lastUpdatedUtc ? lastSeenUtc : lastUpdatedUtc;
}

const char* RobotStateText(const RobotRecord& robot) {
    if (robot.NeedsSecondLook() && !robot.notBroughtCurrent) return "needs a second look";
    if (robot.notBroughtCurrent) return "not brought current (seen needing an update)";
    if (!robot.lastSeenUtc.empty() && robot.lastSeenUtc >= robot.lastUpdatedUtc)
        return "up to date when last seen";
    return "last update succeeded";
}

const RobotDeviceRecord* RobotRecord::Device(const std::string& deviceType, int port) const {
    for (const RobotDeviceRecord& device : devices)
        if (device.deviceType == deviceType && device.port == port) return &device;
    return nullptr;
}

bool RobotRecordsBuilder::Continues(const UpdateHistoryRow& row) const {
    if (!m_inRun || m_run.serialNumber != row.serialNumber) return false;
    if (!row.serialNumber.empty()) return true;
    const long long ended = SecondsOf(m_run.endedUtc);
    const long long gap = SecondsOf(row.startedUtc) - ended;
    if (ended < 0 || gap < 0 || gap > kRunGapSeconds) return false;
    return std::find(m_run.devices.begin(), m_run.devices.end(), std::make_pair(row.deviceType, row.port)) ==
           m_run.devices.end();
}

void RobotRecordsBuilder::StartRun(const UpdateHistoryRow& row) {
    const std::string& serial = row.serialNumber;
    size_t index = m_robots.size();
    const auto known = serial.empty() ? m_bySerial.end() : m_bySerial.find(serial);
    if (known != m_bySerial.end()) index = known->second;
    if (index == m_robots.size()) {
        m_robots.emplace_back();
        m_robots.back().serialNumber = serial;
        if (!serial.empty()) m_bySerial[serial] = index;
        else m_serialLessStarts[index] = row.startedUtc;
    }
    m_robots[index].lastRunSucceeded = true;
    m_run = Run{index, serial, "", {}};
    m_inRun = true;
}

void RobotRecordsBuilder::Add(const UpdateHistoryRow& row) {
    if (!Continues(row)) StartRun(row);
    m_run.endedUtc = row.endedUtc;
    m_run.devices.emplace_back(row.deviceType, row.port);
    RobotRecord& robot = m_robots[m_run.robot];
    robot.lastRunSucceeded = robot.lastRunSucceeded && row.result == kHistorySucceeded;
    robot.lastUpdatedUtc = row.endedUtc.empty() ? row.startedUtc : row.endedUtc;
    robot.lastPortPath = row.portPath;
    // A port keeps only its latest device: another one plugged there replaces it.
    auto& devices = robot.devices;
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                                 [&](const RobotDeviceRecord& device) {
                                     return device.port == row.port &&
                                            (row.port > 0 || device.deviceType == row.deviceType);
                                 }),
                  devices.end());
    devices.push_back(DeviceOf(row));
}

std::vector<RobotRecord> RobotRecordsOf(const std::vector<UpdateHistoryRow>& rows, const std::vector<RobotSeen>& seen) {
    RobotRecordsBuilder builder;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) builder.Add(*row);
    return builder.Finish(seen);
}

std::vector<RobotRecord> RobotRecordsBuilder::Finish(const std::vector<RobotSeen>& seen) {
    auto& robots = m_robots;
    auto& bySerial = m_bySerial;
    auto& serialLessStarts = m_serialLessStarts;
    for (const RobotSeen& robotSeen : seen) {
        const auto known = robotSeen.serialNumber.empty() ? bySerial.end() : bySerial.find(robotSeen.serialNumber);
        size_t index = known != bySerial.end() ? known->second
                       : robotSeen.serialNumber.empty() ? RunDuring(robots, serialLessStarts, robotSeen)
                                                        : robots.size();
        if (index == robots.size()) {
            robots.emplace_back();
            robots.back().serialNumber = robotSeen.serialNumber;
            if (!robotSeen.serialNumber.empty()) bySerial[robotSeen.serialNumber] = index;
        }
        TakeSighting(robots[index], robotSeen);
    }
    for (RobotRecord& robot : robots)
        std::stable_sort(robot.devices.begin(), robot.devices.end(),
                         [](const RobotDeviceRecord& a, const RobotDeviceRecord& b) { return DeviceOrder(a) < DeviceOrder(b); });
    std::stable_sort(robots.begin(), robots.end(), [](const RobotRecord& a, const RobotRecord& b) {
        if (a.NeedsSecondLook() != b.NeedsSecondLook()) return a.NeedsSecondLook();
        return a.LastActivityUtc() > b.LastActivityUtc();
    });
    m_bySerial.clear();
    m_serialLessStarts.clear();
    m_inRun = false;
    return std::move(robots);
}
