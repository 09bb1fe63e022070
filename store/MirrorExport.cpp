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
#include <wx/translation.h>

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

// Why a file could not be written: a reason with the file (%1$s) and the system's cause (%2$s).
struct WriteFailure {
    const char* reason = nullptr;  // none: written
    std::string file, cause;
};

// Writes a temporary file beside path, flushes it to the disk and renames it over path:
// a USB stick pulled out too early holds the old file or the new one, not a mix.
WriteFailure WriteReplacing(const fs::path& path, const std::string& bytes) {
    const fs::path temporary = path.string() + ".part";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return {wxTRANSLATE("cannot create %1$s: %2$s"), temporary.string(), std::strerror(errno)};
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        unlink(temporary.c_str());
        return {wxTRANSLATE("cannot write %1$s: %2$s"), temporary.string(),
                std::strerror(written ? errno : writeError)};
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        return {wxTRANSLATE("cannot rename %1$s: %2$s"), temporary.string(), std::strerror(renameError)};
    }
    return {};
}

void SyncFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The reason goes to the log in English and to the result in the user's language.
template <typename... Args>
MirrorExportResult Failed(const char* reason, const Args&... args) {
    wxLogError("Mirror export failed: %s", wxString::Format(reason, wxString::FromUTF8(args)...));
    MirrorExportResult result;
    result.error = wxString::Format(wxGetTranslation(reason), wxString::FromUTF8(args)...).utf8_string();
    return result;
}

MirrorExportResult Failed(const WriteFailure& failure) { return Failed(failure.reason, failure.file, failure.cause); }

MirrorExportResult ExportSignedMirror(FirmwareStore& store, const fs::path& where, const std::string& keyId) {
    SignedList list;
    const int read = store.ReadSignedList(keyId, list);
    if (read == STORE_NONE)
        return Failed(wxTRANSLATE("no firmware list signed by key %s has been accepted yet: check for new firmware "
                                  "first"),
                      keyId);
    if (read != STORE_OK) return Failed(wxTRANSLATE("the store of downloaded firmware cannot be read"));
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
        const WriteFailure failure = WriteReplacing(where / fs::u8path(name), std::string(bytes.begin(), bytes.end()));
        if (failure.reason) return Failed(failure);
        result.images.push_back(name);
    }
    if (result.images.empty()) return Failed(wxTRANSLATE("no firmware has been downloaded yet"));
    SyncFolder(where);
    // The signature before the list: a folder read in between holds the old list beside the
    // new signature, which is refused, never a new list taken under an old signature.
    WriteFailure failure = WriteReplacing(where / SignatureNameOf(kMirrorManifestName), list.signature);
    if (!failure.reason) failure = WriteReplacing(where / kMirrorManifestName, std::string(list.list.begin(), list.list.end()));
    if (failure.reason) return Failed(failure);
    SyncFolder(where);
    wxLogMessage("Saved %zu firmware images and the list signed by key %s into %s", result.images.size(), keyId,
                 where.string());
    result.ok = true;
    return result;
}

}  // namespace

MirrorExportResult ExportMirror(FirmwareStore& store, const std::string& folder, const MirrorImageNamer& namer,
                                const std::string& keyId) {
    if (folder.empty()) return Failed(wxTRANSLATE("no folder was named"));
    // Nothing to save creates nothing: an empty folder would look like a mirror.
    std::vector<LatestImageKey> keys;
    if (store.ListLatest(keys) != STORE_OK)
        return Failed(wxTRANSLATE("the store of downloaded firmware cannot be read"));
    if (keys.empty()) return Failed(wxTRANSLATE("no firmware has been downloaded yet"));
    const fs::path where = fs::u8path(folder);
    std::error_code madeError;
    fs::create_directories(where, madeError);
    if (madeError) return Failed(wxTRANSLATE("cannot create the folder %1$s: %2$s"), folder, madeError.message());
    if (!keyId.empty()) return ExportSignedMirror(store, where, keyId);

    MirrorExportResult result;
    std::set<std::string> taken{kMirrorManifestName};
    std::string manifest = "# Firmware saved for other computers: DEVICE_TYPE,FILE,VERSION,ENVIRONMENT,SHA256\n";
    for (const LatestImageKey& key : keys) {
        std::string problem = FieldProblem(key.deviceType) + FieldProblem(key.environment) + FieldProblem(key.version);
        if (problem.empty() && key.deviceType.front() == '#') problem = "a device type read as a comment";
        if (!problem.empty()) {
            const wxString skipped = LogText(key.deviceType) + " for " + LogText(key.environment) + ": " + problem;
            wxLogWarning("Not saved for other computers: %s", skipped);
            result.skipped.push_back(skipped.utf8_string());
            continue;
        }
        std::vector<uint8_t> bytes;
        if (store.GetLatestFirmware(key.deviceType, key.environment, nullptr, bytes) != STORE_OK)
            return Failed(wxTRANSLATE("the image of %1$s for %2$s cannot be read"), key.deviceType, key.environment);
        const std::string name = ImageName(namer(key.deviceType, key.environment, key.version), taken);
        const WriteFailure failure = WriteReplacing(where / name, std::string(bytes.begin(), bytes.end()));
        if (failure.reason) return Failed(failure);
        result.images.push_back(name);
        manifest += key.deviceType + "," + name + "," + key.version + "," + key.environment + "," + Sha256Hex(bytes) + "\n";
    }
    // The manifest only after every image it names is complete on the disk.
    SyncFolder(where);
    const WriteFailure failure = WriteReplacing(where / kMirrorManifestName, manifest);
    if (failure.reason) return Failed(failure);
    SyncFolder(where);
    wxLogMessage("Saved %zu firmware images and %s into %s", result.images.size(), kMirrorManifestName, folder);
    result.ok = true;
    return result;
}
