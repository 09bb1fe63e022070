#pragma once
// The update server's manifest: a text file with one line per firmware image,
//   DEVICE_TYPE,URL,VERSION[,ENVIRONMENT[,SHA256[,SIZE]]]
// and one optional application line, UPGRADE_UTILITY,URL,VERSION,PLATFORM.
// Bytes are taken as they are and compared byte for byte; nothing is trimmed. A line
// holding a NUL or another control character is refused: its fields would end up as store
// keys, log text and URLs.

#include <string>
#include <vector>

inline constexpr const char* kApplicationManifestType = "UPGRADE_UTILITY";
// The only platform whose application line this program reacts to.
inline constexpr const char* kApplicationManifestPlatform = "Linux";

struct ManifestEntry {
    std::string deviceType;
    std::string url;
    std::string version;
    // The environment key of a device line ("blocko" when the line has no fourth field);
    // the platform name of the application line.
    std::string environment;
    // The image's SHA-256 in hex, or empty when the line has no fifth field. Older
    // programs ignore it, so manifests carrying it stay readable everywhere.
    std::string sha256;
    // The image's length in bytes as written (decimal), or empty; a signed list must give it.
    std::string size;
    int line = 0;  // where it stands in the manifest, counted from 1
};

struct ManifestRefusal {
    int line = 0;        // counted from 1, blank lines included
    std::string reason;  // plain ASCII
};

struct ParsedManifest {
    std::vector<ManifestEntry> entries;
    std::vector<ManifestRefusal> refusals;  // in manifest order
};

// Every line with at least three fields, in manifest order. Blank lines and lines whose
// very first byte is "#" are skipped, and so are lines with fewer than three fields; LF
// and CR LF line ends both work; empty fields vanish, so ",," counts as one comma.
ParsedManifest ParseManifest(const std::string& text);
