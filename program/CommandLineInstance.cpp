#include "program/CommandLineInstance.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include <wx/log.h>
#include <wx/translation.h>

#include "comm/CDC.h"
#include "program/BrainCommand.h"
#include "program/ProgramStart.h"

int RunBrainCommandAsOnlyCopy(const CommandLineRequest& request) {
    ProgramStart start(StartedFrom::CommandLine);
    ConsoleStreams streams{std::cout, std::cerr, std::cin, isatty(STDOUT_FILENO) == 1, isatty(STDIN_FILENO) == 1};
    if (start.Held() == InstanceLockResult::HeldByAnother) {
        const wxString sentence =
            start.Lock().HolderNote() == kCommandLineHolder
                ? _("Another run of this program from the command line is working with the Robot Brain.\n"
                    "Wait until it has finished, then try again.")
                : _("The program's window is open, and only one copy may work with the Robot Brain.\n"
                    "Close the window, then try again.");
        return SayFailure(request, streams, sentence.utf8_string(), EXIT_ANOTHER_COPY);
    }

    const int exitCode = RunBrainCommand(
        request, [](BrainLinkReports& reports) { return std::make_unique<CDC>(reports); }, streams);
    wxLogMessage("The command ended with exit code %d", exitCode);
    return exitCode;
}
