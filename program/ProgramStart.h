#pragma once
// How the window and the commands that work with the Robot Brain begin, in this order: the
// program's name (which names its folders and settings), the data folder, the single-instance
// lock, then the log, cut to its last mebibyte and opened with the program's banner. The lock
// comes before the log is cut: cutting replaces Log.txt, and a running copy would go on writing
// into the replaced file, where nobody sees it.

#include <memory>

#include "app/SingleInstanceLock.h"

enum class StartedFrom { Window, CommandLine };

class ProgramStart {
public:
    // A window refused by a running copy still logs its start (the copy it refers to is named
    // there); a command refused so leaves the log alone, since it did nothing.
    explicit ProgramStart(StartedFrom from);
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    InstanceLockResult Held() const { return m_held; }
    // The lock, held until this start is destroyed (or the lock is taken over).
    SingleInstanceLock& Lock() { return *m_lock; }
    std::unique_ptr<SingleInstanceLock> TakeLock() { return std::move(m_lock); }

private:
    std::unique_ptr<SingleInstanceLock> m_lock;
    InstanceLockResult m_held;
};
