#include "program/StationRobots.h"

#include <sstream>

#include <wx/log.h>
#include <wx/translation.h>

#include "lib/serial/SerialPort.h"
#include "program/ConsoleDriver.h"
#include "program/StationRobot.h"

namespace {

const char kBrainNotScannedText[] = wxTRANSLATE("the Robot Brain could not be read");

}  // namespace

StationRobots::StationRobots(OKTUAppEngine::BrainLinkFactory makeBrainLink, Clock& clock,
                             const CommandLineRequest& request)
    : m_makeBrainLink(std::move(makeBrainLink)), m_clock(clock), m_request(request) {}

std::vector<std::string> StationRobots::BrainsConnected() { return SerialPort::BrainPortPaths(); }

RobotLine StationRobots::Handle(const std::string& portPath, const std::string& environment, RobotWatch& watch,
                                const std::function<bool()>& stop) {
    CommandLineRequest request = m_request;
    request.environment = environment;
    // What the driver and the run would say goes to the log only: the robot's line says how
    // it went, and several robots talking at once would be read by no one.
    std::ostringstream quiet;
    std::istringstream noAnswers;
    ConsoleStreams streams{quiet, quiet, noAnswers, false, false};
    ConsoleDriver driver(m_makeBrainLink, quiet, m_clock, WorkerStart::Now, portPath);
    PrepareEngine(driver.Engine(), request);
    const bool scanned = driver.RunUntil([&] { return driver.BrainScanned() || stop(); },
                                         request.BrainWait());
    RobotLine line;
    if (scanned && !stop()) {
        watch.Scanned(driver.Scan().Identity());
        line = UpdateRobot(driver, request, streams, stop, &watch.Progress());
    } else {
        line.result = RobotResult::Failed;
        line.reason = stop() ? wxTRANSLATE("Interrupted: nothing was done.") : kBrainNotScannedText;
    }
    if (!quiet.str().empty()) wxLogMessage("Station, robot at USB port %s: %s", portPath, quiet.str());
    return line;
}
