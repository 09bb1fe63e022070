#pragma once
// Reads a file a user or a mirror named, as what it is: only a regular file is read. A FIFO
// would block the reader for ever and a device node may do anything when opened, so the
// kind is looked at before the file is opened, and again on the opened descriptor (opened
// without blocking), so that a file swapped in between is caught too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FileProblem {
    None,
    Missing,     // no such file, or a folder on its path is missing
    Unreadable,  // the system's reason is in FileReadResult::reason
    Folder,
    Fifo,
    DeviceNode,
    OtherKind,   // a socket, or a symbolic link where none may be followed
    TooLarge,
    Changed,     // it became shorter or longer while it was read
};

struct FileReadResult {
    FileProblem problem = FileProblem::None;
    std::string reason;  // the system's words for Unreadable (strerror), in English
    bool Ok() const { return problem == FileProblem::None; }
};

enum class Links { Follow, Refuse };

// Reads path into bytes (at most maxBytes; bytes is empty unless the read succeeded).
FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                               Links links = Links::Follow);

// The problem in English words, for the log ("a FIFO, not a regular file", "No such file or directory").
std::string FileProblemLogText(const FileReadResult& result);
