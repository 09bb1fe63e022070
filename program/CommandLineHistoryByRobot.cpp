// "history --by-robot": the update history per robot, the ones needing a second look first.
#include <cstdio>
#include <string>
#include <vector>

#include <wx/translation.h>

#include "app/FailureSentences.h"
#include "app/HistoryTime.h"
#include "app/ShownSerialNumber.h"
#include "app/ShownText.h"
#include "program/CommandLineHistory.h"
#include "program/JsonText.h"
#include "store/UpdateHistoryByRobot.h"
#include "store/UpdateHistoryCsv.h"

namespace {

// Looks the device up at port 0, where the brain and the controller are kept. Device returns null
// for a robot without such a record, which becomes an empty version.
std::string VersionOf(const RobotRecord& robot, const char* deviceType) {
    const RobotDeviceRecord* device = robot.Device(deviceType, 0);
    return device ? device->version : "";
}

std::string AsJson(const RobotRecord& stored) {
    const RobotRecord robot = ShownRobotRecord(stored);
    std::string devices = "[";
    for (const RobotDeviceRecord& device : robot.devices)
        devices += (devices.size() > 1 ? ", " : "") + JsonObjectText()
                                                          .Text("device", device.deviceType)
                                                          .Number("port", device.port)
                                                          .Text("version", device.version)
                                                          .Text("result", device.result)
                                                          .Text("reason", device.reason)
                                                          .Close();
    JsonObjectText object;
    object.Text("serial_number", robot.serialNumber)
        .Text("brain_version", VersionOf(robot, "BRAIN"))
        .Text("controller_version", VersionOf(robot, "CONTROLLER"))
        .Json("devices", devices + "]")
        .Text("last_updated", robot.lastUpdatedUtc)
        .Text("last_port_path", robot.lastPortPath);
    if (robot.lastUpdatedUtc.empty()) object.Null("last_run_succeeded");
    else object.Boolean("last_run_succeeded", robot.lastRunSucceeded);
    return object.Text("last_seen", robot.lastSeenUtc)
        .Boolean("not_brought_current", robot.notBroughtCurrent)
        .Text("state", RobotStateText(robot))
        .Boolean("needs_second_look", robot.NeedsSecondLook())
        .Close();
}

void PrintRobot(const RobotRecord& stored) {
    const RobotRecord robot = ShownRobotRecord(stored);
    const wxString serial = ShownSerialNumber(stored.serialNumber);
    const wxString state = ShownStoreText(RobotStateText(robot));
    const wxString updated = wxString::FromUTF8(LocalTimeText(robot.lastUpdatedUtc));
    const wxString seen = wxString::FromUTF8(LocalTimeText(robot.lastSeenUtc));
    const wxString head =
        seen.empty()      ? wxString::Format(_("%1$s  last updated %2$s  %3$s"), serial, updated, state)
        : updated.empty() ? wxString::Format(_("%1$s  never updated, last seen %2$s  %3$s"), serial, seen, state)
                          : wxString::Format(_("%1$s  last updated %2$s, last seen %3$s  %4$s"), serial, updated,
                                             seen, state);
    // On a hub, the port tells which of the robots in a row it is.
    const wxString port = robot.lastPortPath.empty()
                              ? wxString()
                              : "  " + wxString::Format(_("USB port %s"), wxString::FromUTF8(robot.lastPortPath));
    std::printf("%s\n", (head + port).utf8_string().c_str());
    for (const RobotDeviceRecord& device : robot.devices) {
        std::string line = "  " + HistoryDeviceName(device.deviceType, device.port) + "  " +
                           (device.version.empty() ? "?" : device.version);
        if (!device.result.empty() && device.result != kHistorySucceeded) {
            line += "  " + ShownStoreText(device.result).utf8_string();
            if (!device.reason.empty()) line += ": " + OneLine(ShownStoreText(device.reason)).utf8_string();
        }
        std::printf("%s\n", line.c_str());
    }
}

}  // namespace

int PrintHistoryByRobot(HistoryFormat format, int limit) {
    StoredHistory history;
    if (!history.Open()) return HistoryUnreadable(format, history);
    // Only the robots are kept: the rows go through the builder one by one.
    RobotRecordsBuilder builder;
    std::vector<RobotSeen> seen;
    if (!history.ForEachRow([&](const UpdateHistoryRow& row) { builder.Add(row); }, 0,
                            FirmwareStore::HistoryOrder::OldestFirst) ||
        !history.ReadRobotsSeen(seen))
        return HistoryUnreadable(format, history);
    std::vector<RobotRecord> robots = builder.Finish(seen);
    if (limit > 0 && robots.size() > static_cast<size_t>(limit)) robots.resize(static_cast<size_t>(limit));
    if (format == HistoryFormat::Json) {
        JsonArrayOut array(stdout);
        for (const RobotRecord& robot : robots) array.Element(AsJson(robot));
        array.Close();
    } else if (format == HistoryFormat::Csv) {
        std::fputs(RobotRecordsCsvHeader().c_str(), stdout);
        for (const RobotRecord& robot : robots) std::fputs(RobotRecordCsvLines(robot).c_str(), stdout);
    } else if (robots.empty()) {
        std::printf("%s\n", _("No updates have been recorded yet.").utf8_string().c_str());
    } else {
        for (const RobotRecord& robot : robots) PrintRobot(robot);
    }
    return EXIT_OK;
}
