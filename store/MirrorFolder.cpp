#include "store/MirrorFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

bool IsWithin(const fs::path& inner, const fs::path& folder) {
    auto part = inner.begin();
    for (auto folderPart = folder.begin(); folderPart != folder.end(); ++folderPart, ++part)
        if (part == inner.end() || *part != *folderPart) return false;
    return part != inner.end();  // the folder itself is no file inside it
}

// Closes the descriptor however the read ends.
class OpenFile {
public:
    explicit OpenFile(const fs::path& path) : m_fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)) {}
    ~OpenFile() {
        if (m_fd >= 0) close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The file's path with every link resolved, or why it may not be read through the mirror.
std::string ResolveInside(const std::string& folder, const std::string& name, fs::path& target) {
    const fs::path relative = fs::u8path(name);
    if (name.empty()) return "no file name";
    if (relative.is_absolute() || name.find("://") != std::string::npos)
        return "a mirror names its files relative to its folder";
    for (const fs::path& part : relative)
        if (part == "..") return "the name leaves the mirror folder";
    const fs::path real = RealFolder(folder);
    if (real.empty()) return "the mirror folder does not exist";
    std::error_code error;
    target = fs::weakly_canonical(real / relative, error);
    if (error || !IsWithin(target, real)) return "the name leads out of the mirror folder";
    return "";
}

}  // namespace

std::string MirrorPathRefusal(const std::string& folder, const std::string& name) {
    fs::path target;
    return ResolveInside(folder, name, target);
}

MirrorReadResult ReadMirrorFile(const std::string& folder, const std::string& name, size_t maxBytes,
                                std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    fs::path target;
    error = ResolveInside(folder, name, target);
    // A stick not plugged in or a share not mounted: as missing as a file it lacks.
    if (!error.empty()) return RealFolder(folder).empty() ? MirrorReadResult::Missing : MirrorReadResult::Refused;
    // No link is followed any more: one put there since the check would lead anywhere.
    const OpenFile file(target);
    struct stat status {};
    if (file.fd() < 0) {
        error = std::strerror(errno);
        return errno == ENOENT ? MirrorReadResult::Missing : MirrorReadResult::Unreadable;
    }
    if (fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "not a regular file";
        return MirrorReadResult::Unreadable;
    }
    if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return MirrorReadResult::TooLarge;
    }
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file.fd(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? std::strerror(errno) : "the file became shorter while it was read";
            bytes.clear();
            return MirrorReadResult::Unreadable;
        }
        done += static_cast<size_t>(got);
    }
    return MirrorReadResult::Ok;
}
