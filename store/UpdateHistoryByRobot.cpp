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
    return static_cast<long long>(timegm(&time));
}

int DeviceOrder(const RobotDeviceRecord& device) {
    if (device.port > 0) return 1 + device.port;
    return device.deviceType == "BRAIN" ? 0 : 1;
}

// The rows oldest first, cut into runs: a run is one robot's stretch of rows.
std::vector<std::vector<const UpdateHistoryRow*>> Runs(const std::vector<UpdateHistoryRow>& newestFirst) {
    std::vector<std::vector<const UpdateHistoryRow*>> runs;
    for (auto row = newestFirst.rbegin(); row != newestFirst.rend(); ++row) {
        bool sameRun = false;
        if (!runs.empty()) {
            const UpdateHistoryRow& last = *runs.back().back();
            sameRun = last.serialNumber == row->serialNumber;
            if (sameRun && row->serialNumber.empty()) {
                const long long gap = SecondsOf(row->startedUtc) - SecondsOf(last.endedUtc);
                sameRun = SecondsOf(last.endedUtc) >= 0 && gap >= 0 && gap <= kRunGapSeconds;
                for (const UpdateHistoryRow* earlier : runs.back())
                    if (earlier->deviceType == row->deviceType && earlier->port == row->port) sameRun = false;
            }
        }
        if (!sameRun) runs.emplace_back();
        runs.back().push_back(&*row);
    }
    return runs;
}

RobotDeviceRecord DeviceOf(const UpdateHistoryRow& row) {
    // The version read back on the scan after the update, or else the one before it.
    return {row.deviceType, row.port, row.versionAfter.empty() ? row.versionBefore : row.versionAfter, row.result,
            row.reason};
}

}  // namespace

bool RobotRecord::NeedsSecondLook() const {
    return std::any_of(devices.begin(), devices.end(),
                       [](const RobotDeviceRecord& device) { return device.result != kHistorySucceeded; });
}

const RobotDeviceRecord* RobotRecord::Device(const std::string& deviceType, int port) const {
    for (const RobotDeviceRecord& device : devices)
        if (device.deviceType == deviceType && device.port == port) return &device;
    return nullptr;
}

std::vector<RobotRecord> RobotRecordsOf(const std::vector<UpdateHistoryRow>& rows) {
    std::vector<RobotRecord> robots;
    std::map<std::string, size_t> bySerial;
    for (const std::vector<const UpdateHistoryRow*>& run : Runs(rows)) {
        const std::string& serial = run.front()->serialNumber;
        size_t index = robots.size();
        const auto known = serial.empty() ? bySerial.end() : bySerial.find(serial);
        if (known != bySerial.end()) index = known->second;
        if (index == robots.size()) {
            robots.emplace_back();
            robots.back().serialNumber = serial;
            if (!serial.empty()) bySerial[serial] = index;
        }
        RobotRecord& robot = robots[index];
        robot.lastRunSucceeded = true;
        for (const UpdateHistoryRow* row : run) {
            robot.lastRunSucceeded = robot.lastRunSucceeded && row->result == kHistorySucceeded;
            robot.lastUpdatedUtc = row->endedUtc.empty() ? row->startedUtc : row->endedUtc;
            // A port keeps only its latest device: another one plugged there replaces it.
            auto& devices = robot.devices;
            devices.erase(std::remove_if(devices.begin(), devices.end(),
                                         [&](const RobotDeviceRecord& device) {
                                             return device.port == row->port &&
                                                    (row->port > 0 || device.deviceType == row->deviceType);
                                         }),
                          devices.end());
            devices.push_back(DeviceOf(*row));
        }
    }
    for (RobotRecord& robot : robots)
        std::stable_sort(robot.devices.begin(), robot.devices.end(),
                         [](const RobotDeviceRecord& a, const RobotDeviceRecord& b) { return DeviceOrder(a) < DeviceOrder(b); });
    std::stable_sort(robots.begin(), robots.end(), [](const RobotRecord& a, const RobotRecord& b) {
        if (a.NeedsSecondLook() != b.NeedsSecondLook()) return a.NeedsSecondLook();
        return a.lastUpdatedUtc > b.lastUpdatedUtc;
    });
    return robots;
}
