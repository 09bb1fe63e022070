#include "program/BrainCommand.h"

#include <ostream>

#include <wx/log.h>
#include <wx/translation.h>

#include "app/Settings.h"
#include "program/ConsoleDriver.h"
#include "program/InterruptRequest.h"

namespace {

// The environment of the request, or the one the window was last left with.
std::string EnvironmentOf(const CommandLineRequest& request) {
    return request.environment.empty() ? Settings::LastEnvironment() : request.environment;
}

}  // namespace

int RunBrainCommand(const CommandLineRequest& request, const OKTUAppEngine::BrainLinkFactory& makeBrainLink,
                    ConsoleStreams& streams, Clock& clock) {
    ConsoleDriver driver(makeBrainLink, streams.err, clock);
    driver.Engine().SetEnvironment(EnvironmentOf(request));
    driver.Engine().WriteOnLowBattery(request.force);
    switch (request.command) {
        case CommandLineRequest::List: return RunList(driver, request, streams);
        case CommandLineRequest::Check: return RunCheck(driver, request, streams);
        case CommandLineRequest::Update: return RunUpdate(driver, request, streams);
        case CommandLineRequest::Station: return RunStation(driver, request, streams);
        default: break;
    }
    return EXIT_USAGE;
}

int WaitForBrain(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams) {
    const InterruptRequest interrupt;
    wxLogMessage("Waiting up to %d s for the Robot Brain", request.waitSeconds);
    const bool found = driver.RunUntil([&] { return driver.BrainScanned() || interrupt.Requested(); },
                                       std::chrono::seconds(request.waitSeconds));
    if (interrupt.Requested()) {
        streams.err << _("Interrupted: nothing was done.").utf8_string() << "\n";
        return EXIT_UPDATE_FAILED;
    }
    if (!found && !driver.MultipleBrains())
        streams.err << wxString::Format(wxPLURAL("No Robot Brain was found within %d second. Connect it with its USB "
                                                 "cable, turn it on and try again.",
                                                 "No Robot Brain was found within %d seconds. Connect it with its USB "
                                                 "cable, turn it on and try again.",
                                                 request.waitSeconds),
                                        request.waitSeconds)
                           .utf8_string()
                    << "\n";
    return found ? EXIT_OK : EXIT_NO_BRAIN;
}
