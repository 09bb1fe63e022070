// The signed lists a store remembers, and the images read by version for a mirror that
// carries such a list unchanged.
#include <sqlite3.h>

#include <wx/log.h>

#include "store/FirmwareStore.h"
#include "store/FirmwareStoreSession.h"
#include "store/SqliteStatement.h"
#include "store/StoreFileCheck.h"

int FirmwareStore::ReadSignedList(const std::string& keyId, SignedList& list) {
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    SqliteStatement query(m_db, "SELECT signed_at, list, signature FROM signed_lists WHERE key_id = ?");
    if (!query.BindText(1, keyId)) return STORE_NONE;
    const int rc = query.Step();
    if (rc == SQLITE_ROW) {
        list.keyId = keyId;
        list.signedAt = sqlite3_column_int64(query.get(), 0);
        list.list = query.ColumnBlob(1);
        list.signature = query.ColumnText(2);
        return STORE_OK;
    }
    if (IsBusyResult(rc)) return STORE_BUSY;
    if (rc != SQLITE_DONE) wxLogError("Firmware store: %s", sqlite3_errmsg(m_db));
    return STORE_NONE;
}

int FirmwareStore::KeepSignedList(const SignedList& list) {
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    SqliteStatement write(m_db, "INSERT OR REPLACE INTO signed_lists (key_id, signed_at, list, signature) "
                                "VALUES (?, ?, ?, ?)");
    const bool bound = write.BindText(1, list.keyId) &&
                       sqlite3_bind_int64(write.get(), 2, list.signedAt) == SQLITE_OK &&
                       sqlite3_bind_blob64(write.get(), 3, list.list.empty() ? "" : static_cast<const void*>(list.list.data()),
                                           list.list.size(), SQLITE_STATIC) == SQLITE_OK &&
                       write.BindText(4, list.signature);
    const int rc = bound ? write.Step() : SQLITE_ERROR;
    if (rc == SQLITE_DONE) return STORE_OK;
    wxLogError("Firmware store: the signed list of key %s was not kept: %s", list.keyId, sqlite3_errmsg(m_db));
    return IsBusyResult(rc) ? STORE_BUSY : STORE_NONE;
}

int FirmwareStore::GetFirmware(const std::string& deviceType, const std::string& environment,
                               const std::string& version, std::vector<uint8_t>& bytes) {
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    SqliteStatement query(m_db, "SELECT data FROM files WHERE device_type = ? AND environment = ? AND version = ? "
                                "ORDER BY rowid DESC LIMIT 1");
    if (!query.BindText(1, deviceType) || !query.BindText(2, environment) || !query.BindText(3, version))
        return STORE_NONE;
    const int rc = query.Step();
    if (rc == SQLITE_ROW) {
        bytes = query.ColumnBlob(0);
        return STORE_OK;
    }
    return IsBusyResult(rc) ? STORE_BUSY : STORE_NONE;
}
