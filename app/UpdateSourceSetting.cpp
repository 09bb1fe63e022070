#include "app/UpdateSourceSetting.h"

#include "app/Settings.h"
#include "store/UrlParts.h"

UpdateSource EffectiveUpdateSource() {
    const std::string fromEnvironment = ManifestUrlFromEnvironment();
    if (!fromEnvironment.empty()) return SourceFromText(fromEnvironment);
    const std::string chosen = ChosenUpdateSource();
    return SourceFromText(chosen.empty() || chosen == Settings::kOfficialSource ? BuildManifestUrl() : chosen);
}

std::string ChosenUpdateSource() { return Settings::ReadText(Settings::kUpdateSource, Settings::kOfficialSource); }

bool CheckAtStart() { return Settings::ReadBool(Settings::kCheckAtStart, true); }

std::string WebAddressProblem(const std::string& text) {
    const UrlParts parts = ParseUrl(text);
    if (!parts.valid || (parts.scheme != "http" && parts.scheme != "https"))
        return "The address must start with http:// or https://.";
    if (parts.host.empty()) return "The address names no server.";
    if (text.find_first_of(" \t\r\n") != std::string::npos) return "The address may not contain spaces.";
    return "";
}
