#include <cstdio>
#include <string>

#include "app/DeviceCatalog.h"
#include "program/CommandLine.h"
#include "program/CommandLineHistory.h"
#include "program/CommandLineInstance.h"

namespace {
const char kProgram[] = "oktu-firmware-update";
}  // namespace

int RunCommandLine(const CommandLineRequest& request) {
    switch (request.command) {
        case CommandLineRequest::Help: std::fputs(CommandLineHelpText().c_str(), stdout); return EXIT_OK;
        case CommandLineRequest::Version: std::printf("%s %s\n", kProgram, kApplicationVersion); return EXIT_OK;
        case CommandLineRequest::History: return PrintHistory(request.json, request.limit);
        case CommandLineRequest::List:
        case CommandLineRequest::Check:
        case CommandLineRequest::Update: return RunBrainCommandAsOnlyCopy(request);
        case CommandLineRequest::Invalid:
            std::fprintf(stderr, "%s: %s\nTry \"%s --help\".\n", kProgram, request.error.c_str(), kProgram);
            return EXIT_USAGE;
        case CommandLineRequest::Window: break;
    }
    return EXIT_USAGE;
}
