#pragma once
// Which lines of a firmware list are worth a download. A list may name many versions of one
// device's firmware (a classroom mirror with a long history, or a hostile one): only the
// highest version per device type and environment is fetched, so the work and the store's
// size follow the number of device types, never the length of the list.

#include <functional>
#include <string>
#include <vector>

#include "store/ManifestParser.h"

// Orders version texts: runs of digits compare as numbers ("1.10" after "1.9"), anything else
// byte by byte. Negative, zero or positive as a is lower than, equal to or higher than b.
int CompareVersions(const std::string& a, const std::string& b);

// Why a line may not be used, or the empty text. The quick check is asked of every line; the
// thorough one (which may touch the disk) only of the line that would be chosen, and of the
// next lower one when it refuses that.
using LineRefusal = std::function<std::string(const ManifestEntry&)>;

struct ManifestChoice {
    std::vector<ManifestEntry> chosen;  // in the order their device types first appear in the list
    struct Refused {
        int line = 0;
        std::string url;
        std::string reason;
    };
    std::vector<Refused> refused;  // in list order
    int usableLines = 0;           // device lines neither check refused
};

// The device lines of entries (the application line is not among them) reduced to the highest
// version per device type and environment; a line either check refuses is never chosen.
ManifestChoice ChooseNewest(const std::vector<ManifestEntry>& entries, const LineRefusal& quickRefusal,
                            const LineRefusal& thoroughRefusal);
