#include "store/UpdateHistory.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "store/FirmwareStore.h"
#include "store/FirmwareStoreSession.h"
#include "store/SqliteStatement.h"
#include "store/StoreFileCheck.h"
#include "store/StoreRefusal.h"

namespace {

const char kHistoryColumns[] =
    "started_utc, ended_utc, serial_number, device_type, port, version_before, version_after, source, sha256, "
    "result, reason, port_path";

// Rows read at once by ForEachHistoryRow: enough that the queries cost little beside the rows.
constexpr int kHistoryPageRows = 256;

bool BindRow(SqliteStatement& statement, const UpdateHistoryRow& row) {
    return statement.BindText(1, row.startedUtc) && statement.BindText(2, row.endedUtc) &&
           statement.BindText(3, row.serialNumber) && statement.BindText(4, row.deviceType) &&
           sqlite3_bind_int(statement.get(), 5, row.port) == SQLITE_OK && statement.BindText(6, row.versionBefore) &&
           statement.BindText(7, row.versionAfter) && statement.BindText(8, row.source) &&
           statement.BindText(9, row.sha256) && statement.BindText(10, row.result) &&
           statement.BindText(11, row.reason) && statement.BindText(12, row.portPath);
}

UpdateHistoryRow ReadRow(const SqliteStatement& statement) {
    UpdateHistoryRow row;
    row.id = sqlite3_column_int64(statement.get(), 0);
    row.startedUtc = statement.ColumnText(1);
    row.endedUtc = statement.ColumnText(2);
    row.serialNumber = statement.ColumnText(3);
    row.deviceType = statement.ColumnText(4);
    row.port = sqlite3_column_int(statement.get(), 5);
    row.versionBefore = statement.ColumnText(6);
    row.versionAfter = statement.ColumnText(7);
    row.source = statement.ColumnText(8);
    row.sha256 = statement.ColumnText(9);
    row.result = statement.ColumnText(10);
    row.reason = statement.ColumnText(11);
    row.portPath = statement.ColumnText(12);
    return row;
}

bool SameRow(const UpdateHistoryRow& a, const UpdateHistoryRow& b) {
    return a.startedUtc == b.startedUtc && a.endedUtc == b.endedUtc && a.serialNumber == b.serialNumber &&
           a.deviceType == b.deviceType && a.port == b.port && a.versionBefore == b.versionBefore &&
           a.versionAfter == b.versionAfter && a.source == b.source && a.sha256 == b.sha256 && a.result == b.result &&
           a.reason == b.reason && a.portPath == b.portPath;
}

}  // namespace

std::string UtcTimestampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // The text has a fixed width with the largest unit first, so comparing two of them as text
    // also compares them in time.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Error FirmwareStore::WriteHistory(const char* sql, const std::function<bool(SqliteStatement&)>& bind,
                                  const std::function<bool()>& readsBack) {
    int rc = Execute("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        SqliteStatement statement(m_db, sql);
        rc = bind(statement) && statement.Step() == SQLITE_DONE ? SQLITE_OK : FailureCode();
        if (rc != SQLITE_OK) m_error = sqlite3_errmsg(m_db);
    }
    if (rc == SQLITE_OK && !readsBack()) {
        rc = SQLITE_MISMATCH;
        m_error = "the history row did not read back as it was written";
    }
    if (rc == SQLITE_OK) rc = Execute("COMMIT");
    if (rc == SQLITE_OK) return Error();
    if (IsBusyResult(rc)) m_error = kStoreLockedWords;
    // Taken before the rollback, whose own calls would overwrite the system's error.
    const Error refusal = StoreRefusalOf(m_db, rc, m_error, m_path);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return refusal;
}

bool FirmwareStore::HistoryReadsBack(const UpdateHistoryRow& row) {
    SqliteStatement query(m_db, (std::string("SELECT rowid, ") + kHistoryColumns + " FROM history WHERE rowid = ?").c_str());
    if (!query.Ok() || sqlite3_bind_int64(query.get(), 1, row.id) != SQLITE_OK || query.Step() != SQLITE_ROW)
        return false;
    return SameRow(ReadRow(query), row);
}

Error FirmwareStore::AddHistory(UpdateHistoryRow& row) {
    Session session(*this);
    Error refusal = session.Usable();
    if (refusal.Ok()) {
        const std::string sql = std::string("INSERT INTO history (") + kHistoryColumns +
                                ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        refusal = WriteHistory(
            sql.c_str(), [&](SqliteStatement& insert) { return BindRow(insert, row); },
            [&] {
                row.id = sqlite3_last_insert_rowid(m_db);
                return HistoryReadsBack(row);
            });
    }
    if (refusal.Failed()) row.id = 0;
    return refusal;
}

Error FirmwareStore::SetHistoryVersionAfter(int64_t id, const std::string& version) {
    Session session(*this);
    const Error refusal = session.Usable();
    if (refusal.Failed()) return refusal;
    return WriteHistory(
        "UPDATE history SET version_after = ? WHERE rowid = ?",
        [&](SqliteStatement& update) {
            return update.BindText(1, version) && sqlite3_bind_int64(update.get(), 2, id) == SQLITE_OK;
        },
        [&] { return sqlite3_changes(m_db) == 1; });
}

Error FirmwareStore::CompleteHistory(const UpdateHistoryRow& row) {
    Session session(*this);
    const Error refusal = session.Usable();
    if (refusal.Failed()) return refusal;
    const std::string sql = std::string("UPDATE history SET (") + kHistoryColumns +
                            ") = (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) WHERE rowid = ?";
    return WriteHistory(
        sql.c_str(),
        [&](SqliteStatement& update) {
            return BindRow(update, row) && sqlite3_bind_int64(update.get(), 13, row.id) == SQLITE_OK;
        },
        [&] { return sqlite3_changes(m_db) == 1 && HistoryReadsBack(row); });
}

Error FirmwareStore::InterruptRunningHistory(std::vector<UpdateHistoryRow>& rows, const std::string& reason) {
    rows.clear();
    Session session(*this);
    const Error refusal = session.Usable();
    if (refusal.Failed()) return refusal;
    std::vector<UpdateHistoryRow> running;
    {
        SqliteStatement query(
            m_db, (std::string("SELECT rowid, ") + kHistoryColumns + " FROM history WHERE result = ? ORDER BY rowid")
                      .c_str());
        int step = query.Ok() && query.BindText(1, kHistoryRunning) ? SQLITE_ROW : FailureCode();
        while (step == SQLITE_ROW && (step = query.Step()) == SQLITE_ROW) running.push_back(ReadRow(query));
        if (step != SQLITE_DONE) return StoreRefusalOf(m_db, step, sqlite3_errmsg(m_db), m_path);
    }
    if (running.empty()) return Error();
    const Error marked = WriteHistory(
        "UPDATE history SET result = ?, reason = ? WHERE result = ?",
        [&](SqliteStatement& update) {
            return update.BindText(1, kHistoryInterrupted) && update.BindText(2, reason) &&
                   update.BindText(3, kHistoryRunning);
        },
        [&] { return sqlite3_changes(m_db) == static_cast<int>(running.size()); });
    if (marked.Failed()) return marked;
    for (UpdateHistoryRow& row : running) {
        row.result = kHistoryInterrupted;
        row.reason = reason;
    }
    rows = std::move(running);
    return Error();
}

int FirmwareStore::ReadHistory(std::vector<UpdateHistoryRow>& rows, int limit) {
    rows.clear();
    const int rc = ForEachHistoryRow([&](const UpdateHistoryRow& row) { rows.push_back(row); }, limit);
    if (rc != STORE_OK) rows.clear();
    return rc;
}

int FirmwareStore::ReadHistoryRows(const std::string& sql, const std::function<bool(SqliteStatement&)>& bind,
                                   std::vector<UpdateHistoryRow>& rows) {
    rows.clear();
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    SqliteStatement query(m_db, sql.c_str());
    if (!query.Ok() || !bind(query)) return STORE_NONE;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) rows.push_back(ReadRow(query));
    if (rc == SQLITE_DONE) return STORE_OK;
    rows.clear();
    return IsBusyResult(rc) ? STORE_BUSY : STORE_NONE;
}

int FirmwareStore::ForEachHistoryRow(const std::function<void(const UpdateHistoryRow&)>& each, int limit,
                                     HistoryOrder order) {
    // Each page starts after the last row of the one before: rows added meanwhile are not
    // met twice, and no page costs more than its own rows.
    const bool newestFirst = order == HistoryOrder::NewestFirst;
    const std::string sql = std::string("SELECT rowid, ") + kHistoryColumns + " FROM history WHERE rowid " +
                            (newestFirst ? "< ? ORDER BY rowid DESC" : "> ? ORDER BY rowid") + " LIMIT ?";
    int64_t after = newestFirst ? std::numeric_limits<int64_t>::max() : 0;
    int64_t left = limit > 0 ? limit : std::numeric_limits<int64_t>::max();
    std::vector<UpdateHistoryRow> page;
    while (left > 0) {
        const int wanted = static_cast<int>(std::min<int64_t>(left, kHistoryPageRows));
        const int rc = ReadHistoryRows(sql, [&](SqliteStatement& query) {
            return sqlite3_bind_int64(query.get(), 1, after) == SQLITE_OK &&
                   sqlite3_bind_int(query.get(), 2, wanted) == SQLITE_OK;
        }, page);
        if (rc != STORE_OK) return rc;
        for (const UpdateHistoryRow& row : page) each(row);
        if (page.size() < static_cast<size_t>(wanted)) break;
        left -= wanted;
        after = page.back().id;
    }
    return STORE_OK;
}

int FirmwareStore::CountHistory(int64_t& newestId, int64_t& count) {
    newestId = count = 0;
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    SqliteStatement query(m_db, "SELECT coalesce(max(rowid), 0), count(*) FROM history");
    const int rc = query.Step();
    if (rc != SQLITE_ROW) return IsBusyResult(rc) ? STORE_BUSY : STORE_NONE;
    newestId = sqlite3_column_int64(query.get(), 0);
    count = sqlite3_column_int64(query.get(), 1);
    return STORE_OK;
}

int FirmwareStore::ReadHistoryPage(int64_t newestId, int64_t offset, int count, std::vector<UpdateHistoryRow>& rows) {
    const std::string sql = std::string("SELECT rowid, ") + kHistoryColumns +
                            " FROM history WHERE rowid <= ? ORDER BY rowid DESC LIMIT ? OFFSET ?";
    return ReadHistoryRows(sql, [&](SqliteStatement& query) {
        return sqlite3_bind_int64(query.get(), 1, newestId) == SQLITE_OK &&
               sqlite3_bind_int(query.get(), 2, count) == SQLITE_OK &&
               sqlite3_bind_int64(query.get(), 3, offset) == SQLITE_OK;
    }, rows);
}
