#include "store/UpdateHistoryCsv.h"

#include <initializer_list>

namespace {

std::string Field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the text is doubled: a "b" becomes "a ""b""".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Line(std::initializer_list<std::string> fields) {
    std::string line;
    // A flag and not line.empty(), because an empty first field must still be followed by a comma.
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) line += ',';
        line += Field(field);
        first = false;
    }
    return line + "\r\n";
}

}  // namespace

std::string UpdateHistoryCsvHeader() {
    return "started,ended,serial number,device,port,version before,version after,source,sha256,result,reason,"
           "port path\r\n";
}

std::string UpdateHistoryCsvLine(const UpdateHistoryRow& stored) {
    const UpdateHistoryRow row = ShownHistoryRow(stored);
    return Line({row.startedUtc, row.endedUtc, row.serialNumber, row.deviceType, std::to_string(row.port),
                 row.versionBefore, row.versionAfter, row.source, row.sha256, row.result, row.reason, row.portPath});
}

std::string RobotRecordsCsvHeader() {
    return "serial number,needs a second look,state,last updated,last seen,device,port,version,result,reason\r\n";
}

std::string RobotRecordCsvLines(const RobotRecord& stored) {
    const RobotRecord robot = ShownRobotRecord(stored);
    const std::string look = robot.NeedsSecondLook() ? "yes" : "no";
    const std::string state = RobotStateText(robot);
    if (robot.devices.empty())
        return Line({robot.serialNumber, look, state, robot.lastUpdatedUtc, robot.lastSeenUtc, "", "", "", "", ""});
    std::string lines;
    for (const RobotDeviceRecord& device : robot.devices)
        lines += Line({robot.serialNumber, look, state, robot.lastUpdatedUtc, robot.lastSeenUtc, device.deviceType,
                       std::to_string(device.port), device.version, device.result, device.reason});
    return lines;
}
