#include "store/RobotsSeen.h"

#include <sstream>

#include "lib/error/Error.h"
#include "store/FirmwareStore.h"
#include "store/FirmwareStoreSession.h"
#include "store/SqliteStatement.h"
#include "store/StoreFileCheck.h"

// Nothing is escaped: a device type must hold no tab and no line break, and a version no line
// break, or the line will not read back as it was.
std::string SeenDevicesText(const std::vector<SeenDevice>& devices) {
    std::string text;
    for (const SeenDevice& device : devices)
        text += device.deviceType + "\t" + std::to_string(device.port) + "\t" + device.version + "\n";
    return text;
}

std::vector<SeenDevice> SeenDevicesOf(const std::string& text) {
    std::vector<SeenDevice> devices;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find('\t');
        // For "MOTOR<tab>4<tab>9" the tabs are at 5 and 7, giving port "4" and version "9". The
        // version is everything after the second tab, so it may be empty.
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos || first == 0) continue;
        const std::string port = line.substr(first + 1, second - first - 1);
        // At most two digits are let through, so std::stoi can neither throw nor overflow.
        if (port.empty() || port.size() > 2 || port.find_first_not_of("0123456789") != std::string::npos) continue;
        devices.push_back({line.substr(0, first), std::stoi(port), line.substr(second + 1)});
    }
    return devices;
}

Error FirmwareStore::RecordRobotSeen(RobotSeen& robot) {
    Session session(*this);
    const Error refusal = session.Usable();
    if (refusal.Failed()) return refusal;
    if (robot.id == 0 && !robot.serialNumber.empty()) {
        SqliteStatement find(m_db, "SELECT rowid, first_seen_utc FROM robots_seen WHERE serial_number = ? LIMIT 1");
        if (find.Ok() && find.BindText(1, robot.serialNumber) && find.Step() == SQLITE_ROW) {
            robot.id = sqlite3_column_int64(find.get(), 0);
            robot.firstSeenUtc = find.ColumnText(1);
        }
    }
    const bool known = robot.id != 0;
    if (!known) robot.firstSeenUtc = robot.lastSeenUtc;
    const std::string devices = SeenDevicesText(robot.devices);
    const char* sql = known ? "UPDATE robots_seen SET last_seen_utc = ?1, devices = ?2, needed_update = ?3 "
                              "WHERE rowid = ?4"
                            : "INSERT INTO robots_seen (last_seen_utc, devices, needed_update, serial_number, "
                              "first_seen_utc) VALUES (?1, ?2, ?3, ?4, ?1)";
    const Error written = WriteHistory(
        sql,
        [&](SqliteStatement& write) {
            const bool common = write.BindText(1, robot.lastSeenUtc) && write.BindText(2, devices) &&
                                sqlite3_bind_int(write.get(), 3, robot.neededUpdate ? 1 : 0) == SQLITE_OK;
            return common && (known ? sqlite3_bind_int64(write.get(), 4, robot.id) == SQLITE_OK
                                    : write.BindText(4, robot.serialNumber));
        },
        [&] {
            if (!known) robot.id = sqlite3_last_insert_rowid(m_db);
            return sqlite3_changes(m_db) == 1;
        });
    if (written.Failed() && !known) robot.id = 0;
    return written;
}

int FirmwareStore::ReadRobotsSeen(std::vector<RobotSeen>& robots) {
    robots.clear();
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    SqliteStatement query(m_db, "SELECT rowid, serial_number, first_seen_utc, last_seen_utc, devices, needed_update "
                                "FROM robots_seen ORDER BY rowid");
    if (!query.Ok()) return STORE_NONE;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
        RobotSeen robot;
        robot.id = sqlite3_column_int64(query.get(), 0);
        robot.serialNumber = query.ColumnText(1);
        robot.firstSeenUtc = query.ColumnText(2);
        robot.lastSeenUtc = query.ColumnText(3);
        robot.devices = SeenDevicesOf(query.ColumnText(4));
        robot.neededUpdate = sqlite3_column_int(query.get(), 5) != 0;
        robots.push_back(std::move(robot));
    }
    if (rc == SQLITE_DONE) return STORE_OK;
    // The rows read before the error are dropped, so a caller never takes a partial list for the
    // whole.
    robots.clear();
    return IsBusyResult(rc) ? STORE_BUSY : STORE_NONE;
}
