#pragma once
// The program's command line: no arguments opens the window; a command runs without one.

#include <string>

enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_UPDATE_FAILED = 1,
    EXIT_USAGE = 2,
    EXIT_NO_BRAIN = 3,
    EXIT_WEB_CHECK_FAILED = 4,
    EXIT_ANOTHER_COPY = 5,
};

struct CommandLineRequest {
    enum Command { Window, Help, Version, History, Invalid };
    Command command = Window;
    bool json = false;
    int limit = 0;        // history rows, 0 for all
    std::string error;    // for Invalid, in words for the user
};

CommandLineRequest ParseCommandLine(int argc, char** argv);

// What --help prints: commands, options, exit codes and files.
std::string CommandLineHelpText();

// Runs a request other than Window without any window; returns the exit code.
int RunCommandLine(const CommandLineRequest& request);
