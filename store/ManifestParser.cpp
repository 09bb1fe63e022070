#include "store/ManifestParser.h"

namespace {

// The non-empty pieces of text between separators.
std::vector<std::string> SplitSkippingEmpty(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

void RemoveTrailing(std::string& line, char byte) {
    while (!line.empty() && line.back() == byte) line.pop_back();
}

}  // namespace

std::vector<ManifestEntry> ParseManifest(const std::string& text) {
    std::vector<ManifestEntry> entries;
    for (std::string line : SplitSkippingEmpty(text, '\n')) {
        if (line[0] == '#') continue;
        RemoveTrailing(line, '\r');
        RemoveTrailing(line, '\n');
        std::vector<std::string> fields = SplitSkippingEmpty(line, ',');
        if (fields.size() < 3) continue;
        ManifestEntry entry;
        entry.deviceType = fields[0];
        entry.url = fields[1];
        entry.version = fields[2];
        entry.environment = fields.size() > 3 ? fields[3] : "blocko";
        if (fields.size() > 4) entry.sha256 = fields[4];
        entries.push_back(std::move(entry));
    }
    return entries;
}
