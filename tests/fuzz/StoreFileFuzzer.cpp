// Any bytes as Firmware.db: opening never crashes, and a store that reports success has
// written a row that the program's own queries find again, unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/init.h>
#include <wx/log.h>

#include "store/FirmwareStore.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::filesystem::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static wxInitializer wx;
    wxLog::EnableLogging(false);
    g_folder = std::filesystem::temp_directory_path() / ("store-fuzz-" + std::to_string(getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each run starts from the damaged file alone: no copies set aside by earlier runs.
    std::filesystem::remove_all(g_folder);
    std::filesystem::create_directories(g_folder);
    const std::string path = (g_folder / "Firmware.db").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    FirmwareStore store;
    const int opened = store.Open(path);
    if (opened == STORE_OK && store.GetUserVersion() < kFirmwareSchemaVersion) Fail("opened below the current schema");
    const std::vector<uint8_t> image = {0x4f, 0x4b, 0x00, 0xff, 0x10};
    if (store.StoreFirmware("BRAIN", "9.99", "blocko", image.data(), image.size()).Failed()) return 0;

    std::string version;
    std::vector<uint8_t> bytes;
    if (store.GetLatestVersion("BRAIN", "blocko", version) != STORE_OK || version != "9.99")
        Fail("stored version does not read back");
    if (store.GetLatestFirmware("BRAIN", nullptr, bytes) != STORE_OK || bytes != image)
        Fail("stored image does not read back");
    return 0;
}
