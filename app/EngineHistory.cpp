// The engine's part of the update history: each device's row written ahead of its write and
// completed at its end, and rows a crash left running found at the next start.
#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/OKTUAppEngine.h"
#include "app/ShownText.h"

namespace {

// A history row left running: the program ended (a crash, a kill, a power cut) while the
// device was being written, which may have left it without working firmware.
const char kInterruptedReason[] =
    wxTRANSLATE("The program ended while the device was being written: it may be without working firmware.");
const char kInterruptedText[] = wxTRANSLATE("The last update was interrupted while writing the %s: update it again.");
const char kInterruptedBrainText[] =
    wxTRANSLATE("The last update was interrupted while writing the Robot Brain %s: update it again.");
const char kInterruptedOnBrainText[] =
    wxTRANSLATE("The last update was interrupted while writing the %1$s of the Robot Brain %2$s: update it again.");

std::string InterruptedSentence(const UpdateHistoryRow& row) {
    const int type = GetDeviceType(row.deviceType);
    if (row.serialNumber.empty()) return MadeSentence(kInterruptedText, StepDeviceSentence(type, row.port));
    if (type == BRAIN) return MadeSentence(kInterruptedBrainText, row.serialNumber);
    return MadeSentence(kInterruptedOnBrainText, StepDeviceSentence(type, row.port), row.serialNumber);
}

void PostHistoryChanged(wxEvtHandler* window) { wxQueueEvent(window, new wxThreadEvent(EVT_HISTORY_CHANGED, 0)); }

}  // namespace

void OKTUAppEngine::ReportInterruptedUpdates() {
    std::vector<UpdateHistoryRow> rows;
    if (m_store.InterruptRunningHistory(rows, kInterruptedReason) != STORE_OK || rows.empty()) return;
    std::string english;
    wxString shown;
    for (const UpdateHistoryRow& row : rows) {
        const std::string sentence = InterruptedSentence(row);
        wxLogWarning("Update history: %s (started %s)", sentence, row.startedUtc);
        english += (english.empty() ? "" : "\n") + sentence;
        shown += (shown.empty() ? "" : "\n") + ShownText(wxString::FromUTF8(sentence));
    }
    made_sentence::Keep(wxString::FromUTF8(english), shown);
    Tell(english);
    PostHistoryChanged(m_mainWindow);
}

void OKTUAppEngine::WriteRunningStep() {
    UpdateStep step;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (const UpdateStep* current = m_session.Current()) step = *current;
    }
    if (step.outcome != UpdateOutcome::Running) return;
    UpdateHistoryRow row = HistoryRowOf(step, GetDeviceTypeName(step.type));
    // Committed before the device is touched: after a crash it tells what was being written.
    if (m_store.AddHistory(row) != STORE_OK) return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_session.RecordedAs(row.id);
    }
    PostHistoryChanged(m_mainWindow);
}

void OKTUAppEngine::RecordHistory(const std::vector<UpdateStep>& steps) {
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
        m_historyAwaitingVersion[{step.type, step.port}] = row.id;
    }
    if (recorded) PostHistoryChanged(m_mainWindow);
}
