#pragma once
// The commands that work with the brain and the store's firmware (list, check, update):
// the engine and its worker driven from the console instead of the window. Callable in the
// process of a test beside a simulated brain; the program's main adds the single-instance
// lock and the log around it.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <wx/translation.h>

#include "app/OKTUAppEngine.h"
#include "app/ScanPicture.h"
#include "program/CommandLine.h"

class ConsoleDriver;

struct ConsoleStreams {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool outIsTerminal = false;  // a progress bar instead of plain lines
    bool inIsTerminal = false;   // the user can be asked before an update
};

// The exit code. The clock times the engine's waits (a test's clock lets them pass at once).
int RunBrainCommand(const CommandLineRequest& request, const OKTUAppEngine::BrainLinkFactory& makeBrainLink,
                    ConsoleStreams& streams, Clock& clock = SystemClock());

// The commands, on a driver whose environment is chosen.
int RunList(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams);
int RunCheck(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams);
int RunUpdate(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams);
int RunStation(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams);

// Sets the engine up as the request asks: its programming environment (the window's last
// choice when none is given) and whether a low battery may be written on.
void PrepareEngine(OKTUAppEngine& engine, const CommandLineRequest& request);
// Says why the command fails on err and, with --json, as one object on out; returns exitCode.
int SayFailure(const CommandLineRequest& request, ConsoleStreams& streams, const std::string& sentence, int exitCode);

// Waits up to the request's --wait for a whole scan of one brain: EXIT_OK when it came;
// otherwise the exit code, said on err: none came, or Ctrl-C or SIGTERM ended the wait.
int WaitForBrain(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams);
// How to rescue a brain in its boot loader when nothing is stored for it.
inline constexpr const char* kNoBrainFirmwareStoredText =
    wxTRANSLATE("no firmware for the Robot Brain is stored. Download it with \"check\", or install a file with "
                "\"update brain --file PATH\".");

// Whether the store holds firmware for every device of the plan that is to be written, when
// the run takes it from there; what to do instead is said on err. A device the plan leaves
// out (nothing stored for it) is no reason to refuse the rest.
bool StoredFirmwareFor(ConsoleDriver& driver, const std::vector<PlannedUpdate>& plan,
                       const CommandLineRequest& request, std::ostream& err);
// Whether the computer's power allows the run (app/PowerRule.h), --force counted; when it does
// not, the reason and how to write anyway are said on err.
bool PowerAllowsTheRun(ConsoleDriver& driver, const CommandLineRequest& request, std::ostream& err);
// Queues the plan and runs it to its summary, the devices it leaves out among the rest; an
// interrupt (or stopRequested, when given: the interrupt a station holds for all its robots)
// stops the run after the device being written.
void RunToSummary(ConsoleDriver& driver, const CommandLineRequest& request, const std::vector<PlannedUpdate>& plan,
                  ConsoleStreams& streams, const std::function<bool()>& stopRequested = {});
bool AllSucceeded(const UpdateSummary& summary);
// After a run on the robot whose brain was robot: waits up to the request's --wait for the
// scan after it. When another brain (or several) was seen instead, no device written is
// confirmed: each one written becomes unconfirmed, saying so. True when the scan found the
// robot itself, whose versions then count.
bool CheckRobotAfterRun(ConsoleDriver& driver, const CommandLineRequest& request, const BrainIdentity& robot,
                        std::vector<UpdateStep>& steps);
// What "list --json" prints for a scan.
std::string ListAsJson(const ScanPicture& scan);
