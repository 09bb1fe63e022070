#pragma once
// The program's command line: no arguments opens the window; a command runs without one.

#include <string>

#include "app/RobotLine.h"
#include "lib/clock/Clock.h"

enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_UPDATE_FAILED = 1,
    EXIT_USAGE = 2,
    EXIT_NO_BRAIN = 3,
    EXIT_WEB_CHECK_FAILED = 4,
    EXIT_ANOTHER_COPY = 5,
};

inline constexpr const char* kProgramName = "oktu-firmware-update";
inline constexpr int kDefaultBrainWaitSeconds = 10;

struct CommandLineRequest {
    enum Command { Window, Help, Version, History, List, Check, Update, ExportMirror, Source, Station, Invalid };
    // What "update" updates: every device that needs it, or one device.
    enum Target { All, Brain, Controller, Port };

    Command command = Window;
    bool json = false;
    bool csv = false;     // history as CSV
    int limit = 0;        // history rows (robots with byRobot), 0 for all (never given as 0)
    bool byRobot = false; // history: one entry per robot
    int waitSeconds = kDefaultBrainWaitSeconds;  // how long list and update wait for the brain
    std::string environment;  // blocko, scriba or other; empty for the window's last choice
    Target target = All;
    int port = 0;         // for Target Port
    std::string file;     // update from this file instead of the store
    bool yes = false;     // no confirmation
    bool force = false;   // write even on a low battery
    std::string folder;   // where export-mirror writes
    bool setSource = false;   // "source set": change the update source rather than show it
    std::string sourceValue;  // what "source set" sets: an address, a folder, official or none
    std::string sourceKey;    // "source set ... --key": a minisign public key file or its line
    int atOnce = kDefaultRobotsAtOnce;  // station: robots updated at the same time
    std::string error;    // for Invalid, in words for the user

    // How long list and update wait for the brain, as the limit a wait is given.
    Deadline BrainWait() const { return {"kBrainWaitMs", waitSeconds * 1000L}; }
};

CommandLineRequest ParseCommandLine(int argc, char** argv);

// What --help prints: commands, options, exit codes and files.
std::string CommandLineHelpText();

// Runs a request other than Window without any window; returns the exit code.
int RunCommandLine(const CommandLineRequest& request);
