#include "store/ManifestParser.h"

#include <cstdio>

namespace {

// The non-empty pieces of text between separators.
std::vector<std::string> SplitSkippingEmpty(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        // Dropping an empty piece moves later fields forward: "A,,B,C" reads as A, B, C.
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

void RemoveTrailing(std::string& line, char byte) {
    while (!line.empty() && line.back() == byte) line.pop_back();
}

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Empty when the line may be read; otherwise why it may not.
std::string Refusal(const std::string& line) {
    for (size_t at = 0; at < line.size(); ++at) {
        // Unsigned, so bytes from 0x80 up, as in UTF-8 text, don't turn negative and pass for
        // control characters.
        const auto byte = static_cast<unsigned char>(line[at]);
        if (!IsControl(byte)) continue;
        char reason[64];
        std::snprintf(reason, sizeof reason, "control character 0x%02X at column %zu", byte, at + 1);
        return reason;
    }
    return "";
}

}  // namespace

ParsedManifest ParseManifest(const std::string& text) {
    ParsedManifest manifest;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.empty() || line[0] == '#') continue;
        RemoveTrailing(line, '\r');
        const std::string refusal = Refusal(line);
        if (!refusal.empty()) {
            manifest.refusals.push_back({number, refusal});
            continue;
        }
        std::vector<std::string> fields = SplitSkippingEmpty(line, ',');
        if (fields.size() < 3) continue;
        ManifestEntry entry;
        entry.deviceType = fields[0];
        entry.url = fields[1];
        entry.version = fields[2];
        entry.environment = fields.size() > 3 ? fields[3] : "blocko";
        if (fields.size() > 4) entry.sha256 = fields[4];
        if (fields.size() > 5) entry.size = fields[5];
        entry.line = number;
        manifest.entries.push_back(std::move(entry));
    }
    return manifest;
}
