#include "store/StoreRefusal.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <sqlite3.h>

#include "store/StoreFileCheck.h"

namespace {

// What the file system says of the file at path and its folder, when SQLite's result does not.
ErrorCode LookedAt(const std::string& path) {
    if (path.empty()) return ErrorCode::None;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    struct stat file {};
    if (stat(folder.c_str(), &file) != 0 || stat(path.c_str(), &file) != 0)
        return errno == ENOENT ? ErrorCode::StoreRemoved : ErrorCode::None;
    // A folder on a read-only mount is not writable for root either.
    if (access(folder.c_str(), W_OK) != 0 || access(path.c_str(), W_OK) != 0) return ErrorCode::StoreReadOnly;
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0) return ErrorCode::StoreFull;
    return ErrorCode::None;
}

}  // namespace

Error StoreRefusal(int rc, int systemErrno, const std::string& words, const std::string& path) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EDQUOT)
        return Error(ErrorCode::StoreFull, words);
    if (IsBusyResult(rc)) return Error(ErrorCode::StoreLocked, words);
    if (primary == SQLITE_READONLY || systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM)
        return Error(ErrorCode::StoreReadOnly, words);
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) {
        // SQLite's last system error is that of its last try, often a read-only open after the
        // refused one: the file system itself is the better witness.
        const ErrorCode seen = LookedAt(path);
        if (seen != ErrorCode::None) return Error(seen, words);
        if (systemErrno == ENOENT) return Error(ErrorCode::StoreRemoved, words);
    }
    return Error(ErrorCode::StoreFailed, words);
}

Error StoreRefusalOf(sqlite3* db, int rc, const std::string& words, const std::string& path) {
    return StoreRefusal(rc, db ? sqlite3_system_errno(db) : 0, words, path);
}

bool RefusedBeforeTrying(const Error& refusal) {
    const std::vector<std::string>& context = refusal.Context();
    return std::find(context.begin(), context.end(), kReachingStoreStep) != context.end();
}
