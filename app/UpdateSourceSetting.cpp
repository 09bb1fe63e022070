#include "app/UpdateSourceSetting.h"

#include <wx/log.h>
#include <wx/translation.h>

#include "app/Settings.h"
#include "store/OutsideText.h"
#include "store/UrlParts.h"

namespace {

// The source as text, and what chose it.
std::string EffectiveSourceText(const char*& origin) {
    const std::string fromEnvironment = ManifestUrlFromEnvironment();
    origin = "the environment variable OKTU_MANIFEST_URL";
    if (!fromEnvironment.empty()) return fromEnvironment;
    const std::string chosen = ChosenUpdateSource();
    origin = "the settings";
    if (!chosen.empty() && chosen != Settings::kOfficialSource) return chosen;
    origin = "the build (the official server)";
    return BuildManifestUrl();
}

}  // namespace

UpdateSource EffectiveUpdateSource() {
    const char* origin = nullptr;
    return SourceFromText(EffectiveSourceText(origin));
}

bool HasUpdateSource() { return EffectiveUpdateSource().kind != UpdateSource::Kind::None; }

UpdateSource UpdateSourceForCheck() {
    const char* origin = nullptr;
    const std::string text = EffectiveSourceText(origin);
    wxLogMessage("Update source from %s: %s", origin, LogText(text));
    return SourceFromText(text);
}

std::string ChosenUpdateSource() { return Settings::ReadText(Settings::kUpdateSource, Settings::kOfficialSource); }

bool CheckAtStart() { return Settings::ReadBool(Settings::kCheckAtStart, true); }

std::string WebAddressProblem(const std::string& text) {
    const UrlParts parts = ParseUrl(text);
    if (!parts.valid || (parts.scheme != "http" && parts.scheme != "https"))
        return wxTRANSLATE("The address must start with http:// or https://.");
    if (parts.host.empty()) return wxTRANSLATE("The address names no server.");
    if (text.find_first_of(" \t\r\n") != std::string::npos) return wxTRANSLATE("The address may not contain spaces.");
    return "";
}
