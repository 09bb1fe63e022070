#pragma once
// Every test fails on an error or warning record it did not declare: a stray one is a fault
// that nobody looked at. A test declares the records it logs on purpose; a declared record
// that never came fails the test too.
//
//   ExpectLog(wxLOG_Warning, "cannot open");   // must come, once or more, before the test ends
//   AllowLog(wxLOG_Error, "timed out");        // may come: only for a record that timing decides
//
// Errors, fatal errors and warnings are checked, as the program's log marks them; the other
// levels pass. A declaration holds from where it is made to the end of the test (fixture set-up
// and tear-down included) and matches a record of its level whose text contains part.

#include <string>

#include <wx/log.h>

void ExpectLog(wxLogLevel level, const std::string& part);
void AllowLog(wxLogLevel level, const std::string& part);

// The errors and warnings a program run as a child writes to its log file count as the test's
// own: those written from when the watch is made to when it collects them, at the latest when
// it ends.
class ChildLogWatch {
public:
    explicit ChildLogWatch(std::string logPath);
    ~ChildLogWatch();
    ChildLogWatch(const ChildLogWatch&) = delete;
    ChildLogWatch& operator=(const ChildLogWatch&) = delete;

    void Collect();

private:
    std::string m_path;
    long m_read;
};

// Makes the check part of every test of this program, and the log's records go on to standard
// error. The test mains call it once, after gtest and wx have started.
void InstallStrictLog();
