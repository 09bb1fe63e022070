#pragma once
// What the web downloader hands to the update engine, and how its check goes. The engine
// sits above the store, so the downloader knows it only through this interface; the engine
// tells the window. Called from the downloader's thread, never after the check was stopped.

#include <string>
#include <vector>

#include "lib/error/Error.h"
#include "store/ListFailure.h"
#include "store/ManifestParser.h"

// An image of the list that a check did not bring into the store.
struct FailedDownload {
    std::string deviceType;
    std::string version;
    Error notSaved;  // why the store refused the image once fetched; Ok when it could not be fetched
};

class WebUpdateReceiver {
public:
    // The manifest's application line for this platform (called only when there is one).
    virtual void SetApplicationUpdate(const std::string& url, const std::string& version) = 0;
    // The device types whose images this check downloaded and stored, in manifest
    // order; called once at the end of the file phase, even when the list is empty.
    virtual void SetUpdatedDeviceTypes(const std::vector<std::string>& types) = 0;
    // The images that could not be fetched (transfer failed, too slow, an HTTP error) or
    // not stored (a full disk, ...), one per device type, in manifest order; called just
    // before SetUpdatedDeviceTypes.
    virtual void SetFailedDownloads(const std::vector<FailedDownload>& failed) = 0;
    // The device types whose images were not the ones the signed list names (other bytes, or
    // longer than its size) and so were not stored, in manifest order; called just before
    // SetUpdatedDeviceTypes. Empty for a list that is not signed.
    virtual void SetImagesNotAsSigned(const std::vector<std::string>& types) = 0;
    // A mirror folder's signed list is past its expiry date (YYYY-MM-DD) and was used all the
    // same: a stick kept offline may be old on purpose, but the user is told.
    virtual void SetExpiredListUsed(const std::string& date) = 0;
    // The first refused lines of the list read (at most kLoggedRefusedLines, their reasons in
    // English words for the user) and how many were refused in all; called once per list read.
    virtual void SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) = 0;
    // Whether firmware of this device type and environment is of any use here: lines for
    // others are refused, so a list cannot fill the store with images no device takes.
    virtual bool UsesFirmware(const std::string& deviceType, const std::string& environment) const = 0;

    // The list was read and parsed; its lines are dealt with next.
    virtual void ListRead() = 0;
    // percent (below 100) of the chosen lines dealt with, after each of them.
    virtual void CheckProgress(int percent) = 0;
    // The list could not be used (status a ManifestStatus, httpStatus 0 when no answer came);
    // the check ends with this.
    virtual void ListFailed(int status, long httpStatus, const ListFailure& failure) = 0;
    // Every chosen line was dealt with, the results above handed over; the check ends with this.
    virtual void CheckCompleted() = 0;

protected:
    ~WebUpdateReceiver() = default;
};
