#pragma once
// Every firmware image the program has downloaded, in the SQLite file "Firmware.db":
// one table `files`, images kept per device type key and environment, exactly one row
// of each (device_type, environment) pair marked latest; and the table `history`, one row
// per update the program started; and the table `robots_seen`, one row per robot scanned.
// The index `files_latest` holds environment, latest,
// device type and version, so that versions are read without touching an image: however
// many images are stored, reading the versions costs the same.
//
// Safe from any thread: every operation holds the store's own lock for its whole run, so
// a reader never sees the inside of another thread's transaction. An operation on the
// window's thread waits at most kWindowStoreWaitMs, for that lock or for a lock another
// program holds on the file, and then answers STORE_BUSY; on any other thread it waits
// up to kStoreBusyTimeoutMs. A file that is busy when it is opened is opened by the next
// operation that finds it free.
//
// A file that is damaged, or lacks the table and columns the program needs, is renamed
// aside and replaced by a fresh store; a store whose images cannot be saved says so once; a
// file removed or replaced while the store has it open is noticed at the next operation and
// opened again (made anew when it is gone). All go to the FirmwareStoreReports given to Open.
// The writes of an image, a history row and a robot seen answer with an Error saying why they
// were refused (StoreRefusal.h), which the caller logs: the store itself logs none of them.
// Whether every page of the file is sound is checked when it is opened, or later by
// CheckIntegrity: that check reads the whole file, which a start should not wait for.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include "lib/clock/Clock.h"
#include "lib/error/Error.h"

struct sqlite3;
struct StoreFileVerdict;
class FirmwareStoreReports;
class SqliteStatement;
struct UpdateHistoryRow;
struct RobotSeen;

// The last firmware list accepted under a key, as it came: its bytes and its signature file.
struct SignedList {
    std::string keyId;      // as minisign prints it
    int64_t signedAt = 0;   // the trusted comment's timestamp
    std::vector<uint8_t> list;
    std::string signature;
};

// One (device type, environment) pair's latest image, without its bytes.
struct LatestImageKey {
    std::string deviceType;
    std::string environment;
    std::string version;
};

inline constexpr int kFirmwareSchemaVersion = 105;

// Versions kept per device type and environment: the latest and the two before it.
inline constexpr int kKeptVersions = 3;
// Free pages in the file beyond this many bytes are given back to the file system.
inline constexpr long long kReclaimFreeBytes = 4ll << 20;

// How long store work waits for a lock held elsewhere: on the window's thread only a
// moment, so a store held by another program never freezes the window; elsewhere long
// enough to outlast another program's short transaction.
inline constexpr Deadline kWindowStoreWaitMs{"kWindowStoreWaitMs", 250};
inline constexpr Deadline kStoreBusyTimeoutMs{"kStoreBusyTimeoutMs", 5000};

enum StoreResult : int {
    STORE_OK = 0,
    STORE_NONE = 1,  // not found, not stored, or the store cannot be used
    STORE_BUSY = 2,  // a lock held elsewhere did not go away in time: ask again later
};

// When Open checks every page of the file: at once, or when CheckIntegrity is called.
enum class StoreCheck { AtOpen, Later };

class FirmwareStore {
public:
    // Waits for the store's lock on clock.
    explicit FirmwareStore(Clock& clock = SystemClock()) : m_clock(clock) {}
    ~FirmwareStore();
    FirmwareStore(const FirmwareStore&) = delete;
    FirmwareStore& operator=(const FirmwareStore&) = delete;

    // Opens or creates the file, sets a damaged one aside and brings the schema up to
    // date. STORE_OK; STORE_BUSY when the file was locked (a later operation opens it);
    // STORE_NONE when it cannot be used. reports (not owned) may be null. With
    // StoreCheck::Later only the file's header and schema are checked here.
    int Open(const std::string& path, FirmwareStoreReports* reports = nullptr, StoreCheck check = StoreCheck::AtOpen);

    // Reads every page of the file on a connection of its own, so the store's other
    // operations go on meanwhile; a damaged file is then set aside and replaced as Open does
    // it. True when the file was found damaged (the stored versions have changed).
    bool CheckIntegrity();
    // Ends a CheckIntegrity running on another thread soon, and any later one at once.
    void StopIntegrityCheck();

    void SetEnvironment(const std::string& key);
    std::string GetEnvironment();

    // Stores an image as the new latest of its pair, all or nothing: success only when the
    // row was written and read back unchanged; otherwise why it was not stored (StoreLocked
    // when a lock held elsewhere did not go away in time), which the caller logs. Bytes the
    // pair already holds are not stored again: that row takes the new version. Only the
    // kKeptVersions newest rows of the pair stay. signedBy is the key id of the signed list
    // that named the image, empty when the list was not signed; origin where it came from
    // (ImageOrigin.h), empty when not known.
    Error StoreFirmware(const std::string& deviceType, const std::string& version, const std::string& environment,
                        const uint8_t* bytes, size_t length, const std::string& signedBy = std::string(),
                        const std::string& origin = std::string());

    // The latest image of the type in the current environment: STORE_OK when found.
    int GetLatestFirmware(const std::string& deviceType, std::string* version,
                          std::vector<uint8_t>& bytes);

    // The latest image of the pair: STORE_OK when found. signedBy, when given, receives the
    // key id its list was signed by (empty for an unsigned list); origin, when given, where it
    // came from (empty when not known).
    int GetLatestFirmware(const std::string& deviceType, const std::string& environment, std::string* version,
                          std::vector<uint8_t>& bytes, std::string* signedBy = nullptr,
                          std::string* origin = nullptr);
    // The newest stored image of the pair with this version, latest or not: STORE_OK when found.
    int GetFirmware(const std::string& deviceType, const std::string& environment, const std::string& version,
                    std::vector<uint8_t>& bytes);
    // Every pair that has a latest image, ordered by device type, then environment.
    int ListLatest(std::vector<LatestImageKey>& keys);

    // STORE_OK and the version text when the pair has a latest image; signedBy, when given, is set
    // to the key id of the list that named it.
    int GetLatestVersion(const std::string& deviceType, const std::string& environment, std::string& version,
                         std::string* signedBy = nullptr);
    int GetLatestVersion(const std::string& deviceType, std::string& version);
    // The latest version of every device type in the environment, by device type, in one
    // query of the index alone.
    int ReadLatestVersions(const std::string& environment, std::map<std::string, std::string>& versions);

    // Update history. AddHistory writes the row all or nothing and sets its id: success only
    // when the row was written and read back. Each write that fails says why (StoreLocked
    // when a lock held elsewhere did not go away in time); the engine logs it and decides
    // what a lost row stops.
    Error AddHistory(UpdateHistoryRow& row);
    Error SetHistoryVersionAfter(int64_t id, const std::string& version);
    // Writes every column of the row with row.id over what the store has, all or nothing.
    Error CompleteHistory(const UpdateHistoryRow& row);
    // Rows still "running" (their program ended in the middle of a write) become
    // "interrupted" with reason; rows receives them as they are now.
    Error InterruptRunningHistory(std::vector<UpdateHistoryRow>& rows, const std::string& reason);
    // The newest rows first; limit 0 for all of them.
    int ReadHistory(std::vector<UpdateHistoryRow>& rows, int limit = 0);
    // Each row handed to each in turn (limit rows, 0 for all), read a page at a time: no copy
    // of the history is held, and neither the store nor the file is locked while each runs, so
    // a slow reader (a pipe into a pager) never holds up an update's history. A failure after
    // the first page leaves the rows already handed over.
    enum class HistoryOrder { NewestFirst, OldestFirst };
    int ForEachHistoryRow(const std::function<void(const UpdateHistoryRow&)>& each, int limit = 0,
                          HistoryOrder order = HistoryOrder::NewestFirst);
    // How many rows there are and the id of the newest, as one picture for ReadHistoryPage.
    int CountHistory(int64_t& newestId, int64_t& count);
    // count rows from the offset'th newest of those up to newestId, newest first.
    int ReadHistoryPage(int64_t newestId, int64_t offset, int count, std::vector<UpdateHistoryRow>& rows);

    // Robots seen (RobotsSeen.h). The row of robot.id when set; else the row of its serial
    // number, made when there is none (firstSeenUtc is then read or set); a robot without a
    // serial number gets a new row. Sets robot.id; fails as the history's writes do.
    Error RecordRobotSeen(RobotSeen& robot);
    // In the order first seen.
    int ReadRobotsSeen(std::vector<RobotSeen>& robots);

    // The last list accepted under list.keyId: STORE_OK, or STORE_NONE when there is none.
    int ReadSignedList(const std::string& keyId, SignedList& list);
    // Keeps list as the last one accepted under its key, in place of the one before.
    int KeepSignedList(const SignedList& list);

    // The database's user_version; 0 when it cannot be read.
    int GetUserVersion();

private:
    class Session;
    enum class State { Closed, Pending, Ready, Unusable };

    int Prepare();
    int PrepareOpened(bool mayMoveAside);
    int Migrate(const StoreFileVerdict& verdict);
    int SetAside(const std::string& reason);
    void MarkUnusable(const std::string& reason, const Error& refusal);
    // Why an operation whose session answered ready (not STORE_OK) cannot write.
    Error NotReadyRefusal(int ready) const;
    // Remembers which file the connection just opened, and tells whether the path still
    // names it: a file removed or replaced meanwhile is another file, or none.
    void NoteOpenedFile();
    bool OpenFileStillAtPath() const;
    // Opens the path again after the file was removed or replaced; the Prepare result.
    int ReopenMovedFile();
    void TellCannotSave(const std::string& reason);
    int Execute(const char* sql);
    // Runs sql's one statement, bound by bind, in a transaction of its own; reads back
    // with readsBack before the commit. Why it failed, with the words the log gives.
    Error WriteHistory(const char* sql, const std::function<bool(SqliteStatement&)>& bind,
                       const std::function<bool()>& readsBack);
    bool HistoryReadsBack(const UpdateHistoryRow& row);
    // The rows sql selects, bound by bind, in one short read.
    int ReadHistoryRows(const std::string& sql, const std::function<bool(SqliteStatement&)>& bind,
                        std::vector<UpdateHistoryRow>& rows);
    int FailureCode() const;  // the connection's error code after a statement failed
    bool ReadsBack(const std::string& deviceType, const std::string& version, const std::string& environment,
                   const uint8_t* bytes, size_t length, int64_t rowid);
    // The row of the pair holding exactly these bytes: 0 when none does, -1 on a failure.
    int64_t FindSameImage(const std::string& deviceType, const std::string& environment, const uint8_t* bytes,
                          size_t length);
    // Writes the image as the pair's latest row, reusing rowid when it is not 0; the SQLite result.
    int WriteLatest(const std::string& deviceType, const std::string& version, const std::string& environment,
                    const uint8_t* bytes, size_t length, const std::string& signedBy, const std::string& origin,
                    int64_t& rowid);
    // Removes the pair's rows but for its kKeptVersions newest; the SQLite result.
    int KeepNewestVersions(const std::string& deviceType, const std::string& environment);
    // Shrinks the file once removed images have left more than kReclaimFreeBytes unused.
    void ReclaimSpace();
    int FindLatest(SqliteStatement& query, const std::string& deviceType, const std::string& environment);
    // Steps through every row of query, handing each to row. The store result.
    int ReadRows(SqliteStatement& query, const std::function<void()>& row);
    StoreFileVerdict CheckPagesOf(const std::string& path);
    void Close();
    std::string Folder() const;

    Clock& m_clock;
    // The store's lock, taken by every operation for all of its work: an operation waits for
    // it to be freed on the clock, for no longer than its thread may.
    std::mutex m_lockGuard;
    std::condition_variable m_lockFreed;
    bool m_locked = false;
    sqlite3* m_db = nullptr;
    std::string m_path;
    State m_state = State::Closed;
    StoreCheck m_check = StoreCheck::AtOpen;
    int m_busyWaitMs = kStoreBusyTimeoutMs.ms;
    FirmwareStoreReports* m_reports = nullptr;
    bool m_toldCannotSave = false;
    std::string m_error;  // SQLite's words for the last failed statement
    // Why a store that cannot be used refuses every write (an Error's code and detail).
    ErrorCode m_unusableCode{};
    std::string m_unusableDetail;
    // The file the connection opened, so that one removed or replaced is noticed.
    dev_t m_openedDevice = 0;
    ino_t m_openedInode = 0;

    std::mutex m_checkLock;  // the connection of a running CheckIntegrity
    sqlite3* m_checkDb = nullptr;
    bool m_checkStopped = false;

    std::mutex m_environmentLock;
    std::string m_environment = "blocko";
};
