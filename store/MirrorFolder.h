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

// The manifest's name in a mirror folder chosen by its folder alone.
inline constexpr const char* kMirrorManifestName = "manifest.txt";

enum class MirrorReadResult { Ok, Missing, Refused, Unreadable, TooLarge };

// Empty when name is a relative path inside folder; otherwise why it is not.
std::string MirrorPathRefusal(const std::string& folder, const std::string& name);

// Reads the file name of folder into bytes (at most maxBytes); error says why not. A folder
// that does not exist is Missing, like a file it lacks.
MirrorReadResult ReadMirrorFile(const std::string& folder, const std::string& name, size_t maxBytes,
                                std::vector<uint8_t>& bytes, std::string& error);
