#include "app/Translations.h"

#include <clocale>
#include <filesystem>
#include <system_error>

#include <wx/translation.h>
#include <wx/uilocale.h>

std::string CatalogFolderOf(const std::string& executablePath) {
    std::error_code error;
    for (std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
         !folder.empty() && folder != folder.parent_path(); folder = folder.parent_path()) {
        const std::filesystem::path locale = folder / "share" / "locale";
        if (std::filesystem::is_directory(locale, error)) return locale.string();
    }
    return "";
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

    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->AddStdCatalog();
    translations->AddCatalog(kCatalogName);
}
