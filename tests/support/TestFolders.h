#pragma once
// A private HOME with its own XDG data, config and runtime folders and its own machine-wide
// settings file for one test, removed afterwards: nothing a test does reaches the real
// user's log, settings or store, and the machine's settings do not reach the test.

#include <string>
#include <vector>

class TestFolders {
public:
    // The folder is made in the temporary directory, its name starting with prefix.
    explicit TestFolders(const std::string& prefix = "oktu-test");
    ~TestFolders();
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    const std::string& Root() const { return m_root; }
    std::string DataDirectory() const;  // where the program keeps Log.txt and Firmware.db
    std::string LogPath() const { return DataDirectory() + "/Log.txt"; }
    std::string StorePath() const { return DataDirectory() + "/Firmware.db"; }
    std::string RuntimeDirectory() const;  // where the single-instance lock lives
    std::string GlobalConfigPath() const { return m_root + "/etc/Oktu Kip Firmware Update.conf"; }

private:
    std::string m_root;
    std::string m_savedHome, m_savedData, m_savedConfig, m_savedRuntime, m_savedGlobal;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
bool FileExists(const std::string& path);
// The files a damaged path was renamed to ("path.damaged-..."), oldest name first.
std::vector<std::string> DamagedCopiesOf(const std::string& path);
