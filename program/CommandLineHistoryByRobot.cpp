// "history --by-robot": the update history per robot, the ones needing a second look first.
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/translation.h>

#include "app/ShownText.h"
#include "program/CommandLineHistory.h"
#include "store/UpdateHistoryByRobot.h"

namespace {

// Looks the device up at port 0, where the brain and the controller are kept. Device returns null
// for a robot without such a record, which becomes an empty version.
std::string VersionOf(const RobotRecord& robot, const char* deviceType) {
    const RobotDeviceRecord* device = robot.Device(deviceType, 0);
    return device ? device->version : "";
}

// Results, reasons and the state text go out in English, untranslated, so what a script compares
// does not change with the user's language. PrintRobot translates the same values.
nlohmann::json AsJson(const RobotRecord& robot) {
    nlohmann::json devices = nlohmann::json::array();
    for (const RobotDeviceRecord& device : robot.devices)
        devices.push_back({{"device", device.deviceType},
                           {"port", device.port},
                           {"version", device.version},
                           {"result", device.result},
                           {"reason", device.reason}});
    // A robot that was seen but never updated has no last run. Its last_run_succeeded is therefore
    // null, as false would read as a failed update.
    const bool updated = !robot.lastUpdatedUtc.empty();
    return {{"serial_number", robot.serialNumber},
            {"brain_version", VersionOf(robot, "BRAIN")},
            {"controller_version", VersionOf(robot, "CONTROLLER")},
            {"devices", devices},
            {"last_updated", robot.lastUpdatedUtc},
            {"last_run_succeeded", updated ? nlohmann::json(robot.lastRunSucceeded) : nlohmann::json()},
            {"last_seen", robot.lastSeenUtc},
            {"not_brought_current", robot.notBroughtCurrent},
            {"state", RobotStateText(robot)},
            {"needs_second_look", robot.NeedsSecondLook()}};
}

std::string Shown(const std::string& english) { return ShownText(wxString::FromUTF8(english)).utf8_string(); }

void PrintRobot(const RobotRecord& robot) {
    const wxString serial = robot.serialNumber.empty() ? _("unknown serial") : wxString::FromUTF8(robot.serialNumber);
    const wxString state = wxGetTranslation(RobotStateText(robot));
    const wxString updated = wxString::FromUTF8(robot.lastUpdatedUtc), seen = wxString::FromUTF8(robot.lastSeenUtc);
    // The heading depends on which times are known: without a last seen time only the update is
    // named, without an update time the robot is "never updated", and with both the two times are
    // shown. Each form is a whole sentence of its own so that translators can reorder its numbered
    // parts.
    const wxString head =
        seen.empty()      ? wxString::Format(_("%1$s  last updated %2$s  %3$s"), serial, updated, state)
        : updated.empty() ? wxString::Format(_("%1$s  never updated, last seen %2$s  %3$s"), serial, seen, state)
                          : wxString::Format(_("%1$s  last updated %2$s, last seen %3$s  %4$s"), serial, updated,
                                             seen, state);
    std::printf("%s\n", head.utf8_string().c_str());
    for (const RobotDeviceRecord& device : robot.devices) {
        std::string line = "  " + HistoryDeviceName(device.deviceType, device.port) + "  " +
                           (device.version.empty() ? "?" : device.version);
        // A success adds nothing to the line, so only devices with another recorded result stand
        // out. The reason is looked at only within such a result.
        if (!device.result.empty() && device.result != kHistorySucceeded) {
            line += "  " + Shown(device.result);
            if (!device.reason.empty()) line += ": " + Shown(device.reason);
        }
        std::printf("%s\n", line.c_str());
    }
}

}  // namespace

int PrintHistoryByRobot(bool json, int limit) {
    std::vector<UpdateHistoryRow> rows;
    std::vector<RobotSeen> seen;
    // Limit 0 reads the whole history, because the caller's limit counts robots, not rows.
    // Limiting the rows here could drop robots or the older updates of their devices.
    if (!ReadStoredHistory(rows, 0, &seen)) return 1;
    std::vector<RobotRecord> robots = RobotRecordsOf(rows, seen);
    // Cut after the rows were grouped, so the robots kept are the first ones in the order of
    // RobotRecordsOf. A limit of 0 or less keeps them all; testing that first also stops a
    // negative number from turning into a huge size_t.
    if (limit > 0 && robots.size() > static_cast<size_t>(limit)) robots.resize(static_cast<size_t>(limit));
    if (json) {
        nlohmann::json all = nlohmann::json::array();
        for (const RobotRecord& robot : robots) all.push_back(AsJson(robot));
        std::printf("%s\n", all.dump(2).c_str());
    } else {
        for (const RobotRecord& robot : robots) PrintRobot(robot);
    }
    return 0;
}
