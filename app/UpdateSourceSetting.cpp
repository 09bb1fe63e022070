#include "app/UpdateSourceSetting.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "app/FailureSentences.h"
#include "app/Settings.h"
#include "app/ShownText.h"
#include "app/SourceKeys.h"
#include "store/OutsideText.h"
#include "store/UrlParts.h"

namespace {

const char* OriginWords(UpdateSourceOrigin origin) {
    switch (origin) {
        case UpdateSourceOrigin::Environment: return "the environment variable OKTU_MANIFEST_URL";
        case UpdateSourceOrigin::UserSetting: return "the user's settings";
        case UpdateSourceOrigin::MachineWideSetting: return "the machine-wide settings";
        // Leaves the switch for the return below, which also serves a value outside the
        // enumeration.
        case UpdateSourceOrigin::Build: break;
    }
    return "the build (the official server)";
}

}  // namespace

UpdateSourceInUse CurrentUpdateSource() {
    UpdateSourceInUse inUse;
    inUse.text = ManifestUrlFromEnvironment();
    inUse.origin = UpdateSourceOrigin::Environment;
    // An empty text from the environment counts as no choice, so it cannot be used to turn the
    // source off.
    if (!inUse.text.empty()) return inUse;
    const std::string chosen = ChosenUpdateSource();
    // "official" is handled like a missing setting: the build decides, and the origin is reported
    // as Build even if the user's file holds the word.
    if (!chosen.empty() && chosen != Settings::kOfficialSource) {
        // "none" becomes the empty text and returns from here; falling through would bring the
        // build's address back.
        inUse.text = chosen == Settings::kNoSource ? "" : chosen;
        inUse.origin = Settings::UserFileHas(Settings::kUpdateSource) ? UpdateSourceOrigin::UserSetting
                                                                      : UpdateSourceOrigin::MachineWideSetting;
        return inUse;
    }
    inUse.text = BuildManifestUrl();
    inUse.origin = UpdateSourceOrigin::Build;
    return inUse;
}

namespace {

UpdateSource WithKey(const UpdateSourceInUse& inUse) {
    UpdateSource source = SourceFromText(inUse.text);
    source.publicKey = KeyForSource(inUse).line;
    return source;
}

}  // namespace

UpdateSource EffectiveUpdateSource() { return WithKey(CurrentUpdateSource()); }

bool HasUpdateSource() { return EffectiveUpdateSource().kind != UpdateSource::Kind::None; }

UpdateSource UpdateSourceForCheck() {
    const UpdateSourceInUse inUse = CurrentUpdateSource();
    const UpdateSource source = WithKey(inUse);
    wxLogMessage("Update source from %s: %s, %s", OriginWords(inUse.origin), LogText(inUse.text),
                 source.publicKey.empty() ? std::string("not signed") : "signed by key " + KeyIdOf(source.publicKey));
    return source;
}

std::string ChosenUpdateSource() { return Settings::ReadText(Settings::kUpdateSource, Settings::kOfficialSource); }

bool CheckAtStart() { return Settings::ReadBool(Settings::kCheckAtStart, true); }

std::string FolderSourceProblem(const std::string& path) {
    if (!wxIsAbsolutePath(wxString::FromUTF8(path))) return wxTRANSLATE("Choose the folder that holds the firmware.");
    if (!wxFileName::DirExists(wxString::FromUTF8(path)))
        return MadeSentence(wxTRANSLATE("The folder %s does not exist. If it is on a USB stick, plug the stick in "
                                        "and choose the folder again."),
                            ShownName(path));
    return "";
}

std::string WebAddressProblem(const std::string& text) {
    const UrlParts parts = ParseUrl(text);
    const std::string start = LowerCase(text.substr(0, 8));
    // "http://" alone starts as it should: what it lacks is the server.
    if (!parts.valid && (start.rfind("http://", 0) == 0 || start == "https://"))
        return wxTRANSLATE("The address names no server.");
    if (!parts.valid || (parts.scheme != "http" && parts.scheme != "https"))
        return wxTRANSLATE("The address must start with http:// or https://.");
    if (parts.host.empty()) return wxTRANSLATE("The address names no server.");
    if (text.find_first_of(" \t\r\n") != std::string::npos) return wxTRANSLATE("The address may not contain spaces.");
    return "";
}
