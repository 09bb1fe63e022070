// The first screen tells a newcomer what to do, in the window itself and in full, in every
// language the program speaks; a long state text fits its row.
#include <gtest/gtest.h>

#include <wx/infobar.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "gui/Component.h"
#include "gui/HistoryDialog.h"
#include "store/FirmwareStore.h"
#include "store/ManifestLocation.h"
#include "tests/support/CutControls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainFrameFixture.h"
#include "tests/support/SettledLayout.h"
#include "tests/support/TestLanguage.h"

namespace {

std::string Unwrapped(const wxStaticText* text) {
    wxString label = text->GetLabel();
    label.Replace("\n", " ");
    return label.utf8_string();
}

class FirstScreenTest : public MainFrameFixture {
protected:
    // Each test opens the window itself, without an update source.
    void SetUp() override {
        if (!BuildManifestUrl().empty()) GTEST_SKIP() << "this build names an update source of its own";
        UseManifest("");
    }
    void TearDown() override {
        MainFrameFixture::TearDown();
        wxTranslations::Set(nullptr);
    }
    // Without a source there is no check after start-up to wait for.
    void Open() {
        OpenWindow(false);
        ASSERT_TRUE(WaitForLayout(m_frame));
    }
};

TEST_F(FirstScreenTest, SaysWhatToDoInTheWindowAndInFullInEveryLanguage) {
    for (const char* language : {"en", "de", "es", "fr"}) {
        SCOPED_TRACE(language);
        UseLanguage(language);
        Open();
        const std::string hint = wxGetTranslation(kConnectBrainHint).utf8_string();
        EXPECT_TRUE(language == std::string("en") || hint != kConnectBrainHint) << "untranslated";
        EXPECT_TRUE(m_frame->ConnectHintShown());
        EXPECT_EQ(Unwrapped(m_frame->m_connectHint), hint);
        EXPECT_TRUE(m_frame->m_sourceInfoBar->IsShown()) << "no update source is set";
        EXPECT_EQ(CutControls(m_frame), std::vector<std::string>{}) << "at the window's first size";
        CloseWindow();
    }
}

// The history window at its first size shows every column whole in every language, in both
// views: the longest words a row can hold (a result, a robot's state, a serial number).
TEST_F(FirstScreenTest, HistoryWindowShowsEveryColumnWholeInEveryLanguage) {
    for (const char* language : {"en", "de", "es", "fr"}) {
        SCOPED_TRACE(language);
        UseLanguage(language);
        Open();
        UpdateHistoryRow row;
        row.startedUtc = row.endedUtc = "2026-12-15T10:00:00Z";
        row.serialNumber = "0042A-LONG-SERIAL";
        row.deviceType = "SONAR_SENSOR";
        row.port = 12;
        row.versionBefore = "1.0.10";
        row.result = kHistoryNotStarted;
        ASSERT_TRUE(Engine().Store().AddHistory(row).Ok());
        ASSERT_TRUE(Choose(m_frame, m_frame->m_historyItem));
        HistoryDialog* history = m_frame->m_historyDialog;
        ASSERT_TRUE(WaitForLayout(history));
        EXPECT_EQ(CutControls(history), std::vector<std::string>{}) << "Every Update";
        history->Views()->SetSelection(1);
        ASSERT_TRUE(WaitForLayout(history));
        EXPECT_EQ(CutControls(history), std::vector<std::string>{}) << "By Robot";
        CloseWindow();
    }
}

// The words the languages may choose for a state are longer than any English state: shown
// in the brain's row (through the words for an update, the nearest state), each takes more
// lines, and the window grows to hold them rather than widening or cutting them.
TEST_F(FirstScreenTest, LongStateTextsFitTheirRow) {
    Open();
    const wxSize firstSize = m_frame->GetSize();
    for (const char* text : {"In update mode, without working firmware",
                             "Im Aktualisierungsmodus, ohne funktionierende Firmware",
                             "En modo de actualizaci\u00f3n, sin un firmware que funcione",
                             "En mode de mise \u00e0 jour, sans micrologiciel qui fonctionne"}) {
        SCOPED_TRACE(text);
        m_frame->m_rows.Panel(BRAIN).SetState(COMPONENT_UPDATE_AVAILABLE, 1, "1.20", text);
        m_frame->RowsChanged();
        ASSERT_TRUE(WaitForLayout(m_frame));
        EXPECT_EQ(Unwrapped(m_frame->m_brainRow.statusLabel), std::string("Update Available (") + text + ")");
        EXPECT_EQ(CutControls(m_frame), std::vector<std::string>{});
        EXPECT_EQ(m_frame->GetSize().GetWidth(), firstSize.GetWidth()) << "wrapped, not widened";
    }
}

TEST_F(FirstScreenTest, InfoBarOpensPreferencesAndGoesOnceASourceIsSet) {
    const std::string mirror = m_folders.Root() + "/stick/mirror";
    WriteFile(mirror + "/motor.bin", "mirror motor");
    WriteFile(mirror + "/manifest.txt", "MOTOR,motor.bin,9\n");
    Open();
    ASSERT_TRUE(m_frame->m_sourceInfoBar->IsShown());

    // Cancelled, the preferences leave the info bar in place.
    Dialogs().Expect([](wxDialog&) { return int(wxID_CANCEL); });
    wxCommandEvent choose(wxEVT_BUTTON, wxID_PREFERENCES);
    choose.SetEventObject(m_frame->m_sourceInfoBar);
    m_frame->m_sourceInfoBar->GetEventHandler()->ProcessEvent(choose);
    PumpEvents();
    EXPECT_EQ(Dialogs().TakeShown().size(), 1u);
    EXPECT_TRUE(m_frame->m_sourceInfoBar->IsShown());

    // A folder chosen there is checked at once, and the info bar goes.
    ExpectPreferencesChoosingFolder(mirror);
    Dialogs().ExpectMessageBox();
    m_frame->m_sourceInfoBar->GetEventHandler()->ProcessEvent(choose);
    ASSERT_TRUE(WaitForWebChecks(1));
    EXPECT_FALSE(m_frame->m_sourceInfoBar->IsShown());
    EXPECT_EQ(Engine().GetStoredVersion("MOTOR"), "9");
    EXPECT_EQ(Dialogs().TakeShown().size(), 2u) << "the preferences and the check's outcome";
}

}  // namespace
