#include "store/FirmwareStore.h"

#include <sqlite3.h>

#include <wx/log.h>

namespace {

// How long a statement waits for another connection to the file (another program reading
// it, say) to let go of its lock before it gives up with "database is locked".
const int kStoreBusyTimeoutMs = 5000;

// A prepared statement that is finalized however its scope is left.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            wxLogError("Firmware store: %s", sqlite3_errmsg(db));
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    bool BindText(int index, const std::string& text) {
        return sqlite3_bind_text(m_stmt, index, text.c_str(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    // The first row, if any: true when a row with `columns` columns is available.
    bool StepRow(int columns) {
        return sqlite3_step(m_stmt) == SQLITE_ROW && sqlite3_data_count(m_stmt) == columns;
    }
    std::string ColumnText(int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace

FirmwareStore::~FirmwareStore() { sqlite3_close(m_db); }

int FirmwareStore::Execute(const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) wxLogError("Firmware store: %s", error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return rc == SQLITE_OK ? 0 : 1;
}

int FirmwareStore::Open(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);  // SQLite hands out a handle even when opening fails
        return 1;
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, kStoreBusyTimeoutMs);
    const int schema = GetUserVersion();
    if (schema <= 99)
        return Execute(
            "CREATE TABLE IF NOT EXISTS files (device_type TEXT, version TEXT, data BLOB, latest INTEGER, "
            "environment TEXT); PRAGMA user_version = 101;");
    if (schema == 100) {
        if (Execute("ALTER TABLE files ADD COLUMN environment TEXT DEFAULT 'blocko'") != 0) return 1;
        return Execute("PRAGMA user_version = 101");
    }
    return 0;
}

void FirmwareStore::SetEnvironment(const std::string& key) {
    std::lock_guard<std::mutex> hold(m_environmentLock);
    m_environment = key;
}

std::string FirmwareStore::GetEnvironment() {
    std::lock_guard<std::mutex> hold(m_environmentLock);
    return m_environment;
}

int FirmwareStore::StoreFirmware(const std::string& deviceType, const std::string& version,
                                 const std::string& environment, const uint8_t* bytes, size_t length) {
    if (!m_db || Execute("BEGIN TRANSACTION") != 0) return 1;
    bool ok;
    {
        Statement clear(m_db, "UPDATE files SET latest = 0 WHERE device_type = ? AND environment = ?");
        ok = clear.Ok() && clear.BindText(1, deviceType) && clear.BindText(2, environment) &&
             sqlite3_step(clear.get()) == SQLITE_DONE;
    }
    if (ok) {
        Statement insert(m_db,
                         "INSERT INTO files (device_type, environment, version, data, latest) VALUES (?, ?, ?, ?, ?)");
        ok = insert.Ok() && insert.BindText(1, deviceType) && insert.BindText(2, environment) &&
             insert.BindText(3, version) &&
             sqlite3_bind_blob64(insert.get(), 4, length ? static_cast<const void*>(bytes) : "", length, SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_bind_int(insert.get(), 5, 1) == SQLITE_OK && sqlite3_step(insert.get()) == SQLITE_DONE;
    }
    // Either both rows change or neither: a pair must never be left without its latest row.
    if (ok && Execute("COMMIT") == 0) return 0;
    wxLogError("Firmware store: %s %s for %s was not stored", deviceType, version, environment);
    Execute("ROLLBACK");
    return 1;
}

int FirmwareStore::GetLatestFirmware(const std::string& deviceType, std::string* version,
                                     std::vector<uint8_t>& bytes) {
    Statement query(m_db, "SELECT version, data FROM files WHERE device_type = ? AND environment = ? AND latest = 1");
    if (!query.Ok() || !query.BindText(1, deviceType) || !query.BindText(2, GetEnvironment()) ||
        !query.StepRow(2))
        return 1;
    if (version) *version = query.ColumnText(0);
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(query.get(), 1));
    if (data)
        bytes.assign(data, data + sqlite3_column_bytes(query.get(), 1));
    else
        bytes.clear();  // a zero-length blob reads back as no pointer
    return 0;
}

int FirmwareStore::GetLatestVersion(const std::string& deviceType, const std::string& environment,
                                    std::string& version) {
    Statement query(m_db, "SELECT version FROM files WHERE device_type = ? AND environment = ? AND latest = 1");
    if (!query.Ok() || !query.BindText(1, deviceType) || !query.BindText(2, environment) || !query.StepRow(1))
        return 1;
    version = query.ColumnText(0);
    return 0;
}

int FirmwareStore::GetLatestVersion(const std::string& deviceType, std::string& version) {
    return GetLatestVersion(deviceType, GetEnvironment(), version);
}

int FirmwareStore::GetUserVersion() {
    Statement query(m_db, "PRAGMA user_version");
    return query.Ok() && query.StepRow(1) ? sqlite3_column_int(query.get(), 0) : 0;
}
