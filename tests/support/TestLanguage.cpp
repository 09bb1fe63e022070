#include "tests/support/TestLanguage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/translation.h>

#include "app/Translations.h"

void UseLanguage(const char* language) {
    static const bool found = [] {
        const std::string folder = CatalogFolderOf(std::filesystem::read_symlink("/proc/self/exe").string());
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(folder));
        return !folder.empty();
    }();
    ASSERT_TRUE(found) << "no compiled catalogues above the test program";
    auto* translations = new wxTranslations;
    translations->SetLanguage(language);
    translations->AddStdCatalog();
    translations->AddCatalog(kCatalogName);
    wxTranslations::Set(translations);
}
