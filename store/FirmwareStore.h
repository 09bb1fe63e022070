#pragma once
// Every firmware image the program has downloaded, in the SQLite file "Firmware.db":
// one table `files`, images kept per device type key and environment, exactly one row
// of each (device_type, environment) pair marked latest. Safe to use from the GUI thread
// and the web downloader thread at once (SQLite serializes the shared connection).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

inline constexpr int kFirmwareSchemaVersion = 101;

class FirmwareStore {
public:
    FirmwareStore() = default;
    ~FirmwareStore();
    FirmwareStore(const FirmwareStore&) = delete;
    FirmwareStore& operator=(const FirmwareStore&) = delete;

    // Opens or creates the file and brings its schema up to date: 0, or 1 when the file
    // could not be opened or a schema statement failed.
    int Open(const std::string& path);

    void SetEnvironment(const std::string& key);
    std::string GetEnvironment();

    // Stores an image as the new latest of its pair. All or nothing: 0 when stored,
    // 1 when nothing changed.
    int StoreFirmware(const std::string& deviceType, const std::string& version,
                      const std::string& environment, const uint8_t* bytes, size_t length);

    // The latest image of the type in the current environment: 0 when found, 1 when not.
    int GetLatestFirmware(const std::string& deviceType, std::string* version,
                          std::vector<uint8_t>& bytes);

    // 0 and the version text when the pair has a latest image, 1 when not.
    int GetLatestVersion(const std::string& deviceType, const std::string& environment,
                         std::string& version);
    int GetLatestVersion(const std::string& deviceType, std::string& version);

    // The database's user_version; 0 when it cannot be read.
    int GetUserVersion();

private:
    int Execute(const char* sql);

    sqlite3* m_db = nullptr;
    std::mutex m_environmentLock;
    std::string m_environment = "blocko";
};
