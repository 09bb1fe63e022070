#pragma once
// The program's log: one line per record in Log.txt,
//   "MM/DD/YYYY HH:MM:SS: Error: text", "...: Warning: text", "...: text",
// and debug records bare. Records are written and flushed at once, from any thread, so
// a crash loses nothing.

#include <cstdio>
#include <mutex>
#include <string>

#include <wx/log.h>

inline constexpr long kLogSizeLimit = 1048576;
inline constexpr const char* kLogTimestampFormat = "%m/%d/%Y %H:%M:%S";

// Bounds the log to its last kLogSizeLimit bytes (a byte position, so the first line may
// be a fragment). The log is replaced only once the trimmed copy is complete.
void TrimLog(const std::string& path);

class LogFile : public wxLog {
public:
    // Takes ownership of file; a null file writes to standard error instead.
    explicit LogFile(FILE* file);
    ~LogFile() override;

    // Opens path for appending and makes the log the process-wide target.
    static LogFile* Install(const std::string& path);

    // Records of this thread go straight to the active target instead of waiting for the
    // GUI thread to flush them. Every worker thread calls this first.
    static void WriteFromThisThread();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    std::mutex m_lock;
    FILE* m_file;
};
