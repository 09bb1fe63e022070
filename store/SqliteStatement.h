#pragma once
// A prepared SQLite statement that is finalized however its scope is left.

#include <cstdint>
#include <string>
#include <vector>

#include <sqlite3.h>

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) {
        m_rc = db ? sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) : SQLITE_MISUSE;
        if (m_rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    bool BindText(int index, const std::string& text) {
        return Ok() && sqlite3_bind_text(m_stmt, index, text.c_str(), static_cast<int>(text.size()),
                                         SQLITE_TRANSIENT) == SQLITE_OK;
    }
    // Steps once: SQLITE_ROW, SQLITE_DONE or the error; a statement that failed to
    // prepare answers with the preparation's error.
    int Step() {
        if (!Ok()) return m_rc;
        m_rc = sqlite3_step(m_stmt);
        return m_rc;
    }
    // The last result of Step (or of the preparation).
    int Result() const { return m_rc; }
    std::string ColumnText(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }
    std::vector<uint8_t> ColumnBlob(int column) const {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, column));
        // A zero-length blob reads back as no pointer.
        return data ? std::vector<uint8_t>(data, data + sqlite3_column_bytes(m_stmt, column))
                    : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};
