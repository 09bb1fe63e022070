#include "program/CommandLineSource.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>
#include <wx/datetime.h>
#include <wx/translation.h>

#include "app/LoggedStoreReports.h"
#include "app/Settings.h"
#include "app/ShownText.h"
#include "app/SourceKeys.h"
#include "app/UpdateSourceSetting.h"
#include "app/UserFolders.h"
#include "program/CommandLine.h"
#include "store/FirmwareStore.h"

namespace {

void PrintLine(FILE* stream, const wxString& text) { std::fprintf(stream, "%s\n", text.utf8_string().c_str()); }

// Fixed words for the JSON output, not translated; SourceText is the counterpart for people.
const char* KindWord(UpdateSource::Kind kind) {
    switch (kind) {
        case UpdateSource::Kind::Web: return "web";
        case UpdateSource::Kind::Folder: return "folder";
        case UpdateSource::Kind::None: break;
    }
    return "none";
}

const char* OriginWord(UpdateSourceOrigin origin) {
    switch (origin) {
        case UpdateSourceOrigin::Environment: return "environment";
        case UpdateSourceOrigin::UserSetting: return "user setting";
        case UpdateSourceOrigin::MachineWideSetting: return "machine-wide setting";
        case UpdateSourceOrigin::Build: break;
    }
    return "build";
}

// Unlike OriginWord, names the variable or file that decided, so the user knows where to change
// it.
wxString OriginText(UpdateSourceOrigin origin) {
    switch (origin) {
        case UpdateSourceOrigin::Environment:
            return wxString::Format(_("the environment variable %s"), kManifestUrlVariable);
        case UpdateSourceOrigin::UserSetting:
            return wxString::Format(_("your setting in %s"), wxString::FromUTF8(UserConfigFile()));
        case UpdateSourceOrigin::MachineWideSetting:
            return wxString::Format(_("the machine-wide setting in %s"), wxString::FromUTF8(GlobalConfigFile()));
        case UpdateSourceOrigin::Build: break;
    }
    return _("the program as it was built");
}

wxString SourceText(const UpdateSource& source) {
    switch (source.kind) {
        case UpdateSource::Kind::Web: return wxString::Format(_("the server %s"), wxString::FromUTF8(source.url));
        case UpdateSource::Kind::Folder:
            return wxString::Format(_("the folder %s"), wxString::FromUTF8(source.folder));
        case UpdateSource::Kind::None: break;
    }
    return _("none (the program does not look for new firmware)");
}

// A folder as the setting keeps it: absolute, without "." and ".." and a trailing slash.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    // The clean-up works on the text alone and does not follow links. From /home/a, "../b/./"
    // becomes "/home/b/".
    std::filesystem::path path = std::filesystem::absolute(folder, error).lexically_normal();
    // If the current folder cannot be determined, the folder stays as typed and is left to the
    // check in SettingFor.
    if (error) return folder;
    // A trailing slash leaves the path without a file name, and its parent is the same folder
    // without the slash: "/home/b/" becomes "/home/b". The root is exempt, since its slash is the
    // whole path.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
    return path.string();
}

// The value as the setting keeps it; problem says why it cannot be used.
std::string SettingFor(const std::string& value, wxString& problem) {
    if (value == Settings::kOfficialSource || value == Settings::kNoSource) return value;
    if (value.find("://") != std::string::npos) {
        const std::string why = WebAddressProblem(value);
        if (!why.empty())
            problem = wxString::Format(_("The server's address cannot be used: %s"),
                                       wxGetTranslation(wxString::FromUTF8(why)));
        return value;
    }
    const std::string folder = AbsoluteFolder(value);
    const std::string why = FolderSourceProblem(folder);
    if (!why.empty()) problem = ShownText(wxString::FromUTF8(why));
    return folder;
}

const char* KeyOriginWord(KeyOrigin origin) {
    switch (origin) {
        case KeyOrigin::MachineKeysFile: return "machine keys file";
        case KeyOrigin::UserSetting: return "user setting";
        case KeyOrigin::MachineWideSetting: return "machine-wide setting";
        case KeyOrigin::Build: return "build";
        case KeyOrigin::None: break;
    }
    return "none";
}

// The signing time of the last list accepted under the key; 0 when there is none (or no store).
long long LastSignedAt(const std::string& keyId) {
    const std::string path = DataDirectory() + "/Firmware.db";
    std::error_code error;
    if (keyId.empty() || !std::filesystem::exists(path, error)) return 0;
    LoggedStoreReports reports;
    FirmwareStore store;
    SignedList list;
    if (store.Open(path, &reports, StoreCheck::Later) != STORE_OK || store.ReadSignedList(keyId, list) != STORE_OK)
        return 0;
    return list.signedAt;
}

void PrintSigning(const SourceKey& key, const std::string& keyId, long long signedAt) {
    if (key.line.empty()) {
        PrintLine(stdout, _("Signed: not signed"));
        return;
    }
    PrintLine(stdout, wxString::Format(keyId.empty() ? _("Signed by: key %s (not a minisign public key)")
                                                     : _("Signed by: key ID %s"),
                                       wxString::FromUTF8(keyId.empty() ? key.line : keyId)));
    if (key.origin == KeyOrigin::MachineKeysFile)
        PrintLine(stdout, wxString::Format(_("Key chosen by: the machine's keys file %s"),
                                           wxString::FromUTF8(MachineKeysFile())));
    PrintLine(stdout, signedAt == 0 ? _("Last signed list accepted: none yet")
                                    : wxString::Format(_("Last signed list accepted: signed %s"),
                                                       wxDateTime(static_cast<time_t>(signedAt)).Format("%Y-%m-%d %H:%M %Z")));
}

}  // namespace

int PrintUpdateSource(bool json) {
    const UpdateSourceInUse inUse = CurrentUpdateSource();
    const UpdateSource source = SourceFromText(inUse.text);
    const SourceKey key = KeyForSource(inUse);
    const std::string keyId = KeyIdOf(key.line);
    const long long signedAt = LastSignedAt(keyId);
    if (json) {
        nlohmann::json object = {{"source", source.Describe()},
                                 {"kind", KindWord(source.kind)},
                                 {"chosen_by", OriginWord(inUse.origin)},
                                 {"signed", !key.line.empty()},
                                 {"key_id", keyId.empty() ? nlohmann::json(nullptr) : nlohmann::json(keyId)},
                                 {"key_chosen_by", KeyOriginWord(key.origin)},
                                 {"last_signed_at", nullptr}};
        if (signedAt != 0)
            object["last_signed_at"] =
                wxDateTime(static_cast<time_t>(signedAt)).Format("%Y-%m-%dT%H:%M:%SZ", wxDateTime::UTC).utf8_string();
        std::printf("%s\n", object.dump(2).c_str());
        return EXIT_OK;
    }
    PrintLine(stdout, wxString::Format(_("Update source: %s"), SourceText(source)));
    PrintLine(stdout, wxString::Format(_("Chosen by: %s"), OriginText(inUse.origin)));
    if (source.kind != UpdateSource::Kind::None) PrintSigning(key, keyId, signedAt);
    return EXIT_OK;
}

int SetUpdateSource(const std::string& value, const std::string& keyArgument) {
    wxString problem;
    const std::string setting = SettingFor(value, problem);
    if (problem.empty() && setting == Settings::kOfficialSource && BuildManifestUrl().empty())
        problem = _("This copy of the program names no official update server: set the address of a server's "
                    "firmware list, or a folder such as a USB stick.");
    const std::string keyLine = keyArgument.empty() ? "" : PublicKeyLineFrom(keyArgument);
    if (problem.empty() && !keyArgument.empty() &&
        (setting == Settings::kOfficialSource || setting == Settings::kNoSource))
        problem = _("--key goes with a server's address or a folder: the official server's key comes with the "
                    "program, and \"none\" reads no list.");
    else if (problem.empty() && !keyArgument.empty() && keyLine.empty())
        problem = wxString::Format(_("%s is not a minisign public key (its file, or its one line of text)."),
                                   wxString::FromUTF8(keyArgument));
    if (!problem.empty()) {
        PrintLine(stderr, wxString::FromUTF8(kProgramName) + ": " + problem);
        return EXIT_USAGE;
    }
    Settings::WriteText(Settings::kUpdateSource, setting);
    if (keyLine.empty()) Settings::Delete(Settings::kUpdateSourceKey);
    else Settings::WriteText(Settings::kUpdateSourceKey, keyLine);
    if (ChosenUpdateSource() != setting || !Settings::UserFileHas(Settings::kUpdateSource)) {
        PrintLine(stderr, wxString::Format(_("The setting could not be saved in %s."),
                                           wxString::FromUTF8(UserConfigFile())));
        return EXIT_UPDATE_FAILED;
    }
    std::string text = setting;
    if (setting == Settings::kOfficialSource) text = BuildManifestUrl();
    if (setting == Settings::kNoSource) text.clear();
    PrintLine(stdout, wxString::Format(_("Update source set to %s."), SourceText(SourceFromText(text))));
    if (!keyLine.empty())
        PrintLine(stdout, wxString::Format(_("Only firmware lists signed by key ID %s are taken from it."),
                                           wxString::FromUTF8(KeyIdOf(keyLine))));
    if (!ManifestUrlFromEnvironment().empty())
        PrintLine(stdout, wxString::Format(_("While the environment variable %s is set, it wins over this setting."),
                                           kManifestUrlVariable));
    return EXIT_OK;
}
