#include "app/Settings.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/SettingsFileCheck.h"
#include "app/UserFolders.h"
#include "store/DamagedFile.h"

namespace {

std::recursive_mutex g_settingsLock;  // one settings access at a time, set-aside included
std::function<void(const std::string&)> g_damageListener;
std::string g_untoldDamage;  // a file set aside before anyone listened
// The contents last found sound: every access reads the file afresh, but the same contents
// need no second check (it reads them through the configuration reader four times).
std::optional<std::string> g_soundContents;

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// A user file the configuration reader cannot be trusted with is renamed aside before it
// reads it, and an empty one takes its place: the user's choices are lost either way,
// but now a value written reads back, and the old file is still there to look at.
void SetAsideIfDamaged(const std::string& userFile) {
    if (!wxFileName::FileExists(wxString::FromUTF8(userFile))) return;
    const std::string contents = ReadWholeFile(userFile);
    if (contents == g_soundContents) return;
    const std::string problem = SettingsFileProblem(contents);
    if (problem.empty()) {
        g_soundContents = contents;
        return;
    }
    std::string error;
    const std::string keptAs = SetDamagedFileAside(userFile, error);
    if (keptAs.empty()) {
        wxLogError("Settings file %s cannot be read (%s) and could not be renamed: %s", userFile, problem, error);
        return;
    }
    wxLogError("Settings file %s cannot be read (%s): kept as %s, a new one was created", userFile, problem, keptAs);
    wxFile().Create(wxString::FromUTF8(userFile));
    if (g_damageListener)
        g_damageListener(keptAs);
    else
        g_untoldDamage = keptAs;
}

// The open configuration and the lock that keeps other accesses out while it exists.
struct OpenedSettings {
    std::unique_lock<std::recursive_mutex> hold{g_settingsLock};
    std::unique_ptr<wxFileConfig> config;
    wxFileConfig* operator->() { return config.get(); }
};

OpenedSettings OpenSettings() {
    OpenedSettings opened;
    const std::string userFile = UserConfigFile();
    // wxFileConfig does not create the folder of its file.
    EnsureDirectoryExists(wxFileName(wxString::FromUTF8(userFile)).GetPath().utf8_string());
    SetAsideIfDamaged(userFile);
    opened.config = std::make_unique<wxFileConfig>(kApplicationName, wxEmptyString, wxString::FromUTF8(userFile),
                                                   wxString::FromUTF8(GlobalConfigFile()),
                                                   wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    return opened;
}

}  // namespace

namespace Settings {

std::string ReadText(const char* key, const std::string& defaultValue) {
    return OpenSettings()->Read(key, wxString::FromUTF8(defaultValue)).utf8_string();
}

void WriteText(const char* key, const std::string& value) {
    OpenSettings()->Write(key, wxString::FromUTF8(value));
}

bool ReadBool(const char* key, bool defaultValue) {
    return OpenSettings()->ReadBool(key, defaultValue);
}

void WriteBool(const char* key, bool value) { OpenSettings()->Write(key, value); }

void Delete(const char* key) { OpenSettings()->DeleteEntry(key); }

bool UserFileHas(const char* key) {
    OpenedSettings opened = OpenSettings();
    const wxFileConfig userOnly(kApplicationName, wxEmptyString, wxString::FromUTF8(UserConfigFile()), wxEmptyString,
                                wxCONFIG_USE_LOCAL_FILE);
    return userOnly.HasEntry(key);
}

std::string LastEnvironment() {
    const std::string last = ReadText(kLastEnvironment, kEnvironmentBlocko);
    // Exact comparisons: anything not written by this program counts as "Other".
    return IsKnownEnvironment(last) ? last : kEnvironmentOther;
}

void CheckFile() { OpenSettings(); }

void SetDamageListener(std::function<void(const std::string& keptAs)> listener) {
    std::lock_guard<std::recursive_mutex> hold(g_settingsLock);
    g_damageListener = std::move(listener);
    if (g_damageListener && !g_untoldDamage.empty()) g_damageListener(std::exchange(g_untoldDamage, ""));
}

}  // namespace Settings
