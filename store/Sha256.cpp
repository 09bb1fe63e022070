#include "store/Sha256.h"

#include <glib.h>

#include "store/UrlParts.h"

// GLib's checksum rather than libcrypto's: GLib is in the program already, while linking
// libcrypto for one digest cost every start 1.4 MiB of resident relocated pages.
std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size());
    if (digest == nullptr) return "";
    std::string hex(digest);
    g_free(digest);
    return hex;
}

bool MatchesSha256(const std::vector<uint8_t>& bytes, const std::string& expectedHex) {
    const std::string actual = Sha256Hex(bytes);
    return !actual.empty() && LowerCase(expectedHex) == actual;
}
