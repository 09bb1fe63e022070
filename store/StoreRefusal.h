#pragma once
// Why the store's file refused a write, as an error value the layers above turn into words:
// a full disk, a file or folder that may not be written, a lock held elsewhere, a file
// removed, or anything else with SQLite's own words as the detail.

#include <string>

#include "lib/error/Error.h"

struct sqlite3;

// What the store says of a file another program holds locked longer than it waits.
inline constexpr const char* kStoreLockedWords = "the file is locked by another program";
// The context of a refusal made before anything was tried, the file being held elsewhere or
// unusable: the store tells of such a file once (FirmwareStoreReports), not at each operation.
inline constexpr const char* kReachingStoreStep = "reaching the store";

// The refusal of a statement on the file at path that ended with the SQLite result rc;
// systemErrno is the operating system's error SQLite last saw (0 when none is known).
// SQLite names a full disk and a read-only file itself only some of the time: for a file it
// could not open or write, the file and its folder are looked at (path "" looks at nothing).
Error StoreRefusal(int rc, int systemErrno, const std::string& words, const std::string& path);
// The same for the last failed call on db.
Error StoreRefusalOf(sqlite3* db, int rc, const std::string& words, const std::string& path);
// Whether refusal was made before anything was tried (kReachingStoreStep).
bool RefusedBeforeTrying(const Error& refusal);
