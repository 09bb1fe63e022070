#pragma once
// Catches every log record while it lives, from any thread, as "Error: text",
// "Warning: text" or the bare text, so a test can check the lines the code writes.

#include <mutex>
#include <string>
#include <vector>

#include <wx/log.h>

class CapturedLog : public wxLog {
public:
    CapturedLog();
    ~CapturedLog() override;

    std::vector<std::string> Lines() const;
    // How many lines contain text.
    int Count(const std::string& text) const;
    void Clear();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    wxLog* m_previous;
};
