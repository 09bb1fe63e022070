#include "app/Translations.h"

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <system_error>
#include <utility>

#include <wx/translation.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

std::string CatalogFolderOf(const std::string& executablePath) {
    std::error_code error;
    for (std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
         !folder.empty() && folder != folder.parent_path(); folder = folder.parent_path()) {
        const std::filesystem::path locale = folder / "share" / "locale";
        if (std::filesystem::is_directory(locale, error)) return locale.string();
    }
    return "";
}

namespace {

// English, the language the texts are written in, and the C locale: no catalogue serves them,
// and they read left to right.
bool IsEnglishOrC(const wxString& name) {
    return name == "en" || name.StartsWith("en_") || name == "C" || name.StartsWith("C.") || name == "POSIX";
}

// The languages the desktop asks for that a catalogue could serve, in its order: each one and
// its base ("de_DE" is served by "de" too, as wxWidgets' own loader would find it).
std::vector<wxString> TranslatedLanguagesAsked() {
    std::vector<wxString> languages;
    for (const wxString& asked : wxUILocale::GetPreferredUILanguages())
        for (const wxString& language : {asked, asked.BeforeFirst('_')}) {
            if (language.empty() || IsEnglishOrC(language)) continue;
            if (std::find(languages.begin(), languages.end(), language) == languages.end())
                languages.push_back(language);
        }
    return languages;
}

}  // namespace

AskedLanguagesLoader::AskedLanguagesLoader(std::vector<std::string> folders) : m_folders(std::move(folders)) {}

bool AskedLanguagesLoader::HasCatalogue(const wxString& domain, const wxString& language) const {
    std::error_code error;
    for (const std::string& folder : m_folders)
        if (std::filesystem::is_regular_file(
                std::filesystem::path(folder) / language.utf8_string() / "LC_MESSAGES" / (domain.utf8_string() + ".mo"),
                error))
            return true;
    return false;
}

wxArrayString AskedLanguagesLoader::GetAvailableTranslations(const wxString& domain) const {
    wxArrayString available;
    for (const wxString& language : TranslatedLanguagesAsked())
        if (HasCatalogue(domain, language)) available.push_back(language);
    return available;
}

void UseUserLanguage() {
    // The C library's locale follows the desktop for characters and texts (GTK needs it);
    // without the desktop's locale installed this fails quietly and the catalogues below are
    // still chosen by the language variables.
    wxUILocale::UseDefault();
    std::setlocale(LC_NUMERIC, "C");

    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string folder = error ? "" : CatalogFolderOf(executable.string());
    if (!folder.empty()) wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder));
    // wxWidgets' own catalogue is where the toolkit is installed.
    std::vector<std::string> folders{(wxGetInstallPrefix() + "/share/locale").utf8_string()};
    if (!folder.empty()) folders.insert(folders.begin(), folder);

    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLoader(new AskedLanguagesLoader(folders));
    // Adding a catalogue makes wxWidgets build its table of every language it knows first,
    // about 1.5 ms of a command's start, only to find that English needs none.
    if (TranslatedLanguagesAsked().empty()) return;
    translations->AddStdCatalog();
    translations->AddCatalog(kCatalogName);
}

wxLayoutDirection UserLayoutDirection() {
    const wxUILocale& locale = wxUILocale::GetCurrent();
    return IsEnglishOrC(locale.GetName()) ? wxLayout_LeftToRight : locale.GetLayoutDirection();
}
