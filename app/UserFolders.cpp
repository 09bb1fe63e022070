/*
 * Works out where the program's data, log, settings and installed resources lie, from the
 * environment, a fixed place under /etc and the executable's own path. Each call computes its path
 * anew; the one shared state is the replacement for the machine-wide settings file, guarded by its
 * mutex. Asking for a path creates nothing, so a folder must exist, for instance through
 * EnsureDirectoryExists, before a file is written there.
 */
#include "app/UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <wx/filename.h>
#include <wx/log.h>

#include "app/DeviceCatalog.h"

namespace {
std::mutex g_globalConfigLock;
std::string g_globalConfigFile;  // empty: the standard place

// An XDG variable that is unset or empty means its documented default under $HOME.
std::string XdgFolder(const char* variable, const char* defaultBelowHome) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
    // getenv gives null for an unset HOME, and a std::string must not be built from null; the
    // default then starts at the root, as in "/.local/share".
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/" + defaultBelowHome;
}
}  // namespace

std::string DataDirectory() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/" + kApplicationName;
}

std::string LogFilePath() { return DataDirectory() + "/Log.txt"; }

std::string UserConfigFile() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/" + kApplicationName + ".conf";
}

std::string GlobalConfigFile() {
    std::lock_guard<std::mutex> hold(g_globalConfigLock);
    return g_globalConfigFile.empty() ? std::string("/etc/") + kApplicationName + ".conf" : g_globalConfigFile;
}

void SetGlobalConfigFile(const std::string& path) {
    std::lock_guard<std::mutex> hold(g_globalConfigLock);
    g_globalConfigFile = path;
}

bool EnsureDirectoryExists(const std::string& path) {
    const wxString folder = wxString::FromUTF8(path);
    if (wxFileName::DirExists(folder)) return true;
    // Silences wxWidgets' log messages until the function returns, so it has to stand before
    // Mkdir.
    wxLogNull quiet;  // a failure shows later, where the folder is used
    return wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

std::string ResourcesDirectoryOf(const std::string& executablePath) {
    const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
    // /usr/bin/app gives /usr/share/ plus kApplicationName, while /work/build/app gives
    // /work/build.
    if (folder.filename() == "bin") return (folder.parent_path() / "share" / kApplicationName).string();
    return folder.string();
}

std::string ResourcesDirectory() {
    std::error_code error;
    // On Linux this link names the running executable. With the error argument a failure does not
    // throw but leaves the path empty, and the returned folder is then empty too.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) wxLogWarning("The program's own path is unknown: %s", error.message());
    return ResourcesDirectoryOf(executable.string());
}
