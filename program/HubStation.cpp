#include "program/HubStation.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/log.h>
#include <wx/translation.h>

#include "app/ShownSerialNumber.h"
#include "app/ShownText.h"
#include "lib/serial/SerialPort.h"
#include "program/ConsoleDriver.h"
#include "program/InterruptRequest.h"
#include "program/JsonOutput.h"
#include "program/RobotProgressLine.h"
#include "program/StationRobot.h"

namespace {

const char kBrainNotScannedText[] = wxTRANSLATE("the Robot Brain could not be read");

// One robot being handled, on its own thread.
class RobotSlot {
public:
    RobotSlot(const std::string& portPath, const OKTUAppEngine::BrainLinkFactory& makeBrainLink, Clock& clock,
              const CommandLineRequest& request, const std::function<bool()>& stop)
        : m_portPath(portPath),
          m_thread([this, makeBrainLink, &clock, request, stop] { Handle(makeBrainLink, clock, request, stop); }) {}
    ~RobotSlot() { m_thread.join(); }
    RobotSlot(const RobotSlot&) = delete;
    RobotSlot& operator=(const RobotSlot&) = delete;

    const std::string& PortPath() const { return m_portPath; }
    // The brain as its first scan found it, once it has been scanned; then, once, true.
    bool TakeScanned(BrainIdentity& brain) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_scanned || m_announced) return false;
        m_announced = true;
        brain = m_brain;
        return true;
    }
    bool Finished() const { return m_finished; }
    // "1-2 0000B001 [2/5] Controller: writing the new firmware 40%", for the live view.
    std::string Status() const {
        std::string serial;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_scanned) serial = " " + ShownSerialNumber(m_brain.serialNumber).utf8_string();
        }
        const std::string progress = m_progress.Text();
        return m_portPath + serial + (progress.empty() ? "" : " " + progress);
    }
    // How it went, once finished.
    const RobotLine& Line() const { return m_line; }

private:
    void Handle(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, Clock& clock, const CommandLineRequest& request,
                const std::function<bool()>& stop) {
        // What the driver and the run would say goes to the log only: the robot's line says
        // how it went, and several robots talking at once would be read by no one.
        std::ostringstream quiet;
        std::istringstream noAnswers;
        ConsoleStreams streams{quiet, quiet, noAnswers, false, false};
        ConsoleDriver driver(makeBrainLink, quiet, clock, WorkerStart::Now, m_portPath);
        PrepareEngine(driver.Engine(), request);
        const bool scanned = driver.RunUntil([&] { return driver.BrainScanned() || stop(); },
                                             request.BrainWait());
        RobotLine line;
        if (scanned && !stop()) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_brain = driver.Scan().Identity();
                m_scanned = true;
            }
            line = UpdateRobot(driver, request, streams, stop, &m_progress);
        } else {
            line.brain.portPath = m_portPath;
            line.result = RobotResult::Failed;
            line.reason = stop() ? wxTRANSLATE("Interrupted: nothing was done.") : kBrainNotScannedText;
        }
        if (!quiet.str().empty()) wxLogMessage("Station, robot at USB port %s: %s", m_portPath, quiet.str());
        m_line = line;
        m_finished = true;
    }

    const std::string m_portPath;
    RobotProgressLine m_progress;
    mutable std::mutex m_lock;
    BrainIdentity m_brain;
    bool m_scanned = false;
    bool m_announced = false;
    RobotLine m_line;  // written by the thread before m_finished
    std::atomic<bool> m_finished{false};
    std::thread m_thread;  // last: it uses everything above
};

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

nlohmann::json StartedJson(const std::string& portPath, const BrainIdentity& brain) {
    return {{"type", "robot_started"},
            {"port_path", portPath},
            {"serial_number", SerialNumberText(brain.serialNumber)}};
}

nlohmann::json EndedJson(const RobotSlot& slot) {
    nlohmann::json line = AsJson(slot.Line());
    line["port_path"] = slot.PortPath();
    return line;
}

}  // namespace

int RunHubStation(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, Clock& clock,
                  const CommandLineRequest& request, ConsoleStreams& streams) {
    // The station's own engine keeps the store and the history as one program does; it starts
    // no worker, since each robot's worker owns its brain.
    ConsoleDriver home(makeBrainLink, streams.err, clock, WorkerStart::Later);
    const InterruptRequest interrupt;
    const std::function<bool()> stop = [&interrupt] { return interrupt.Requested(); };
    std::ostream& say = request.json ? streams.err : streams.out;
    say << Said(wxString::Format(_("Waiting for robots: connect Robot Brains, up to %d are updated at once (Ctrl-C "
                                   "ends the station)."),
                                 request.atOnce))
        << "\n"
        << std::flush;
    std::list<std::unique_ptr<RobotSlot>> running;
    std::set<std::string> handled;  // port paths of robots done and not yet unplugged
    Tally tally;
    bool toldTooMany = false;
    bool toldStopping = false;
    LiveView view(streams.out, streams.outIsTerminal && !request.json);
    home.RunUntil(
        [&] {
            for (auto slot = running.begin(); slot != running.end();) {
                BrainIdentity brain;
                if ((*slot)->TakeScanned(brain) && request.json)
                    streams.out << JsonLine(StartedJson((*slot)->PortPath(), brain)) << "\n" << std::flush;
                if (!(*slot)->Finished()) {
                    ++slot;
                    continue;
                }
                tally.Count((*slot)->Line());
                view.Clear();
                if (request.json) streams.out << JsonLine(EndedJson(**slot)) << "\n" << std::flush;
                else streams.out << (*slot)->PortPath() << " " << AsText((*slot)->Line()) << "\n" << std::flush;
                handled.insert((*slot)->PortPath());
                slot = running.erase(slot);
            }
            const std::vector<std::string> present = SerialPort::BrainPortPaths();
            for (auto path = handled.begin(); path != handled.end();)
                path = std::find(present.begin(), present.end(), *path) == present.end() ? handled.erase(path)
                                                                                          : std::next(path);
            const auto draw = [&] {
                std::vector<std::string> lines;
                for (const auto& slot : running) lines.push_back(slot->Status());
                view.Draw(lines);
            };
            if (stop()) {
                if (!toldStopping && !running.empty()) {
                    view.Clear();
                    say << Said(_("Interrupted: each robot stops after the device being written.")) << "\n"
                        << std::flush;
                }
                toldStopping = true;
                draw();
                return running.empty();
            }
            bool waiting = false;
            for (const std::string& path : present) {
                if (path.empty() || handled.count(path) ||
                    std::any_of(running.begin(), running.end(),
                                [&](const std::unique_ptr<RobotSlot>& slot) { return slot->PortPath() == path; }))
                    continue;
                if (running.size() >= static_cast<size_t>(request.atOnce)) {
                    waiting = true;
                    continue;
                }
                wxLogMessage("Station: robot at USB port %s connected", path);
                view.Clear();
                if (!request.json) say << Said(wxString::Format(_("%s: started"), path)) << "\n" << std::flush;
                running.push_back(std::make_unique<RobotSlot>(path, makeBrainLink, clock, request, stop));
            }
            if (waiting && !toldTooMany) {
                view.Clear();
                say << Said(wxString::Format(_("More Robot Brains are connected than are updated at once (%d): the "
                                               "others wait until a robot is done."),
                                             request.atOnce))
                    << "\n"
                    << std::flush;
            }
            toldTooMany = waiting;
            draw();
            return false;
        },
        kNoLimit);
    view.Clear();
    if (request.json) streams.out << JsonLine(tally.AsJson()) << "\n";
    else streams.out << tally.AsText() << "\n";
    return tally.AllWell() ? EXIT_OK : EXIT_UPDATE_FAILED;
}
