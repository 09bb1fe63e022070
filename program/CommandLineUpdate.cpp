// "update": queues the updates as the window's "Update All", "Reinstall" and "Update From
// File" do, shows them as they run and ends with the window's summary.
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "comm/FirmwareFileCheck.h"
#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"
#include "program/ConsoleProgress.h"
#include "program/InterruptRequest.h"
#include "store/RegularFile.h"
#include "store/WebDownloader.h"

namespace {

// An update run ends by itself; the limit only keeps a hung worker from holding a script forever.
constexpr Deadline kUpdateRunLimit{"kUpdateRunLimit", 2 * 3600 * 1000};
// What was queued before now is handled, and nothing waited for.
constexpr Deadline kQueuedOnly{"kQueuedOnly", 0};

// What the request asks for, on the devices the scan found; empty (said on err) when the
// device asked for is not there.
std::vector<PlannedUpdate> PlanOf(ConsoleDriver& driver, const CommandLineRequest& request, std::ostream& err) {
    switch (request.target) {
        case CommandLineRequest::All: return UpdateAllPlan(driver.Scan());
        case CommandLineRequest::Brain: return {{BRAIN, 0}};
        case CommandLineRequest::Controller:
            if (driver.Scan().controller.present) return {{CONTROLLER, 0}};
            err << _("No Controller is connected to the Robot Brain.").utf8_string() << "\n";
            return {};
        case CommandLineRequest::Port: {
            const PortState& state = driver.Scan().Port(request.port);
            if (state.present && IsPortDevice(state.type)) return {{static_cast<DeviceType>(state.type), request.port}};
            err << wxString::Format(_("No device that can be updated is connected to port %d."), request.port)
                       .utf8_string()
                << "\n";
            return {};
        }
    }
    return {};
}

// False, after saying why on err, when file cannot be read or (for a known type) is no
// firmware for that device: the user's words first, the technical reason on the next line.
bool FileFits(const std::string& file, int type, std::ostream& err) {
    FirmwareFileVerdict verdict;
    if (type == DEVICE_NONE) {
        std::vector<uint8_t> image;
        const FileReadResult read = ReadRegularFile(file, kImageMaxBytes, image);
        if (!read.Ok()) verdict.refusal = FileProblemSentence(read, file);
    } else {
        verdict = JudgeFirmwareFile(type, file);
    }
    if (verdict.refusal.empty()) return true;
    err << ShownText(wxString::FromUTF8(verdict.refusal)).utf8_string() << "\n";
    if (!verdict.detail.empty())
        err << "  " << wxString::Format(_("Details: %s"), ShownText(wxString::FromUTF8(verdict.detail))).utf8_string()
            << "\n";
    return false;
}

std::string VersionNow(ConsoleDriver& driver, const PlannedUpdate& update) {
    const std::string version = driver.Scan().DeviceAt(update.type, update.port).version;
    return version.empty() ? "?" : version;
}

}  // namespace

bool StoredFirmwareFor(ConsoleDriver& driver, const std::vector<PlannedUpdate>& plan,
                       const CommandLineRequest& request, std::ostream& err) {
    if (!request.file.empty()) return true;
    for (const PlannedUpdate& update : plan) {
        const std::string key = GetDeviceTypeName(update.type);
        if (!update.firmwareStored) continue;
        if (!driver.Engine().IsStoredVersionKnown(key) || !driver.Engine().GetStoredVersion(key).empty()) continue;
        err << wxString::Format(_("No firmware for the %1$s has been downloaded yet: run \"%2$s check\" first, or "
                                  "install a firmware file with --file PATH."),
                                ShownText(wxString::FromUTF8(GetDeviceDisplayName(update.type))), kProgramName)
                   .utf8_string()
            << "\n";
        return false;
    }
    return true;
}

namespace {

// Lists what is about to be written and asks; true to go on.
bool Confirmed(ConsoleDriver& driver, const std::vector<PlannedUpdate>& plan, const CommandLineRequest& request,
               ConsoleStreams& streams) {
    const std::string fileName = wxFileName(wxString::FromUTF8(request.file)).GetFullName().utf8_string();
    bool writes = false;
    for (const PlannedUpdate& update : plan) {
        // TRANSLATORS: what a device gets in the list before an update from a file.
        const std::string next =
            !request.file.empty()   ? wxString::Format(_("the file %s"), wxString::FromUTF8(fileName)).utf8_string()
            : update.firmwareStored ? driver.Engine().GetStoredVersion(GetDeviceTypeName(update.type))
                                    : wxGetTranslation(kNoFirmwareAvailableText).utf8_string();
        streams.out << "  " << StepDeviceName(update.type, update.port).utf8_string() << ": "
                    << VersionNow(driver, update) << " -> " << next << "\n";
        writes = writes || update.firmwareStored;
    }
    // Nothing to be written needs no consent: the summary says what was left out.
    if (request.yes || !streams.inIsTerminal || !writes) return true;
    // TRANSLATORS: the answers are the words "y" and "yes" translated below; English ones count too.
    streams.out << _("Do not disconnect anything while the firmware is written. Start the update? [y/N] ").utf8_string()
                << std::flush;
    std::string answer;
    std::getline(streams.in, answer);
    const wxString given = wxString::FromUTF8(answer).Lower();
    // TRANSLATORS: the short answer "yes" to the question before an update, as typed.
    return given == "y" || given == "yes" || given == wxString(_("y")).Lower() || given == wxString(_("yes")).Lower();
}

void PrintSummary(const UpdateSummary& summary, std::ostream& out) {
    out << SummaryHeadline(summary).utf8_string() << "\n";
    for (const UpdateStep& step : summary.steps)
        out << "  " << StepDeviceName(step.type, step.port).utf8_string() << ": "
            << OneLine(StepResultText(step)).utf8_string() << "\n";
    if (!summary.historyNotSaved.empty())
        out << OneLine(ShownText(wxString::FromUTF8(summary.historyNotSaved))).utf8_string() << "\n";
}

}  // namespace

bool AllSucceeded(const UpdateSummary& summary) {
    for (const UpdateStep& step : summary.steps)
        if (step.outcome != UpdateOutcome::Succeeded) return false;
    return true;
}

bool CheckRobotAfterRun(ConsoleDriver& driver, const CommandLineRequest& request, const BrainIdentity& robot,
                        std::vector<UpdateStep>& steps) {
    driver.RunUntil([&] { return driver.BrainScanned() || driver.MultipleBrainsSinceRun(); },
                    request.BrainWait());
    const bool otherRobot =
        driver.MultipleBrainsSinceRun() || (driver.BrainScanned() && AnotherBrain(robot, driver.Scan().Identity()));
    if (!otherRobot) return driver.BrainScanned();
    for (UpdateStep& step : steps) {
        if (step.outcome != UpdateOutcome::Succeeded) continue;
        step.outcome = UpdateOutcome::Unconfirmed;
        step.reason = MadeSentence(kOtherRobotAfterWriteText, StepDeviceSentence(step.type, step.port));
    }
    return false;
}

void RunToSummary(ConsoleDriver& driver, const CommandLineRequest& request, const std::vector<PlannedUpdate>& plan,
                  ConsoleStreams& streams, const std::function<bool()>& stopRequested) {
    // Installed only for a run of its own: a new one forgets a signal that came before it.
    std::unique_ptr<InterruptRequest> interrupt;
    if (!stopRequested) interrupt = std::make_unique<InterruptRequest>();
    const auto stop = [&] { return stopRequested ? stopRequested() : interrupt->Requested(); };
    if (request.file.empty())
        driver.Engine().QueueStoredUpdates(plan);
    else
        for (const PlannedUpdate& update : plan)
            driver.Engine().QueueUpgrade(UPGRADE_FROM_FILE, update.type, request.file, update.port);
    if (!driver.Engine().UpdateInProgress()) return;
    bool stopping = false;
    driver.RunUntil(
        [&] {
            if (stop() && !stopping) {
                stopping = true;
                streams.out << "\n"
                            << _("Interrupted: the update stops after the device being written.").utf8_string() << "\n"
                            << std::flush;
                driver.Engine().StopAfterCurrentUpdate();
            }
            return driver.Summary().has_value();
        },
        kUpdateRunLimit);
}

int RunUpdate(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams) {
    // A wrong file is told before the wait for the brain, not after it: the brain's and the
    // controller's are judged at once, a port device's once the scan has named the device.
    if (!request.file.empty()) {
        const int type = request.target == CommandLineRequest::Brain        ? BRAIN
                         : request.target == CommandLineRequest::Controller ? CONTROLLER
                                                                            : DEVICE_NONE;
        if (!FileFits(request.file, type, streams.err)) return EXIT_UPDATE_FAILED;
    }
    const int waited = WaitForBrain(driver, request, streams);
    if (waited != EXIT_OK) return waited;
    const std::vector<PlannedUpdate> plan = PlanOf(driver, request, streams.err);
    if (!request.file.empty() && request.target == CommandLineRequest::Port && !plan.empty() &&
        !FileFits(request.file, plan.front().type, streams.err))
        return EXIT_UPDATE_FAILED;
    // A brain without working firmware is never "up to date", whether or not its rescue was planned.
    if (driver.Scan().brainInBootLoader && request.target == CommandLineRequest::All &&
        !NeedsUpdate(driver.Scan(), BRAIN)) {
        streams.err << wxGetTranslation(kInBootLoaderText).utf8_string() << ": "
                    << wxGetTranslation(kNoBrainFirmwareStoredText).utf8_string() << "\n";
        return EXIT_UPDATE_FAILED;
    }
    if (plan.empty() && request.target == CommandLineRequest::All) {
        streams.out << _("Every device is up to date.").utf8_string() << "\n";
        return EXIT_OK;
    }
    if (plan.empty()) return EXIT_UPDATE_FAILED;
    if (!StoredFirmwareFor(driver, plan, request, streams.err) || !PowerAllowsTheRun(driver, request, streams.err))
        return EXIT_UPDATE_FAILED;
    if (!Confirmed(driver, plan, request, streams)) {
        streams.out << _("Nothing was updated.").utf8_string() << "\n";
        return EXIT_OK;
    }

    const BrainIdentity robot = driver.Scan().Identity();
    ConsoleProgress progress(streams.out, streams.outIsTerminal);
    driver.ShowProgressOn(&progress);
    RunToSummary(driver, request, plan, streams);
    driver.ShowProgressOn(nullptr);
    // What the engine refused before anything started was said on err.
    driver.RunUntil([] { return true; }, kQueuedOnly);
    if (!driver.Summary()) return EXIT_UPDATE_FAILED;
    // The history takes each device's new version from the scan after the run, of this robot only.
    UpdateSummary summary = *driver.Summary();
    CheckRobotAfterRun(driver, request, robot, summary.steps);
    PrintSummary(summary, streams.out);
    // A run the history does not show is not told as a success either.
    const bool recorded = summary.historyNotSaved.empty();
    return AllSucceeded(summary) && recorded ? EXIT_OK : EXIT_UPDATE_FAILED;
}
