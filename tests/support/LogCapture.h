#pragma once
// Collects the log records of the test's own thread, and of worker threads that write
// their records at once, while it exists, so tests can check the exact lines the code writes.
// Each record also goes on to the target it replaced: errors and warnings still need declaring
// (tests/support/StrictLog.h).

#include <mutex>
#include <string>
#include <vector>

#include <wx/log.h>

struct LoggedLine {
    wxLogLevel level;
    std::string text;
    bool operator==(const LoggedLine& other) const { return level == other.level && text == other.text; }
};

class LogCapture : public wxLog {
public:
    LogCapture();
    ~LogCapture() override;

    std::vector<LoggedLine> Take();
    // The texts of the records of one level, in order.
    std::vector<std::string> Texts(wxLogLevel level);
    // True when a record of the level has exactly this text.
    bool Contains(wxLogLevel level, const std::string& text);
    // Every record as the log file shows it, without the time: "Error: text",
    // "Warning: text" or the bare text.
    std::vector<std::string> Lines();
    // How many of those lines contain part.
    int Count(const std::string& part);

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* m_previous;
    std::mutex m_lock;
    std::vector<LoggedLine> m_lines;
};

void PrintTo(const LoggedLine& line, std::ostream* out);
