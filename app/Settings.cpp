#include "app/Settings.h"

#include <memory>

#include <wx/fileconf.h>
#include <wx/filename.h>

#include "app/DeviceCatalog.h"
#include "app/UserFolders.h"

namespace {

std::unique_ptr<wxFileConfig> OpenSettings() {
    const std::string userFile = UserConfigFile();
    // wxFileConfig does not create the folder of its file.
    EnsureDirectoryExists(wxFileName(wxString::FromUTF8(userFile)).GetPath().utf8_string());
    return std::make_unique<wxFileConfig>(kApplicationName, wxEmptyString, wxString::FromUTF8(userFile),
                                          wxString::FromUTF8(GlobalConfigFile()),
                                          wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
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

}  // namespace Settings
