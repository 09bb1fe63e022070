// The window's web checks, through the real engine and web downloader against a real HTTP
// server on loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <wx/infobar.h>
#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/msgdlg.h>

#include "app/Settings.h"
#include "app/ShownText.h"
#include "app/UpdateSourceSetting.h"
#include "gui/PreferencesDialog.h"
#include "gui/ReusableProgressDialog.h"
#include "store/ManifestLocation.h"
#include "gui/WebCheckDisplay.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MainFrameFixture.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SlowHttpServer.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StrictLog.h"
#include "tests/support/UnreachableServer.h"

namespace {

using namespace std::chrono_literals;

// Ends each failure text in Cases(). It begins with an empty line that sets it apart from the
// cause and the advice.
const char kStillWorks[] = "\n\nThe program still works with the firmware it has already downloaded.";
// Shared by the message for an unreachable server and the one for images that could not be
// downloaded.
const char kNetworkAdvice[] =
    "Check the internet connection or the proxy settings, then choose \"Update\" > \"Check For New Versions\" again.";

class MainFrameWebCheckTest : public MainFrameFixture {
protected:
    // Each test chooses the manifest its window meets at start-up.
    void SetUp() override {}

    // The order matters: the check after start-up uses the source set at that time. OpenWindow()
    // without an argument returns once that check has ended, so its boxes must be expected before
    // this call.
    void OpenWindowWithManifest(const std::string& url) {
        UseManifest(url);
        OpenWindow();
    }

    // "Update" > "&Check For New Versions", then what it showed once the check has ended.
    std::vector<ShownDialog> CheckNow() {
        // Counting from the present number makes this work after any number of earlier checks.
        // Boxes the check will show must be expected before the call.
        const int before = m_frame->webChecksEnded;
        EXPECT_TRUE(Choose(m_frame, m_frame->m_checkForNewVersionsItem));
        EXPECT_TRUE(WaitForWebChecks(before + 1));
        return Dialogs().TakeShown();
    }

    LogCapture m_log;
    LoopbackHttpServer m_server;
};

TEST_F(MainFrameWebCheckTest, NothingNewIsSaidOnlyWhenTheUserAsked) {
    m_server.Serve("/manifest", {200, "# nothing here yet\n", {}});
    OpenWindowWithManifest(m_server.Url("/manifest"));
    EXPECT_TRUE(Dialogs().TakeShown().empty()) << "the check after start-up stays quiet";
    EXPECT_EQ(m_server.RequestCount("/manifest"), 1);
    EXPECT_EQ(m_frame->m_webCheck->ProgressDialog(), nullptr) << "the check after start-up needs no dialog";
    EXPECT_TRUE(m_frame->IsEnabled());
    EXPECT_FALSE(m_frame->m_webCheck->CheckAfterStartUpShown());

    Dialogs().ExpectMessageBox();
    const int before = m_frame->webChecksEnded;
    ASSERT_TRUE(Choose(m_frame, m_frame->m_checkForNewVersionsItem));
    ReusableProgressDialog* progress = m_frame->m_webCheck->ProgressDialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetTitle(), "Checking for New Firmware");
    EXPECT_EQ(progress->GetMessage(), "Checking for new firmware...");
    EXPECT_TRUE(progress->IsShown()) << "the dialog is up while the check runs";
    EXPECT_FALSE(m_frame->IsEnabled()) << "and holds the window";
    EXPECT_EQ(progress->GetValue(), 0);
    ASSERT_TRUE(WaitForWebChecks(before + 1));
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "No Updates Available");
    EXPECT_EQ(shown[0].message, "No new updates were available.");
    EXPECT_TRUE(shown[0].style & wxICON_INFORMATION);
    EXPECT_EQ(m_frame->m_webCheck->ProgressDialog(), progress) << "one dialog, reused";
    EXPECT_FALSE(progress->IsShown());
    EXPECT_TRUE(m_frame->IsEnabled());

    // A late progress report does not bring the dialog back.
    wxThreadEvent moved(EVT_WEB_DOWNLOADER_PROGRESS);
    moved.SetInt(40);
    m_frame->GetEventHandler()->ProcessEvent(moved);
    EXPECT_FALSE(progress->IsShown());
}

TEST_F(MainFrameWebCheckTest, NewFirmwareIsNamedByDeviceAndServerAndStored) {
    m_server.Serve("/motor", {200, "motor image", {}});
    m_server.Serve("/led", {200, "led image", {}});
    m_server.Serve("/manifest", {200,
                                 "MOTOR," + m_server.Url("/motor") + ",12\n"
                                 "LED_SENSOR," + m_server.Url("/led") + ",7\n",
                                 {}});
    Dialogs().ExpectMessageBox();
    OpenWindowWithManifest(m_server.Url("/manifest"));
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Update Complete");
    EXPECT_EQ(shown[0].message, "New firmware was downloaded from the update server 127.0.0.1 for: Motor, Touch LED.");
    EXPECT_TRUE(shown[0].style & wxICON_INFORMATION);
    EXPECT_EQ(Engine().GetStoredVersion("MOTOR"), "12");
    EXPECT_EQ(Engine().GetStoredVersion("LED_SENSOR"), "7");
    EXPECT_EQ(m_calls.names.back(), "RequestRescan") << "the panels catch up with a fresh poll";

    // Asked again, nothing differs from the store any more.
    Dialogs().ExpectMessageBox();
    const std::vector<ShownDialog> again = CheckNow();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].message, "No new updates were available.");
    EXPECT_EQ(m_server.RequestCount("/motor"), 1);
}

// One way for a check to fail: the label for traces, the source that causes it, the status number
// expected in the log and the full text of the box. The address is a std::string because it is put
// together at run time.
struct FailureCase {
    const char* name;
    std::string url;
    int status;
    std::string text;
};

class MainFrameWebFailureTest : public MainFrameWebCheckTest {
protected:
    // Needs the running server of the current test, so the list is built inside the test and not
    // as a constant. "/absent" is left unserved, which is what yields the 404.
    std::vector<FailureCase> Cases() {
        m_server.Serve("/broken", {500, "oops", {}});
        // Answers with 200, so the HTTP status alone does not reveal it; the failure is recognised
        // from content that is no firmware list.
        m_server.Serve("/portal", {200, "<html><body>Sign in to the school network</body></html>\n", {}});
        // The texts hold for both tests below. What differs is the box around them: a start-up
        // failure is a warning, a failure of a check asked for is an error with another title.
        return {
            {"HTTP error", m_server.Url("/broken"), 2,
             std::string("The update server 127.0.0.1 answered with an error (HTTP status 500).\n"
                         "Try again later; if it persists, tell the person who looks after this computer.") +
                 kStillWorks},
            {"manifest not found", m_server.Url("/absent"), 3,
             std::string("The update server 127.0.0.1 has no firmware list at the address this program uses (HTTP "
                         "status 404).\nTell the person who looks after this computer.") +
                 kStillWorks},
            {"server unreachable", UnreachableLoopbackUrl(), 5,
             std::string("The update server 127.0.0.1 could not be reached.\n") + kNetworkAdvice + kStillWorks},
            {"captive portal", m_server.Url("/portal"), 6,
             std::string("The answer from the update server 127.0.0.1 is not a firmware list: a network that asks "
                         "you to sign in first (a login page) causes this.\nSign in with the web browser, then check "
                         "again.") +
                 kStillWorks},
        };
    }
};

TEST_F(MainFrameWebFailureTest, FailuresAtStartUpWarnWithCauseAndAdvice) {
    ExpectLog(wxLOG_Error, "Could not retrieve manifest, HTTP status code");
    ExpectLog(wxLOG_Error, "Manifest file not found");
    ExpectLog(wxLOG_Error, "Could not retrieve manifest file");
    ExpectLog(wxLOG_Error, "is not a firmware list");
    for (const FailureCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        CloseWindow();
        Dialogs().ExpectMessageBox();
        OpenWindowWithManifest(c.url);
        const std::vector<ShownDialog> shown = Dialogs().TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Check for new firmware failed");
        EXPECT_EQ(shown[0].message, c.text);
        EXPECT_TRUE(shown[0].style & wxICON_WARNING);
        EXPECT_FALSE(m_frame->m_webCheck->CheckAfterStartUpShown());
        EXPECT_TRUE(m_frame->IsEnabled());
    }

    // The failed start does not keep a later check from saying that nothing was new.
    m_server.Serve("/manifest", {200, "", {}});
    UseManifest(m_server.Url("/manifest"));
    Dialogs().ExpectMessageBox();
    const std::vector<ShownDialog> shown = CheckNow();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "No new updates were available.");
}

TEST_F(MainFrameWebFailureTest, FailuresOfACheckAskedForNameTheirCause) {
    ExpectLog(wxLOG_Error, "Could not retrieve manifest, HTTP status code");
    ExpectLog(wxLOG_Error, "Manifest file not found");
    ExpectLog(wxLOG_Error, "Could not retrieve manifest file");
    ExpectLog(wxLOG_Error, "is not a firmware list");
    OpenWindow();
    for (const FailureCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        UseManifest(c.url);
        Dialogs().ExpectMessageBox();
        const std::vector<ShownDialog> shown = CheckNow();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Update failed");
        EXPECT_EQ(shown[0].message, c.text);
        EXPECT_TRUE(shown[0].style & wxICON_ERROR);
        EXPECT_FALSE(m_frame->m_webCheck->ProgressDialog()->IsShown());
        EXPECT_EQ(m_log.Count("Web check failed, status " + std::to_string(c.status)), 1);
    }
}

TEST_F(MainFrameWebCheckTest, ImagesThatCouldNotBeDownloadedAreNamed) {
    ExpectLog(wxLOG_Error, "File download failed");
    m_server.Serve("/manifest", {200, "MOTOR," + m_server.Url("/missing-motor") + ",12\n", {}});
    Dialogs().ExpectMessageBox();
    OpenWindowWithManifest(m_server.Url("/manifest"));
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Download failed");
    EXPECT_EQ(shown[0].message, std::string("The firmware for Motor could not be downloaded.\n") + kNetworkAdvice);
}

TEST_F(MainFrameWebCheckTest, SilentServerLeavesTheWindowUsableAndCancelEndsTheCheck) {
    ExpectLog(wxLOG_Error, "Could not retrieve manifest file");
    SlowHttpServer silent(0ms);
    UseManifest(silent.Url("/manifest"));
    OpenWindow(false);
    ASSERT_TRUE(PumpUntil([&] { return silent.RequestCount() == 1; }, 10s));
    EXPECT_TRUE(m_frame->IsEnabled()) << "the check after start-up holds nothing";
    EXPECT_EQ(m_frame->m_webCheck->ProgressDialog(), nullptr);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(1), "Checking for new firmware...");
    EXPECT_TRUE(m_frame->ConnectHintShown()) << "the check leaves the connection hint in place";

    // Asked for now, the running check is shown in the dialog, whose Cancel ends it.
    ASSERT_TRUE(Choose(m_frame, m_frame->m_checkForNewVersionsItem));
    ReusableProgressDialog* progress = m_frame->m_webCheck->ProgressDialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->IsShown());
    EXPECT_FALSE(m_frame->IsEnabled());
    auto* cancel = wxDynamicCast(progress->FindWindow(wxID_CANCEL), wxButton);
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
    // A check that waited for its transfer to end would have let libcurl's time-out end it,
    // which is logged, and tried the silent server again.
    EXPECT_EQ(m_log.Count("sends too slowly"), 0) << "the transfer was abandoned, not timed out";
    EXPECT_EQ(silent.RequestCount(), 1);
    EXPECT_FALSE(Engine().WebCheck().WebCheckRunning());
    EXPECT_FALSE(progress->IsShown());
    EXPECT_TRUE(m_frame->IsEnabled());
    PumpEvents();
    EXPECT_TRUE(Dialogs().TakeShown().empty()) << "a cancelled check says nothing more";

    // A new check can start at once, and closing during it does not wait on the silent server.
    ASSERT_TRUE(Choose(m_frame, m_frame->m_checkForNewVersionsItem));
    ASSERT_TRUE(PumpUntil([&] { return silent.RequestCount() == 2; }, 10s));
    CloseWindow();
    EXPECT_EQ(m_log.Count("sends too slowly"), 0) << "the transfer was abandoned, not timed out";
    EXPECT_EQ(silent.RequestCount(), 2);
}

// What the process writes on its standard error while one lives: GTK's complaints come there.
class StandardErrorCapture {
public:
    StandardErrorCapture() : m_file(std::tmpfile()), m_saved(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StandardErrorCapture() {
        Restore();
        std::fclose(m_file);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    std::string Text() {
        Restore();
        std::string text;
        std::rewind(m_file);
        for (int c; (c = std::fgetc(m_file)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    void Restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    std::FILE* m_file;
    int m_saved;
};

// Until the first check after start-up has ended, the brain and the controller are not called
// current (their answer depends on what the check brings); once it has, they are shown as they are.
TEST_F(MainFrameWebCheckTest, RowsSayCheckingUntilTheFirstCheckHasEnded) {
    ExpectLog(wxLOG_Error, "Could not retrieve manifest file");
    SlowHttpServer silent(0ms);
    UseManifest(silent.Url("/manifest"));
    StandardErrorCapture errors;
    OpenWindow(false);
    ASSERT_TRUE(PumpUntil([&] { return silent.RequestCount() == 1; }, 10s));
    // Showing the check in the status line draws no rectangle of negative size.
    EXPECT_EQ(errors.Text().find("pixman"), std::string::npos) << errors.Text();

    StoreImage("CONTROLLER", "1.06");
    ReportDevice(BRAIN, 1, "1.20");
    ReportDevice(CONTROLLER, 1, "1.05");
    ReportPort(1, MOTOR, true, false);
    auto status = [](const DeviceRow& row) { return OneLine(row.statusLabel->GetLabel()).utf8_string(); };
    EXPECT_EQ(status(m_frame->m_brainRow), "Checking for new firmware\u2026") << "not \"Up to Date\"";
    EXPECT_EQ(status(m_frame->m_controllerRow), "Checking for new firmware\u2026");
    EXPECT_FALSE(m_frame->m_controllerRow.updateButton->IsEnabled());
    EXPECT_EQ(status(m_frame->m_motorRow), "Up to Date") << "the brain itself judges its port devices";

    // The check given up, the rows say what they are.
    ASSERT_TRUE(Choose(m_frame, m_frame->m_checkForNewVersionsItem));
    auto* cancel = wxDynamicCast(m_frame->m_webCheck->ProgressDialog()->FindWindow(wxID_CANCEL), wxButton);
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
    PumpEvents();
    EXPECT_EQ(status(m_frame->m_brainRow), "Up to Date");
    EXPECT_EQ(status(m_frame->m_controllerRow), "Update Available (1.06)");
    EXPECT_TRUE(m_frame->m_controllerRow.updateButton->IsEnabled());
}

// With no source the window says so once and fails nothing; asking for a check opens the
// preferences, and the folder chosen there is checked at once.
TEST_F(MainFrameWebCheckTest, WithoutAnUpdateSourceCheckingAsksForOne) {
    UseManifest("");
    if (!BuildManifestUrl().empty()) GTEST_SKIP() << "this build names an update source of its own";
    const std::string mirror = m_folders.Root() + "/stick/mirror";
    WriteFile(mirror + "/motor.bin", "mirror motor");
    WriteFile(mirror + "/manifest.txt", "MOTOR,motor.bin,9\n");
    OpenWindow(false);
    EXPECT_FALSE(PumpUntil([&] { return Engine().WebCheck().WebCheckRunning() || m_frame->webChecksEnded > 0; }, 1s));
    EXPECT_TRUE(Dialogs().TakeShown().empty()) << "no failure box at start";
    EXPECT_TRUE(m_frame->m_sourceInfoBar->IsShown()) << "the info bar says that no source is set";

    ExpectPreferencesChoosingFolder(mirror);
    Dialogs().ExpectMessageBox();
    ASSERT_TRUE(Choose(m_frame, m_frame->m_checkForNewVersionsItem));
    ASSERT_TRUE(WaitForWebChecks(1));
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Preferences");
    EXPECT_EQ(shown[1].title, "Update Complete");
    EXPECT_EQ(Engine().GetStoredVersion("MOTOR"), "9");
    EXPECT_FALSE(m_frame->m_sourceInfoBar->IsShown()) << "a source is set now";

    // Cancelled, the preferences change nothing and start nothing.
    Settings::WriteText(Settings::kUpdateSource, Settings::kOfficialSource);
    Dialogs().Expect([](wxDialog&) { return int(wxID_CANCEL); });
    ASSERT_TRUE(Choose(m_frame, m_frame->m_checkForNewVersionsItem));
    EXPECT_FALSE(Engine().WebCheck().WebCheckRunning());
    EXPECT_EQ(Dialogs().TakeShown().size(), 1u);
}

// Turned off in the preferences, the check at start does not run; asked for, it still does.
TEST_F(MainFrameWebCheckTest, CheckAtStartCanBeTurnedOff) {
    m_server.Serve("/manifest", {200, "# nothing here yet\n", {}});
    Settings::WriteBool(Settings::kCheckAtStart, false);
    UseManifest(m_server.Url("/manifest"));
    OpenWindow(false);
    EXPECT_FALSE(PumpUntil([&] { return Engine().WebCheck().WebCheckRunning() || m_server.RequestCount("/manifest") > 0; }, 1s));
    Dialogs().ExpectMessageBox();
    EXPECT_EQ(CheckNow().size(), 1u);
    EXPECT_EQ(m_server.RequestCount("/manifest"), 1);
}

// A folder that went away, or lacks an image, is named in the message.
TEST_F(MainFrameWebCheckTest, MirrorFolderFailuresNameTheFolder) {
    ExpectLog(wxLOG_Error, "Could not read manifest manifest.txt in mirror folder");
    ExpectLog(wxLOG_Error, "Could not read missing.bin in mirror folder");
    ExpectLog(wxLOG_Error, "File download failed");
    const std::string gone = m_folders.Root() + "/unplugged stick";
    Dialogs().ExpectMessageBox();
    OpenWindowWithManifest(gone);
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Check for new firmware failed");
    EXPECT_EQ(shown[0].message.rfind("The folder " + gone + " does not exist: is the USB stick plugged in", 0), 0u)
        << shown[0].message;

    // A check that failed is not one that found nothing new: the failure alone is shown.
    WriteFile(gone + "/manifest.txt", "MOTOR,missing.bin,2\n");
    Dialogs().ExpectMessageBox();
    const std::vector<ShownDialog> again = CheckNow();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].title, "Download failed");
    EXPECT_EQ(again[0].message, "The firmware for Motor could not be read from the folder " + gone +
                                    ".\nThe log names the missing files; save the firmware into the folder again.");
}

// New firmware the disk cannot hold is told as such, with its cause, never as nothing new.
TEST_F(MainFrameWebCheckTest, FirmwareTheDiskCannotHoldIsToldNotNothingNew) {
    ExpectLog(wxLOG_Error, "Downloaded firmware cannot be saved in");
    ExpectLog(wxLOG_Error, "Version <12> for <MOTOR,blocko> could not be stored");
    SmallDisk disk(m_folders.DataDirectory(), 1024 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    m_server.Serve("/manifest", {200, "# nothing here yet\n", {}});
    OpenWindowWithManifest(m_server.Url("/manifest"));
    ASSERT_TRUE(Dialogs().TakeShown().empty());

    m_server.Serve("/motor", {200, "motor image", {}});
    m_server.Serve("/manifest", {200, "MOTOR," + m_server.Url("/motor") + ",12\n", {}});
    ASSERT_TRUE(disk.Fill());
    Dialogs().ExpectMessageBox();  // the store's own word, once: downloaded firmware cannot be saved
    Dialogs().ExpectMessageBox();
    const std::vector<ShownDialog> shown = CheckNow();
    std::vector<std::string> titles;
    for (const ShownDialog& dialog : shown) titles.push_back(dialog.title);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "No Updates Available"), 0);
    const auto notSaved = std::find(titles.begin(), titles.end(), "Firmware Not Saved");
    ASSERT_NE(notSaved, titles.end()) << testing::PrintToString(titles);
    EXPECT_EQ(shown[static_cast<size_t>(notSaved - titles.begin())].message,
              "The new firmware for the Motor (12) could not be saved (the disk is full). Free some space, then try "
              "again.");
    EXPECT_EQ(Engine().GetStoredVersion("MOTOR"), "");
}

// "Save Firmware for Other Computers..." leaves a mirror the preferences can point at.
TEST_F(MainFrameWebCheckTest, SavedFirmwareMakesAMirrorFolder) {
    OpenWindow();
    StoreImage("MOTOR", "3");
    const std::string stick = m_folders.Root() + "/stick";
    std::filesystem::create_directories(stick);
    m_frame->firmwareFolder = wxString::FromUTF8(stick);
    Dialogs().ExpectMessageBox();
    ASSERT_TRUE(Choose(m_frame, m_frame->m_saveFirmwareItem));
    const std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Firmware Saved");
    EXPECT_NE(shown[0].message.find(stick), std::string::npos) << shown[0].message;
    EXPECT_NE(ReadFile(stick + "/manifest.txt").find("MOTOR,Motor-blocko-3.txt,3,blocko,"), std::string::npos);
    EXPECT_EQ(ReadFile(stick + "/Motor-blocko-3.txt"), "MOTOR");
}

// The files saved for other computers carry the device's name and their kind's extension, and
// "Update From File" offers each of them under its own filter.
TEST_F(MainFrameWebCheckTest, SavedFilesAreOfferedByTheFromFileDialogs) {
    OpenWindow();
    for (const char* key : {"BRAIN", "CONTROLLER", "LED_SENSOR", "RGB_SENSOR", "SONAR_SENSOR"}) StoreImage(key, "1.06");
    const std::string stick = m_folders.Root() + "/stick";
    m_frame->firmwareFolder = wxString::FromUTF8(stick);
    Dialogs().ExpectMessageBox();
    ASSERT_TRUE(Choose(m_frame, m_frame->m_saveFirmwareItem));
    Dialogs().TakeShown();
    ReportDevice(BRAIN, 1, "1");
    ReportDevice(CONTROLLER, 1, "1");
    ReportPort(1, LED_SENSOR, true, false);
    ReportPort(2, RGB_SENSOR, true, false);
    ReportPort(3, SONAR_SENSOR, true, false);
    const struct {
        wxMenuItem* item;
        const char* file;
    } cases[] = {
        {m_frame->m_brainRow.fromFileItem, "Robot-Brain-blocko-1.06.bin"},
        {m_frame->m_controllerRow.fromFileItem, "Controller-blocko-1.06.txt"},
        {m_frame->m_touchLedRow.fromFileItem, "Touch-LED-blocko-1.06.txt"},
        {m_frame->m_colorSensorRow.fromFileItem, "Color-Sensor-blocko-1.06.txt"},
        {m_frame->m_distanceSensorRow.fromFileItem, "Distance-Sensor-blocko-1.06.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(FileExists(stick + "/" + c.file));
        Dialogs().ExpectFile("");  // only the dialog's filter is read
        ASSERT_TRUE(Choose(m_frame, c.item));
        const std::vector<ShownDialog> shown = Dialogs().TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        // The first filter is the device's own: "Name (*.ext)|*.ext|...".
        const std::string& wildcard = shown[0].wildcard;
        const size_t start = wildcard.find('|') + 1;
        const std::string pattern = wildcard.substr(start, wildcard.find('|', start) - start);
        EXPECT_TRUE(wxMatchWild(pattern, c.file)) << wildcard;
    }
}

// Lets a test see which address would go to the browser: the fake opener writes it to a file, and
// BrowserOpened() watches for that file.
class MainFrameApplicationUpdateTest : public MainFrameWebCheckTest {
protected:
    // A fake opener first in PATH writes down what it was asked to open, and no desktop
    // entry can hand the address to a real browser. The note appears whole: the test reads
    // it as soon as it exists.
    MainFrameApplicationUpdateTest()
        : m_opened(m_folders.Root() + "/opened"),
          m_path("PATH", m_folders.Root() + "/bin:" + std::getenv("PATH")),
          m_dataDirs("XDG_DATA_DIRS", m_folders.Root() + "/share") {
        // The note is written under another name and then moved, and the move happens only if the
        // writing succeeded. "$*" puts all arguments into one text, so an extra argument would
        // show in the comparison.
        WriteFile(m_folders.Root() + "/bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$*\" > '" + m_opened + ".part' && mv '" +
                                                          m_opened + ".part' '" + m_opened + "'\n");
        // Without the right to execute, the search through PATH would pass over the file and go on
        // to a real opener.
        std::filesystem::permissions(m_folders.Root() + "/bin/xdg-open", std::filesystem::perms::owner_all);
    }

    // Keeps the events running while it waits. When no opening is expected, it uses up the whole
    // time before it gives false.
    bool BrowserOpened(std::chrono::milliseconds within) {
        return PumpUntil([&] { return FileExists(m_opened); }, within);
    }

    const std::string m_opened;
    // Set while the fixture is constructed, so the changed environment is in place before a test
    // opens its window.
    ScopedVariable m_path;
    ScopedVariable m_dataDirs;
};

TEST_F(MainFrameApplicationUpdateTest, NewerProgramIsOfferedAndOpenedOnlyOnYes) {
    const std::string download = m_server.Url("/oktu-firmware-update-1.30");
    m_server.Serve("/manifest", {200, "UPGRADE_UTILITY," + download + ",1.30,Linux\n", {}});
    const std::string question =
        "A new version (1.30) of the Oktu Kip Firmware Update is available.\nDo you want to download it now?";

    Dialogs().ExpectMessageBox(wxID_NO);
    OpenWindowWithManifest(m_server.Url("/manifest"));
    std::vector<ShownDialog> shown = Dialogs().TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Application Update Available");
    EXPECT_EQ(shown[0].message, question);
    EXPECT_TRUE(shown[0].style & wxYES_NO);
    EXPECT_FALSE(BrowserOpened(500ms));
    EXPECT_FALSE(m_frame->m_webCheck->CheckAfterStartUpShown()) << "No still ends the check";

    Dialogs().ExpectMessageBox();  // nothing new
    Dialogs().ExpectMessageBox(wxID_YES);
    shown = CheckNow();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "No new updates were available.");
    EXPECT_EQ(shown[1].message, question);
    ASSERT_TRUE(BrowserOpened(10s));
    EXPECT_EQ(ReadFile(m_opened), download);
}

TEST_F(MainFrameApplicationUpdateTest, AddressThatIsNoWebPageIsNotOffered) {
    ExpectLog(wxLOG_Warning, "Application update address");
    m_server.Serve("/manifest", {200, "UPGRADE_UTILITY,ftp://127.0.0.1/oktu-1.30,1.30,Linux\n", {}});
    OpenWindowWithManifest(m_server.Url("/manifest"));
    EXPECT_TRUE(Dialogs().TakeShown().empty());
    EXPECT_TRUE(m_log.Contains(wxLOG_Warning,
                               "Application update address ftp://127.0.0.1/oktu-1.30 is not a web address; not offered"));
    EXPECT_FALSE(BrowserOpened(500ms));
}

}  // namespace
