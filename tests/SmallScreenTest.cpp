// The window on the small screens of school laptops and netbooks (the test runs on a screen
// of the size OKTU_TEST_SCREEN names): in every language and with the desktop's text made
// larger it opens within the work area, nothing in it is cut or out of reach, and made as
// small as it may be, "Update All Components" is still in view while the rows scroll. The
// progress window's texts are whole as well.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/translation.h>

#include "app/Settings.h"
#include "gui/ClassroomDialog.h"
#include "gui/ClassroomHubView.h"
#include "gui/RobotTile.h"
#include "gui/UpdateProgressWindow.h"
#include "store/ManifestLocation.h"
#include "gui/UpdateDisplay.h"
#include "tests/support/CutControls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainFrameFixture.h"
#include "tests/support/SettledLayout.h"
#include "tests/support/TestLanguage.h"

namespace {

// The desktop's font at scale times its size, for the windows made from now on.
class DesktopTextScale {
public:
    explicit DesktopTextScale(double scale) {
        GtkSettings* settings = gtk_settings_get_default();
        g_object_get(settings, "gtk-font-name", &m_before, nullptr);
        PangoFontDescription* font = pango_font_description_from_string(m_before);
        pango_font_description_set_size(font, static_cast<gint>(pango_font_description_get_size(font) * scale));
        gchar* scaled = pango_font_description_to_string(font);
        g_object_set(settings, "gtk-font-name", scaled, nullptr);
        g_free(scaled);
        pango_font_description_free(font);
    }
    ~DesktopTextScale() {
        g_object_set(gtk_settings_get_default(), "gtk-font-name", m_before, nullptr);
        g_free(m_before);
    }
    DesktopTextScale(const DesktopTextScale&) = delete;
    DesktopTextScale& operator=(const DesktopTextScale&) = delete;

private:
    gchar* m_before = nullptr;
};

bool Within(const wxRect& inner, const wxRect& outer) { return outer.Contains(inner); }

class SmallScreenTest : public MainFrameFixture {
protected:
    void SetUp() override {}
    void TearDown() override {
        MainFrameFixture::TearDown();
        wxTranslations::Set(nullptr);
    }

    static wxRect WorkArea() { return wxDisplay(0u).GetClientArea(); }

    // Everything the window shows is whole and within reach, and the window within the screen.
    void ExpectAllInReach(const char* when) {
        SCOPED_TRACE(when);
        PumpEvents();
        ASSERT_TRUE(WaitForLayout(m_frame));
        EXPECT_TRUE(Within(m_frame->GetRect(), WorkArea()))
            << "window at " << m_frame->GetRect().x << "," << m_frame->GetRect().y << " sized "
            << m_frame->GetSize().x << "x" << m_frame->GetSize().y;
        EXPECT_TRUE(m_frame->m_updateAllButton->IsShownOnScreen());
        EXPECT_TRUE(Within(m_frame->m_updateAllButton->GetScreenRect(), m_frame->GetScreenRect()));
        EXPECT_EQ(CutControls(m_frame), std::vector<std::string>{});
    }

    // A brain with its controller and a device of every kind, some to update.
    void ConnectEverything() {
        StoreImage("BRAIN", "1.22");
        StoreImage("CONTROLLER", "1.06");
        ReportDevice(BRAIN, 1, "1.20");
        ReportDevice(CONTROLLER, 1, "1.05");
        int port = 0;
        for (DeviceType type : kPortDeviceTypes) {
            ++port;
            ReportPort(port, type, true, port % 2 == 1);
        }
        PumpEvents();
    }
};

// The first screen of a new installation: no update source yet, so the info bar that says so
// is shown as well.
TEST_F(SmallScreenTest, FirstScreenFitsInEveryLanguageAndTextSize) {
    if (!BuildManifestUrl().empty()) GTEST_SKIP() << "this build names an update source of its own";
    UseManifest("");
    for (const char* language : {"en", "de", "es", "fr"}) {
        for (double scale : {1.0, 1.25, 1.5}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(scale));
            UseLanguage(language);
            const DesktopTextScale text(scale);
            OpenWindow(false);
            ASSERT_TRUE(m_frame->m_sourceInfoBar->IsShown());
            ExpectAllInReach("no source, nothing connected");
            CloseWindow();
        }
    }
}

TEST_F(SmallScreenTest, WindowFitsAndShrinksInEveryLanguageAndTextSize) {
    for (const char* language : {"en", "de", "es", "fr"}) {
        for (double scale : {1.0, 1.25, 1.5}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(scale));
            UseLanguage(language);
            const DesktopTextScale text(scale);
            OpenWindow();
            ExpectAllInReach("opened, nothing connected");
            ConnectEverything();
            ExpectAllInReach("a brain connected");
            EXPECT_FALSE(m_frame->ConnectHintShown());

            // The least size the window may be made still holds everything but the rows whole.
            const wxSize least = m_frame->GetMinSize();
            EXPECT_LE(least.x, WorkArea().width);
            EXPECT_LE(least.y, WorkArea().height);
            m_frame->SetSize(least);
            m_frame->Layout();
            ExpectAllInReach("made as small as it may be");
            int width = 0, height = 0;
            m_frame->m_rowsWindow->GetClientSize(&width, &height);
            EXPECT_LT(height, m_frame->m_rowsWindow->GetVirtualSize().y) << "the rows scroll";
            CloseWindow();
        }
    }
}

// Once the brain is connected the window is as tall as its rows: the band that held the hint
// to connect it leaves no empty room below the last row.
TEST_F(SmallScreenTest, NoEmptyBandBelowTheRowsOnceABrainIsConnected) {
    OpenWindow();
    const int withHint = m_frame->GetSize().y;
    ConnectEverything();
    ASSERT_FALSE(m_frame->ConnectHintShown());
    wxScrolledWindow* rows = m_frame->m_rowsWindow;
    const int room = rows->GetClientSize().y;
    const int used = rows->GetSizer()->GetMinSize().y;
    EXPECT_LE(room, used) << "no more room than the rows take";
    EXPECT_TRUE(m_frame->GetSize().y < withHint || room < used) << "the window shrank, or its rows scroll";
}

// Classroom Mode for a hub of eight on a small laptop's screen: eight tiles, the list of
// robots and the controls within the screen, in every language, nothing cut.
TEST_F(SmallScreenTest, ClassroomModeWithEightTilesFitsASmallLaptop) {
    if (WorkArea().width < 1366) GTEST_SKIP() << "a screen narrower than a small laptop's";
    for (const char* language : {"en", "de", "es", "fr"}) {
        SCOPED_TRACE(language);
        UseLanguage(language);
        OpenWindow();
        Settings::WriteText(Settings::kClassroomRobotsAtOnce, "8");
        ASSERT_TRUE(Choose(m_frame, m_frame->m_classroomItem));
        ClassroomDialog* station = m_frame->m_classroom;
        ASSERT_NE(station, nullptr);
        ASSERT_EQ(station->Hub()->Tiles().size(), 8u);
        // A long state on every tile: a robot that failed with a reason.
        HubTurn turn;
        for (int port = 1; port <= 8; ++port) {
            RobotLine robot;
            robot.brain = {"0000B00" + std::to_string(port), "1-" + std::to_string(port) + ".4"};
            robot.result = RobotResult::Failed;
            robot.reason = "the Robot Brain could not be read";
            turn.ended.emplace_back(robot.brain.portPath, robot);
        }
        station->HubFollow(turn, {});
        PumpEvents();
        ASSERT_TRUE(WaitForLayout(station));
        EXPECT_TRUE(Within(station->GetRect(), WorkArea()))
            << "sized " << station->GetSize().x << "x" << station->GetSize().y;
        const wxRect inside(wxPoint(), station->GetClientSize());
        for (RobotTile* tile : station->Hub()->Tiles()) {
            SCOPED_TRACE(tile->PortPath());
            EXPECT_TRUE(Within(wxRect(station->ScreenToClient(tile->GetScreenPosition()), tile->GetSize()), inside));
            EXPECT_GE(tile->GetSize().x, tile->GetBestSize().x);
            EXPECT_GE(tile->GetSize().y, tile->GetBestSize().y);
            EXPECT_EQ(CutControls(tile), std::vector<std::string>{});
        }
        for (wxWindow* control : std::vector<wxWindow*>{station->Robots(), station->AtOnceChoice()})
            EXPECT_TRUE(Within(wxRect(station->ScreenToClient(control->GetScreenPosition()), control->GetSize()), inside));
        station->Close();
        CloseWindow();
    }
}

TEST_F(SmallScreenTest, ProgressWindowTextsAreWholeInEveryLanguage) {
    for (const char* language : {"en", "de", "es", "fr"}) {
        for (double scale : {1.0, 1.5}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(scale));
            UseLanguage(language);
            const DesktopTextScale text(scale);
            OpenWindow();
            StoreImage("SONAR_SENSOR", "2");
            ReportPort(12, SONAR_SENSOR, true, true);
            ReportPort(11, SONAR_SENSOR, true, true);
            Click(m_frame->m_updateAllButton);
            PumpEvents();
            UpdateProgressWindow* progress = m_frame->m_updates->ProgressWindow();
            ASSERT_NE(progress, nullptr);
            for (UpdatePhase phase : {UpdatePhase::WaitingForBootLoader, UpdatePhase::Verifying,
                                      UpdatePhase::Restarting}) {
                Engine().ReportUpdatePhase(SONAR_SENSOR, 12, phase);
                PumpEvents();
                ASSERT_TRUE(WaitForLayout(progress));
                EXPECT_EQ(CutControls(progress), std::vector<std::string>{}) << static_cast<int>(phase);
            }
            Click(progress->m_stopButton);
            PumpEvents();
            ASSERT_TRUE(WaitForLayout(progress));
            EXPECT_EQ(CutControls(progress), std::vector<std::string>{}) << "stopping";
            EXPECT_TRUE(Within(progress->GetRect(), WorkArea()));
            HandedUpdates();
            CloseWindow();
        }
    }
}

}  // namespace
