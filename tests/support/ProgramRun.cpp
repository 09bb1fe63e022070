#include "tests/support/ProgramRun.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "app/UserFolders.h"
#include "store/ManifestLocation.h"
#include "tests/support/StrictLog.h"
#include "tests/support/UnreachableServer.h"

extern char** environ;

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& arguments)
    : m_log(std::make_unique<ChildLogWatch>(LogFilePath())) {
    setenv(kManifestUrlVariable, UnreachableLoopbackUrl().c_str(), 0);
    // Whether the program's web check has failed there before the program ends is timing.
    if (getenv(kManifestUrlVariable) == UnreachableLoopbackUrl())
        AllowLog(wxLOG_Error, "Could not retrieve manifest file: 7 (Couldn't connect to server)");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program);
}

ProgramRun::~ProgramRun() { Kill(); }

bool ProgramRun::Running() {
    if (m_pid < 0) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // Death by a signal is reported as shells do: SIGTERM, 15, gives 143.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_pid = -1;
        return false;
    }
    return true;
}

int ProgramRun::WaitForExit(std::chrono::milliseconds timeout) {
    WaitUntil([this] { return !Running(); }, timeout);
    // After Kill the status is still -1, as Kill does not record one.
    return m_pid < 0 ? m_status : -1;
}

int ProgramRun::Terminate(std::chrono::milliseconds timeout) {
    if (m_pid >= 0) kill(m_pid, SIGTERM);
    return WaitForExit(timeout);
}

void ProgramRun::Kill() {
    if (m_pid < 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

// The condition is tested before the deadline, so it is asked at least once even with a timeout of
// zero.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
    pclose(pipe);
    return output;
}
