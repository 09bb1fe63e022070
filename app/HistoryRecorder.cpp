#include "app/HistoryRecorder.h"

#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownSerialNumber.h"
#include "app/ShownText.h"
#include "store/FirmwareStore.h"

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

}  // namespace

HistoryRecorder::HistoryRecorder(FirmwareStore& store, std::function<void()> changed)
    : m_store(store), m_changed(std::move(changed)) {}

std::string HistoryRecorder::MarkInterrupted() {
    std::vector<UpdateHistoryRow> rows;
    if (m_store.InterruptRunningHistory(rows, kHistoryInterruptedReason) != STORE_OK || rows.empty()) return "";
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

int64_t HistoryRecorder::WriteRunning(const UpdateStep& step) {
    if (step.outcome != UpdateOutcome::Running) return 0;
    UpdateHistoryRow row = HistoryRowOf(step, GetDeviceTypeName(step.type));
    // Committed before the device is touched: after a crash it tells what was being written.
    if (m_store.AddHistory(row) != STORE_OK) return 0;
    m_changed();
    return row.id;
}

void HistoryRecorder::Record(const std::vector<UpdateStep>& steps) {
    bool recorded = false;
    for (const UpdateStep& step : steps) {
        if (step.outcome == UpdateOutcome::Waiting) continue;  // no step had ended
        UpdateHistoryRow row = HistoryRowOf(step, GetDeviceTypeName(step.type));
        row.id = step.historyId;
        // A history that cannot be written is logged by the store and stops nothing.
        if ((row.id != 0 ? m_store.CompleteHistory(row) : m_store.AddHistory(row)) != STORE_OK) continue;
        recorded = true;
        if (step.outcome == UpdateOutcome::NotStarted) continue;
        std::lock_guard<std::mutex> hold(m_lock);
        m_awaitingVersion[{step.type, step.port}] = {row, step.Brain()};
    }
    if (recorded) m_changed();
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
    if (awaitingRow != 0 && m_store.SetHistoryVersionAfter(awaitingRow, version) == STORE_OK) m_changed();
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
                ++awaiting;
                continue;
            }
            if (row.row.result == kHistorySucceeded) unconfirmed.push_back(row.row);
            awaiting = m_awaitingVersion.erase(awaiting);
        }
    }
    bool changed = false;
    for (UpdateHistoryRow& row : unconfirmed) {
        row.result = kHistoryUnconfirmed;
        row.reason = MadeSentence(kOtherRobotAfterWriteText, StepDeviceSentence(GetDeviceType(row.deviceType), row.port));
        wxLogWarning("Update history: the %s update started %s is unconfirmed: another robot was connected",
                     row.deviceType, row.startedUtc);
        changed = m_store.CompleteHistory(row) == STORE_OK || changed;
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
