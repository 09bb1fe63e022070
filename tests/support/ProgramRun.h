#pragma once
// Runs the real program as a child process with the test's environment (its private
// HOME and XDG folders), and makes sure it is gone when the test ends; the errors and warnings
// it logs count as the test's (tests/support/StrictLog.h). Its web check goes
// to an unreachable loopback address unless the test has chosen a manifest; the check's failure
// to connect there is then allowed.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ChildLogWatch;

class ProgramRun {
public:
    explicit ProgramRun(const std::string& program, const std::vector<std::string>& arguments = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Running();
    // The exit status once the program has ended by itself within the timeout; -1 if not.
    int WaitForExit(std::chrono::milliseconds timeout);
    // Asks the program to end (SIGTERM); its exit status, or -1 when it is still running
    // after the timeout.
    int Terminate(std::chrono::milliseconds timeout);
    void Kill();
    pid_t Pid() const { return m_pid; }

private:
    std::unique_ptr<ChildLogWatch> m_log;
    pid_t m_pid = -1;
    int m_status = -1;
};

// Polls condition every 20 ms until it holds or the timeout passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// The output of a shell command line.
std::string CommandOutput(const std::string& command);
