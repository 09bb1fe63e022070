#pragma once
// What the web downloader hands to the update engine. The engine sits above the store,
// so the downloader knows it only through this interface.

#include <string>
#include <vector>

#include "store/ManifestParser.h"

class WebUpdateReceiver {
public:
    // The manifest's application line for this platform (called only when there is one).
    virtual void SetApplicationUpdate(const std::string& url, const std::string& version) = 0;
    // The device types whose images this check downloaded and stored, in manifest
    // order; called once at the end of the file phase, even when the list is empty.
    virtual void SetUpdatedDeviceTypes(const std::vector<std::string>& types) = 0;
    // The device types whose images could not be fetched (transfer failed, too slow, an
    // HTTP error), in manifest order; called just before SetUpdatedDeviceTypes.
    virtual void SetFailedDownloads(const std::vector<std::string>& types) = 0;
    // The first refused lines of the list read (at most kLoggedRefusedLines, their reasons in
    // English words for the user) and how many were refused in all; called once per list read.
    virtual void SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) = 0;
    // Whether firmware of this device type and environment is of any use here: lines for
    // others are refused, so a list cannot fill the store with images no device takes.
    virtual bool UsesFirmware(const std::string& deviceType, const std::string& environment) const = 0;

protected:
    ~WebUpdateReceiver() = default;
};
