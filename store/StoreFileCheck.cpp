#include "store/StoreFileCheck.h"

#include <set>

#include "store/FirmwareStore.h"
#include "store/SqliteStatement.h"

namespace {

// The columns required of a files table whatever its schema number; environment is tested
// separately, because schema 100 does without it.
const char* const kColumnsOfSchema100[] = {"device_type", "version", "data", "latest"};

StoreFileVerdict Verdict(StoreFileVerdict::Kind kind, const std::string& reason) {
    StoreFileVerdict verdict;
    verdict.kind = kind;
    verdict.reason = reason;
    return verdict;
}

// What a failed statement says about the file.
StoreFileVerdict FromError(sqlite3* db, int rc) {
    if (IsBusyResult(rc)) return Verdict(StoreFileVerdict::BUSY, "");
    // The low byte of an extended result code is its primary code: SQLITE_CORRUPT_VTAB, 267, gives
    // 11, which is SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    const bool damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    return Verdict(damaged ? StoreFileVerdict::DAMAGED : StoreFileVerdict::UNUSABLE, sqlite3_errmsg(db));
}

}  // namespace

bool IsBusyResult(int rc) {
    // Extended codes count too: SQLITE_BUSY_SNAPSHOT, 517, reduces to 5, SQLITE_BUSY.
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

StoreFileVerdict CheckStorePages(sqlite3* db) {
    // The argument 1 stops the check at the first problem found, so the first row is either "ok"
    // or the description that becomes the reason.
    SqliteStatement check(db, "PRAGMA quick_check(1)");
    if (check.Step() != SQLITE_ROW) return FromError(db, check.Result());
    const std::string answer = check.ColumnText(0);
    if (answer != "ok") return Verdict(StoreFileVerdict::DAMAGED, answer);
    return Verdict(StoreFileVerdict::USABLE, "");
}

StoreFileVerdict CheckStoreFile(sqlite3* db, bool checkPages) {
    if (checkPages) {
        const StoreFileVerdict pages = CheckStorePages(db);
        if (pages.kind != StoreFileVerdict::USABLE) return pages;
    }
    StoreFileVerdict verdict = Verdict(StoreFileVerdict::USABLE, "");
    {
        // The first page of the file is read here, so a file that is no database at all
        // shows up now too.
        SqliteStatement version(db, "PRAGMA user_version");
        if (version.Step() != SQLITE_ROW) return FromError(db, version.Result());
        verdict.schema = sqlite3_column_int(version.get(), 0);
    }
    {
        SqliteStatement history(db, "SELECT 1 FROM pragma_table_info('history') WHERE name = 'port_path'");
        const int rc = history.Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return FromError(db, rc);
        verdict.hasHistoryPortPath = rc == SQLITE_ROW;
    }
    std::set<std::string> columns;
    {
        SqliteStatement table(db, "SELECT name FROM pragma_table_info('files')");
        int rc;
        while ((rc = table.Step()) == SQLITE_ROW) columns.insert(table.ColumnText(0));
        if (rc != SQLITE_DONE) return FromError(db, rc);
    }
    {
        SqliteStatement named(db, "SELECT type, name FROM sqlite_master WHERE name IN ('history', 'files_latest', 'robots_seen', "
                                "'signed_lists')");
        int rc;
        while ((rc = named.Step()) == SQLITE_ROW) {
            const std::string type = named.ColumnText(0), name = named.ColumnText(1);
            if (type == "table" && name == "history") verdict.hasHistoryTable = true;
            if (type == "index" && name == "files_latest") verdict.hasLatestIndex = true;
            if (type == "table" && name == "robots_seen") verdict.hasRobotsSeenTable = true;
            if (type == "table" && name == "signed_lists") verdict.hasSignedListsTable = true;
        }
        if (rc != SQLITE_DONE) return FromError(db, rc);
    }
    verdict.hasFilesTable = !columns.empty();
    verdict.hasEnvironment = columns.count("environment") != 0;
    verdict.hasSignedBy = columns.count("signed_by") != 0;
    verdict.hasOrigin = columns.count("origin") != 0;

    // A file that never had the table gets it; one that has it must have every column
    // its schema promises, or each store would "succeed" without a row that reads back.
    std::string missing;
    if (verdict.schema <= 99 && !verdict.hasFilesTable) return verdict;
    if (!verdict.hasFilesTable) {
        missing = "it has no files table";
    } else {
        for (const char* column : kColumnsOfSchema100)
            if (!columns.count(column) && missing.empty())
                missing = std::string("its files table has no ") + column + " column";
        if (missing.empty() && verdict.schema != 100 && !verdict.hasEnvironment)
            missing = "its files table has no environment column";
        // This program's own schema gains the column; a newer one must have it already.
        if (missing.empty() && verdict.schema > kFirmwareSchemaVersion && !verdict.hasSignedBy)
            missing = "its files table has no signed_by column";
        if (missing.empty() && verdict.schema > kFirmwareSchemaVersion && !verdict.hasOrigin)
            missing = "its files table has no origin column";
    }
    if (missing.empty()) return verdict;
    if (verdict.schema > kFirmwareSchemaVersion)
        return Verdict(StoreFileVerdict::UNUSABLE, "it was made by a newer version of this program (schema " +
                                                       std::to_string(verdict.schema) + ") and " + missing);
    return Verdict(StoreFileVerdict::DAMAGED, missing + " (schema " + std::to_string(verdict.schema) + ")");
}
