#include "tests/support/CommandRun.h"

#include <sys/wait.h>

#include <cstdio>

#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

CommandRunResult RunCommand(const TestFolders& folders, const std::string& arguments, const std::string& environment,
                            const std::string& program) {
    const std::string errorPath = folders.Root() + "/stderr.txt";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + folders.Root() + "' XDG_DATA_HOME='" +
                                folders.Root() + "/data' XDG_CONFIG_HOME='" + folders.Root() + "/config' XDG_RUNTIME_DIR='" +
                                folders.RuntimeDirectory() + "' " + environment + " '" + program + "' " + arguments +
                                " 2>'" + errorPath + "'";
    CommandRunResult run;
    ChildLogWatch log(folders.LogPath());
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.took = std::chrono::steady_clock::now() - start;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFile(errorPath);
    return run;
}
