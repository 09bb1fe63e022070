// Any bytes as the user's settings file: the configuration reader's own checks never trip,
// and a value the program writes always reads back.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <wx/init.h>
#include <wx/log.h>

#include "app/Settings.h"
#include "app/UserFolders.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void AssertFails(const wxString& file, int line, const wxString&, const wxString& condition, const wxString&) {
    std::fprintf(stderr, "wx assertion %s at %s:%d\n", static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(file.utf8_str()), line);
    std::abort();
}

std::filesystem::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static wxInitializer wx;
    wxSetAssertHandler(AssertFails);
    wxLog::EnableLogging(false);
    g_folder = std::filesystem::temp_directory_path() / ("settings-fuzz-" + std::to_string(getpid()));
    setenv("HOME", g_folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_folder / "config").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each run starts from the damaged file alone: no copies set aside by earlier runs.
    std::filesystem::remove_all(g_folder);
    const std::filesystem::path file = UserConfigFile();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Settings::WriteText(Settings::kLastEnvironment, "scriba");
    if (Settings::ReadText(Settings::kLastEnvironment, "") != "scriba") Fail("written text did not read back");
    Settings::WriteBool(Settings::kLogCommData, true);
    if (!Settings::ReadBool(Settings::kLogCommData, false)) Fail("written switch did not read back");
    return 0;
}
