#pragma once
// A mirror on disk: a folder holding a manifest and the images it names by paths relative
// to the folder. Such a folder may sit on a USB stick or a share anyone can write to, so
// nothing outside it is ever read through it: a name that climbs out with "..", an absolute
// name, and a symbolic link that points elsewhere are all refused. Only regular files are
// read, so a FIFO or a device file cannot block the check.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/RegularFile.h"

// The manifest's name in a mirror folder chosen by its folder alone.
inline constexpr const char* kMirrorManifestName = "manifest.txt";

// The file in a mirror that a list's line names: a web address (a server's list carried on a
// stick unchanged, so its signature still holds) by its last path segment, anything else as
// it is written.
std::string MirrorFileOf(const std::string& listed);

// Empty when name, by its text alone, may name a file inside a mirror; otherwise why not.
std::string MirrorNameRefusal(const std::string& name);
// Empty when name is a relative path inside folder, links resolved; otherwise why it is not.
std::string MirrorPathRefusal(const std::string& folder, const std::string& name);

// MirrorPathRefusal, and then why the image name may not be used when it is there but is no
// regular file (a folder, a FIFO, a device node). A missing file is left to the read.
std::string MirrorImageRefusal(const std::string& folder, const std::string& name);

// Whether the mirror folder itself is there (a USB stick not plugged in, a share not mounted).
bool MirrorFolderExists(const std::string& folder);

struct MirrorRead {
    FileReadResult file;  // the read of the file itself
    std::string refusal;  // not empty when the name may not be read through the mirror
    bool Ok() const { return refusal.empty() && file.Ok(); }
};

// Reads the file name of folder into bytes (at most maxBytes).
MirrorRead ReadMirrorFile(const std::string& folder, const std::string& name, size_t maxBytes,
                          std::vector<uint8_t>& bytes);

// Why a read failed, in English words for the log.
std::string MirrorReadProblem(const MirrorRead& read);
