// "check": the web check, and what it brought into the store.
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "app/UpdateSourceSetting.h"
#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"
#include "program/InterruptRequest.h"
#include "store/ManifestLocation.h"
#include "store/WebDownloader.h"

namespace {

// A check reads a manifest and downloads a few images; anything slower has hung.
constexpr Deadline kWebCheckLimit{"kWebCheckLimit", 10 * 60 * 1000};

// A type the catalog does not know is shown as it was given.
wxString DisplayName(const std::string& type) {
    const int known = GetDeviceType(type);
    return known == DEVICE_NONE ? wxString::FromUTF8(type) : ShownDeviceName(known);
}

void PrintText(OKTUAppEngine& engine, std::ostream& out) {
    const EngineWebCheck& check = engine.WebCheck();
    const std::vector<std::string> updated = check.GetUpdatedDeviceTypes();
    const std::vector<FailedDownload> failed = check.GetFailedDownloads();
    if (updated.empty() && failed.empty() && check.GetImagesNotAsSigned().empty())
        out << _("No new firmware was available.").utf8_string() << "\n";
    for (const std::string& type : updated)
        out << wxString::Format(_("Downloaded %1$s %2$s"), DisplayName(type),
                                wxString::FromUTF8(engine.GetStoredVersion(type)))
                   .utf8_string()
            << "\n";
    const UpdateSource source = EffectiveUpdateSource();
    for (const FailedDownload& image : failed)
        out << ShownText(wxString::FromUTF8(FailedDownloadSentence(image, source))).utf8_string() << "\n";
    std::string notAsSigned;
    for (const std::string& type : check.GetImagesNotAsSigned())
        notAsSigned += (notAsSigned.empty() ? "" : ", ") + DisplayName(type).utf8_string();
    if (!notAsSigned.empty()) out << ShownText(wxString::FromUTF8(NotAsSignedSentence(notAsSigned))).utf8_string() << "\n";
    if (!check.GetApplicationUpdateVersion().empty())
        out << wxString::Format(_("A new version of the program (%1$s) is available: %2$s"),
                                wxString::FromUTF8(check.GetApplicationUpdateVersion()),
                                wxString::FromUTF8(check.GetApplicationUpdateUrl()))
                   .utf8_string()
            << "\n";
}

// The first refused lines of the list and a count of the rest, so that a long list of refusals
// never floods the terminal.
void PrintRefusedLines(const EngineWebCheck& check, std::ostream& err) {
    int total = 0;
    const std::vector<ManifestRefusal> shown = check.GetRefusedLines(total);
    for (const ManifestRefusal& refused : shown)
        err << wxString::Format(_("Line %1$d of the firmware list was refused: %2$s."), refused.line,
                                ShownText(wxString::FromUTF8(refused.reason)))
                   .utf8_string()
            << "\n";
    const int more = total - static_cast<int>(shown.size());
    if (more > 0)
        err << wxString::Format(wxPLURAL("%d more line of the firmware list was refused.",
                                         "%d more lines of the firmware list were refused.", more),
                                more)
                   .utf8_string()
            << "\n";
}

void PrintJson(OKTUAppEngine& engine, std::ostream& out) {
    const EngineWebCheck& check = engine.WebCheck();
    nlohmann::json downloaded = nlohmann::json::array();
    for (const std::string& type : check.GetUpdatedDeviceTypes())
        downloaded.push_back({{"device", type}, {"version", engine.GetStoredVersion(type)}});
    nlohmann::json application = nullptr;
    if (!check.GetApplicationUpdateVersion().empty())
        application = {{"version", check.GetApplicationUpdateVersion()}, {"url", check.GetApplicationUpdateUrl()}};
    // Each image the check did not bring into the store, and why, in the person's language.
    nlohmann::json failed = nlohmann::json::array();
    const UpdateSource source = EffectiveUpdateSource();
    for (const FailedDownload& image : check.GetFailedDownloads())
        failed.push_back({{"device", image.deviceType},
                          {"version", image.version},
                          {"reason", ShownText(wxString::FromUTF8(FailedDownloadSentence(image, source))).utf8_string()}});
    const nlohmann::json result = {{"downloaded", downloaded},
                                   {"failed", failed},
                                   {"not_as_signed", check.GetImagesNotAsSigned()},
                                   {"application_update", application}};
    out << result.dump(2) << "\n";
}

// A check that ended without a result: the sentence on err, and for --json one object on out,
// so that a script reading out always gets JSON.
int CheckFailed(const CommandLineRequest& request, ConsoleStreams& streams, const wxString& sentence, int exitCode) {
    return SayFailure(request, streams, sentence.utf8_string(), exitCode);
}

}  // namespace

int RunCheck(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams) {
    if (!HasUpdateSource())
        return CheckFailed(request, streams,
                           wxString::Format(_("No update source is set: choose the folder of a USB stick with \"%1$s "
                                              "source set FOLDER\", or a server's firmware list with \"%1$s source set "
                                              "URL\"."),
                                            kProgramName),
                           EXIT_WEB_CHECK_FAILED);
    if (!driver.StartWebCheck())
        return CheckFailed(request, streams, _("The check for new firmware could not be started."),
                           EXIT_WEB_CHECK_FAILED);
    const InterruptRequest interrupt;
    const bool ended = driver.RunUntil(
        [&] { return driver.WebCheckState() != ConsoleDriver::WebCheck::Running || interrupt.Requested(); },
        kWebCheckLimit);
    if (interrupt.Requested() && driver.WebCheckState() == ConsoleDriver::WebCheck::Running) {
        driver.Engine().WebCheck().CancelWebCheck();
        return CheckFailed(request, streams, _("Interrupted: the check for new firmware was abandoned."),
                           EXIT_WEB_CHECK_FAILED);
    }
    if (!ended || driver.WebCheckState() == ConsoleDriver::WebCheck::Failed) {
        const wxString why = ended ? ShownText(wxString::FromUTF8(ListFailureSentence(driver.WebFailure())))
                                   : wxString(_("The check for new firmware did not end."));
        return CheckFailed(request, streams,
                           why + "\n" + _("The program still works with the firmware it has already downloaded."),
                           EXIT_WEB_CHECK_FAILED);
    }
    const EngineWebCheck& check = driver.Engine().WebCheck();
    PrintRefusedLines(check, streams.err);
    const std::string expired = check.GetExpiredListUsed();
    if (!expired.empty())
        streams.err << ShownText(wxString::FromUTF8(ExpiredListSentence(EffectiveUpdateSource().folder, expired)))
                           .utf8_string()
                    << "\n";
    if (request.json) PrintJson(driver.Engine(), streams.out);
    else PrintText(driver.Engine(), streams.out);
    const bool allStored = check.GetFailedDownloads().empty() && check.GetImagesNotAsSigned().empty();
    return allStored ? EXIT_OK : EXIT_WEB_CHECK_FAILED;
}
