#include "program/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/DeviceCatalog.h"
#include "program/CommandLineHistory.h"

namespace {

const char kProgram[] = "oktu-firmware-update";

CommandLineRequest Invalid(const std::string& error) {
    CommandLineRequest request;
    request.command = CommandLineRequest::Invalid;
    request.error = error;
    return request;
}

bool ParseCount(const std::string& text, int& count) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    count = std::atoi(text.c_str());
    return true;
}

}  // namespace

CommandLineRequest ParseCommandLine(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    CommandLineRequest request;
    if (args.empty()) return request;
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) request.command = CommandLineRequest::Help;
    else if (args.size() == 1 && args[0] == "--version") request.command = CommandLineRequest::Version;
    else if (args[0] == "history") request.command = CommandLineRequest::History;
    else return Invalid("unknown command or option \"" + args[0] + "\"");

    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json") {
            request.json = true;
        } else if (args[i] == "--limit") {
            if (i + 1 >= args.size() || !ParseCount(args[i + 1], request.limit))
                return Invalid("--limit needs a number of rows");
            ++i;
        } else {
            return Invalid("unknown option \"" + args[i] + "\" for " + args[0]);
        }
    }
    return request;
}

std::string CommandLineHelpText() {
    return std::string("Usage: ") + kProgram + " [COMMAND [OPTIONS]]\n"
           "\n"
           "Keeps the firmware of the Oktu Kip robot kit current. Without a command the window opens.\n"
           "\n"
           "Commands:\n"
           "  history [--json] [--limit N]   the updates done so far, newest first\n"
           "  --help                         this text\n"
           "  --version                      the program's version\n"
           "\n"
           "Exit codes:\n"
           "  0  success\n"
           "  1  an update failed\n"
           "  2  usage error\n"
           "  3  no Robot Brain found\n"
           "  4  the web check failed\n"
           "  5  another copy of the program is running\n"
           "\n"
           "Files:\n"
           "  $XDG_DATA_HOME/Oktu Kip Firmware Update/Firmware.db   downloaded firmware and the update history\n"
           "  $XDG_DATA_HOME/Oktu Kip Firmware Update/Log.txt       the log\n"
           "  $XDG_CONFIG_HOME/Oktu Kip Firmware Update.conf        settings\n";
}

int RunCommandLine(const CommandLineRequest& request) {
    switch (request.command) {
        case CommandLineRequest::Help: std::fputs(CommandLineHelpText().c_str(), stdout); return EXIT_OK;
        case CommandLineRequest::Version: std::printf("%s %s\n", kProgram, kApplicationVersion); return EXIT_OK;
        case CommandLineRequest::History: return PrintHistory(request.json, request.limit);
        case CommandLineRequest::Invalid:
            std::fprintf(stderr, "%s: %s\nTry \"%s --help\".\n", kProgram, request.error.c_str(), kProgram);
            return EXIT_USAGE;
        case CommandLineRequest::Window: break;
    }
    return EXIT_USAGE;
}
