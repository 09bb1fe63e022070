// How the store keeps its size bounded by the device types, not by what lists have named:
// an image already held is not written again, only the newest versions of a pair stay, and
// the room of removed images goes back to the file system.
#include <sqlite3.h>

#include <wx/log.h>

#include "store/FirmwareStore.h"
#include "store/SqliteStatement.h"

int64_t FirmwareStore::FindSameImage(const std::string& deviceType, const std::string& environment,
                                     const uint8_t* bytes, size_t length) {
    // The length is compared first, so only an image of the same size is read.
    SqliteStatement query(m_db, "SELECT rowid FROM files WHERE device_type = ? AND environment = ? AND "
                                "length(data) = ? AND data = ? ORDER BY rowid DESC LIMIT 1");
    const bool bound = query.BindText(1, deviceType) && query.BindText(2, environment) &&
                       sqlite3_bind_int64(query.get(), 3, static_cast<sqlite3_int64>(length)) == SQLITE_OK &&
                       sqlite3_bind_blob64(query.get(), 4, length ? static_cast<const void*>(bytes) : "", length,
                                           SQLITE_STATIC) == SQLITE_OK;
    if (!bound) return -1;
    const int rc = query.Step();
    if (rc == SQLITE_ROW) return sqlite3_column_int64(query.get(), 0);
    return rc == SQLITE_DONE ? 0 : -1;
}

int FirmwareStore::WriteLatest(const std::string& deviceType, const std::string& version,
                               const std::string& environment, const uint8_t* bytes, size_t length,
                               const std::string& signedBy, const std::string& origin, int64_t& rowid) {
    rowid = FindSameImage(deviceType, environment, bytes, length);
    if (rowid < 0) return FailureCode();
    if (rowid > 0) {
        wxLogMessage("Firmware store: %s for %s already holds this image; it is now version %s", deviceType,
                     environment, version);
        // The row becomes the newest, so that keeping the newest rows keeps it.
        SqliteStatement relabel(m_db, "UPDATE files SET version = ?, latest = 1, signed_by = ?, origin = ?, "
                                      "rowid = (SELECT max(rowid) + 1 FROM files) WHERE rowid = ?");
        const bool bound = relabel.BindText(1, version) && relabel.BindText(2, signedBy) && relabel.BindText(3, origin) &&
                           sqlite3_bind_int64(relabel.get(), 4, rowid) == SQLITE_OK;
        if (!bound || relabel.Step() != SQLITE_DONE) return FailureCode();
        SqliteStatement newest(m_db, "SELECT max(rowid) FROM files");
        if (newest.Step() != SQLITE_ROW) return FailureCode();
        rowid = sqlite3_column_int64(newest.get(), 0);
        return SQLITE_OK;
    }
    SqliteStatement insert(m_db,
                           "INSERT INTO files (device_type, environment, version, data, latest, signed_by, origin) "
                           "VALUES (?, ?, ?, ?, 1, ?, ?)");
    const bool bound = insert.BindText(1, deviceType) && insert.BindText(2, environment) &&
                       insert.BindText(3, version) &&
                       sqlite3_bind_blob64(insert.get(), 4, length ? static_cast<const void*>(bytes) : "", length,
                                           SQLITE_TRANSIENT) == SQLITE_OK &&
                       insert.BindText(5, signedBy) && insert.BindText(6, origin);
    if (!bound || insert.Step() != SQLITE_DONE) return FailureCode();
    rowid = sqlite3_last_insert_rowid(m_db);
    return SQLITE_OK;
}

int FirmwareStore::KeepNewestVersions(const std::string& deviceType, const std::string& environment) {
    SqliteStatement prune(m_db, "DELETE FROM files WHERE device_type = ?1 AND environment = ?2 AND rowid NOT IN "
                                "(SELECT rowid FROM files WHERE device_type = ?1 AND environment = ?2 "
                                "ORDER BY latest DESC, rowid DESC LIMIT ?3)");
    const bool bound = prune.BindText(1, deviceType) && prune.BindText(2, environment) &&
                       sqlite3_bind_int(prune.get(), 3, kKeptVersions) == SQLITE_OK;
    if (!bound || prune.Step() != SQLITE_DONE) return FailureCode();
    const int removed = sqlite3_changes(m_db);
    if (removed > 0) wxLogMessage("Firmware store: %d older versions of %s for %s removed", removed, deviceType, environment);
    return SQLITE_OK;
}

namespace {

long long PragmaNumber(sqlite3* db, const char* sql) {
    SqliteStatement query(db, sql);
    return query.Step() == SQLITE_ROW ? sqlite3_column_int64(query.get(), 0) : 0;
}

}  // namespace

void FirmwareStore::ReclaimSpace() {
    const long long unused = PragmaNumber(m_db, "PRAGMA freelist_count") * PragmaNumber(m_db, "PRAGMA page_size");
    if (unused <= kReclaimFreeBytes) return;
    // Not worth a failure: the rows are right either way, and the next store tries again.
    if (Execute("VACUUM") != SQLITE_OK) wxLogMessage("Firmware store: unused room not reclaimed: %s", m_error);
}
