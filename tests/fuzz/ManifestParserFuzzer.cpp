// The update server's manifest comes from the network: whatever it holds, the entries taken
// from it are clean texts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/ManifestParser.h"

namespace {

// Fields reach the log, the store's keys and libcurl: never empty, never a separator or a
// control character.
void RequireCleanField(const std::string& field, bool mayBeEmpty) {
    if (field.empty() && !mayBeEmpty) std::abort();
    for (const char byte : field) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F || byte == ',') std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ParsedManifest manifest = ParseManifest(std::string(reinterpret_cast<const char*>(data), size));
    for (const ManifestEntry& entry : manifest.entries) {
        RequireCleanField(entry.deviceType, false);
        RequireCleanField(entry.url, false);
        RequireCleanField(entry.version, false);
        RequireCleanField(entry.environment, false);
        RequireCleanField(entry.sha256, true);
    }
    for (const ManifestRefusal& refusal : manifest.refusals)
        if (refusal.line < 1) std::abort();
    return 0;
}
