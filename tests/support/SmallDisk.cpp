#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {
std::string FillerOf(const std::string& folder) { return folder + "/.filler"; }
}  // namespace

const char* DiskRefusalName(DiskRefusal how) { return how == DiskRefusal::ReadOnly ? "read-only" : "full"; }

const char* HistoryRefusedSentence(DiskRefusal how) {
    return how == DiskRefusal::ReadOnly
               ? "The update history cannot be saved (the data folder is read-only): nothing was written. Make the "
                 "data folder writable, then try again."
               : "The update history cannot be saved (the disk is full): nothing was written. Free some space, then "
                 "try again.";
}

SmallDisk::SmallDisk(const std::string& folder, size_t bytes) : m_folder(folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        m_why = "a tmpfs cannot be mounted here (" + std::string(std::strerror(errno)) + "): the test needs root";
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk() {
    if (m_readOnly) MakeWritable();
    if (m_mounted) umount2(m_folder.c_str(), MNT_DETACH);
}

bool SmallDisk::MakeReadOnly() {
    // A disk with files open for writing cannot be remounted read-only; a read-only bind mount
    // of it over the same folder can, and is what every path then reaches.
    if (!m_mounted || m_readOnly) return false;
    if (mount(m_folder.c_str(), m_folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    if (mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        umount2(m_folder.c_str(), MNT_DETACH);
        return false;
    }
    m_readOnly = true;
    return true;
}

bool SmallDisk::MakeWritable() {
    if (!m_readOnly) return false;
    m_readOnly = umount2(m_folder.c_str(), MNT_DETACH) != 0;
    return !m_readOnly;
}

bool SmallDisk::Fill() {
    const int fd = open(FillerOf(m_folder).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'x');
    ssize_t written;
    while ((written = write(fd, block.data(), block.size())) > 0) {
    }
    const bool full = written < 0 && errno == ENOSPC;
    // The last bytes that do not make a whole block.
    while (full && write(fd, block.data(), 1) == 1) {
    }
    close(fd);
    return full;
}

bool SmallDisk::Free() { return unlink(FillerOf(m_folder).c_str()) == 0; }
