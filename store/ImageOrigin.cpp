#include "store/ImageOrigin.h"

#include <array>
#include <utility>

#include "store/ManifestLocation.h"
#include "store/UrlParts.h"

namespace {

const char kServerWord[] = "server ";
const char kFolderWord[] = "folder ";
const char kStoreWords[] = "web store ";

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

}  // namespace

std::string ImageOriginOf(const UpdateSource& source) {
    switch (source.kind) {
        case UpdateSource::Kind::Web: return kServerWord + ParseUrl(source.url).host;
        case UpdateSource::Kind::Folder: return kFolderWord + source.folder;
        case UpdateSource::Kind::None: break;
    }
    return std::string();
}

std::string StoredImageSource(const std::string& origin, const std::string& version) {
    return (origin.empty() ? std::string(kStoreWords) : origin + " ") + version;
}

HistorySource ParseHistorySource(const std::string& source) {
    HistorySource parsed;
    parsed.name = source;
    if (source == kFactoryCommandSource) {
        parsed.kind = HistorySource::Kind::Factory;
        return parsed;
    }
    using Kind = HistorySource::Kind;
    // The named ones end with the version: a folder's path may hold spaces, a version does not.
    const std::array<std::pair<const char*, Kind>, 3> versioned = {
        {{kServerWord, Kind::Server}, {kFolderWord, Kind::Folder}, {kStoreWords, Kind::Store}}};
    for (const auto& [word, kind] : versioned) {
        if (!StartsWith(source, word)) continue;
        const std::string rest = source.substr(std::string(word).size());
        const size_t space = rest.rfind(' ');
        if (kind == Kind::Store) {
            parsed.version = rest;
            parsed.name.clear();
        } else if (space == std::string::npos || space == 0) {
            return parsed;  // not a token this program writes: shown as it is
        } else {
            parsed.name = rest.substr(0, space);
            parsed.version = rest.substr(space + 1);
        }
        parsed.kind = kind;
        return parsed;
    }
    const std::array<std::pair<const char*, Kind>, 2> files = {
        {{"restore image ", Kind::RestoreImage}, {"file ", Kind::File}}};
    for (const auto& [word, kind] : files) {
        if (!StartsWith(source, word)) continue;
        parsed.kind = kind;
        parsed.name = source.substr(std::string(word).size());
        return parsed;
    }
    return parsed;
}
