/*
 * Asks SQLite for the page size and the highest root page, closes the database, then rewrites the
 * file's bytes from the following page to the end.
 */
#include "tests/support/DamagedStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/support/TestFolders.h"

namespace {

// Gives the first column of the first row, or -1 when the query fails or has no row, which the
// caller's checks for a positive number catch.
int Number(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

}  // namespace

void OverwritePagesAfterTheRoots(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const int pageSize = Number(db, "PRAGMA page_size");
    const int lastRoot = Number(db, "SELECT MAX(rootpage) FROM sqlite_master");
    sqlite3_close(db);
    ASSERT_GT(pageSize, 0);
    ASSERT_GT(lastRoot, 0);
    std::string bytes = ReadFile(path);
    // SQLite numbers pages from 1, so this is the start of the page after the last root: with
    // 4096-byte pages and last root 7 it is 28672, where page 8 begins.
    const size_t from = static_cast<size_t>(lastRoot) * pageSize;
    ASSERT_GT(bytes.size(), from + pageSize) << "the file has pages beyond its roots";
    for (size_t at = from; at < bytes.size(); ++at) bytes[at] = static_cast<char>(0xA5 ^ at);
    WriteFile(path, bytes);
}
