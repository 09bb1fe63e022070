#include "store/StoreFileCheck.h"

#include <set>

#include "store/FirmwareStore.h"
#include "store/SqliteStatement.h"

namespace {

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
    const int primary = rc & 0xff;
    const bool damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    return Verdict(damaged ? StoreFileVerdict::DAMAGED : StoreFileVerdict::UNUSABLE, sqlite3_errmsg(db));
}

}  // namespace

bool IsBusyResult(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

StoreFileVerdict CheckStoreFile(sqlite3* db) {
    {
        // The first page of the file is read here, so a file that is no database at all
        // shows up now too.
        SqliteStatement check(db, "PRAGMA quick_check(1)");
        if (check.Step() != SQLITE_ROW) return FromError(db, check.Result());
        const std::string answer = check.ColumnText(0);
        if (answer != "ok") return Verdict(StoreFileVerdict::DAMAGED, answer);
    }
    StoreFileVerdict verdict = Verdict(StoreFileVerdict::USABLE, "");
    {
        SqliteStatement version(db, "PRAGMA user_version");
        if (version.Step() != SQLITE_ROW) return FromError(db, version.Result());
        verdict.schema = sqlite3_column_int(version.get(), 0);
    }
    std::set<std::string> columns;
    {
        SqliteStatement table(db, "SELECT name FROM pragma_table_info('files')");
        int rc;
        while ((rc = table.Step()) == SQLITE_ROW) columns.insert(table.ColumnText(0));
        if (rc != SQLITE_DONE) return FromError(db, rc);
    }
    {
        SqliteStatement history(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'history'");
        const int rc = history.Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return FromError(db, rc);
        verdict.hasHistoryTable = rc == SQLITE_ROW;
    }
    verdict.hasFilesTable = !columns.empty();
    verdict.hasEnvironment = columns.count("environment") != 0;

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
    }
    if (missing.empty()) return verdict;
    if (verdict.schema > kFirmwareSchemaVersion)
        return Verdict(StoreFileVerdict::UNUSABLE, "it was made by a newer version of this program (schema " +
                                                       std::to_string(verdict.schema) + ") and " + missing);
    return Verdict(StoreFileVerdict::DAMAGED, missing + " (schema " + std::to_string(verdict.schema) + ")");
}
