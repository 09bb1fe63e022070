#include "store/MirrorExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include <wx/log.h>

#include "store/FirmwareStore.h"
#include "store/ManifestLocation.h"
#include "store/ManifestParser.h"
#include "store/MirrorFolder.h"
#include "store/OutsideText.h"
#include "store/Sha256.h"

namespace {

namespace fs = std::filesystem;

// Why the text cannot stand as a field of a manifest line; empty when it can.
std::string FieldProblem(const std::string& text) {
    if (text.empty()) return "an empty field";
    for (const char c : text)
        if (c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a comma or control character";
    return "";
}

// The name the namer wants, of safe bytes only and unique in the folder's export: a second
// image of the same name gets "-2" before its extension.
std::string ImageName(const std::string& wanted, std::set<std::string>& taken) {
    std::string name = wanted;
    for (char& c : name)
        if (c == ' ') c = '-';
        else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
    const size_t dot = name.rfind('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    for (int n = 2; !taken.insert(name).second; ++n) name = base + "-" + std::to_string(n) + extension;
    return name;
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Writes a temporary file beside path, flushes it to the disk and renames it over path:
// a USB stick pulled out too early holds the old file or the new one, not a mix.
Error WriteReplacing(const fs::path& path, const std::string& bytes) {
    const fs::path temporary = path.string() + ".part";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Error(ErrorCode::FileNotCreated, std::strerror(errno), {temporary.string()});
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        unlink(temporary.c_str());
        return Error(ErrorCode::FileNotWritten, std::strerror(written ? errno : writeError), {temporary.string()});
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        return Error(ErrorCode::FileNotRenamed, std::strerror(renameError), {temporary.string()});
    }
    return {};
}

void SyncFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

MirrorExportResult Failed(Error error) {
    MirrorExportResult result;
    result.error = std::move(error);
    return result;
}

MirrorExportResult ExportSignedMirror(FirmwareStore& store, const fs::path& where, const std::string& keyId) {
    SignedList list;
    const int read = store.ReadSignedList(keyId, list);
    if (read == STORE_NONE) return Failed(Error(ErrorCode::NoSignedListKept, "", {keyId}));
    if (read != STORE_OK) return Failed(Error(ErrorCode::StoreUnreadable));
    MirrorExportResult result;
    for (const ManifestEntry& entry : ParseManifest(std::string(list.list.begin(), list.list.end())).entries) {
        const std::string name = MirrorFileOf(entry.url);
        std::vector<uint8_t> bytes;
        // Only what the list names, as it names it: a line this store holds no such image of
        // (a device this program does not know, an older version) is left out.
        if (!MirrorNameRefusal(name).empty() ||
            store.GetFirmware(entry.deviceType, entry.environment, entry.version, bytes) != STORE_OK ||
            !MatchesSha256(bytes, entry.sha256))
            continue;
        std::error_code madeError;
        fs::create_directories((where / fs::u8path(name)).parent_path(), madeError);
        Error failure = WriteReplacing(where / fs::u8path(name), std::string(bytes.begin(), bytes.end()));
        if (failure.Failed()) return Failed(std::move(failure));
        result.images.push_back(name);
    }
    if (result.images.empty()) return Failed(Error(ErrorCode::NothingDownloaded));
    SyncFolder(where);
    // The signature before the list: a folder read in between holds the old list beside the
    // new signature, which is refused, never a new list taken under an old signature.
    Error failure = WriteReplacing(where / SignatureNameOf(kMirrorManifestName), list.signature);
    if (failure.Ok())
        failure = WriteReplacing(where / kMirrorManifestName, std::string(list.list.begin(), list.list.end()));
    if (failure.Failed()) return Failed(std::move(failure));
    SyncFolder(where);
    wxLogMessage("Saved %zu firmware images and the list signed by key %s into %s", result.images.size(), keyId,
                 where.string());
    return result;
}

}  // namespace

MirrorExportResult ExportMirror(FirmwareStore& store, const std::string& folder, const MirrorImageNamer& namer,
                                const std::string& keyId) {
    if (folder.empty()) return Failed(Error(ErrorCode::NoFolderNamed));
    // Nothing to save creates nothing: an empty folder would look like a mirror.
    std::vector<LatestImageKey> keys;
    if (store.ListLatest(keys) != STORE_OK) return Failed(Error(ErrorCode::StoreUnreadable));
    if (keys.empty()) return Failed(Error(ErrorCode::NothingDownloaded));
    const fs::path where = fs::u8path(folder);
    std::error_code madeError;
    fs::create_directories(where, madeError);
    if (madeError) return Failed(Error(ErrorCode::FolderNotCreated, madeError.message(), {folder}));
    if (!keyId.empty()) return ExportSignedMirror(store, where, keyId);

    MirrorExportResult result;
    std::set<std::string> taken{kMirrorManifestName};
    std::string manifest = "# Firmware saved for other computers: DEVICE_TYPE,FILE,VERSION,ENVIRONMENT,SHA256\n";
    for (const LatestImageKey& key : keys) {
        std::string problem = FieldProblem(key.deviceType) + FieldProblem(key.environment) + FieldProblem(key.version);
        if (problem.empty() && key.deviceType.front() == '#') problem = "a device type read as a comment";
        if (!problem.empty()) {
            result.skipped.push_back(
                (LogText(key.deviceType) + " for " + LogText(key.environment) + ": " + problem).utf8_string());
            continue;
        }
        std::vector<uint8_t> bytes;
        if (store.GetLatestFirmware(key.deviceType, key.environment, nullptr, bytes) != STORE_OK)
            return Failed(Error(ErrorCode::ImageUnreadable, "", {key.deviceType, key.environment}));
        const std::string name = ImageName(namer(key.deviceType, key.environment, key.version), taken);
        Error failure = WriteReplacing(where / name, std::string(bytes.begin(), bytes.end()));
        if (failure.Failed()) return Failed(std::move(failure));
        result.images.push_back(name);
        manifest += key.deviceType + "," + name + "," + key.version + "," + key.environment + "," + Sha256Hex(bytes) + "\n";
    }
    // The manifest only after every image it names is complete on the disk.
    SyncFolder(where);
    Error failure = WriteReplacing(where / kMirrorManifestName, manifest);
    if (failure.Failed()) return Failed(std::move(failure));
    SyncFolder(where);
    wxLogMessage("Saved %zu firmware images and %s into %s", result.images.size(), kMirrorManifestName, folder);
    return result;
}
