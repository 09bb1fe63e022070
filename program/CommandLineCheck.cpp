// "check": the web check, and what it brought into the store.
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/DeviceCatalog.h"
#include "app/UpdateSourceSetting.h"
#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"
#include "store/ManifestLocation.h"
#include "store/WebDownloader.h"

namespace {

// A check reads a manifest and downloads a few images; anything slower has hung.
const auto kWebCheckLimit = std::chrono::minutes(10);

std::string FailureText(int status, long httpStatus) {
    switch (status) {
        case MANIFEST_HTTP_ERROR: return "the update server answered with HTTP status " + std::to_string(httpStatus);
        case MANIFEST_NOT_FOUND: return "the update server has no firmware list at the address this program uses";
        case MANIFEST_NOT_FIRMWARE_LIST:
            return "the answer is not a firmware list (a network that asks you to sign in first causes this)";
        case MANIFEST_TOO_SLOW: return "the update server sent its answer too slowly";
        default: return "the update server could not be reached";
    }
}

std::string DisplayName(const std::string& type) {
    const int known = GetDeviceType(type);
    return known == DEVICE_NONE ? type : GetDeviceDisplayName(known);
}

void PrintText(OKTUAppEngine& engine, std::ostream& out) {
    const std::vector<std::string> updated = engine.GetUpdatedDeviceTypes();
    if (updated.empty()) out << "No new firmware was available.\n";
    for (const std::string& type : updated)
        out << "Downloaded " << DisplayName(type) << " " << engine.GetStoredVersion(type) << "\n";
    for (const std::string& type : engine.GetFailedDownloads())
        out << "The firmware for " << DisplayName(type) << " could not be downloaded.\n";
    if (!engine.GetApplicationUpdateVersion().empty())
        out << "A new version of the program (" << engine.GetApplicationUpdateVersion()
            << ") is available: " << engine.GetApplicationUpdateUrl() << "\n";
}

void PrintJson(OKTUAppEngine& engine, std::ostream& out) {
    nlohmann::json downloaded = nlohmann::json::array();
    for (const std::string& type : engine.GetUpdatedDeviceTypes())
        downloaded.push_back({{"device", type}, {"version", engine.GetStoredVersion(type)}});
    nlohmann::json application = nullptr;
    if (!engine.GetApplicationUpdateVersion().empty())
        application = {{"version", engine.GetApplicationUpdateVersion()}, {"url", engine.GetApplicationUpdateUrl()}};
    const nlohmann::json result = {{"downloaded", downloaded},
                                   {"failed", engine.GetFailedDownloads()},
                                   {"application_update", application}};
    out << result.dump(2) << "\n";
}

}  // namespace

int RunCheck(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams) {
    if (!HasUpdateSource()) {
        streams.err << "No update source is set: choose one in the window's \"File\" > \"Preferences...\", or "
                       "set the environment variable "
                    << kManifestUrlVariable << " to the address of the firmware list or a mirror folder.\n";
        return EXIT_WEB_CHECK_FAILED;
    }
    if (!driver.StartWebCheck()) {
        streams.err << "The check for new firmware could not be started.\n";
        return EXIT_WEB_CHECK_FAILED;
    }
    const bool ended = driver.RunUntil([&] { return driver.WebCheckState() != ConsoleDriver::WebCheck::Running; },
                                       kWebCheckLimit);
    if (!ended || driver.WebCheckState() == ConsoleDriver::WebCheck::Failed) {
        streams.err << "The check for new firmware failed: "
                    << (ended ? FailureText(driver.WebFailureStatus(), driver.WebFailureHttpStatus())
                              : std::string("it did not end"))
                    << ".\nThe program still works with the firmware it has already downloaded.\n";
        return EXIT_WEB_CHECK_FAILED;
    }
    if (request.json) PrintJson(driver.Engine(), streams.out);
    else PrintText(driver.Engine(), streams.out);
    return driver.Engine().GetFailedDownloads().empty() ? EXIT_OK : EXIT_WEB_CHECK_FAILED;
}
