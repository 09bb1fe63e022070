#pragma once
// What the last check for new versions learned, as the web downloader handed it over: an
// application update, the device types downloaded, those that failed, and the manifest
// lines refused. Written on the engine's report thread, read by the window and the console.

#include <mutex>
#include <string>
#include <vector>

#include "store/ManifestParser.h"
#include "store/WebUpdateReceiver.h"

class WebCheckResults {
public:
    // Kept only when version is not this program's own.
    void SetApplicationUpdate(const std::string& url, const std::string& version);
    // Empty when no other version of the program was offered.
    std::string ApplicationUpdateVersion() const;
    std::string ApplicationUpdateUrl() const;
    void SetUpdatedDeviceTypes(const std::vector<std::string>& types);
    std::vector<std::string> UpdatedDeviceTypes() const;
    void SetImagesNotAsSigned(const std::vector<std::string>& types);
    std::vector<std::string> ImagesNotAsSigned() const;
    // The expiry date of a folder's signed list used past it; empty when there was none.
    void SetExpiredListUsed(const std::string& date);
    std::string ExpiredListUsed() const;
    void SetFailedDownloads(const std::vector<FailedDownload>& failed);
    std::vector<FailedDownload> FailedDownloads() const;
    void SetRefusedLines(const std::vector<ManifestRefusal>& first, int total);
    // The first refused lines of the last list read; total is set to how many were refused.
    std::vector<ManifestRefusal> RefusedLines(int& total) const;

private:
    mutable std::mutex m_lock;
    std::string m_applicationUpdateUrl;  // both empty: no other version of the program offered
    std::string m_applicationUpdateVersion;
    std::vector<std::string> m_updatedTypes;
    std::vector<std::string> m_notAsSigned;
    std::string m_expiredListUsed;
    std::vector<FailedDownload> m_failedDownloads;
    std::vector<ManifestRefusal> m_refusedLines;
    int m_refusedLineCount = 0;
};
