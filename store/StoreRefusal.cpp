#include "store/StoreRefusal.h"

#include <cerrno>

#include <sqlite3.h>

#include "store/StoreFileCheck.h"

Error StoreRefusal(int rc, int systemErrno, const std::string& words) {
    const int primary = rc & 0xff;
    // SQLite names a full disk and a read-only file itself; for a file it could not open or
    // write it only says "I/O error", and the system's error tells which.
    if (primary == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EDQUOT)
        return Error(ErrorCode::StoreFull, words);
    if (IsBusyResult(rc)) return Error(ErrorCode::StoreLocked, words);
    if (primary == SQLITE_READONLY || systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM)
        return Error(ErrorCode::StoreReadOnly, words);
    if (systemErrno == ENOENT && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR))
        return Error(ErrorCode::StoreRemoved, words);
    return Error(ErrorCode::StoreFailed, words);
}

Error StoreRefusalOf(sqlite3* db, int rc, const std::string& words) {
    return StoreRefusal(rc, db ? sqlite3_system_errno(db) : 0, words);
}
