#pragma once
// The program speaks the user's language: the desktop's choice (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, as every gettext program reads them) picks the catalogue of the
// program's texts and wxWidgets' own one for its standard buttons and dialogs.

#include <string>

// The catalogue's name: <prefix>/<language>/LC_MESSAGES/oktu-firmware-update.mo.
inline constexpr const char* kCatalogName = "oktu-firmware-update";

// Call once, after the toolkit has started and before the first text is shown. Numbers are
// still written and read with a decimal point (the log, the settings and the web's files
// depend on it), whatever the language.
void UseUserLanguage();

// The nearest "share/locale" among the folders above the executable: the installed one
// (/usr/bin -> /usr/share/locale), or the build tree's, where the build puts the compiled
// catalogues. Empty when there is none.
std::string CatalogFolderOf(const std::string& executablePath);
