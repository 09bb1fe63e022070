#include "app/UpdateRun.h"

#include <utility>

#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"

bool UpdateRun::Active() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_session.Active();
}

int UpdateRun::Length() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_session.Length();
}

bool UpdateRun::Holds(int type, int port, const std::string& source) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_session.Holds(type, port, source);
}

void UpdateRun::Add(UpdateStep step, UpgradeRequest request) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_session.Add(std::move(step));
    m_queue.push_back(std::move(request));
}

UpdateRun::Next UpdateRun::StartNext(UpgradeRequest& request, UpdateStepStarted& started) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Tested before the queue: while the last image is being written the queue is already empty,
    // yet the run is not over.
    if (m_writing) return Next::Writing;
    // Steps that still wait after DropQueuedImages keep the session unfinished, so the answer is
    // then Idle, not Finished.
    if (m_queue.empty()) return m_session.Finished() ? Next::Finished : Next::Idle;
    request = std::move(m_queue.front());
    m_queue.pop_front();
    m_writing = true;
    m_session.StartNext(started);
    // A report kept from the step before must not confirm or condemn this one.
    m_seen = DeviceSeenAfterWrite{};
    return Next::Started;
}

UpdateStep UpdateRun::Current() const {
    std::lock_guard<std::mutex> hold(m_lock);
    const UpdateStep* current = m_session.Current();
    return current ? *current : UpdateStep{};
}

void UpdateRun::RecordedAs(int64_t historyId) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_session.RecordedAs(historyId);
}

void UpdateRun::DeviceSeen(int type, int port, bool present, bool runsFirmware, const std::string& version) {
    std::lock_guard<std::mutex> hold(m_lock);
    // What is seen once another robot was there may be that robot's.
    if (m_seen.otherRobot) return;
    const UpdateStep* current = m_session.Current();
    // A port that lost its device reports no type: the port alone names it.
    if (current && current->port == port && (port > 0 || current->type == type))
        m_seen = {true, present && runsFirmware, version};
}

void UpdateRun::BrainSeen(const BrainIdentity& identity) {
    std::lock_guard<std::mutex> hold(m_lock);
    const UpdateStep* current = m_session.Current();
    if (current && AnotherBrain(current->Brain(), identity)) m_seen.otherRobot = m_seen.reported = true;
}

void UpdateRun::SeveralBrainsSeen() {
    std::lock_guard<std::mutex> hold(m_lock);
    const UpdateStep* current = m_session.Current();
    if (current && current->Brain().Known()) m_seen.otherRobot = m_seen.reported = true;
}

UpdateStep UpdateRun::Succeed() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_writing = false;
    // Asked before the session ends the step, since the reason is worked out from the running
    // step.
    const std::string unconfirmed = UnconfirmedReason();
    if (unconfirmed.empty()) return m_session.Succeed();
    if (const UpdateStep* current = m_session.Current())
        wxLogError("The %s was written but is not confirmed: %s", GetDeviceTypeName(current->type), unconfirmed);
    // Nothing more is written through a device that may not run.
    m_queue.clear();
    return m_session.Unconfirm(unconfirmed);
}

UpdateStep UpdateRun::Fail(const std::string& reason) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_writing = false;
    m_queue.clear();
    return m_session.Fail(reason);
}

void UpdateRun::StopAfterCurrent() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_queue.clear();
    m_session.StopAfterCurrent();
}

void UpdateRun::DropQueuedImages() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_queue.clear();
}

UpdateSummary UpdateRun::Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_session.Take();
}

std::string UpdateRun::UnconfirmedReason() const {
    const UpdateStep* step = m_session.Current();
    if (!step || !m_seen.reported) return "";
    const std::string device = StepDeviceSentence(step->type, step->port);
    if (m_seen.otherRobot) return MadeSentence(kOtherRobotAfterWriteText, device);
    if (!m_seen.present) return MadeSentence(kNotBackAfterWriteText, device);
    // A file's name says nothing of its version: then only the return counts.
    if (step->source == kStoreSource && m_seen.version != step->versionAfter)
        return MadeSentence(kOtherVersionAfterWriteText, device, m_seen.version, step->versionAfter);
    return "";
}
