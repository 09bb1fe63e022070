// "station": a classroom of robots one after another. Each brain connected alone gets what
// "update all --yes" gives it, one line says how that went, and the next robot is accepted
// once this one has been unplugged. Ctrl-C while waiting ends the station with a tally.
#include <ostream>

#include <wx/translation.h>

#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"
#include "program/InterruptRequest.h"
#include "program/JsonOutput.h"
#include "program/StationRobot.h"

namespace {

// Waits for one brain alone, scanned whole; false when Ctrl-C came first.
bool WaitForOneRobot(ConsoleDriver& driver, const InterruptRequest& interrupt, std::ostream& say) {
    say << _("Waiting for a robot: connect one Robot Brain (Ctrl-C ends the station).").utf8_string() << "\n"
        << std::flush;
    // The station says it in its own words, once for each time a second brain comes.
    driver.TellMultipleBrains(false);
    bool toldOneAtATime = false;
    driver.RunUntil(
        [&] {
            if (driver.MultipleBrains() && !toldOneAtATime)
                say << _("Connect one robot at a time.").utf8_string() << "\n" << std::flush;
            toldOneAtATime = driver.MultipleBrains();
            return interrupt.Requested() || (driver.BrainScanned() && !driver.MultipleBrains());
        },
        kNoLimit);
    return !interrupt.Requested();
}

}  // namespace

int RunStation(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams) {
    const InterruptRequest interrupt;
    // With --json standard output carries only the JSON lines; the rest is for the person.
    ConsoleStreams forPerson{streams.err, streams.err, streams.in, false, false};
    ConsoleStreams& shown = request.json ? forPerson : streams;
    Tally tally;
    while (WaitForOneRobot(driver, interrupt, shown.out)) {
        const RobotLine robot = UpdateRobot(driver, request, shown);
        tally.Count(robot);
        if (request.json) streams.out << JsonLine(AsJson(robot)) << "\n" << std::flush;
        else streams.out << AsText(robot) << "\n" << std::flush;
        if (interrupt.Requested()) break;
        shown.out << _("Unplug this robot and connect the next one.").utf8_string() << "\n" << std::flush;
        // Another robot that took this one's place is the next one.
        driver.RunUntil([&] { return interrupt.Requested() || !driver.BrainPresent() ||
                                     AnotherBrain(robot.brain, driver.Scan().Identity()); },
                        kNoLimit);
        if (interrupt.Requested()) break;
    }
    if (request.json) streams.out << JsonLine(tally.AsJson()) << "\n";
    else streams.out << tally.AsText() << "\n";
    return tally.AllWell() ? EXIT_OK : EXIT_UPDATE_FAILED;
}
