#include "program/CommandLineInstance.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/LogFile.h"
#include "app/SingleInstanceLock.h"
#include "app/UserFolders.h"
#include "comm/CDC.h"
#include "program/BrainCommand.h"

int RunBrainCommandAsOnlyCopy(const CommandLineRequest& request) {
    // The settings and folders are the window's.
    wxAppConsole::GetInstance()->SetAppName(kApplicationName);
    EnsureDirectoryExists(DataDirectory());
    // The lock comes before the log is trimmed: trimming replaces the file another copy writes.
    SingleInstanceLock lock(InstanceLockFolder());
    const InstanceLockResult held = lock.Acquire();
    if (held == InstanceLockResult::HeldByAnother) {
        if (lock.HolderNote() == kCommandLineHolder)
            std::cerr << _("Another run of this program from the command line is working with the Robot Brain.\n"
                           "Wait until it has finished, then try again.")
                             .utf8_string()
                      << "\n";
        else
            std::cerr << _("The program's window is open, and only one copy may work with the Robot Brain.\n"
                           "Close the window, then try again.")
                             .utf8_string()
                      << "\n";
        return EXIT_ANOTHER_COPY;
    }
    lock.NoteHolder(kCommandLineHolder);
    TrimLog(LogFilePath());
    LogFile::Install(LogFilePath());
    wxLogMessage("%s version %s, run from the command line", kApplicationName, kApplicationVersion);
    if (held == InstanceLockResult::Unavailable)
        wxLogWarning("The single-instance lock %s cannot be used: %s", lock.LockPath(), lock.Error());

    ConsoleStreams streams{std::cout, std::cerr, std::cin, isatty(STDOUT_FILENO) == 1, isatty(STDIN_FILENO) == 1};
    const int exitCode = RunBrainCommand(
        request, [](BrainLinkReports& reports) { return std::make_unique<CDC>(reports); }, streams);
    wxLogMessage("The command ended with exit code %d", exitCode);
    return exitCode;
}
