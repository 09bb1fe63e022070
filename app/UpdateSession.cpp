#include "app/UpdateSession.h"

#include <utility>

#include "app/DeviceCatalog.h"
#include "app/ShownText.h"

// Ended steps do not count, so a device can be queued again from the same source within one run.
bool UpdateSession::Holds(int type, int port, const std::string& source) const {
    for (const UpdateStep& step : m_steps)
        if ((step.outcome == UpdateOutcome::Waiting || step.outcome == UpdateOutcome::Running) && step.type == type &&
            step.port == port && step.source == source)
            return true;
    return false;
}

bool LeftOut(const UpdateStep& step) {
    return step.outcome == UpdateOutcome::NotStarted && step.reason == kNotStartedNoFirmwareText;
}

int UpdateSession::Length() const {
    int written = 0;
    for (const UpdateStep& step : m_steps) written += !LeftOut(step);
    return written;
}

void UpdateSession::Add(UpdateStep step) {
    step.outcome = UpdateOutcome::Waiting;
    m_steps.push_back(std::move(step));
}

void UpdateSession::AddLeftOut(UpdateStep step) {
    step.outcome = UpdateOutcome::NotStarted;
    step.reason = kNotStartedNoFirmwareText;
    step.endedUtc = UtcTimestampNow();
    m_steps.push_back(std::move(step));
}

bool UpdateSession::StartNext(UpdateStepStarted& started) {
    if (Running()) return false;
    int number = 0;
    for (UpdateStep& step : m_steps) {
        if (LeftOut(step)) continue;
        ++number;
        if (step.outcome != UpdateOutcome::Waiting) continue;
        step.outcome = UpdateOutcome::Running;
        step.startedUtc = UtcTimestampNow();
        started = UpdateStepStarted{step.type, step.port, number, Length()};
        return true;
    }
    return false;
}

// The pointer leads into m_steps: a later Add may move the steps and Take hands them away, so use
// it before either.
const UpdateStep* UpdateSession::Current() const {
    for (const UpdateStep& step : m_steps)
        if (step.outcome == UpdateOutcome::Running) return &step;
    return nullptr;
}

UpdateStep UpdateSession::End(UpdateOutcome outcome, const std::string& reason) {
    UpdateStep* step = Running();
    if (!step) return UpdateStep{};
    step->outcome = outcome;
    step->endedUtc = UtcTimestampNow();
    step->reason = reason;
    const UpdateStep ended = *step;
    if (outcome == UpdateOutcome::NotStarted) DropWaiting(reason);
    else if (outcome != UpdateOutcome::Succeeded) DropWaiting(kNotStartedAfterFailureText);
    return ended;
}

UpdateStep UpdateSession::Succeed() { return End(UpdateOutcome::Succeeded, ""); }

UpdateStep UpdateSession::Fail(const std::string& reason) {
    return End(UpdateOutcome::Failed, reason);
}

UpdateStep UpdateSession::Unconfirm(const std::string& reason) { return End(UpdateOutcome::Unconfirmed, reason); }

UpdateStep UpdateSession::Refuse(const std::string& reason) { return End(UpdateOutcome::NotStarted, reason); }

void UpdateSession::RecordedAs(int64_t historyId) {
    // Must come before the step is ended; with nothing running the id is ignored.
    if (UpdateStep* step = Running()) step->historyId = historyId;
}

void UpdateSession::SeenAfterWrite(const std::string& version) {
    if (UpdateStep* step = Running()) step->versionSeenAfter = version;
}

void UpdateSession::HistoryNotSaved(const std::string& sentence) {
    if (m_historyNotSaved.empty()) m_historyNotSaved = sentence;
}

void UpdateSession::StopAfterCurrent() {
    bool dropped = false;
    // A stop that finds nothing waiting, as during the last step, leaves m_stoppedByUser unset, so
    // the summary does not call the run stopped.
    for (const UpdateStep& step : m_steps) dropped = dropped || step.outcome == UpdateOutcome::Waiting;
    if (!dropped) return;
    m_stoppedByUser = true;
    DropWaiting(kNotStartedAfterStopText);
}

bool UpdateSession::Finished() const {
    // Without this the loop would find nothing open in an empty session and call it finished.
    if (m_steps.empty()) return false;
    for (const UpdateStep& step : m_steps)
        if (step.outcome == UpdateOutcome::Waiting || step.outcome == UpdateOutcome::Running) return false;
    return true;
}

UpdateSummary UpdateSession::Take() {
    UpdateSummary summary{std::move(m_steps), m_stoppedByUser, std::move(m_historyNotSaved)};
    m_steps.clear();
    m_stoppedByUser = false;
    m_historyNotSaved.clear();
    return summary;
}

UpdateStep* UpdateSession::Running() {
    for (UpdateStep& step : m_steps)
        if (step.outcome == UpdateOutcome::Running) return &step;
    return nullptr;
}

void UpdateSession::DropWaiting(const std::string& reason) {
    for (UpdateStep& step : m_steps)
        if (step.outcome == UpdateOutcome::Waiting) {
            step.outcome = UpdateOutcome::NotStarted;
            step.reason = reason;
            step.endedUtc = UtcTimestampNow();
        }
}

UpdateHistoryRow HistoryRowOf(const UpdateStep& step, const std::string& deviceType) {
    UpdateHistoryRow row;
    // A step that never started is dated by when it was dropped.
    row.startedUtc = step.startedUtc.empty() ? step.endedUtc : step.startedUtc;
    row.endedUtc = step.endedUtc;
    row.serialNumber = step.serialNumber;
    row.portPath = step.brainPortPath;
    row.deviceType = deviceType;
    row.port = step.port;
    row.versionBefore = step.versionBefore;
    row.versionAfter = step.versionSeenAfter;
    row.source = step.origin;
    row.sha256 = step.sha256;
    row.reason = step.reason;
    switch (step.outcome) {
        case UpdateOutcome::Succeeded: row.result = kHistorySucceeded; break;
        case UpdateOutcome::Failed: row.result = kHistoryFailed; break;
        case UpdateOutcome::Unconfirmed: row.result = kHistoryUnconfirmed; break;
        case UpdateOutcome::Running: row.result = kHistoryRunning; break;
        default: row.result = step.reason == kNotStartedAfterStopText ? kHistoryStopped : kHistoryNotStarted; break;
    }
    return row;
}

std::string StepDeviceSentence(int type, int port) {
    if (port <= 0) return DeviceNameOf(type);
    return MadeSentence(wxTRANSLATE("%1$s on port %2$d"), DeviceNameOf(type), port);
}
