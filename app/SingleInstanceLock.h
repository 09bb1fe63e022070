#pragma once
// One running copy of the program per user: an exclusive flock on a file in the user's
// runtime folder ($XDG_RUNTIME_DIR, or the data folder where there is none). The kernel
// drops the lock when the process ends, however it ends, so a crash, a kill or a reboot
// never leaves a lock behind; the file itself stays and means nothing on its own.
// Beside the lock, the running copy listens on a Unix socket for a second start.

#include <string>

enum class InstanceLockResult {
    Acquired,         // this is the only running copy
    HeldByAnother,    // another copy holds the lock
    Unavailable,      // the lock file cannot be made or locked; the program runs anyway
};

// The note of a command-line run: a window started meanwhile cannot show itself instead.
inline constexpr const char* kCommandLineHolder = "command line";

// $XDG_RUNTIME_DIR when it names an absolute folder this user may write, else the data folder.
std::string InstanceLockFolder();

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& folder);
    // Releases the lock.
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Acquiring forgets the note of the copy that held the lock before.
    InstanceLockResult Acquire();
    // What the holder is, for a second start to tell the user (kCommandLineHolder); "" when
    // the holder left no note.
    void NoteHolder(const std::string& note);
    std::string HolderNote() const;

    // Whether a copy of the program holds the lock now, asked without keeping it: for a reader
    // such as "history", which runs beside the window and needs to know whether one writes.
    bool HeldByAnyCopy() const;

    // Why the last Acquire found the lock unavailable (an errno text).
    const std::string& Error() const { return m_error; }

    const std::string& LockPath() const { return m_lockPath; }
    // Where the running copy listens for a second start.
    const std::string& SocketPath() const { return m_socketPath; }

private:
    std::string m_lockPath;
    std::string m_socketPath;
    std::string m_error;
    int m_fd = -1;
};
