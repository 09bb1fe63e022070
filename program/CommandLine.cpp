#include "program/CommandLine.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/ShownText.h"

namespace {

// One command: the word typed, the request it becomes and the options it accepts. A new option
// needs an entry here and a branch in ParseOption; with the entry alone it is accepted and has no
// effect.
struct CommandWords {
    const char* word;
    CommandLineRequest::Command command;
    std::set<std::string> options;
};

const CommandWords kCommands[] = {
    {"history", CommandLineRequest::History, {"--json", "--csv", "--limit", "--by-robot"}},
    {"list", CommandLineRequest::List, {"--json", "--wait", "--environment"}},
    {"check", CommandLineRequest::Check, {"--json"}},
    {"update", CommandLineRequest::Update, {"--file", "--yes", "--force", "--wait", "--environment"}},
    {"export-mirror", CommandLineRequest::ExportMirror, {}},
    {"source", CommandLineRequest::Source, {"--json"}},
    {"station", CommandLineRequest::Station, {"--json", "--environment", "--force", "--at-once"}},
};

// Starts from a fresh request, so options and targets read before the mistake do not reach the
// caller.
CommandLineRequest Invalid(const std::string& error) {
    CommandLineRequest request;
    request.command = CommandLineRequest::Invalid;
    request.error = error;
    return request;
}

// Accepts digits only, so a sign, a space or an empty text is refused. Nine characters at most
// keep the value within int: 999999999 passes, while 0000000012 is refused for its length. On
// false, count is unchanged.
bool ParseCount(const std::string& text, int& count) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    count = std::atoi(text.c_str());
    return true;
}

// The device "update" is about; args[i] is the word after the command. Returns the next
// argument's index, or 0 when the words name no device.
size_t ParseTarget(const std::vector<std::string>& args, size_t i, CommandLineRequest& request) {
    // 0 can stand for failure because args[0] is the command, so a good result is at least 2.
    if (i >= args.size()) return 0;
    if (args[i] == "all") request.target = CommandLineRequest::All;
    else if (args[i] == "brain") request.target = CommandLineRequest::Brain;
    else if (args[i] == "controller") request.target = CommandLineRequest::Controller;
    else if (args[i] == "port") {
        request.target = CommandLineRequest::Port;
        // For "update port 3 --yes" i is 1, the number is args[2] and the result is 3, the index
        // of "--yes". A refused number may already be in request.port; the caller then discards
        // the request.
        if (i + 1 >= args.size() || !ParseCount(args[i + 1], request.port) || !IsValidPort(request.port))
            return 0;
        return i + 2;
    } else {
        return 0;
    }
    return i + 1;
}

// Takes the value of the option at args[i]; false when there is none.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value) {
    if (i + 1 >= args.size()) return false;
    // Leaves i on the value, not behind it; the ++i of the option loop in ParseCommandLine steps
    // over it.
    value = args[++i];
    return true;
}

std::string ParseOption(const std::vector<std::string>& args, size_t& i, CommandLineRequest& request) {
    const std::string& option = args[i];
    std::string value;
    if (option == "--json") request.json = true;
    else if (option == "--csv") request.csv = true;
    else if (option == "--yes") request.yes = true;
    else if (option == "--force") request.force = true;
    else if (option == "--by-robot") request.byRobot = true;
    else if (option == "--limit") {
        // No rows at all is no history to ask for: a 0 is more likely a script's mistake.
        if (!TakeValue(args, i, value) || !ParseCount(value, request.limit) || request.limit == 0)
            return wxTRANSLATE("--limit needs a number of rows from 1 to 999999999");
    } else if (option == "--wait") {
        if (!TakeValue(args, i, value) || !ParseCount(value, request.waitSeconds))
            return wxTRANSLATE("--wait needs a number of seconds from 0 to 999999999");
    } else if (option == "--at-once") {
        if (!TakeValue(args, i, value) || !ParseCount(value, request.atOnce) || request.atOnce == 0)
            return wxTRANSLATE("--at-once needs a number of robots from 1 to 999999999");
    } else if (option == "--environment") {
        if (!TakeValue(args, i, value) || !IsKnownEnvironment(value))
            return wxTRANSLATE("--environment needs blocko, scriba or other");
        request.environment = value;
    } else if (option == "--file") {
        if (!TakeValue(args, i, value) || value.empty()) return wxTRANSLATE("--file needs the path of a firmware file");
        request.file = value;
    }
    return "";
}

}  // namespace

CommandLineRequest ParseCommandLine(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    CommandLineRequest request;
    if (args.empty()) return request;
    const bool help = args[0] == "--help" || args[0] == "-h";
    if (help || args[0] == "--version") {
        if (args.size() > 1)
            return Invalid(MadeSentence(wxTRANSLATE("unexpected argument \"%1$s\" after %2$s"), args[1], args[0]));
        request.command = help ? CommandLineRequest::Help : CommandLineRequest::Version;
        return request;
    }
    const CommandWords* command = nullptr;
    for (const CommandWords& words : kCommands)
        if (args[0] == words.word) command = &words;
    if (!command) return Invalid(MadeSentence(wxTRANSLATE("unknown command or option \"%s\""), args[0]));
    request.command = command->command;

    size_t i = 1;
    if (request.command == CommandLineRequest::Update) {
        i = ParseTarget(args, 1, request);
        if (i == 0) return Invalid(wxTRANSLATE("update needs what to update: all, brain, controller or port 1-12"));
    } else if (request.command == CommandLineRequest::ExportMirror) {
        if (args.size() < 2 || args[1].empty() || args[1].front() == '-')
            return Invalid(wxTRANSLATE("export-mirror needs the folder to write into"));
        request.folder = args[1];
        i = 2;
    } else if (request.command == CommandLineRequest::Source && args.size() > 1 && args[1] == "set") {
        if (args.size() < 3 || args[2].empty() || args[2].front() == '-')
            return Invalid(wxTRANSLATE("source set needs exactly one of: a web address, a folder, official or none"));
        request.setSource = true;
        request.sourceValue = args[2];
        if (args.size() > 3 && args[3] == "--key") {
            if (args.size() != 5 || args[4].empty())
                return Invalid(wxTRANSLATE("--key needs a minisign public key: its file, or its one line of text"));
            request.sourceKey = args[4];
        } else if (args.size() > 3) {
            return Invalid(MadeSentence(wxTRANSLATE("unexpected argument \"%1$s\" after %2$s"), args[3], args[2]));
        }
        return request;
    }
    std::set<std::string> given;
    for (; i < args.size(); ++i) {
        if (command->options.count(args[i]) == 0)
            return Invalid(MadeSentence(wxTRANSLATE("unknown option \"%1$s\" for %2$s"), args[i], args[0]));
        // Last-wins would hide a mistake in a script: say which one came twice.
        if (!given.insert(args[i]).second)
            return Invalid(MadeSentence(wxTRANSLATE("the option \"%s\" is given more than once"), args[i]));
        const std::string error = ParseOption(args, i, request);
        if (!error.empty()) return Invalid(error);
    }
    if (request.json && request.csv) return Invalid(wxTRANSLATE("--json and --csv cannot be given together"));
    if (!request.file.empty() && request.target == CommandLineRequest::All)
        return Invalid(wxTRANSLATE("--file needs one device: brain, controller or port N"));
    return request;
}

std::string CommandLineHelpText() {
    // TRANSLATORS: commands, options and their values (list, --json, SECONDS, blocko, ...) are typed
    // as they are: keep them in English, and keep each line within 100 columns.
    const wxString text = _(
        "Usage: %s [COMMAND [OPTIONS]]\n"
        "\n"
        "Keeps the firmware of the Oktu Kip robot kit current. Without a command the window opens;\n"
        "with one the program runs without a window and needs no display.\n"
        "\n"
        "Commands:\n"
        "  list [--json] [--wait SECONDS] [--environment ENV]\n"
        "      the Robot Brain, its controller and each occupied port: version, stored version,\n"
        "      whether an update is available\n"
        "  check [--json]\n"
        "      checks the update source for new firmware and prints what was downloaded\n"
        "  update all|brain|controller|port N [--file PATH] [--yes] [--force]\n"
        "         [--wait SECONDS] [--environment ENV]\n"
        "      all: every device that needs an update; brain, controller, port N: reinstalls that\n"
        "      device's firmware, or installs the firmware file PATH on it\n"
        "  history [--json|--csv] [--limit N] [--by-robot]\n"
        "      the updates done so far, newest first; with --by-robot one entry per robot (its\n"
        "      brain's serial number), those whose last update did not succeed first\n"
        "  source [--json]\n"
        "      the update source in use and what chose it (environment, your setting, the\n"
        "      machine-wide settings or the build)\n"
        "  source set URL|FOLDER|official|none [--key KEY]\n"
        "      sets your update source: a server's firmware list, a folder written by\n"
        "      export-mirror, the official server, or none (no checks for new firmware);\n"
        "      with --key (a minisign public key file, or its line of text) only lists\n"
        "      signed by that key are taken from it\n"
        "  station [--at-once N] [--environment ENV] [--json] [--force]\n"
        "      a classroom of robots: updates all that needs it on every Robot Brain connected,\n"
        "      each on its own, up to N at once (default 8; 1: one robot at a time), prints one\n"
        "      line for each robot, takes the next robot plugged in; Ctrl-C ends it with a tally\n"
        "      (--json: JSON Lines)\n"
        "  export-mirror FOLDER\n"
        "      writes the latest downloaded firmware of every device and its list into FOLDER\n"
        "      (a USB stick, say); another computer then chooses that folder as its update source\n"
        "  --help       this text\n"
        "  --version    the program's version\n"
        "\n"
        "Options:\n"
        "  --json             the output as JSON\n"
        "  --csv              the history as CSV (its times in UTC, as in JSON)\n"
        "  --wait SECONDS     how long to wait for the Robot Brain (default 10)\n"
        "  --environment ENV  blocko, scriba or other: which firmware the brain gets\n"
        "                     (default: the window's last choice)\n"
        "  --file PATH        a firmware file instead of the downloaded firmware\n"
        "  --yes              no question before the update (none is asked without a terminal)\n"
        "  --force            writes even when the computer's battery is nearly empty\n"
        "  --limit N          at most N rows\n"
        "  --at-once N        the station updates at most N robots at the same time\n"
        "\n"
        "Ctrl-C during an update stops it after the device being written.\n"
        "\n"
        "Exit codes:\n"
        "  0  success\n"
        "  1  an update failed or was stopped, or the firmware could not be exported\n"
        "  2  usage error (also an update source that cannot be used)\n"
        "  3  no Robot Brain found\n"
        "  4  the check for new firmware failed\n"
        "  5  another copy of the program is running\n"
        "\n"
        "Files:\n"
        "  $XDG_DATA_HOME/Oktu Kip Firmware Update/Firmware.db   downloaded firmware and the update history\n"
        "  $XDG_DATA_HOME/Oktu Kip Firmware Update/Log.txt       the log\n"
        "  $XDG_CONFIG_HOME/Oktu Kip Firmware Update.conf        settings\n"
        "  /etc/oktu-firmware-update/source-keys                 keys that must sign each source's lists\n");
    return wxString::Format(text, kProgramName).utf8_string();
}
