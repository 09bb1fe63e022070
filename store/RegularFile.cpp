/*
 * Reads a whole file into memory after making sure that it is a regular one of acceptable size.
 * The kind is taken from the path before opening and from the descriptor afterwards; size and
 * contents then come from that same descriptor, so a later change of the path does not matter.
 * Each failure becomes a FileProblem, and bytes is left empty.
 */
#include "store/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Closes the descriptor however the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

FileReadResult Problem(FileProblem problem, std::string reason = "") { return {problem, std::move(reason)}; }

FileReadResult SystemProblem(int error) {
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either and
    // counts as missing.
    if (error == ENOENT || error == ENOTDIR) return Problem(FileProblem::Missing, strerrordesc_np(error));
    return Problem(FileProblem::Unreadable, strerrordesc_np(error));
}

FileReadResult KindProblem(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return Problem(FileProblem::Folder);
    if (S_ISFIFO(mode)) return Problem(FileProblem::Fifo);
    if (S_ISCHR(mode) || S_ISBLK(mode)) return Problem(FileProblem::DeviceNode);
    return Problem(FileProblem::OtherKind);
}

}  // namespace

FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, Links links) {
    bytes.clear();
    struct stat status {};
    // With lstat a symbolic link shows as a link, not as its target, so KindProblem answers
    // OtherKind for it.
    const int looked = links == Links::Follow ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
    if (looked != 0) return SystemProblem(errno);
    FileReadResult kind = KindProblem(status.st_mode);
    if (!kind.Ok()) return kind;
    // O_NONBLOCK lets the open of a FIFO return without a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. O_NOFOLLOW concerns the last path component only; links
    // in parent folders are still followed.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const Descriptor file(open(path.c_str(), flags));
    // ELOOP is what open reports when O_NOFOLLOW meets a link, here one that replaced the file
    // after lstat.
    if (file.fd() < 0) return errno == ELOOP ? Problem(FileProblem::OtherKind) : SystemProblem(errno);
    if (fstat(file.fd(), &status) != 0) return SystemProblem(errno);
    kind = KindProblem(status.st_mode);
    if (!kind.Ok()) return kind;
    // Checked before the resize, so that maxBytes also bounds the memory allocated. A file of
    // exactly maxBytes is accepted.
    if (static_cast<unsigned long long>(status.st_size) > maxBytes) return Problem(FileProblem::TooLarge);
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    // A read may deliver less than asked for, so the loop goes on from done until the size seen by
    // fstat is reached. A result of 0 before that means the file became shorter.
    while (done < bytes.size()) {
        const ssize_t got = read(file.fd(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Saved first, because later calls may overwrite errno.
            const int error = errno;
            bytes.clear();
            return got < 0 ? SystemProblem(error) : Problem(FileProblem::Changed);
        }
        done += static_cast<size_t>(got);
    }
    // A file that grew while it was read would be read torn.
    char more = 0;
    if (read(file.fd(), &more, 1) > 0) {
        bytes.clear();
        return Problem(FileProblem::Changed);
    }
    return {};
}

std::string FileProblemLogText(const FileReadResult& result) {
    switch (result.problem) {
        case FileProblem::None: return "read";
        case FileProblem::Missing:
        case FileProblem::Unreadable: return result.reason;
        case FileProblem::Folder: return "a folder, not a regular file";
        case FileProblem::Fifo: return "a FIFO, not a regular file";
        case FileProblem::DeviceNode: return "a device node, not a regular file";
        case FileProblem::OtherKind: return "not a regular file";
        case FileProblem::TooLarge: return "too large";
        case FileProblem::Changed: return "the file changed while it was read";
    }
    return "";
}
