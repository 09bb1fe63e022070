// The window in German, as a user whose desktop is set to German sees it (the test runs with
// LANGUAGE=de and the catalogues the build compiled): translated texts, the right plural
// form, and a log that stays English.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/translation.h>

#include "app/BrainLink.h"
#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/OKTUAppEngine.h"
#include "app/Translations.h"
#include "comm/DFUManager.h"
#include "comm/FirmwareCheck.h"
#include "store/MirrorFolder.h"
#include "store/UpdateHistoryByRobot.h"
#include "store/WebTransfer.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MainFrameFixture.h"
#include "tests/support/StrictLog.h"

namespace {

class GermanWindowTest : public MainFrameFixture {
protected:
    static void SetUpTestSuite() { UseUserLanguage(); }
    static void TearDownTestSuite() { wxTranslations::Set(nullptr); }

    static std::string Label(const wxStaticText* text) { return text->GetLabel().utf8_string(); }
    // A wrapped label's text with its line breaks read as spaces.
    static std::string Unwrapped(const wxStaticText* text) {
        wxString label = text->GetLabel();
        label.Replace("\n", " ");
        return label.utf8_string();
    }
};

TEST_F(GermanWindowTest, RowsMenusAndConnectHintShowGerman) {
    // What the window shows, and the German it must read.
    const wxMenuBar* menus = m_frame->GetMenuBar();
    const struct {
        const char* what;
        std::string shown, german;
    } texts[] = {
        {"brain name", Label(m_frame->m_brainRow.nameLabel), "Robot Brain"},
        {"brain version", Label(m_frame->m_brainRow.versionLabel), "Version unbekannt"},
        {"brain status", Label(m_frame->m_brainRow.statusLabel), "Nicht verbunden"},
        {"motor name", Label(m_frame->m_motorRow.nameLabel), "Motor"},
        {"motor count", Label(m_frame->m_motorRow.versionLabel), "0 verbunden"},
        {"update button", m_frame->m_motorRow.updateButton->GetLabel().utf8_string(), "Update"},
        {"file menu", menus->GetMenuLabel(0).utf8_string(), "&Datei"},
        {"update menu", menus->GetMenuLabel(1).utf8_string(), "&Update"},
        {"help menu", menus->GetMenuLabel(2).utf8_string(), "&Hilfe"},
        {"history item", m_frame->m_historyItem->GetItemLabel().utf8_string(), "Update-&Verlauf..."},
        {"all motors item", m_frame->m_motorRow.fromFileItem->GetItemLabel().utf8_string(), "Alle &Motoren"},
        {"check item", m_frame->m_checkForNewVersionsItem->GetItemLabel().utf8_string(),
         "Nach neuen Versionen &suchen"},
        {"brain hint", Unwrapped(m_frame->m_connectHint),
         "Verbinde das Robot Brain mit seinem USB-Kabel und schalte es ein."},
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
    ExpectLog(wxLOG_Warning, "An invalid support code was entered");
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

// The worker sends its explanations in English, for the log and the history; the window shows
// them in German, a sentence made of pieces (a device, a fault on a line of a file) as a whole.
TEST_F(GermanWindowTest, WorkerExplanationsAreShownInGerman) {
    const std::string badImage = "@0\nzz\n";
    const std::string refused = RefusedImageText(
        MOTOR, FirmwareImageProblem(MOTOR, reinterpret_cast<const uint8_t*>(badImage.data()), badImage.size()));
    ASSERT_EQ(refused,
              "The firmware for the Motor is not a valid firmware image: line 2: \"zz\" is not a byte of two hex "
              "digits.\nNothing was written to the Motor.");
    const struct {
        std::string english, german;
    } texts[] = {
        {kSeveralDfuBrainsText,
         "Mehr als ein Robot Brain wartet auf neue Firmware: Ziehe alle bis auf eines ab und versuche es noch "
         "einmal."},
        {refused,
         "Die Firmware f\u00fcr das Ger\u00e4t Motor ist kein g\u00fcltiges Firmware-Abbild: Zeile 2: \"zz\" ist "
         "kein Byte aus zwei Hex-Ziffern.\nAuf das Ger\u00e4t Motor wurde nichts geschrieben."},
    };
    for (const auto& text : texts) {
        Dialogs().ExpectMessageBox();
        Tell(text.english);
        std::vector<ShownDialog> shown;
        ASSERT_TRUE(PumpUntil([&] { return !(shown = Dialogs().TakeShown()).empty(); }, std::chrono::seconds(5)));
        EXPECT_EQ(shown[0].message, text.german);
    }
}

// The store writes its history's words and gives its reasons in English; the user reads each in German.
TEST_F(GermanWindowTest, WhatTheStoreWritesInEnglishReadsGerman) {
    RobotRecord needsLook;
    needsLook.devices.push_back({"motor", 1, "2", kHistoryFailed, ""});
    RobotRecord notCurrent;
    notCurrent.notBroughtCurrent = true;
    RobotRecord seen;
    seen.lastSeenUtc = "2026-05-02T10:00:00Z";
    const struct {
        std::string english, german;
    } words[] = {
        {kHistorySucceeded, "erfolgreich"},
        {kHistoryFailed, "fehlgeschlagen"},
        {kHistoryNotStarted, "nicht gestartet"},
        {kHistoryStopped, "angehalten"},
        {kHistoryUnconfirmed, "unbest\u00e4tigt"},
        {kHistoryRunning, "l\u00e4uft"},
        {kHistoryInterrupted, "unterbrochen"},
        {kHistoryInterruptedReason,
         "Das Programm wurde beendet, w\u00e4hrend das Ger\u00e4t beschrieben wurde: Es hat vielleicht keine "
         "funktionierende Firmware."},
        {RobotStateText(needsLook), "bitte noch einmal ansehen"},
        {RobotStateText(notCurrent), "nicht aktualisiert (braucht laut letztem Scan ein Update)"},
        {RobotStateText(seen), "beim letzten Scan aktuell"},
        {RobotStateText(RobotRecord()), "letztes Update erfolgreich"},
        {MirrorNameRefusal(""), "sie keine Datei nennt"},
        {MirrorNameRefusal("/etc/motor.bin"), "ein Spiegelordner nennt seine Dateien relativ zu sich selbst"},
        {MirrorNameRefusal("../motor.bin"), "der Name den Spiegelordner verl\u00e4sst"},
        {MirrorPathRefusal("/nonexistent-mirror", "motor.bin"), "es den Spiegelordner nicht gibt"},
        {TransferRefusal("motor.bin"), "ihre Adresse keine URL ist"},
        {TransferRefusal("ftp://example.org/motor.bin"), "nur http- und https-Adressen verwendet werden"},
    };
    for (const auto& word : words) EXPECT_EQ(ShownStoreText(word.english).utf8_string(), word.german) << word.english;
}

}  // namespace
