#include "app/HistoryRecorder.h"

#include <iterator>

#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownSerialNumber.h"
#include "app/ShownText.h"
#include "store/FirmwareStore.h"
#include "store/StoreRefusal.h"

namespace {

const char kInterruptedText[] = wxTRANSLATE("The last update was interrupted while writing the %s: update it again.");
const char kInterruptedBrainText[] =
    wxTRANSLATE("The last update was interrupted while writing the Robot Brain %s: update it again.");
const char kInterruptedOnBrainText[] =
    wxTRANSLATE("The last update was interrupted while writing the %1$s of the Robot Brain %2$s: update it again.");

std::string InterruptedSentence(const UpdateHistoryRow& row) {
    const int type = GetDeviceType(row.deviceType);
    if (row.serialNumber.empty()) return MadeSentence(kInterruptedText, StepDeviceSentence(type, row.port));
    const std::string serialNumber = SerialNumberText(row.serialNumber);
    if (type == BRAIN) return MadeSentence(kInterruptedBrainText, serialNumber);
    return MadeSentence(kInterruptedOnBrainText, StepDeviceSentence(type, row.port), serialNumber);
}

// The row was to be written new (completing false) or over its earlier form. A row written
// ahead is always missed; a store that could not be reached at all has told of itself already.
void LogNotRecorded(const UpdateHistoryRow& row, bool completing, const Error& refusal) {
    if (completing && RefusedBeforeTrying(refusal)) return;
    if (completing)
        wxLogError("Update history: the end of the %s update started %s was not recorded: %s", row.deviceType,
                   row.startedUtc, refusal.Detail());
    else
        wxLogError("Update history: the %s update started %s was not recorded: %s", row.deviceType, row.startedUtc,
                   refusal.Detail());
}

// Writes the row, new or over its earlier form (row.id set), and logs a refusal.
Error WriteRow(FirmwareStore& store, UpdateHistoryRow& row) {
    const bool completing = row.id != 0;
    const Error refusal = completing ? store.CompleteHistory(row) : store.AddHistory(row);
    if (refusal.Failed()) LogNotRecorded(row, completing, refusal);
    return refusal;
}

}  // namespace

HistoryRecorder::HistoryRecorder(FirmwareStore& store, std::function<void()> changed)
    : m_store(store), m_changed(std::move(changed)) {}

std::string HistoryRecorder::MarkInterrupted() {
    std::vector<UpdateHistoryRow> rows;
    const Error marked = m_store.InterruptRunningHistory(rows, kHistoryInterruptedReason);
    if (marked.Failed() && !RefusedBeforeTrying(marked))
        wxLogError("Update history: interrupted updates could not be marked: %s", marked.Detail());
    if (marked.Failed() || rows.empty()) return "";
    std::string english;
    wxString shown;
    for (const UpdateHistoryRow& row : rows) {
        const std::string sentence = InterruptedSentence(row);
        wxLogWarning("Update history: %s (started %s)", sentence, row.startedUtc);
        english += (english.empty() ? "" : "\n") + sentence;
        shown += (shown.empty() ? "" : "\n") + ShownText(wxString::FromUTF8(sentence));
    }
    made_sentence::Keep(wxString::FromUTF8(english), shown);
    m_changed();
    return english;
}

Error HistoryRecorder::WriteRunning(const UpdateStep& step, int64_t& id) {
    id = 0;
    if (step.outcome != UpdateOutcome::Running) return Error();
    UpdateHistoryRow row = HistoryRowOf(step, GetDeviceTypeName(step.type));
    // Committed before the device is touched: after a crash it tells what was being written.
    const Error refusal = WriteRow(m_store, row);
    if (refusal.Failed()) return refusal;
    m_changed();
    id = row.id;
    return Error();
}

Error HistoryRecorder::Record(const std::vector<UpdateStep>& steps) {
    bool recorded = false;
    Error first;
    for (const UpdateStep& step : steps) {
        if (step.outcome == UpdateOutcome::Waiting) continue;  // no step had ended
        UpdateHistoryRow row = HistoryRowOf(step, GetDeviceTypeName(step.type));
        row.id = step.historyId;
        const Error refusal = WriteRow(m_store, row);
        if (refusal.Failed()) {
            if (first.Ok()) first = refusal;
            continue;
        }
        recorded = true;
        // A row with the version seen after the write still waits for its brain's next scan: another
        // brain seen first means that version may have been another robot's.
        if (step.outcome == UpdateOutcome::NotStarted) continue;
        std::lock_guard<std::mutex> hold(m_lock);
        m_awaitingVersion[{step.type, step.port}] = {row, step.Brain()};
    }
    if (recorded) m_changed();
    return first;
}

void HistoryRecorder::DeviceSeen(int type, int port, bool present, const std::string& version) {
    int64_t awaitingRow = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (present) m_deviceVersions[{type, port}] = version;
        else m_deviceVersions.erase({type, port});
        const auto awaiting = m_awaitingVersion.find({type, port});
        if (present && awaiting != m_awaitingVersion.end()) {
            awaitingRow = awaiting->second.row.id;
            m_awaitingVersion.erase(awaiting);
        }
    }
    if (awaitingRow == 0) return;
    const Error refusal = m_store.SetHistoryVersionAfter(awaitingRow, version);
    if (refusal.Ok()) m_changed();
    else if (!RefusedBeforeTrying(refusal))
        wxLogError("Update history: the version after update %lld was not recorded: %s",
                   static_cast<long long>(awaitingRow), refusal.Detail());
}

void HistoryRecorder::BrainSeen(const BrainIdentity& identity) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_brain = identity;
    }
    if (identity.Known()) OtherBrainSeen(&identity);
}

void HistoryRecorder::SeveralBrainsSeen() { OtherBrainSeen(nullptr); }

void HistoryRecorder::OtherBrainSeen(const BrainIdentity* seen) {
    std::vector<UpdateHistoryRow> unconfirmed;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto awaiting = m_awaitingVersion.begin(); awaiting != m_awaitingVersion.end();) {
            const AwaitingVersion& row = awaiting->second;
            const bool other = seen ? AnotherBrain(row.brain, *seen) : row.brain.Known();
            if (!other) {
                // Its own brain again: a version already seen after the write is settled.
                awaiting = row.row.versionAfter.empty() ? std::next(awaiting) : m_awaitingVersion.erase(awaiting);
                continue;
            }
            if (row.row.result == kHistorySucceeded) unconfirmed.push_back(row.row);
            awaiting = m_awaitingVersion.erase(awaiting);
        }
    }
    bool changed = false;
    for (UpdateHistoryRow& row : unconfirmed) {
        row.result = kHistoryUnconfirmed;
        row.versionAfter.clear();
        row.reason = MadeSentence(kOtherRobotAfterWriteText, StepDeviceSentence(GetDeviceType(row.deviceType), row.port));
        wxLogWarning("Update history: the %s update started %s is unconfirmed: another robot was connected",
                     row.deviceType, row.startedUtc);
        changed = WriteRow(m_store, row).Ok() || changed;
    }
    if (changed) m_changed();
}

void HistoryRecorder::FillFromLastScan(UpdateStep& step) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto known = m_deviceVersions.find({step.type, step.port});
    if (known != m_deviceVersions.end()) step.versionBefore = known->second;
    step.serialNumber = m_brain.serialNumber;
    step.brainPortPath = m_brain.portPath;
}
