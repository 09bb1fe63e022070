/*
 * Points the process's environment and machine-wide settings path into a fresh temporary folder
 * while a TestFolders object lives, then puts the saved values back and deletes the folder. These
 * settings belong to the whole process, so objects whose lives overlap must end in reverse order
 * of creation. The file helpers further down work on any path and need no such object.
 */
#include "tests/support/TestFolders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/UserFolders.h"

namespace {
// An unset variable reads as an empty string, which Restore turns back into an unset one.
std::string Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
void Restore(const char* name, const std::string& value) {
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}
}  // namespace

TestFolders::TestFolders(const std::string& prefix)
    : m_savedHome(Get("HOME")), m_savedData(Get("XDG_DATA_HOME")), m_savedConfig(Get("XDG_CONFIG_HOME")),
      m_savedRuntime(Get("XDG_RUNTIME_DIR")), m_savedGlobal(GlobalConfigFile()) {
    // mkdtemp overwrites the six X in place, so pattern must be writable and afterwards holds the
    // real path. A failure throws before any variable has changed.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    setenv("HOME", m_root.c_str(), 1);
    setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    // The single-instance lock lives here: a program of the user's is not in the way.
    mkdir(RuntimeDirectory().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", RuntimeDirectory().c_str(), 1);
    SetGlobalConfigFile(GlobalConfigPath());
}

TestFolders::~TestFolders() {
    Restore("HOME", m_savedHome);
    Restore("XDG_DATA_HOME", m_savedData);
    Restore("XDG_CONFIG_HOME", m_savedConfig);
    Restore("XDG_RUNTIME_DIR", m_savedRuntime);
    SetGlobalConfigFile(m_savedGlobal);
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_root, ignored);
}

std::string TestFolders::DataDirectory() const { return m_root + "/data/Oktu Kip Firmware Update"; }
std::string TestFolders::RuntimeDirectory() const { return m_root + "/runtime"; }

// A file that cannot be opened reads as empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the contents can be read back
    // on return.
    std::ofstream(path, std::ios::binary) << contents;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> DamagedCopiesOf(const std::string& path) {
    const std::filesystem::path original(path);
    const std::string prefix = original.filename().string() + ".damaged-";
    std::vector<std::string> copies;
    std::error_code ignored;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(original.parent_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        // For Log.txt this takes Log.txt.damaged-1 but leaves out Log.txt.damaged-1-journal.
        if (name.compare(0, prefix.size(), prefix) == 0 && name.find("-journal") == std::string::npos)
            copies.push_back(entry.path().string());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}
