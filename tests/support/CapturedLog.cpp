/*
 * Installs itself as the active wxWidgets log target and stores each record as one line of text.
 * The lock covers each access to the lines, and Lines returns a copy that later records do not
 * change.
 */
#include "tests/support/CapturedLog.h"

#include <algorithm>

CapturedLog::CapturedLog() { m_previous = wxLog::SetActiveTarget(this); }

// Restores the target the constructor replaced, so nested captures must end in the reverse order
// of their start.
CapturedLog::~CapturedLog() { wxLog::SetActiveTarget(m_previous); }

std::vector<std::string> CapturedLog::Lines() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
}

int CapturedLog::Count(const std::string& text) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<int>(std::count_if(m_lines.begin(), m_lines.end(), [&text](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

void CapturedLog::Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.clear();
}

void CapturedLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    std::string line = level == wxLOG_Error ? "Error: " : level == wxLOG_Warning ? "Warning: " : "";
    line += msg.utf8_string();
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.push_back(line);
}
