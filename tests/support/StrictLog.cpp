#include "tests/support/StrictLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <regex>
#include <vector>

namespace {

bool IsChecked(wxLogLevel level) { return level == wxLOG_Error || level == wxLOG_FatalError || level == wxLOG_Warning; }

std::string LevelName(wxLogLevel level) { return level == wxLOG_Warning ? "Warning" : "Error"; }

struct Declaration {
    wxLogLevel level;
    std::string part;
    bool required;
    int seen;

    bool Matches(wxLogLevel recordLevel, const std::string& text) const {
        const bool sameLevel = level == wxLOG_Warning ? recordLevel == wxLOG_Warning : recordLevel != wxLOG_Warning;
        return sameLevel && text.find(part) != std::string::npos;
    }
};

// What the records of the running test owe: declarations and the records nobody declared.
// Records come from any thread.
class LogBook {
public:
    static LogBook& Instance() {
        static LogBook book;
        return book;
    }

    void Declare(wxLogLevel level, const std::string& part, bool required) {
        if (!IsChecked(level)) {
            ADD_FAILURE() << "Only errors and warnings are checked: declaring a record of level " << level
                          << " has no effect";
            return;
        }
        if (!testing::UnitTest::GetInstance()->current_test_info()) {
            ADD_FAILURE() << "A log record is declared outside a test: \"" << part << "\"";
            return;
        }
        std::lock_guard<std::mutex> hold(m_lock);
        m_declared.push_back({level, part, required, 0});
    }

    void Record(wxLogLevel level, const std::string& text) {
        if (!IsChecked(level)) return;
        std::lock_guard<std::mutex> hold(m_lock);
        bool declared = false;
        for (Declaration& declaration : m_declared)
            if (declaration.Matches(level, text)) {
                ++declaration.seen;
                declared = true;
            }
        if (!declared) m_stray.push_back(LevelName(level) + ": " + text);
    }

    // Fails the current test (or, outside a test, the program) for every stray record and, unless
    // the test ended early (skipped, or failed already), every expected one that never came; and
    // forgets the declarations.
    void Settle(const char* where, bool endedEarly = false) {
        // Records of threads without a log target of their own wait for the main thread.
        wxLog::FlushActive();
        std::vector<std::string> stray;
        std::vector<Declaration> declared;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            stray.swap(m_stray);
            declared.swap(m_declared);
        }
        for (const std::string& line : stray)
            ADD_FAILURE() << "Unexpected log record " << where << ": \"" << line
                          << "\" (a test declares the records it logs on purpose with ExpectLog)";
        if (endedEarly) return;
        for (const Declaration& declaration : declared)
            if (declaration.required && declaration.seen == 0)
                ADD_FAILURE() << "Expected log record never came " << where << ": " << LevelName(declaration.level)
                              << " containing \"" << declaration.part << "\"";
    }

    void Close() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closed = true;
    }

    bool Closed() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_closed;
    }

private:
    std::mutex m_lock;
    std::vector<Declaration> m_declared;
    std::vector<std::string> m_stray;
    bool m_closed = false;
};

// The process's log target: notes each record in the log book and passes it on to the target
// it stands in front of, which it owns.
class StrictLogTarget : public wxLog {
public:
    explicit StrictLogTarget(wxLog* next) : m_next(next) {}

    ~StrictLogTarget() override {
        delete m_next;
        if (LogBook::Instance().Closed()) return;
        // Code under test installs its own target as the program does at start, deleting the
        // one it finds (this one): the check stays in front of the new target. Whoever clears
        // the target leaves one that writes to standard error.
        wxLog* replacement = wxLog::SetActiveTarget(nullptr);
        if (replacement == this) replacement = nullptr;
        wxLog::SetActiveTarget(new StrictLogTarget(replacement ? replacement : new wxLogStderr));
    }

    void Flush() override {
        wxLog::Flush();
        m_next->Flush();
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        LogBook::Instance().Record(level, msg.utf8_string());
        m_next->LogRecord(level, msg, info);
    }

private:
    wxLog* m_next;
};

class StrictLogListener : public testing::EmptyTestEventListener {
public:
    // What came before this test belongs to none: it is the program's (see StrictLogEnvironment).
    void OnTestStart(const testing::TestInfo&) override {}
    // After the fixture's tear-down: what it logged counts.
    void OnTestEnd(const testing::TestInfo& test) override {
        const testing::TestResult& result = *test.result();
        LogBook::Instance().Settle("in this test", result.Skipped() || result.Failed());
    }
    void OnTestProgramEnd(const testing::UnitTest&) override { LogBook::Instance().Close(); }
};

// Records outside any test (the program's start, a thread still running after its test) fail
// the program.
class StrictLogEnvironment : public testing::Environment {
public:
    void SetUp() override { LogBook::Instance().Settle("before the first test"); }
    void TearDown() override { LogBook::Instance().Settle("after the last test"); }
};

}  // namespace

void ExpectLog(wxLogLevel level, const std::string& part) { LogBook::Instance().Declare(level, part, true); }

void AllowLog(wxLogLevel level, const std::string& part) { LogBook::Instance().Declare(level, part, false); }

namespace {

long FileSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<long>(file.tellg()) : 0;
}

}  // namespace

ChildLogWatch::ChildLogWatch(std::string logPath) : m_path(std::move(logPath)), m_read(FileSize(m_path)) {}

ChildLogWatch::~ChildLogWatch() { Collect(); }

void ChildLogWatch::Collect() {
    std::ifstream file(m_path, std::ios::binary);
    if (!file) return;
    file.seekg(0, std::ios::end);
    // The program trims a long log as it starts: what is left of it is all new.
    if (static_cast<long>(file.tellg()) < m_read) m_read = 0;
    file.seekg(m_read);
    // A record's first line, as the program's log writes it (app/LogFile.h).
    static const std::regex record(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: (Error|Warning): (.*))");
    std::string line;
    while (std::getline(file, line)) {
        std::smatch parts;
        if (std::regex_match(line, parts, record))
            LogBook::Instance().Record(parts[1] == "Warning" ? wxLOG_Warning : wxLOG_Error, parts[2]);
    }
    file.clear();
    m_read = static_cast<long>(file.tellg());
}

void InstallStrictLog() {
    delete wxLog::SetActiveTarget(new StrictLogTarget(new wxLogStderr));
    // Appended after gtest's printer, whose end of a test is reported after this one's: the
    // test's result already holds the log's failures when it is printed.
    testing::UnitTest::GetInstance()->listeners().Append(new StrictLogListener);
    testing::AddGlobalTestEnvironment(new StrictLogEnvironment);
}
