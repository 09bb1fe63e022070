#include "tests/support/LogCapture.h"

#include <algorithm>
#include <ostream>

LogCapture::LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}

// Puts the earlier target back, so nested captures must end in the reverse order of their
// creation.
LogCapture::~LogCapture() { wxLog::SetActiveTarget(m_previous); }

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lines.push_back({level, msg.utf8_string()});
    }
    // On to the test program's own target, which checks that errors and warnings were expected.
    if (m_previous) m_previous->LogRecord(level, msg, info);
}

std::vector<LoggedLine> LogCapture::Take() {
    std::vector<LoggedLine> taken;
    std::lock_guard<std::mutex> hold(m_lock);
    taken.swap(m_lines);
    return taken;
}

std::vector<std::string> LogCapture::Texts(wxLogLevel level) {
    std::vector<std::string> texts;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const LoggedLine& line : m_lines)
        if (line.level == level) texts.push_back(line.text);
    return texts;
}

bool LogCapture::Contains(wxLogLevel level, const std::string& text) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const LoggedLine& line : m_lines)
        if (line.level == level && line.text == text) return true;
    return false;
}

std::vector<std::string> LogCapture::Lines() {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const LoggedLine& line : m_lines)
        lines.push_back((line.level == wxLOG_Error ? "Error: " : line.level == wxLOG_Warning ? "Warning: " : "") +
                        line.text);
    return lines;
}

// Takes no lock itself, because Lines does and the mutex is not recursive. A line holding part
// twice counts once, and part may also match the "Error: " prefix.
int LogCapture::Count(const std::string& part) {
    const std::vector<std::string> lines = Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&part](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// GoogleTest finds this by argument type and uses it to print a LoggedLine in failure messages.
void PrintTo(const LoggedLine& line, std::ostream* out) { *out << "{level " << line.level << ", \"" << line.text << "\"}"; }
