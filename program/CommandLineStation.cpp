// "station": a classroom of robots one after another. Each brain connected alone gets what
// "update all --yes" gives it, one line says how that went, and the next robot is accepted
// once this one has been unplugged. Ctrl-C while waiting ends the station with a tally.
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/log.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"
#include "program/ConsoleProgress.h"
#include "program/InterruptRequest.h"

namespace {

// A station waits as long as the classroom needs; only Ctrl-C ends a wait.
const auto kNoLimit = std::chrono::hours(24 * 365);

enum class RobotResult { Updated, Current, Failed };

struct RobotLine {
    std::string serialNumber;
    RobotResult result = RobotResult::Current;
    std::vector<UpdateStep> steps;  // each with the version read back on the scan after the run
    std::string reason;             // when nothing could be run
};

std::string Shown(const std::string& english) { return ShownText(wxString::FromUTF8(english)).utf8_string(); }

const char* OutcomeWord(UpdateOutcome outcome) {
    switch (outcome) {
        case UpdateOutcome::Succeeded: return kHistorySucceeded;
        case UpdateOutcome::NotStarted: return kHistoryNotStarted;
        default: break;
    }
    return kHistoryFailed;
}

// What the device reports now, after the run's scan; what was written when it was not seen.
std::string VersionAfter(ConsoleDriver& driver, const UpdateStep& step) {
    if (!driver.BrainScanned()) return step.outcome == UpdateOutcome::Succeeded ? step.versionAfter : "";
    return driver.Scan().DeviceAt(step.type, step.port).version;
}

RobotLine UpdateRobot(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams) {
    RobotLine robot;
    robot.serialNumber = driver.Scan().serialNumber;
    wxLogMessage("Station: robot %s connected", robot.serialNumber.empty() ? "without serial number" : robot.serialNumber);
    const std::vector<PlannedUpdate> plan = UpdateAllPlan(driver.Scan());
    if (plan.empty()) return robot;
    robot.result = RobotResult::Failed;
    std::ostringstream missing;
    if (!StoredFirmwareFor(driver, plan, request, missing) || !PowerAllowsTheRun(driver, request, missing)) {
        robot.reason = OneLine(wxString::FromUTF8(missing.str())).utf8_string();
        robot.reason.pop_back();
        return robot;
    }
    ConsoleProgress progress(streams.out, streams.outIsTerminal);
    driver.ShowProgressOn(&progress);
    driver.ForgetSummary();
    RunToSummary(driver, request, plan, streams);
    driver.ShowProgressOn(nullptr);
    if (!driver.Summary()) {
        robot.reason = wxTRANSLATE("The updates did not start.");
        return robot;
    }
    robot.steps = driver.Summary()->steps;
    // The versions written are read back on the scan after the run.
    driver.RunUntil([&] { return driver.BrainScanned(); }, std::chrono::seconds(request.waitSeconds));
    for (UpdateStep& step : robot.steps) step.versionAfter = VersionAfter(driver, step);
    if (AllSucceeded(*driver.Summary())) robot.result = RobotResult::Updated;
    return robot;
}

std::string SerialText(const std::string& serial) {
    return serial.empty() ? _("unknown serial").utf8_string() : serial;
}

std::string AsText(const RobotLine& robot) {
    std::string line = SerialText(robot.serialNumber) + ": ";
    if (robot.result == RobotResult::Current) return line + _("already up to date").utf8_string();
    if (robot.result == RobotResult::Failed) {
        line += _("failed").utf8_string() + ": ";
        if (!robot.reason.empty()) return line + Shown(robot.reason);
        for (const UpdateStep& step : robot.steps)
            if (step.outcome != UpdateOutcome::Succeeded)
                return line + StepDeviceName(step.type, step.port).utf8_string() + ": " +
                       OneLine(StepResultText(step)).utf8_string();
    }
    line += _("updated").utf8_string();
    const char* separator = " ";
    for (const UpdateStep& step : robot.steps) {
        line += separator + StepDeviceName(step.type, step.port).utf8_string() + " " +
                (step.versionBefore.empty() ? "?" : step.versionBefore) + " -> " +
                (step.versionAfter.empty() ? "?" : step.versionAfter);
        separator = ", ";
    }
    return line;
}

nlohmann::json AsJson(const RobotLine& robot) {
    static const char* const kResults[] = {"updated", "current", "failed"};
    nlohmann::json devices = nlohmann::json::array();
    for (const UpdateStep& step : robot.steps)
        devices.push_back({{"device", GetDeviceTypeName(step.type)},
                           {"port", step.port},
                           {"version_before", step.versionBefore},
                           {"version_after", step.versionAfter},
                           {"result", OutcomeWord(step.outcome)},
                           {"reason", step.reason}});
    return {{"type", "robot"},
            {"serial_number", robot.serialNumber},
            {"result", kResults[static_cast<int>(robot.result)]},
            {"devices", devices},
            {"reason", robot.reason}};
}

struct Tally {
    int updated = 0;
    int current = 0;
    std::vector<std::string> failed;  // serial numbers

    void Count(const RobotLine& robot) {
        if (robot.result == RobotResult::Updated) ++updated;
        if (robot.result == RobotResult::Current) ++current;
        if (robot.result == RobotResult::Failed) failed.push_back(robot.serialNumber);
    }
    std::string AsText() const {
        std::string text = wxString::Format(_("Robots updated: %1$d, already up to date: %2$d, failed: %3$d"), updated,
                                            current, static_cast<int>(failed.size()))
                               .utf8_string();
        const char* separator = " (";
        for (const std::string& serial : failed) {
            text += separator + SerialText(serial);
            separator = ", ";
        }
        return text + (failed.empty() ? "" : ")");
    }
    nlohmann::json AsJson() const {
        return {{"type", "tally"},
                {"robots_updated", updated},
                {"robots_current", current},
                {"robots_failed", failed.size()},
                {"failed_serial_numbers", failed}};
    }
};

// Waits for one brain alone, scanned whole; false when Ctrl-C came first.
bool WaitForOneRobot(ConsoleDriver& driver, const InterruptRequest& interrupt, std::ostream& say) {
    say << _("Waiting for a robot: connect one Robot Brain (Ctrl-C ends the station).").utf8_string() << "\n"
        << std::flush;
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
        if (request.json) streams.out << AsJson(robot).dump() << "\n" << std::flush;
        else streams.out << AsText(robot) << "\n" << std::flush;
        if (interrupt.Requested()) break;
        shown.out << _("Unplug this robot and connect the next one.").utf8_string() << "\n" << std::flush;
        driver.RunUntil([&] { return interrupt.Requested() || !driver.BrainPresent(); }, kNoLimit);
        if (interrupt.Requested()) break;
    }
    if (request.json) streams.out << tally.AsJson().dump() << "\n";
    else streams.out << tally.AsText() << "\n";
    return tally.failed.empty() ? EXIT_OK : EXIT_UPDATE_FAILED;
}
