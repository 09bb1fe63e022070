#include "program/HubStation.h"

#include <ostream>
#include <string>
#include <vector>

#include <wx/translation.h>

#include "app/RobotHub.h"
#include "app/ShownSerialNumber.h"
#include "program/ConsoleDriver.h"
#include "program/InterruptRequest.h"
#include "program/JsonOutput.h"
#include "program/StationRobot.h"
#include "program/StationRobots.h"

namespace {

// On a terminal, a line for each robot being updated below what was printed, redrawn in place.
class LiveView {
public:
    LiveView(std::ostream& out, bool shown) : m_out(out), m_shown(shown) {}
    // Takes the lines away before anything else is printed.
    void Clear() {
        for (size_t line = 0; line < m_drawn.size(); ++line) m_out << "\x1b[1A\x1b[2K";
        m_drawn.clear();
    }
    void Draw(const std::vector<std::string>& lines) {
        if (!m_shown || lines == m_drawn) return;
        Clear();
        for (const std::string& line : lines) m_out << line << "\n";
        m_out << std::flush;
        m_drawn = lines;
    }

private:
    std::ostream& m_out;
    const bool m_shown;
    std::vector<std::string> m_drawn;
};

std::string Said(const wxString& text) { return text.utf8_string(); }

// "1-2 0000B001 [2/5] Controller: writing the new firmware 40%", for the live view.
std::string StatusLine(const HubRobotNow& robot) {
    std::string line = robot.portPath;
    if (robot.scanned) line += " " + ShownSerialNumber(robot.brain.serialNumber).utf8_string();
    return line + (robot.progressText.empty() ? "" : " " + robot.progressText);
}

nlohmann::json StartedJson(const std::string& portPath, const BrainIdentity& brain) {
    return {{"type", "robot_started"},
            {"port_path", portPath},
            {"serial_number", SerialNumberText(brain.serialNumber)}};
}

nlohmann::json EndedJson(const std::string& portPath, const RobotLine& robot) {
    nlohmann::json line = AsJson(robot);
    line["port_path"] = portPath;
    return line;
}

}  // namespace

int RunHubStation(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, Clock& clock,
                  const CommandLineRequest& request, ConsoleStreams& streams) {
    // The station's own engine keeps the store and the history as one program does; it starts
    // no worker, since each robot's worker owns its brain.
    ConsoleDriver home(makeBrainLink, streams.err, clock, WorkerStart::Later);
    const InterruptRequest interrupt;
    std::ostream& say = request.json ? streams.err : streams.out;
    say << Said(wxString::Format(_("Waiting for robots: connect Robot Brains, up to %d are updated at once (Ctrl-C "
                                   "ends the station)."),
                                 request.atOnce))
        << "\n"
        << std::flush;
    StationRobots robots(makeBrainLink, clock, request);
    RobotHub hub(robots, request.atOnce, request.environment);
    Tally tally;
    LiveView view(streams.out, streams.outIsTerminal && !request.json);
    home.RunUntil(
        [&] {
            if (interrupt.Requested() && !hub.Stopping()) {
                hub.Stop();
                if (!hub.Idle()) {
                    view.Clear();
                    say << Said(_("Interrupted: each robot stops after the device being written.")) << "\n"
                        << std::flush;
                }
            }
            const HubTurn turn = hub.Step();
            if (request.json)
                for (const auto& [path, brain] : turn.scanned)
                    streams.out << JsonLine(StartedJson(path, brain)) << "\n" << std::flush;
            for (const auto& [path, robot] : turn.ended) {
                tally.Count(robot);
                view.Clear();
                if (request.json) streams.out << JsonLine(EndedJson(path, robot)) << "\n" << std::flush;
                else streams.out << path << " " << AsText(robot) << "\n" << std::flush;
            }
            if (!request.json)
                for (const std::string& path : turn.started) {
                    view.Clear();
                    say << Said(wxString::Format(_("%s: started"), path)) << "\n" << std::flush;
                }
            if (turn.moreThanAtOnceBegan) {
                view.Clear();
                say << Said(wxString::Format(_("More Robot Brains are connected than are updated at once (%d): the "
                                               "others wait until a robot is done."),
                                             request.atOnce))
                    << "\n"
                    << std::flush;
            }
            std::vector<std::string> lines;
            for (const HubRobotNow& robot : hub.Running()) lines.push_back(StatusLine(robot));
            view.Draw(lines);
            return hub.Stopping() && hub.Idle();
        },
        kNoLimit);
    view.Clear();
    if (request.json) streams.out << JsonLine(tally.AsJson()) << "\n";
    else streams.out << tally.AsText() << "\n";
    return tally.AllWell() ? EXIT_OK : EXIT_UPDATE_FAILED;
}
