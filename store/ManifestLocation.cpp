#include "store/ManifestLocation.h"

#include <cstdlib>
#include <filesystem>

#include "store/CurlLibrary.h"
#include "store/MirrorFolder.h"
#include "store/UrlParts.h"

namespace {

// The local path of a file:// URL, percent-escapes decoded; empty when it has none.
std::string FileUrlPath(const std::string& url) {
    const CurlLibrary* curl = Curl();
    if (!curl) return "";
    CURLU* parts = curl->url();
    char* path = nullptr;
    std::string decoded;
    if (parts && curl->urlSet(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl->urlGet(parts, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK && path)
        decoded = path;
    curl->free(path);
    curl->urlCleanup(parts);
    return decoded;
}

UpdateSource FolderSource(const std::filesystem::path& folder, const std::string& manifestName) {
    UpdateSource source;
    source.kind = UpdateSource::Kind::Folder;
    source.folder = folder.string();
    source.manifestName = manifestName;
    return source;
}

}  // namespace

UpdateSource SourceFromText(const std::string& text) {
    if (text.empty()) return {};
    if (text.front() == '/') return FolderSource(text, kMirrorManifestName);
    // Only a text that can be a file URL is parsed: parsing loads the network library, which
    // a start that checks nothing does without.
    if (LowerCase(text.substr(0, 5)) == "file:" && ParseUrl(text).scheme == "file") {
        const std::filesystem::path manifest = FileUrlPath(text);
        if (manifest.has_filename() && manifest.is_absolute())
            return FolderSource(manifest.parent_path(), manifest.filename().string());
    }
    UpdateSource source;
    source.kind = UpdateSource::Kind::Web;
    source.url = text;
    return source;
}

std::string BuildManifestUrl() { return OKTU_MANIFEST_URL; }

std::string BuildOfficialKey() { return OKTU_OFFICIAL_KEY; }

std::string SignatureNameOf(const std::string& listName) { return listName + ".minisig"; }

std::string ManifestUrlFromEnvironment() {
    const char* value = std::getenv(kManifestUrlVariable);
    return value ? value : "";
}
