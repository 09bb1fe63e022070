/*
 * Does the setup that a window start and a command line start share: names, data folder, instance
 * lock and log. The lock is tried before the log is touched, because its outcome decides whether
 * the log may be trimmed or is opened at all.
 */
#include "program/ProgramStart.h"

#include <wx/app.h>
#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/LogFile.h"
#include "app/UserFolders.h"

ProgramStart::ProgramStart(StartedFrom from) {
    wxAppConsole::GetInstance()->SetAppName(kApplicationName);
    wxAppConsole::GetInstance()->SetAppDisplayName(kApplicationName);
    EnsureDirectoryExists(DataDirectory());
    m_lock = std::make_unique<SingleInstanceLock>(InstanceLockFolder());
    m_held = m_lock->Acquire();
    const bool refused = m_held == InstanceLockResult::HeldByAnother;
    // A refused command leaves no trace in the log; a refused window start goes on, so that its
    // warning is logged.
    if (refused && from == StartedFrom::CommandLine) return;
    if (from == StartedFrom::CommandLine) m_lock->NoteHolder(kCommandLineHolder);

    const std::string logPath = LogFilePath();
    // Not trimmed while another copy holds the lock, as that copy may be writing to it.
    if (!refused) TrimLog(logPath);
    LogFile::Install(logPath);
    if (from == StartedFrom::CommandLine)
        wxLogMessage("%s version %s, run from the command line", kApplicationName, kApplicationVersion);
    else
        wxLogMessage("%s version %s", kApplicationName, kApplicationVersion);
    if (m_held == InstanceLockResult::Unavailable)
        wxLogWarning("The single-instance lock %s cannot be used: %s", m_lock->LockPath(), m_lock->Error());
}

ProgramStart::~ProgramStart() = default;
