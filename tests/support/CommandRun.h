#pragma once
// Runs the real program with a command, as a script runs it: no display, the test's private
// HOME and XDG folders, standard output and standard error kept apart, and its exit code.

#include <chrono>
#include <string>

class TestFolders;

struct CommandRunResult {
    int exitCode = -1;  // -1 when it did not end by itself
    std::string out;
    std::string err;
    std::chrono::steady_clock::duration took{};
};

// arguments are pasted into a shell command line as they are (quote what needs it);
// environment is put before the program ("NAME='value' ..."); program is the one built, or a copy.
CommandRunResult RunCommand(const TestFolders& folders, const std::string& arguments,
                            const std::string& environment = "", const std::string& program = OKTU_PROGRAM);
