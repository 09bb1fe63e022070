/*
 * Cuts an oversized log down to its tail through a temporary file, and appends wxWidgets log
 * records to a file as UTF-8 lines. Trimming renames another file into place, so it belongs before
 * Install: a stream already open would keep writing to the replaced file.
 */
#include "app/LogFile.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include <wx/datetime.h>

namespace {
const size_t kTrimChunk = 4096;

// Copies everything from the current position of from into to; false on a write error.
bool CopyRest(FILE* from, FILE* to) {
    std::vector<char> chunk(kTrimChunk);
    size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), from)) > 0)
        if (std::fwrite(chunk.data(), 1, got, to) != got) return false;
    // fread returns 0 at the end of the file and on an error alike; only ferror tells a full copy
    // from a broken one.
    return !std::ferror(from);
}
}  // namespace

void TrimLog(const std::string& path) {
    FILE* log = std::fopen(path.c_str(), "rb");
    if (!log) return;
    std::fseek(log, 0, SEEK_END);
    const long size = std::ftell(log);
    // A failed ftell gives -1, which also ends here with the log untouched.
    if (size <= kLogSizeLimit) {
        std::fclose(log);
        return;
    }
    const std::string temporary = path + ".tmp";
    FILE* copy = std::fopen(temporary.c_str(), "wb");
    if (!copy) {  // leave the log as it is rather than lose it
        std::fclose(log);
        return;
    }
    // A log of 1048676 bytes is copied from byte 100 on.
    std::fseek(log, size - kLogSizeLimit, SEEK_SET);
    const bool copied = CopyRest(log, copy);
    std::fclose(log);
    // Closing flushes what is still buffered, so a full disk may show only here, before the
    // rename.
    const bool closed = std::fclose(copy) == 0;
    // Renaming over the log replaces it in one step: there is never a moment without it.
    if (!copied || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
}

LogFile::LogFile(FILE* file) : m_file(file) {}

LogFile::~LogFile() {
    if (m_file) std::fclose(m_file);
}

LogFile* LogFile::Install(const std::string& path) {
    auto* target = new LogFile(std::fopen(path.c_str(), "a"));
    // SetActiveTarget hands back the previous target, which the caller must delete.
    delete wxLog::SetActiveTarget(target);
    wxLog::SetTimestamp(kLogTimestampFormat);
    return target;
}

void LogFile::WriteFromThisThread() { wxLog::SetThreadActiveTarget(wxLog::GetActiveTarget()); }

void LogFile::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
    wxString line;
    if (level != wxLOG_Debug && level != wxLOG_Trace) {
        const time_t when = info.timestampMS ? static_cast<time_t>(info.timestampMS / 1000) : std::time(nullptr);
        line = wxDateTime(when).Format(wxLog::GetTimestamp()) + ": ";
        if (level == wxLOG_Error || level == wxLOG_FatalError) line += "Error: ";
        if (level == wxLOG_Warning) line += "Warning: ";
    }
    line += msg;
    line += "\n";
    const wxScopedCharBuffer text = line.utf8_str();
    // Held over both write and flush, so lines from different threads cannot mix; the text is
    // built before locking.
    std::lock_guard<std::mutex> hold(m_lock);
    FILE* out = m_file ? m_file : stderr;
    std::fwrite(text.data(), 1, text.length(), out);
    std::fflush(out);
}
