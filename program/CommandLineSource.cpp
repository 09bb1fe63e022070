/*
 * Shows which update source is in use and stores the user's choice of another. For showing, the
 * text in use is parsed into an UpdateSource and put into words, next to the origin that decided
 * it. For setting, SettingFor normalizes and checks the value, and nothing is written unless it
 * leaves the problem text empty. The written setting is then read back before success is reported.
 */
#include "program/CommandLineSource.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>
#include <wx/translation.h>

#include "app/Settings.h"
#include "app/UpdateSourceSetting.h"
#include "app/UserFolders.h"
#include "program/CommandLine.h"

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
    // The two reserved words are compared before anything else, so a folder with such a name has
    // to be given as a path, for example "./none".
    if (value == Settings::kOfficialSource || value == Settings::kNoSource) return value;
    // "://" is what separates an address from a folder; a server name typed without it is treated
    // as a folder.
    if (value.find("://") != std::string::npos) {
        const std::string why = WebAddressProblem(value);
        if (!why.empty())
            problem = wxString::Format(_("The server's address cannot be used: %s"),
                                       wxGetTranslation(wxString::FromUTF8(why)));
        // Returned even when a problem was found, so the caller must look at problem before using
        // the result.
        return value;
    }
    const std::string folder = AbsoluteFolder(value);
    const std::string why = FolderSourceProblem(folder);
    if (!why.empty())
        problem = wxString::Format(_("The folder %1$s cannot be used: %2$s"), wxString::FromUTF8(folder),
                                   wxGetTranslation(wxString::FromUTF8(why)));
    return folder;
}

}  // namespace

int PrintUpdateSource(bool json) {
    const UpdateSourceInUse inUse = CurrentUpdateSource();
    const UpdateSource source = SourceFromText(inUse.text);
    if (json) {
        const nlohmann::json object = {
            {"source", source.Describe()}, {"kind", KindWord(source.kind)}, {"chosen_by", OriginWord(inUse.origin)}};
        std::printf("%s\n", object.dump(2).c_str());
        return EXIT_OK;
    }
    PrintLine(stdout, wxString::Format(_("Update source: %s"), SourceText(source)));
    PrintLine(stdout, wxString::Format(_("Chosen by: %s"), OriginText(inUse.origin)));
    return EXIT_OK;
}

int SetUpdateSource(const std::string& value) {
    wxString problem;
    const std::string setting = SettingFor(value, problem);
    if (!problem.empty()) {
        PrintLine(stderr, wxString::FromUTF8(kProgramName) + ": " + problem);
        return EXIT_USAGE;
    }
    Settings::WriteText(Settings::kUpdateSource, setting);
    // Checks by reading that the write took effect. The second test is needed because an equal
    // value could also come from somewhere other than the user's own file.
    if (ChosenUpdateSource() != setting || !Settings::UserFileHas(Settings::kUpdateSource)) {
        PrintLine(stderr, wxString::Format(_("The setting could not be saved in %s."),
                                           wxString::FromUTF8(UserConfigFile())));
        return EXIT_UPDATE_FAILED;
    }
    // The reserved words are not sources themselves. Before the text is parsed for the message,
    // the official one is replaced by the address built into the program and the other by empty
    // text.
    std::string text = setting;
    if (setting == Settings::kOfficialSource) text = BuildManifestUrl();
    if (setting == Settings::kNoSource) text.clear();
    PrintLine(stdout, wxString::Format(_("Update source set to %s."), SourceText(SourceFromText(text))));
    // The setting has been saved at this point, so this is a note and the exit code stays EXIT_OK.
    if (!ManifestUrlFromEnvironment().empty())
        PrintLine(stdout, wxString::Format(_("While the environment variable %s is set, it wins over this setting."),
                                           kManifestUrlVariable));
    return EXIT_OK;
}
