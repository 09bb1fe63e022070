/*
 * Reduces a parsed list to one line per device type and environment, the highest version that
 * passes two checks. Lines that pass the quick check are grouped by pair, each group is sorted
 * with CompareVersions, and the thorough check then walks down the group until it accepts a line.
 * Refusals from both checks gather in one list, sorted by line number at the end.
 */
#include "store/ManifestChoice.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Compares the digit runs a[ai, aEnd) and b[bi, bEnd) as numbers of any length.
int CompareNumbers(const std::string& a, size_t ai, size_t aEnd, const std::string& b, size_t bi, size_t bEnd) {
    while (ai < aEnd && a[ai] == '0') ++ai;
    while (bi < bEnd && b[bi] == '0') ++bi;
    // With leading zeros gone, the longer run is the larger number, so 10 beats 9 without a
    // conversion that could overflow.
    if (aEnd - ai != bEnd - bi) return aEnd - ai < bEnd - bi ? -1 : 1;
    const int order = a.compare(ai, aEnd - ai, b, bi, bEnd - bi);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

size_t DigitsEnd(const std::string& text, size_t at) {
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at;
}

}  // namespace

// Leading zeros don't count, so "1.01" equals "1.1". A digit facing a non-digit is compared as a
// byte.
int CompareVersions(const std::string& a, const std::string& b) {
    size_t ai = 0;
    size_t bi = 0;
    while (ai < a.size() && bi < b.size()) {
        if (IsDigit(a[ai]) && IsDigit(b[bi])) {
            const size_t aEnd = DigitsEnd(a, ai);
            const size_t bEnd = DigitsEnd(b, bi);
            const int order = CompareNumbers(a, ai, aEnd, b, bi, bEnd);
            if (order != 0) return order;
            ai = aEnd;
            bi = bEnd;
            continue;
        }
        if (a[ai] != b[bi]) return static_cast<unsigned char>(a[ai]) < static_cast<unsigned char>(b[bi]) ? -1 : 1;
        ++ai;
        ++bi;
    }
    // One text ran out while all before it was equal; the longer is higher, so "1.2.0" follows
    // "1.2".
    if (ai < a.size()) return 1;
    return bi < b.size() ? -1 : 0;
}

ManifestChoice ChooseNewest(const std::vector<ManifestEntry>& entries, const LineRefusal& quickRefusal,
                            const LineRefusal& thoroughRefusal) {
    ManifestChoice choice;
    // Per pair, the usable lines in list order; pairs in the order they first appear.
    std::map<std::pair<std::string, std::string>, std::vector<const ManifestEntry*>> candidates;
    // The map iterates in key order, so the order of first appearance is kept here.
    std::vector<std::pair<std::string, std::string>> order;
    for (const ManifestEntry& entry : entries) {
        const std::string refusal = quickRefusal(entry);
        if (!refusal.empty()) {
            choice.refused.push_back({entry.line, entry.url, refusal});
            continue;
        }
        auto& lines = candidates[{entry.deviceType, entry.environment}];
        if (lines.empty()) order.push_back({entry.deviceType, entry.environment});
        // Points into entries, which must stay unchanged until the chosen lines are copied.
        lines.push_back(&entry);
        ++choice.usableLines;
    }
    for (const auto& pair : order) {
        std::vector<const ManifestEntry*>& lines = candidates[pair];
        // Highest first; of equal versions the first line of the list wins.
        std::stable_sort(lines.begin(), lines.end(), [](const ManifestEntry* a, const ManifestEntry* b) {
            return CompareVersions(a->version, b->version) > 0;
        });
        // A pair whose lines are all refused adds nothing to chosen.
        for (const ManifestEntry* line : lines) {
            const std::string refusal = thoroughRefusal(*line);
            if (refusal.empty()) {
                choice.chosen.push_back(*line);
                break;
            }
            choice.refused.push_back({line->line, line->url, refusal});
            // The line was counted when it passed the quick check.
            --choice.usableLines;
        }
    }
    // Told in list order, whichever check refused them.
    std::stable_sort(choice.refused.begin(), choice.refused.end(),
                     [](const ManifestChoice::Refused& a, const ManifestChoice::Refused& b) { return a.line < b.line; });
    return choice;
}
