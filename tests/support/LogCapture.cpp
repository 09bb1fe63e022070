#include "tests/support/LogCapture.h"

#include <ostream>

LogCapture::LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}

LogCapture::~LogCapture() { wxLog::SetActiveTarget(m_previous); }

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    m_lines.push_back({level, msg.utf8_string()});
}

std::vector<LoggedLine> LogCapture::Take() {
    std::vector<LoggedLine> taken;
    taken.swap(m_lines);
    return taken;
}

std::vector<std::string> LogCapture::Texts(wxLogLevel level) {
    std::vector<std::string> texts;
    for (const LoggedLine& line : m_lines)
        if (line.level == level) texts.push_back(line.text);
    return texts;
}

bool LogCapture::Contains(wxLogLevel level, const std::string& text) {
    for (const LoggedLine& line : m_lines)
        if (line.level == level && line.text == text) return true;
    return false;
}

void PrintTo(const LoggedLine& line, std::ostream* out) { *out << "{level " << line.level << ", \"" << line.text << "\"}"; }
