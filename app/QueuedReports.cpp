#include "app/QueuedReports.h"

// Each report's arguments are copied into its queued handling: the reporter's may be gone
// by the time it runs.

void QueuedReports::SetDeviceStatus(int type, int count, const std::string& deviceVersion) {
    // Capturing a reference parameter by name copies the string itself, not the reference.
    m_queue.Post([this, type, count, deviceVersion] { m_brainLink.SetDeviceStatus(type, count, deviceVersion); });
}

void QueuedReports::PostPortState(const PortState& portState) {
    // The handler gets the state as it was at this call, even if the reporter changes its own
    // object afterwards.
    m_queue.Post([this, portState] { m_brainLink.PostPortState(portState); });
}

void QueuedReports::ReportBrainIdentity(const BrainIdentity& identity) {
    m_queue.Post([this, identity] { m_brainLink.ReportBrainIdentity(identity); });
}

void QueuedReports::ReportMultipleBrains() {
    m_queue.Post([this] { m_brainLink.ReportMultipleBrains(); });
}

void QueuedReports::ReportBrainNotUnderstood() {
    m_queue.Post([this] { m_brainLink.ReportBrainNotUnderstood(); });
}

void QueuedReports::ScanFinished() {
    // Runs after the states that the same thread posted earlier, so the handler has already seen
    // them.
    m_queue.Post([this] { m_brainLink.ScanFinished(); });
}

void QueuedReports::ReportUnusableBrain(const Error& why) {
    m_queue.Post([this, why] { m_brainLink.ReportUnusableBrain(why); });
}

void QueuedReports::ReportWorkerFailure(const Error& error) {
    m_queue.Post([this, error] { m_brainLink.ReportWorkerFailure(error); });
}

void QueuedReports::FactoryJobEnded(FactoryJob job, const Error& result) {
    m_queue.Post([this, job, result] { m_brainLink.FactoryJobEnded(job, result); });
}

void QueuedReports::ShowUpgradeWait() {
    m_queue.Post([this] { m_brainLink.ShowUpgradeWait(); });
}

void QueuedReports::BrainReappeared() {
    m_queue.Post([this] { m_brainLink.BrainReappeared(); });
}

void QueuedReports::ReportUpgradeProgress(int type, int port, int percent) {
    // Percentages are not merged: a slow handler works through each one before it reaches later
    // reports.
    m_queue.Post([this, type, port, percent] { m_brainLink.ReportUpgradeProgress(type, port, percent); });
}

void QueuedReports::ReportUpdatePhase(int type, int port, UpdatePhase phase) {
    m_queue.Post([this, type, port, phase] { m_brainLink.ReportUpdatePhase(type, port, phase); });
}

void QueuedReports::UpgradeSucceeded(int type, int port) {
    m_queue.Post([this, type, port] { m_brainLink.UpgradeSucceeded(type, port); });
}

void QueuedReports::UpgradeFailed(int type, int port, const Error& error) {
    m_queue.Post([this, type, port, error] { m_brainLink.UpgradeFailed(type, port, error); });
}

void QueuedReports::ForcedPortUpdate(int type, int port, bool started) {
    m_queue.Post([this, type, port, started] { m_brainLink.ForcedPortUpdate(type, port, started); });
}

void QueuedReports::SetApplicationUpdate(const std::string& url, const std::string& version) {
    m_queue.Post([this, url, version] { m_web.SetApplicationUpdate(url, version); });
}

void QueuedReports::SetUpdatedDeviceTypes(const std::vector<std::string>& types) {
    m_queue.Post([this, types] { m_web.SetUpdatedDeviceTypes(types); });
}

void QueuedReports::SetFailedDownloads(const std::vector<FailedDownload>& failed) {
    m_queue.Post([this, failed] { m_web.SetFailedDownloads(failed); });
}

void QueuedReports::SetImagesNotAsSigned(const std::vector<std::string>& types) {
    m_queue.Post([this, types] { m_web.SetImagesNotAsSigned(types); });
}

void QueuedReports::SetExpiredListUsed(const std::string& date) {
    m_queue.Post([this, date] { m_web.SetExpiredListUsed(date); });
}

void QueuedReports::SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) {
    // Both values travel in one closure, so the handler cannot see the lines of one report with
    // the total of another.
    m_queue.Post([this, first, total] { m_web.SetRefusedLines(first, total); });
}

void QueuedReports::ListRead() {
    m_queue.Post([this] { m_web.ListRead(); });
}

void QueuedReports::CheckProgress(int percent) {
    m_queue.Post([this, percent] { m_web.CheckProgress(percent); });
}

void QueuedReports::ListFailed(int status, long httpStatus, const ListFailure& failure) {
    m_queue.Post([this, status, httpStatus, failure] { m_web.ListFailed(status, httpStatus, failure); });
}

void QueuedReports::CheckCompleted() {
    // The queue adds no order of its own: the caller must report this after the check's other
    // results.
    m_queue.Post([this] { m_web.CheckCompleted(); });
}
