#include "store/FirmwareStore.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <sys/stat.h>

#include <sqlite3.h>

#include <wx/log.h>

#include "store/DamagedFile.h"
#include "store/FirmwareStoreReports.h"
#include "store/FirmwareStoreSession.h"
#include "store/SqliteStatement.h"
#include "store/StoreFileCheck.h"
#include "store/StoreRefusal.h"

namespace {

// Files SQLite may keep beside the database; a damaged file's move with it.
const std::vector<std::string> kCompanionFiles = {"-journal", "-wal", "-shm"};

const char kCreateHistoryTable[] =
    "CREATE TABLE IF NOT EXISTS history (started_utc TEXT, ended_utc TEXT, serial_number TEXT, device_type TEXT, "
    "port INTEGER, version_before TEXT, version_after TEXT, source TEXT, sha256 TEXT, result TEXT, reason TEXT, "
    "port_path TEXT DEFAULT '');";

// The robot's USB port path came to the history after its table: a row of an older program
// has none. Programs before it name every column they write, so they keep using the file.
const char kAddHistoryPortPath[] = "ALTER TABLE history ADD COLUMN port_path TEXT DEFAULT '';";

const char kCreateRobotsSeenTable[] =
    "CREATE TABLE IF NOT EXISTS robots_seen (serial_number TEXT, first_seen_utc TEXT, last_seen_utc TEXT, "
    "devices TEXT, needed_update INTEGER);";

// Every query for a latest row finds it here, and one for versions reads nothing else: in the
// table, environment and latest come after the image, which SQLite would read past.
// The last list accepted under each key: its signing time keeps an older list from being
// taken again, its bytes and signature let a mirror carry it unchanged.
const char kCreateSignedListsTable[] =
    "CREATE TABLE IF NOT EXISTS signed_lists (key_id TEXT PRIMARY KEY, signed_at INTEGER, list BLOB, "
    "signature TEXT);";

// Every query for a latest row finds it here, and one for versions reads nothing else: in the
// table, environment and latest come after the image, which SQLite would read past.
const char kCreateLatestIndex[] =
    "CREATE INDEX IF NOT EXISTS files_latest ON files (environment, latest, device_type, version);";

}  // namespace

FirmwareStore::~FirmwareStore() { sqlite3_close(m_db); }

// The null handle is what makes PrepareOpened open the file anew. Closing twice does no harm,
// since sqlite3_close accepts null.
void FirmwareStore::Close() {
    sqlite3_close(m_db);
    m_db = nullptr;
}

// "/data/Firmware.db" gives "/data"; a bare "Firmware.db" has no slash and gives ".".
std::string FirmwareStore::Folder() const {
    const size_t slash = m_path.rfind('/');
    return slash == std::string::npos ? "." : m_path.substr(0, slash);
}

// Copies SQLite's message at once, because the next call on the connection may replace it. The
// ROLLBACK calls go straight to sqlite3_exec for that reason: m_error then still tells the failure
// that caused them.
int FirmwareStore::Execute(const char* sql) {
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) m_error = sqlite3_errmsg(m_db);
    return rc;
}

// A step can fail for the caller while the connection reports no error, or ROW or DONE. Those
// become SQLITE_ERROR, so that a failure is never passed on as a success.
int FirmwareStore::FailureCode() const {
    const int rc = sqlite3_errcode(m_db);
    return rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

int FirmwareStore::Open(const std::string& path, FirmwareStoreReports* reports, StoreCheck check) {
    Session session(*this);
    Close();
    m_path = path;
    m_reports = reports;
    m_check = check;
    m_toldCannotSave = false;
    m_unusableCode = ErrorCode::None;
    m_state = State::Pending;
    return session.Ready();
}

int FirmwareStore::Prepare() {
    const int result = PrepareOpened(true);
    if (result == STORE_BUSY) Close();  // nothing is known of the file yet: look again next time
    return result;
}

int FirmwareStore::PrepareOpened(bool mayMoveAside) {
    if (!m_db) {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(m_path.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            const Error refusal = StoreRefusalOf(db, rc, reason, m_path);
            sqlite3_close(db);  // SQLite hands out a handle even when opening fails
            MarkUnusable(reason, refusal);
            return STORE_NONE;
        }
        m_db = db;
        sqlite3_busy_timeout(m_db, m_busyWaitMs);
        NoteOpenedFile();
    }
    const StoreFileVerdict verdict = CheckStoreFile(m_db, m_check == StoreCheck::AtOpen);
    switch (verdict.kind) {
        case StoreFileVerdict::BUSY: return STORE_BUSY;
        case StoreFileVerdict::DAMAGED:
            if (mayMoveAside) return SetAside(verdict.reason);
            // A file damaged again at once is not one this program can mend: leave it be.
        {
            const std::string reason = "a new file in its place is damaged too (" + verdict.reason + ")";
            MarkUnusable(reason, Error(ErrorCode::StoreFailed, reason));
            return STORE_NONE;
        }
        case StoreFileVerdict::UNUSABLE:
            MarkUnusable(verdict.reason, Error(ErrorCode::StoreFailed, verdict.reason));
            return STORE_NONE;
        case StoreFileVerdict::USABLE: break;
    }
    const int rc = Migrate(verdict);
    if (IsBusyResult(rc)) return STORE_BUSY;
    if (rc != SQLITE_OK) {
        MarkUnusable(m_error, StoreRefusalOf(m_db, rc, m_error, m_path));
        return STORE_NONE;
    }
    m_state = State::Ready;
    if (sqlite3_db_readonly(m_db, "main") == 1) TellCannotSave("the file is read-only");
    return STORE_OK;
}

int FirmwareStore::Migrate(const StoreFileVerdict& verdict) {
    // A file of a newer program is left as it is (SQLite keeps its index current for us).
    if (verdict.schema > kFirmwareSchemaVersion ||
        (verdict.schema == kFirmwareSchemaVersion && verdict.hasHistoryTable && verdict.hasLatestIndex &&
         verdict.hasRobotsSeenTable && verdict.hasSignedBy && verdict.hasOrigin && verdict.hasSignedListsTable &&
         verdict.hasHistoryPortPath))
        return SQLITE_OK;
    std::string sql;
    if (verdict.schema <= 99)
        sql = "CREATE TABLE IF NOT EXISTS files (device_type TEXT, version TEXT, data BLOB, latest INTEGER, "
              "environment TEXT, signed_by TEXT DEFAULT '', origin TEXT DEFAULT '');";
    else if (verdict.schema == 100 && !verdict.hasEnvironment)
        // Every row of the older schema thereby belongs to the "blocko" environment.
        sql = "ALTER TABLE files ADD COLUMN environment TEXT DEFAULT 'blocko';";
    // An image stored before 105 came from no signed list.
    if (verdict.hasFilesTable && !verdict.hasSignedBy) sql += "ALTER TABLE files ADD COLUMN signed_by TEXT DEFAULT '';";
    // Nor is it known where it came from: its history rows name it as downloaded firmware.
    if (verdict.hasFilesTable && !verdict.hasOrigin) sql += "ALTER TABLE files ADD COLUMN origin TEXT DEFAULT '';";
    // The history came with 102, the index with 103, the robots seen with 104, the signed lists with 105.
    if (verdict.hasHistoryTable && !verdict.hasHistoryPortPath) sql += kAddHistoryPortPath;
    sql += kCreateHistoryTable;
    sql += kCreateLatestIndex;
    sql += kCreateRobotsSeenTable;
    sql += kCreateSignedListsTable;
    sql += " PRAGMA user_version = " + std::to_string(kFirmwareSchemaVersion) + ";";
    int rc = Execute("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = Execute(sql.c_str());
    if (rc == SQLITE_OK) rc = Execute("COMMIT");
    if (rc != SQLITE_OK) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

int FirmwareStore::SetAside(const std::string& reason) {
    Close();
    std::string error;
    const std::string keptAs = SetDamagedFileAside(m_path, error, kCompanionFiles);
    if (keptAs.empty()) {
        const std::string why = "the file is damaged (" + reason + ") and could not be renamed: " + error;
        MarkUnusable(why, Error(ErrorCode::StoreFailed, why));
        return STORE_NONE;
    }
    if (m_reports) m_reports->StoreSetAside(m_path, keptAs, reason);
    return PrepareOpened(false);
}

void FirmwareStore::MarkUnusable(const std::string& reason, const Error& refusal) {
    Close();
    m_state = State::Unusable;
    m_unusableCode = refusal.Code();
    m_unusableDetail = refusal.Detail();
    TellCannotSave(reason);
}

Error FirmwareStore::NotReadyRefusal(int ready) const {
    if (ready == STORE_BUSY) return Error(ErrorCode::StoreLocked, kStoreLockedWords);
    if (m_unusableCode != ErrorCode::None) return Error(m_unusableCode, m_unusableDetail);
    return Error(ErrorCode::StoreFailed, "the store cannot be used");
}

void FirmwareStore::NoteOpenedFile() {
    struct stat opened {};
    // A path that names no file of its own (SQLite's ":memory:") is never taken for a moved one.
    const bool known = stat(m_path.c_str(), &opened) == 0;
    m_openedDevice = known ? opened.st_dev : 0;
    m_openedInode = known ? opened.st_ino : 0;
}

bool FirmwareStore::OpenFileStillAtPath() const {
    if (!m_db || m_openedInode == 0) return true;
    struct stat now {};
    return stat(m_path.c_str(), &now) == 0 && now.st_dev == m_openedDevice && now.st_ino == m_openedInode;
}

int FirmwareStore::ReopenMovedFile() {
    Close();
    m_state = State::Pending;
    const int result = Prepare();
    if (m_reports) m_reports->StoreReopened(m_path);
    return result;
}

void FirmwareStore::TellCannotSave(const std::string& reason) {
    if (m_toldCannotSave) return;
    m_toldCannotSave = true;
    if (m_reports) m_reports->StoreCannotSave(reason, Folder());
}

// The environment has its own lock, so reading or changing it does not wait for a database
// operation. The overloads without an environment take a copy first, and a change made after that
// does not affect the running query.
void FirmwareStore::SetEnvironment(const std::string& key) {
    std::lock_guard<std::mutex> hold(m_environmentLock);
    m_environment = key;
}

std::string FirmwareStore::GetEnvironment() {
    std::lock_guard<std::mutex> hold(m_environmentLock);
    return m_environment;
}

Error FirmwareStore::StoreFirmware(const std::string& deviceType, const std::string& version,
                                   const std::string& environment, const uint8_t* bytes, size_t length,
                                   const std::string& signedBy, const std::string& origin) {
    Session session(*this);
    Error refusal = session.Usable();
    if (refusal.Failed()) {
        if (refusal.Code() == ErrorCode::StoreLocked) TellCannotSave(kStoreLockedWords);
        return refusal;
    }
    int rc = Execute("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        SqliteStatement clear(m_db, "UPDATE files SET latest = 0 WHERE device_type = ? AND environment = ?");
        const bool bound = clear.BindText(1, deviceType) && clear.BindText(2, environment);
        rc = bound && clear.Step() == SQLITE_DONE ? SQLITE_OK : FailureCode();
    }
    int64_t rowid = 0;
    if (rc == SQLITE_OK) rc = WriteLatest(deviceType, version, environment, bytes, length, signedBy, origin, rowid);
    if (rc == SQLITE_OK) rc = KeepNewestVersions(deviceType, environment);
    if (rc != SQLITE_OK) m_error = sqlite3_errmsg(m_db);
    // A success is only told for a row that the program's own query finds again.
    if (rc == SQLITE_OK && !ReadsBack(deviceType, version, environment, bytes, length, rowid)) {
        rc = SQLITE_MISMATCH;
        m_error = "the stored image did not read back as it was written";
    }
    if (rc == SQLITE_OK) rc = Execute("COMMIT");
    if (rc == SQLITE_OK) {
        ReclaimSpace();
        return Error();
    }

    refusal = StoreRefusalOf(m_db, rc, m_error, m_path);
    // Either both rows change or neither: a pair must never be left without its latest row.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    TellCannotSave(IsBusyResult(rc) ? std::string(kStoreLockedWords) : m_error);
    return refusal;
}

// Runs on the same connection before the commit, so it sees the rows just written. An empty image
// is compared by size alone, since memcmp must not be given the null pointer an empty vector may
// have.
bool FirmwareStore::ReadsBack(const std::string& deviceType, const std::string& version,
                              const std::string& environment, const uint8_t* bytes, size_t length, int64_t rowid) {
    SqliteStatement query(m_db,
                          "SELECT rowid, version, data FROM files WHERE device_type = ? AND environment = ? AND latest = 1");
    if (!query.BindText(1, deviceType) || !query.BindText(2, environment) || query.Step() != SQLITE_ROW) return false;
    const std::vector<uint8_t> data = query.ColumnBlob(2);
    const bool same = sqlite3_column_int64(query.get(), 0) == rowid &&
                      query.ColumnText(1) == version && data.size() == length &&
                      (length == 0 || std::memcmp(data.data(), bytes, length) == 0);
    // The columns were compared before this second step, which moves the query off its row.
    return same && query.Step() == SQLITE_DONE;  // and it is the only latest row of its pair
}

// On STORE_OK the query still stands on the found row, and the caller reads its columns from
// there. A pair without a latest image is an ordinary STORE_NONE and is not logged; a failed query
// gives the same result, but is.
int FirmwareStore::FindLatest(SqliteStatement& query, const std::string& deviceType, const std::string& environment) {
    if (!query.BindText(1, deviceType) || !query.BindText(2, environment)) return STORE_NONE;
    const int rc = query.Step();
    if (rc == SQLITE_ROW) return STORE_OK;
    if (IsBusyResult(rc)) return STORE_BUSY;
    if (rc != SQLITE_DONE) wxLogError("Firmware store: %s", sqlite3_errmsg(m_db));
    return STORE_NONE;
}

int FirmwareStore::GetLatestFirmware(const std::string& deviceType, std::string* version,
                                     std::vector<uint8_t>& bytes) {
    return GetLatestFirmware(deviceType, GetEnvironment(), version, bytes);
}

int FirmwareStore::GetLatestFirmware(const std::string& deviceType, const std::string& environment,
                                     std::string* version, std::vector<uint8_t>& bytes, std::string* signedBy,
                                     std::string* origin) {
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    SqliteStatement query(m_db, "SELECT version, data, signed_by, origin FROM files WHERE device_type = ? "
                                "AND environment = ? AND latest = 1");
    const int found = FindLatest(query, deviceType, environment);
    if (found != STORE_OK) return found;
    if (version) *version = query.ColumnText(0);
    bytes = query.ColumnBlob(1);
    if (signedBy) *signedBy = query.ColumnText(2);
    if (origin) *origin = query.ColumnText(3);
    return STORE_OK;
}

int FirmwareStore::ListLatest(std::vector<LatestImageKey>& keys) {
    keys.clear();
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    SqliteStatement query(m_db, "SELECT device_type, environment, version FROM files WHERE latest = 1 "
                                "ORDER BY device_type, environment");
    const int result =
        ReadRows(query, [&] { keys.push_back({query.ColumnText(0), query.ColumnText(1), query.ColumnText(2)}); });
    // A read that broke off halfway is emptied, so that part of the list is never taken for the
    // whole.
    if (result != STORE_OK) keys.clear();
    return result;
}

int FirmwareStore::ReadLatestVersions(const std::string& environment, std::map<std::string, std::string>& versions) {
    versions.clear();
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    SqliteStatement query(m_db, "SELECT device_type, version FROM files WHERE environment = ? AND latest = 1");
    if (!query.BindText(1, environment)) return STORE_NONE;
    const int result = ReadRows(query, [&] { versions[query.ColumnText(0)] = query.ColumnText(1); });
    if (result != STORE_OK) versions.clear();
    return result;
}

// The callback reads the current row through the same query, so it must not step or reset it.
int FirmwareStore::ReadRows(SqliteStatement& query, const std::function<void()>& row) {
    int rc = query.Step();
    for (; rc == SQLITE_ROW; rc = query.Step()) row();
    if (rc == SQLITE_DONE) return STORE_OK;
    if (IsBusyResult(rc)) return STORE_BUSY;
    wxLogError("Firmware store: %s", sqlite3_errmsg(m_db));
    return STORE_NONE;
}

// The first session ends before the pages are read, so other operations are not held up by the
// long read. False does not prove the file sound: it is also the answer when the store was not
// ready or now has another path.
bool FirmwareStore::CheckIntegrity() {
    std::string path;
    {
        Session session(*this);
        if (session.Ready() != STORE_OK) return false;
        path = m_path;
    }
    const StoreFileVerdict verdict = CheckPagesOf(path);
    if (verdict.kind != StoreFileVerdict::DAMAGED) return false;
    Session session(*this);
    // The file may have been set aside meanwhile, or the store given another one.
    if (session.Ready() != STORE_OK || m_path != path) return false;
    SetAside(verdict.reason);
    return true;
}

StoreFileVerdict FirmwareStore::CheckPagesOf(const std::string& path) {
    StoreFileVerdict verdict;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return verdict;  // the store's own connection says what is wrong with such a file
    }
    sqlite3_busy_timeout(db, kStoreBusyTimeoutMs.ms);
    bool stopped;
    {
        std::lock_guard<std::mutex> hold(m_checkLock);
        stopped = m_checkStopped;
        if (!stopped) m_checkDb = db;
    }
    if (!stopped) verdict = CheckStorePages(db);
    {
        std::lock_guard<std::mutex> hold(m_checkLock);
        m_checkDb = nullptr;
    }
    sqlite3_close(db);
    return verdict;
}

// Both steps are needed: the flag stops a check that has not yet published its connection, the
// interrupt one that is already reading. The flag is not cleared again, so later checks skip the
// page read.
void FirmwareStore::StopIntegrityCheck() {
    std::lock_guard<std::mutex> hold(m_checkLock);
    m_checkStopped = true;
    if (m_checkDb) sqlite3_interrupt(m_checkDb);
}

int FirmwareStore::GetLatestVersion(const std::string& deviceType, const std::string& environment,
                                    std::string& version, std::string* signedBy) {
    Session session(*this);
    const int ready = session.Ready();
    if (ready != STORE_OK) return ready;
    // Without the key the index alone answers; with it the row is read, never its image.
    SqliteStatement query(m_db, signedBy ? "SELECT version, signed_by FROM files WHERE device_type = ? AND "
                                           "environment = ? AND latest = 1"
                                         : "SELECT version FROM files WHERE device_type = ? AND environment = ? AND "
                                           "latest = 1");
    const int found = FindLatest(query, deviceType, environment);
    if (found == STORE_OK) {
        version = query.ColumnText(0);
        if (signedBy) *signedBy = query.ColumnText(1);
    }
    return found;
}

int FirmwareStore::GetLatestVersion(const std::string& deviceType, std::string& version) {
    return GetLatestVersion(deviceType, GetEnvironment(), version);
}

// A ready store has been migrated, so its number is at least 104 and 0 can only mean that it was
// not read.
int FirmwareStore::GetUserVersion() {
    Session session(*this);
    if (session.Ready() != STORE_OK) return 0;
    SqliteStatement query(m_db, "PRAGMA user_version");
    return query.Step() == SQLITE_ROW ? sqlite3_column_int(query.get(), 0) : 0;
}
