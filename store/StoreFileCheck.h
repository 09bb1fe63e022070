#pragma once
// Whether an opened store file can be trusted: its pages pass SQLite's quick check and its
// schema has the table and columns this program reads and writes. The quick check reads the
// whole file; the schema's check only its first pages.

#include <string>

struct sqlite3;

struct StoreFileVerdict {
    enum Kind {
        USABLE,    // schema tells the user_version; hasEnvironment whether that column exists
        BUSY,      // another connection holds a lock: ask again later, it says nothing of the file
        DAMAGED,   // the file must be set aside
        UNUSABLE,  // cannot be read now or belongs to a newer program: leave it as it is
    };
    Kind kind = UNUSABLE;
    int schema = 0;
    bool hasFilesTable = false;
    bool hasEnvironment = false;
    bool hasHistoryTable = false;
    bool hasHistoryPortPath = false;  // the history's column of the robot's USB port path
    bool hasLatestIndex = false;
    bool hasRobotsSeenTable = false;
    bool hasSignedBy = false;  // the files table's column naming the key of an image's list
    bool hasOrigin = false;    // the files table's column naming where an image came from
    bool hasSignedListsTable = false;
    std::string reason;  // for DAMAGED and UNUSABLE, in words for the log and the user
};

// checkPages: run the quick check over every page too.
StoreFileVerdict CheckStoreFile(sqlite3* db, bool checkPages);
// The quick check alone: USABLE or DAMAGED, or BUSY/UNUSABLE when it could not run.
StoreFileVerdict CheckStorePages(sqlite3* db);

// Whether an SQLite result means that a lock held elsewhere did not go away in time.
bool IsBusyResult(int rc);
