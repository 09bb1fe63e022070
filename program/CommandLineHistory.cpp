/*
 * Reads update rows from the store and prints them, either as one JSON array or as one line of
 * text per row. ReadStoredHistory opens the store, reads, and reports a failure itself, so its
 * callers only have to return an exit code. The JSON keeps the stored English words, while the
 * text form passes them through ShownText and HistoryDeviceName for the user's language.
 */
#include "program/CommandLineHistory.h"

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "app/UserFolders.h"
#include "store/FirmwareStore.h"
#include "store/UpdateHistory.h"

namespace {

// Empty versions and reasons stay empty strings here; only AsLine puts "?" in place of a missing
// version.
nlohmann::json AsJson(const UpdateHistoryRow& row) {
    return {{"started", row.startedUtc},
            {"ended", row.endedUtc},
            {"serial_number", row.serialNumber},
            {"device", row.deviceType},
            {"port", row.port},
            {"version_before", row.versionBefore},
            {"version_after", row.versionAfter},
            {"source", row.source},
            {"sha256", row.sha256},
            {"result", row.result},
            {"reason", row.reason}};
}

// A row with no version before, 1.2 after and a reason ends in the form "? -> 1.2  result:
// reason"; without a reason the colon is left out too.
std::string AsLine(const UpdateHistoryRow& row) {
    std::string line = row.startedUtc + "  " + HistoryDeviceName(row.deviceType, row.port);
    line += "  " + (row.versionBefore.empty() ? "?" : row.versionBefore) + " -> " +
            (row.versionAfter.empty() ? "?" : row.versionAfter) + "  " +
            ShownText(wxString::FromUTF8(row.result)).utf8_string();
    if (!row.reason.empty()) line += ": " + ShownText(wxString::FromUTF8(row.reason)).utf8_string();
    return line;
}

}  // namespace

std::string HistoryDeviceName(const std::string& deviceType, int port) {
    // Type 0 means the stored name is not in the catalog. The name is then shown as stored, with
    // the port number added when there is one: "X" on port 4 becomes "X 4".
    const int type = GetDeviceType(deviceType);
    // The history keeps English; the name is in the user's words.
    if (type != 0) return StepDeviceName(type, port).utf8_string();
    return port > 0 ? deviceType + " " + std::to_string(port) : deviceType;
}

bool ReadStoredHistory(std::vector<UpdateHistoryRow>& rows, int limit, std::vector<RobotSeen>* seen) {
    const std::string folder = DataDirectory();
    EnsureDirectoryExists(folder);
    FirmwareStore store;
    // Only a history that cannot be read has every page of the file checked: a damaged file
    // is then set aside as at any start, and the fresh one has no history yet.
    const int opened = store.Open(folder + "/Firmware.db", nullptr, StoreCheck::Later);
    // A failed open puts its own code into read, which skips the steps below and leads to the
    // message.
    int read = opened == STORE_OK ? store.ReadHistory(rows, limit) : opened;
    if (read == STORE_NONE && opened == STORE_OK && store.CheckIntegrity()) read = store.ReadHistory(rows, limit);
    // Runs after the rows were read, so a failure here returns false with rows possibly filled
    // already; callers must not use them then.
    if (read == STORE_OK && seen) read = store.ReadRobotsSeen(*seen);
    if (read == STORE_OK) return true;
    std::fprintf(stderr, "%s\n",
                 wxString::Format(_("The update history in %s cannot be read."),
                                  wxString::FromUTF8(folder + "/Firmware.db"))
                     .utf8_string()
                     .c_str());
    return false;
}

int PrintHistory(bool json, int limit) {
    std::vector<UpdateHistoryRow> rows;
    if (!ReadStoredHistory(rows, limit)) return 1;
    if (json) {
        // Created as an array so that an empty history prints [] and not null.
        nlohmann::json all = nlohmann::json::array();
        for (const UpdateHistoryRow& row : rows) all.push_back(AsJson(row));
        std::printf("%s\n", all.dump(2).c_str());
    } else {
        for (const UpdateHistoryRow& row : rows) std::printf("%s\n", AsLine(row).c_str());
    }
    return 0;
}
