#include "program/BrainCommand.h"

#include <ostream>

#include <wx/log.h>
#include <wx/translation.h>

#include "app/FailureSentences.h"
#include "app/Settings.h"
#include "app/ShownText.h"
#include "program/ConsoleDriver.h"
#include "program/HubStation.h"
#include "program/InterruptRequest.h"
#include "program/JsonOutput.h"

namespace {

// The environment of the request, or the one the window was last left with.
std::string EnvironmentOf(const CommandLineRequest& request) {
    return request.environment.empty() ? Settings::LastEnvironment() : request.environment;
}

}  // namespace

void PrepareEngine(OKTUAppEngine& engine, const CommandLineRequest& request) {
    engine.SetEnvironment(EnvironmentOf(request));
    engine.WriteOnLowBattery(request.force);
}

int RunBrainCommand(const CommandLineRequest& request, const OKTUAppEngine::BrainLinkFactory& makeBrainLink,
                    ConsoleStreams& streams, Clock& clock) {
    if (request.command == CommandLineRequest::Station && request.atOnce > 1) {
        // The window's last choice is read here, once: the robots' engines run on threads of
        // their own and are handed the environment already chosen.
        CommandLineRequest hub = request;
        hub.environment = EnvironmentOf(request);
        return RunHubStation(makeBrainLink, clock, hub, streams);
    }
    ConsoleDriver driver(makeBrainLink, streams.err, clock);
    PrepareEngine(driver.Engine(), request);
    switch (request.command) {
        case CommandLineRequest::List: return RunList(driver, request, streams);
        case CommandLineRequest::Check: return RunCheck(driver, request, streams);
        case CommandLineRequest::Update: return RunUpdate(driver, request, streams);
        case CommandLineRequest::Station: return RunStation(driver, request, streams);
        default: break;
    }
    return EXIT_USAGE;
}

int SayFailure(const CommandLineRequest& request, ConsoleStreams& streams, const std::string& sentence, int exitCode) {
    if (!sentence.empty()) streams.err << sentence << "\n";
    if (request.json) streams.out << JsonFailure(OneLine(wxString::FromUTF8(sentence)).utf8_string(), exitCode) << "\n";
    return exitCode;
}

int WaitForBrain(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams) {
    const InterruptRequest interrupt;
    wxLogMessage("Waiting up to %d s for the Robot Brain", request.waitSeconds);
    const bool found = driver.RunUntil([&] { return driver.BrainScanned() || interrupt.Requested(); },
                                       request.BrainWait());
    if (interrupt.Requested())
        return SayFailure(request, streams, _("Interrupted: nothing was done.").utf8_string(), EXIT_UPDATE_FAILED);
    if (found) return EXIT_OK;
    // Several brains, or one not understood, were told of on err as they were seen.
    const char* told = driver.MultipleBrains()            ? kSeveralBrainsText
                       : driver.Scan().brainNotUnderstood ? kBrainNotUnderstoodText
                                                          : nullptr;
    if (told) {
        if (request.json)
            streams.out << JsonFailure(OneLine(ShownText(told)).utf8_string(), EXIT_NO_BRAIN) << "\n";
        return EXIT_NO_BRAIN;
    }
    return SayFailure(request, streams,
                      wxString::Format(wxPLURAL("No Robot Brain was found within %d second. Connect it with its USB "
                                                "cable, turn it on and try again.",
                                                "No Robot Brain was found within %d seconds. Connect it with its USB "
                                                "cable, turn it on and try again.",
                                                request.waitSeconds),
                                       request.waitSeconds)
                          .utf8_string(),
                      EXIT_NO_BRAIN);
}
