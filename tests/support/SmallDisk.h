#pragma once
// A small tmpfs mounted over a folder for one test, so that the folder can be made read-only
// and then full while a store in it is open. Mounting needs root (CI runs as root); where it
// cannot mount, Mounted() is false and Why() says why, for GTEST_SKIP.

#include <cstddef>
#include <string>

// The ways the disk refuses writes, for tables of cases.
enum class DiskRefusal { ReadOnly, Full };
inline constexpr DiskRefusal kDiskRefusals[] = {DiskRefusal::ReadOnly, DiskRefusal::Full};
const char* DiskRefusalName(DiskRefusal how);
// What a user reads when the history cannot write a device's row ahead on a disk refusing so.
const char* HistoryRefusedSentence(DiskRefusal how);

class SmallDisk {
public:
    // Makes folder when missing and mounts a tmpfs of bytes over it.
    SmallDisk(const std::string& folder, size_t bytes);
    ~SmallDisk();  // unmounts everything it mounted
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

    // A read-only view of the same disk over the folder: files open before stay open, as they
    // would on a disk remounted read-only, but nothing new can be made or written by name.
    bool MakeReadOnly();
    bool MakeWritable();
    // Fills what is left of the disk with one file; Free removes it.
    bool Fill();
    bool Free();
    // The one or the other: MakeReadOnly or Fill, and what undoes it.
    bool Refuse(DiskRefusal how) { return how == DiskRefusal::ReadOnly ? MakeReadOnly() : Fill(); }
    bool Accept(DiskRefusal how) { return how == DiskRefusal::ReadOnly ? MakeWritable() : Free(); }

private:
    std::string m_folder;
    bool m_mounted = false;
    bool m_readOnly = false;
    std::string m_why;
};
