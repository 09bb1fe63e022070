#include "store/MirrorFolder.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The folder's real path (links resolved); empty when it does not exist.
fs::path RealFolder(const std::string& folder) {
    std::error_code error;
    fs::path real = fs::canonical(fs::u8path(folder), error);
    return error ? fs::path() : real;
}

// Compares whole path components, not characters: /mnt/usb2/a is not within /mnt/usb, though the
// text begins alike. Both paths must already be resolved, since a link or ".." would be compared
// as a plain name.
bool IsWithin(const fs::path& inner, const fs::path& folder) {
    auto part = inner.begin();
    for (auto folderPart = folder.begin(); folderPart != folder.end(); ++folderPart, ++part)
        if (part == inner.end() || *part != *folderPart) return false;
    return part != inner.end();  // the folder itself is no file inside it
}

// The file's path with every link resolved, or why it may not be read through the mirror.
std::string ResolveInside(const std::string& folder, const std::string& name, fs::path& target) {
    const std::string refusal = MirrorNameRefusal(name);
    if (!refusal.empty()) return refusal;
    const fs::path relative = fs::u8path(name);
    const fs::path real = RealFolder(folder);
    if (real.empty()) return "the mirror folder does not exist";
    std::error_code error;
    target = fs::weakly_canonical(real / relative, error);
    if (error || !IsWithin(target, real)) return "the name leads out of the mirror folder";
    return "";
}

}  // namespace

std::string MirrorFileOf(const std::string& listed) {
    const size_t scheme = listed.find("://");
    if (scheme == std::string::npos) return listed;
    const std::string kind = listed.substr(0, scheme);
    if (kind != "http" && kind != "https") return listed;
    const std::string path = listed.substr(0, listed.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    // "http://host" and "http://host/" name no file: left as they are, they are refused.
    return slash < scheme + 3 || slash + 1 >= path.size() ? listed : path.substr(slash + 1);
}

std::string MirrorNameRefusal(const std::string& name) {
    if (name.empty()) return "it names no file";
    const fs::path relative = fs::u8path(name);
    if (relative.is_absolute() || name.find("://") != std::string::npos)
        return "a mirror names its files relative to its folder";
    for (const fs::path& part : relative)
        if (part == "..") return "the name leaves the mirror folder";
    return "";
}

std::string MirrorImageRefusal(const std::string& folder, const std::string& name) {
    fs::path target;
    const std::string refusal = ResolveInside(folder, name, target);
    struct stat status {};
    if (!refusal.empty() || lstat(target.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return refusal;
    if (S_ISDIR(status.st_mode)) return "the image it names is a folder";
    if (S_ISFIFO(status.st_mode)) return "the image it names is a FIFO (named pipe)";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "the image it names is a device node";
    return "the image it names is not a regular file";
}

bool MirrorFolderExists(const std::string& folder) { return !RealFolder(folder).empty(); }

std::string MirrorPathRefusal(const std::string& folder, const std::string& name) {
    fs::path target;
    return ResolveInside(folder, name, target);
}

MirrorRead ReadMirrorFile(const std::string& folder, const std::string& name, size_t maxBytes,
                          std::vector<uint8_t>& bytes) {
    bytes.clear();
    MirrorRead read;
    fs::path target;
    // After a refusal read.file keeps its default, which counts as a success with no bytes.
    // Callers must therefore ask MirrorRead::Ok(), not read.file.Ok().
    read.refusal = ResolveInside(folder, name, target);
    // No link is followed any more: one put there since the check would lead anywhere.
    if (read.refusal.empty()) read.file = ReadRegularFile(target.string(), maxBytes, bytes, Links::Refuse);
    return read;
}

std::string MirrorReadProblem(const MirrorRead& read) {
    return read.refusal.empty() ? FileProblemLogText(read.file) : read.refusal;
}
