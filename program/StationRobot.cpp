#include "program/StationRobot.h"

#include <sstream>

#include <wx/log.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/ShownSerialNumber.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "program/ConsoleDriver.h"
#include "program/ConsoleProgress.h"

namespace {

std::string SerialText(const std::string& serial) { return ShownSerialNumber(serial).utf8_string(); }

const char* OutcomeWord(UpdateOutcome outcome) {
    switch (outcome) {
        case UpdateOutcome::Succeeded: return kHistorySucceeded;
        case UpdateOutcome::NotStarted: return kHistoryNotStarted;
        case UpdateOutcome::Unconfirmed: return kHistoryUnconfirmed;
        default: break;
    }
    return kHistoryFailed;
}

// What the device reports now, when the run's scan found this robot; what was written when
// nothing was seen of it; nothing when another robot was seen instead.
std::string VersionAfter(ConsoleDriver& driver, bool robotScanned, const UpdateStep& step) {
    if (robotScanned) return driver.Scan().DeviceAt(step.type, step.port).version;
    return step.outcome == UpdateOutcome::Succeeded ? step.versionAfter : "";
}

// A robot with a device written but not confirmed is unconfirmed, the devices left out after
// it included; one with a device that failed, or stopped by Ctrl-C, failed.
RobotResult ResultOf(const std::vector<UpdateStep>& steps) {
    bool unconfirmed = false, leftOut = false;
    for (const UpdateStep& step : steps) {
        if (step.outcome == UpdateOutcome::Failed) return RobotResult::Failed;
        if (step.outcome == UpdateOutcome::NotStarted && step.reason == kNotStartedAfterStopText)
            return RobotResult::Failed;
        unconfirmed = unconfirmed || step.outcome == UpdateOutcome::Unconfirmed;
        leftOut = leftOut || step.outcome != UpdateOutcome::Succeeded;
    }
    if (unconfirmed) return RobotResult::Unconfirmed;
    return leftOut ? RobotResult::Failed : RobotResult::Updated;
}

}  // namespace

RobotLine UpdateRobot(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams,
                      const std::function<bool()>& stopRequested, ProgressShown* progress) {
    RobotLine robot;
    robot.brain = driver.Scan().Identity();
    const std::string& serial = robot.brain.serialNumber;
    wxLogMessage("Station: robot %s connected",
                 serial.empty() ? std::string("without serial number") : SerialNumberText(serial));
    const std::vector<PlannedUpdate> plan = UpdateAllPlan(driver.Scan());
    if (plan.empty()) return robot;
    robot.result = RobotResult::Failed;
    std::ostringstream missing;
    if (!StoredFirmwareFor(driver, plan, request, missing) || !PowerAllowsTheRun(driver, request, missing)) {
        robot.reason = OneLine(wxString::FromUTF8(missing.str())).utf8_string();
        robot.reason.pop_back();
        return robot;
    }
    ConsoleProgress onStreams(streams.out, streams.outIsTerminal);
    driver.ShowProgressOn(progress ? progress : &onStreams);
    driver.ForgetSummary();
    RunToSummary(driver, request, plan, streams, stopRequested);
    driver.ShowProgressOn(nullptr);
    if (!driver.Summary()) {
        robot.reason = wxTRANSLATE("The updates did not start.");
        return robot;
    }
    robot.steps = driver.Summary()->steps;
    // The versions written are read back on the scan after the run, of this robot only.
    const bool robotScanned = CheckRobotAfterRun(driver, request, robot.brain, robot.steps);
    for (UpdateStep& step : robot.steps) step.versionAfter = VersionAfter(driver, robotScanned, step);
    robot.result = ResultOf(robot.steps);
    // A robot the history does not show as updated needs a second look.
    if (!driver.Summary()->historyNotSaved.empty()) {
        robot.result = RobotResult::Failed;
        robot.reason = driver.Summary()->historyNotSaved;
    }
    return robot;
}

std::string AsText(const RobotLine& robot) {
    std::string line = SerialText(robot.brain.serialNumber) + ": ";
    if (robot.result == RobotResult::Current) return line + _("already up to date").utf8_string();
    if (robot.result == RobotResult::Failed || robot.result == RobotResult::Unconfirmed) {
        line += (robot.result == RobotResult::Failed ? _("failed") : _("unconfirmed")).utf8_string() + ": ";
        if (!robot.reason.empty()) return line + ShownUtf8(robot.reason);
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
    static const char* const kResults[] = {"updated", "current", "failed", "unconfirmed"};
    nlohmann::json devices = nlohmann::json::array();
    for (const UpdateStep& step : robot.steps)
        devices.push_back({{"device", GetDeviceTypeName(step.type)},
                           {"port", step.port},
                           {"version_before", step.versionBefore},
                           {"version_after", step.versionAfter},
                           {"result", OutcomeWord(step.outcome)},
                           {"reason", step.reason}});
    return {{"type", "robot"},
            {"serial_number", SerialNumberText(robot.brain.serialNumber)},
            {"result", kResults[static_cast<int>(robot.result)]},
            {"devices", devices},
            {"reason", robot.reason}};
}

void Tally::Count(const RobotLine& robot) {
    if (robot.result == RobotResult::Updated) ++updated;
    if (robot.result == RobotResult::Current) ++current;
    if (robot.result == RobotResult::Failed) failed.push_back(robot.brain.serialNumber);
    if (robot.result == RobotResult::Unconfirmed) unconfirmed.push_back(robot.brain.serialNumber);
}

namespace {

std::string SerialsText(const std::vector<std::string>& serials) {
    std::string text;
    const char* separator = " (";
    for (const std::string& serial : serials) {
        text += separator + SerialText(serial);
        separator = ", ";
    }
    return text + (serials.empty() ? "" : ")");
}

nlohmann::json SerialsJson(const std::vector<std::string>& serials) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& serial : serials) list.push_back(SerialNumberText(serial));
    return list;
}

}  // namespace

std::string Tally::AsText() const {
    std::string text = wxString::Format(_("Robots updated: %1$d, already up to date: %2$d, failed: %3$d"), updated,
                                        current, static_cast<int>(failed.size()))
                           .utf8_string() +
                       SerialsText(failed);
    if (!unconfirmed.empty())
        text += ", " + wxString::Format(_("unconfirmed: %d"), static_cast<int>(unconfirmed.size())).utf8_string() +
                SerialsText(unconfirmed);
    return text;
}

nlohmann::json Tally::AsJson() const {
    return {{"type", "tally"},
            {"robots_updated", updated},
            {"robots_current", current},
            {"robots_failed", failed.size()},
            {"robots_unconfirmed", unconfirmed.size()},
            {"failed_serial_numbers", SerialsJson(failed)},
            {"unconfirmed_serial_numbers", SerialsJson(unconfirmed)}};
}
