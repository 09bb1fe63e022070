// The window in German, as a user whose desktop is set to German sees it (the test runs with
// LANGUAGE=de and the catalogues the build compiled): translated texts, the right plural
// form, and a log that stays English.
#include <gtest/gtest.h>

#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/Translations.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MainFrameFixture.h"

namespace {

class GermanWindowTest : public MainFrameFixture {
protected:
    static void SetUpTestSuite() { UseUserLanguage(); }
    static void TearDownTestSuite() { wxTranslations::Set(nullptr); }

    static std::string Label(const wxStaticText* text) { return text->GetLabel().utf8_string(); }
};

TEST_F(GermanWindowTest, RowsShowTheirStatusInGerman) {
    // What the window shows, and the German it must read; menus and the status bar join here.
    const struct {
        const char* what;
        std::string shown, german;
    } texts[] = {
        {"brain version", Label(m_frame->m_brainRow.versionLabel), "Aktuelle Version: \u2013"},
        {"brain status", Label(m_frame->m_brainRow.statusLabel), "Nicht verbunden"},
        {"motor count", Label(m_frame->m_motorRow.versionLabel), "0 verbunden"},
    };
    for (const auto& text : texts) EXPECT_EQ(text.shown, text.german) << text.what;
}

TEST_F(GermanWindowTest, PortRowCountsTheUpdatesInTheRightPluralForm) {
    ReportPort(1, MOTOR, true, true);
    EXPECT_EQ(Label(m_frame->m_motorRow.statusLabel), "1 Update n\u00f6tig");
    ReportPort(4, MOTOR, true, true);
    EXPECT_EQ(Label(m_frame->m_motorRow.statusLabel), "2 Updates n\u00f6tig");
    EXPECT_EQ(Label(m_frame->m_motorRow.versionLabel), "2 verbunden");
}

TEST_F(GermanWindowTest, TheUserReadsGermanWhileTheLogStaysEnglish) {
    LogCapture log;
    Dialogs().Expect([](wxDialog& dialog) {
        auto* text = dynamic_cast<wxTextEntryDialog*>(&dialog);
        EXPECT_NE(text, nullptr);
        if (text) text->SetValue("not a code");
        return int(wxID_OK);
    });
    Dialogs().ExpectMessageBox();
    ASSERT_TRUE(Choose(m_frame, m_frame->m_supportCodeItem));

    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Support-Code eingeben");
    EXPECT_EQ(shown[1].title, "Ung\u00fcltiger Support-Code");
    EXPECT_EQ(shown[1].message, "Der eingegebene Support-Code ist nicht g\u00fcltig.");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Warning: An invalid support code was entered"});
}

}  // namespace
