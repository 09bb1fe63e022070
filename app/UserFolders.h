#pragma once
// Where the program keeps its files on this machine, computed in one place.

#include <string>

// $XDG_DATA_HOME/Oktu Kip Firmware Update (default ~/.local/share/...): Log.txt and
// Firmware.db live here.
std::string DataDirectory();
// The program's log, "Log.txt" in DataDirectory().
std::string LogFilePath();
// $XDG_CONFIG_HOME/Oktu Kip Firmware Update.conf (default ~/.config/...).
std::string UserConfigFile();
// The machine-wide settings file consulted when the user's file lacks a value.
std::string GlobalConfigFile();
// Creates the folder and any missing parents; false when it still does not exist.
bool EnsureDirectoryExists(const std::string& path);

// Where files installed with the program live (the brain restore image): for a program in
// <prefix>/bin, <prefix>/share/Oktu Kip Firmware Update; for one run from its build tree,
// the folder of the executable.
std::string ResourcesDirectory();
// The same answer for a given executable path.
std::string ResourcesDirectoryOf(const std::string& executablePath);
