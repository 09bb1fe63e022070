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
// The machine-wide settings file consulted when the user's file lacks a value:
// /etc/Oktu Kip Firmware Update.conf.
std::string GlobalConfigFile();
// Puts the machine-wide file elsewhere (tests keep the machine's own file out of their way);
// the empty text brings back the standard place. Call it before other threads use settings.
void SetGlobalConfigFile(const std::string& path);
// Creates the folder and any missing parents; false when it still does not exist.
bool EnsureDirectoryExists(const std::string& path);

// Where files installed with the program live (the brain restore image): for a program in
// <prefix>/bin, <prefix>/share/Oktu Kip Firmware Update; for one run from its build tree,
// the folder of the executable.
std::string ResourcesDirectory();
// The same answer for a given executable path.
std::string ResourcesDirectoryOf(const std::string& executablePath);
