#include "app/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <wx/log.h>

#include "app/UserFolders.h"

namespace {
const char kLockName[] = "oktu-firmware-update.lock";
const char kSocketName[] = "oktu-firmware-update.socket";

bool UsableFolder(const char* path) {
    struct stat info;
    return path && path[0] == '/' && stat(path, &info) == 0 && S_ISDIR(info.st_mode) && access(path, W_OK | X_OK) == 0;
}
}  // namespace

std::string InstanceLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return UsableFolder(runtime) ? std::string(runtime) : DataDirectory();
}

SingleInstanceLock::SingleInstanceLock(const std::string& folder)
    : m_lockPath(folder + "/" + kLockName), m_socketPath(folder + "/" + kSocketName) {}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0) close(m_fd);
}

InstanceLockResult SingleInstanceLock::Acquire() {
    if (m_fd >= 0) return InstanceLockResult::Acquired;
    // Close-on-exec: a program started from this one (the web browser) must not inherit
    // the lock and keep it after this one has ended.
    const int fd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return InstanceLockResult::Unavailable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return InstanceLockResult::HeldByAnother;
        m_error = std::strerror(error);
        return InstanceLockResult::Unavailable;
    }
    m_fd = fd;
    // A note the last holder left would tell a second start the wrong story.
    if (ftruncate(fd, 0) != 0) wxLogWarning("The note in %s cannot be cleared: %s", m_lockPath, std::strerror(errno));
    return InstanceLockResult::Acquired;
}

void SingleInstanceLock::NoteHolder(const std::string& note) {
    if (m_fd < 0) return;
    // Only a second start's message reads it: a note that cannot be written costs nothing else.
    if (pwrite(m_fd, note.data(), note.size(), 0) != static_cast<ssize_t>(note.size()))
        wxLogWarning("The note in %s cannot be written: %s", m_lockPath, std::strerror(errno));
}

std::string SingleInstanceLock::HolderNote() const {
    const int fd = open(m_lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char text[64];
    const ssize_t got = read(fd, text, sizeof text);
    close(fd);
    return got > 0 ? std::string(text, static_cast<size_t>(got)) : "";
}

bool SingleInstanceLock::HeldByAnyCopy() const {
    if (m_fd >= 0) return true;
    const int fd = open(m_lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // no copy has run here since the folder was made
    // A shared lock is refused only while a copy holds its exclusive one. It is given back at
    // once: only a copy starting in that very moment would find the lock taken.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}
