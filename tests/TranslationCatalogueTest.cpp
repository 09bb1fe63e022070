// Finding the compiled catalogues; a desktop set to German (its locale built for the test),
// where texts turn German and numbers keep their point; and texts whose placeholders a
// language puts in another order, read through a small test catalogue.
#include "app/Translations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/translation.h>
#include <wx/uilocale.h>

#include "app/DeviceCatalog.h"
#include "app/UpdateSummaryText.h"
#include "app/UserFolders.h"
#include "tests/support/TestFolders.h"

namespace {

TEST(TranslationCatalogueTest, CataloguesAreFoundAboveTheProgram) {
    TestFolders folders;
    const std::string root = folders.Root();
    ASSERT_TRUE(EnsureDirectoryExists(root + "/usr/share/locale"));
    ASSERT_TRUE(EnsureDirectoryExists(root + "/build/share/locale"));
    ASSERT_TRUE(EnsureDirectoryExists(root + "/build/tests/demo"));
    struct Case {
        std::string executable, folder;
    } const cases[] = {
        {root + "/usr/bin/oktu-firmware-update", root + "/usr/share/locale"},          // installed
        {root + "/build/program/oktu-firmware-update", root + "/build/share/locale"},  // build tree
        {root + "/build/tests/demo/oktu-firmware-update-demo", root + "/build/share/locale"},
    };
    for (const Case& c : cases) EXPECT_EQ(CatalogFolderOf(c.executable), c.folder) << c.executable;
}

TEST(TranslationCatalogueTest, AGermanDesktopGetsGermanTextsAndNumbersWithAPoint) {
    setenv("LOCPATH", OKTU_TEST_LOCALES, 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    UseUserLanguage();
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8") << "the German locale is in use";

    EXPECT_EQ(_("Not Connected"), "Nicht verbunden");
    // The log, the settings and the web's files write and read numbers with a point.
    EXPECT_EQ(wxString::Format("%.1f", 1.5), "1.5");
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);

    wxTranslations::Set(nullptr);
    std::setlocale(LC_ALL, "C");
}

// The window is laid out the way the desktop's language is written; English and C are known
// to read left to right without asking wxWidgets, the others are its answer.
TEST(TranslationCatalogueTest, TheLayoutFollowsTheWayTheLanguageIsWritten) {
    setenv("LOCPATH", OKTU_TEST_LOCALES, 1);
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    struct Case {
        const char* lang;
        wxLayoutDirection direction;
    } const cases[] = {
        {"C", wxLayout_LeftToRight},
        {"C.UTF-8", wxLayout_LeftToRight},
        {"de_DE.UTF-8", wxLayout_LeftToRight},
        {"he_IL.UTF-8", wxLayout_RightToLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("LANG", c.lang, 1);
        ASSERT_TRUE(wxUILocale::UseDefault());
        ASSERT_EQ(wxUILocale::GetCurrent().GetName(), c.lang) << "the locale is in use";
        EXPECT_EQ(UserLayoutDirection(), c.direction);
    }
    unsetenv("LANG");
    std::setlocale(LC_ALL, "C");
}

// Catalogues are looked up only for the languages the desktop asks for, never for English,
// and only those that are there are offered.
TEST(TranslationCatalogueTest, OnlyTheLanguagesAskedForAreOffered) {
    TestFolders folders;
    for (const char* language : {"de", "fr", "pt_BR", "en", "it"}) {
        const std::string folder = folders.Root() + "/" + language + "/LC_MESSAGES";
        ASSERT_TRUE(EnsureDirectoryExists(folder));
        WriteFile(folder + "/" + kCatalogName + ".mo", "");
    }
    const AskedLanguagesLoader loader({folders.Root() + "/nowhere", folders.Root()});
    struct Case {
        const char* lang;
        const char* language;  // LANGUAGE, the desktop's list of languages; null: unset
        std::vector<std::string> offered;
    } const cases[] = {
        {"C", nullptr, {}},
        {"en_US.UTF-8", nullptr, {}},
        {"de_DE.UTF-8", nullptr, {"de"}},
        {"de_DE.UTF-8", "pt_BR:es:en:fr", {"de", "fr", "pt_BR"}},
    };
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + (c.language ? c.language : "-"));
        setenv("LANG", c.lang, 1);
        if (c.language) setenv("LANGUAGE", c.language, 1);
        else unsetenv("LANGUAGE");
        std::vector<std::string> offered;
        for (const wxString& language : loader.GetAvailableTranslations(kCatalogName))
            offered.push_back(language.utf8_string());
        std::sort(offered.begin(), offered.end());  // wxWidgets ranks them by the desktop's order
        EXPECT_EQ(offered, c.offered);
    }
    unsetenv("LANG");
    unsetenv("LANGUAGE");
}

TEST(TranslationCatalogueTest, PlaceholdersInSwappedOrderComeOutRight) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(OKTU_TEST_CATALOGUES);
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage("eo");
    ASSERT_TRUE(translations->AddCatalog(kCatalogName));

    UpdateStep step;
    step.outcome = UpdateOutcome::Succeeded;
    step.source = kStoreSource;
    step.versionBefore = "1.00";
    step.versionAfter = "1.22";
    EXPECT_EQ(StepDeviceName(MOTOR, 3), "pordo 3: Motoro");
    EXPECT_EQ(StepResultText(step), "Nun 1.22 (antaue 1.00).");
    wxTranslations::Set(nullptr);
}

}  // namespace
