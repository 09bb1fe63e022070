#include "app/WebCheckResults.h"

#include "app/DeviceCatalog.h"

void WebCheckResults::SetApplicationUpdate(const std::string& url, const std::string& version) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Tests for a difference, not for a higher number. An equal version empties both texts, which
    // also withdraws an update stored earlier.
    const bool other = version != kApplicationVersion;
    m_applicationUpdateUrl = other ? url : "";
    m_applicationUpdateVersion = other ? version : "";
}

std::string WebCheckResults::ApplicationUpdateVersion() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_applicationUpdateVersion;
}

std::string WebCheckResults::ApplicationUpdateUrl() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_applicationUpdateUrl;
}

void WebCheckResults::SetUpdatedDeviceTypes(const std::vector<std::string>& types) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_updatedTypes = types;
}

std::vector<std::string> WebCheckResults::UpdatedDeviceTypes() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_updatedTypes;
}

void WebCheckResults::SetFailedDownloads(const std::vector<FailedDownload>& failed) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_failedDownloads = failed;
}

std::vector<FailedDownload> WebCheckResults::FailedDownloads() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failedDownloads;
}

void WebCheckResults::SetImagesNotAsSigned(const std::vector<std::string>& types) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_notAsSigned = types;
}

std::vector<std::string> WebCheckResults::ImagesNotAsSigned() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_notAsSigned;
}

void WebCheckResults::SetExpiredListUsed(const std::string& date) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_expiredListUsed = date;
}

std::string WebCheckResults::ExpiredListUsed() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_expiredListUsed;
}

void WebCheckResults::SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_refusedLines = first;
    // The total is stored as given, not counted from the list: 5 lines with a total of 12 come
    // back as 5 and 12.
    m_refusedLineCount = total;
}

std::vector<ManifestRefusal> WebCheckResults::RefusedLines(int& total) const {
    std::lock_guard<std::mutex> hold(m_lock);
    // Read under the same lock as the list, so the two belong together.
    total = m_refusedLineCount;
    return m_refusedLines;
}
