#include "store/UpdateHistoryCsv.h"

namespace {

std::string Field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string UpdateHistoryCsv(const std::vector<UpdateHistoryRow>& rows) {
    std::string csv =
        "started,ended,serial number,device,port,version before,version after,source,sha256,result,reason\r\n";
    for (const UpdateHistoryRow& row : rows) {
        const std::string fields[] = {row.startedUtc,   row.endedUtc,   row.serialNumber, row.deviceType,
                                      std::to_string(row.port), row.versionBefore, row.versionAfter, row.source,
                                      row.sha256,       row.result,     row.reason};
        bool first = true;
        for (const std::string& field : fields) {
            if (!first) csv += ',';
            csv += Field(field);
            first = false;
        }
        csv += "\r\n";
    }
    return csv;
}
