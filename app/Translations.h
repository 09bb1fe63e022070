#pragma once
// The program speaks the user's language: the desktop's choice (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, as every gettext program reads them) picks the catalogue of the
// program's texts and wxWidgets' own one for its standard buttons and dialogs.

#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/localedefs.h>
#include <wx/translation.h>

// The catalogue's name: <prefix>/<language>/LC_MESSAGES/oktu-firmware-update.mo.
inline constexpr const char* kCatalogName = "oktu-firmware-update";

// Call once, after the toolkit has started and before the first text is shown. Numbers are
// still written and read with a decimal point (the log, the settings and the web's files
// depend on it), whatever the language.
void UseUserLanguage();

// Which way the user's language is written, for the window's layout: what wxWidgets would say,
// without its table of every language (about 1.5 ms to build, at every start) when the locale
// is English or C, written left to right.
wxLayoutDirection UserLayoutDirection();

// The nearest "share/locale" among the folders above the executable: the installed one
// (/usr/bin -> /usr/share/locale), or the build tree's, where the build puts the compiled
// catalogues. Empty when there is none.
std::string CatalogFolderOf(const std::string& executablePath);

// Offers wxWidgets only the languages the desktop asks for whose catalogue is in one of the
// folders: wxWidgets' own loader lists every language folder there (some two hundred in the
// system's), at every start and even for English, the language the texts are written in,
// for which nothing is looked up at all.
class AskedLanguagesLoader : public wxFileTranslationsLoader {
public:
    explicit AskedLanguagesLoader(std::vector<std::string> folders);
    wxArrayString GetAvailableTranslations(const wxString& domain) const override;

private:
    bool HasCatalogue(const wxString& domain, const wxString& language) const;

    std::vector<std::string> m_folders;
};
