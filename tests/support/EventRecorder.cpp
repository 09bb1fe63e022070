/*
 * Collects events that other threads queue to this handler and keeps a copy of each with its
 * payload. Nothing is recorded when an event is posted: Deliver runs the queue on the calling
 * thread, OnEvent then appends to m_events, and Take, OfType and WaitFor all go through Deliver
 * first. The list is therefore used without a lock of its own.
 */
#include "tests/support/EventRecorder.h"

#include <algorithm>
#include <thread>

#include "app/WebCheckEvents.h"
#include "store/WebDownloader.h"

namespace {
// An event type missing from this table is not bound and so leaves no record.
const wxEventTypeTag<wxThreadEvent>* const kEngineEvents[] = {
    &EVT_DEVICE_STATUS,           &EVT_PORT_STATE,       &EVT_SCAN_COMPLETED,       &EVT_UPGRADE_STARTED,
    &EVT_UPGRADE_PROGRESS,        &EVT_DEVICE_UPGRADE_COMPLETE, &EVT_DEVICE_UPGRADE_FAILED,
    &EVT_STORED_VERSION_CHANGED,  &EVT_BRAIN_REAPPEARED, &EVT_SHOW_UPGRADE_WAIT,
    &EVT_MULTIPLE_BRAINS,         &EVT_INFORMATION,      &EVT_UPDATE_SESSION_FINISHED,
    &EVT_UPDATE_PHASE,            &EVT_HISTORY_CHANGED,
    &EVT_WEB_DOWNLOADER_MANIFEST_OK, &EVT_WEB_DOWNLOADER_MANIFEST_FAILURE,
    &EVT_WEB_DOWNLOADER_PROGRESS, &EVT_WEB_DOWNLOADER_COMPLETE,
};
}  // namespace

EventRecorder::EventRecorder() {
    for (const auto* type : kEngineEvents) Bind(*type, &EventRecorder::OnEvent, this);
}

void EventRecorder::OnEvent(wxThreadEvent& event) {
    RecordedEvent recorded;
    recorded.type = event.GetEventType();
    recorded.number = event.GetInt();
    recorded.text = event.GetString().utf8_string();
    // A payload has to be read as the type the sender stored, so each is fetched only for the
    // events that carry it. The other fields of the record keep their defaults.
    if (recorded.type == EVT_DEVICE_STATUS) recorded.status = event.GetPayload<DeviceStatus>();
    if (recorded.type == EVT_PORT_STATE) recorded.port = event.GetPayload<PortState>();
    if (recorded.type == EVT_SCAN_COMPLETED) recorded.scan = event.GetPayload<ScanPicture>();
    if (recorded.type == EVT_UPGRADE_PROGRESS || recorded.type == EVT_DEVICE_UPGRADE_COMPLETE ||
        recorded.type == EVT_DEVICE_UPGRADE_FAILED)
        recorded.progress = event.GetPayload<UpgradeProgress>();
    if (recorded.type == EVT_UPDATE_PHASE) recorded.phase = event.GetPayload<UpdatePhaseReport>();
    if (recorded.type == EVT_UPGRADE_STARTED) recorded.started = event.GetPayload<UpdateStepStarted>();
    if (recorded.type == EVT_UPDATE_SESSION_FINISHED) recorded.summary = event.GetPayload<UpdateSummary>();
    m_events.push_back(recorded);
}

// The reference is to the live list, which later deliveries extend and Take empties.
const std::vector<RecordedEvent>& EventRecorder::Deliver() {
    // Each call handles one event.
    while (HasQueuedEvents()) ProcessPendingEvents();
    return m_events;
}

std::vector<RecordedEvent> EventRecorder::Take() {
    Deliver();
    std::vector<RecordedEvent> taken;
    // The swap hands over the records and leaves an empty list for the next events.
    taken.swap(m_events);
    return taken;
}

// The matches are copies; the list itself keeps them.
std::vector<RecordedEvent> EventRecorder::OfType(wxEventType type) {
    std::vector<RecordedEvent> found;
    for (const RecordedEvent& event : Deliver())
        if (event.type == type) found.push_back(event);
    return found;
}

// An event recorded earlier also counts, so a test that waits for a new one has to call Take
// first. The queue is looked at before the clock, so even a zero deadline delivers what is already
// waiting.
bool EventRecorder::WaitFor(std::initializer_list<wxEventType> types, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        for (const RecordedEvent& event : Deliver())
            if (std::find(types.begin(), types.end(), event.type) != types.end()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool EventRecorder::HasQueuedEvents() {
    // Other threads add to the queue under this wxWidgets lock. The list does not exist until a
    // first event is queued, hence the null check.
    wxCriticalSectionLocker hold(m_pendingEventsLock);
    return m_pendingEvents && !m_pendingEvents->IsEmpty();
}
