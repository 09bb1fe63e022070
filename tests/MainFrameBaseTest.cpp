#include "gui/MainFrameBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include "tests/support/ModalDialogs.h"
#include "tests/support/OpenWindows.h"

namespace {

using BareFrame = OpenFrame<MainFrameBase>;

// The frame is made in SetUp, so its controls exist before the test body runs, and it goes before
// the base class tears down the rest. A top-level window is ended with Destroy rather than delete,
// as wxWidgets may still have events waiting for it.
class MainFrameBaseTest : public GuiTest {
protected:
    void SetUp() override { m_frame = new BareFrame(nullptr); }
    void TearDown() override {
        m_frame->Destroy();
        GuiTest::TearDown();
    }
    BareFrame* m_frame = nullptr;
};

TEST_F(MainFrameBaseTest, StartsWithEveryUpdateDisabledButTheReinstallPorts) {
    for (DeviceRow* row : m_frame->Rows()) EXPECT_FALSE(row->updateButton->IsEnabled());
    EXPECT_FALSE(m_frame->m_updateAllButton->IsEnabled());
    for (int port = 1; port <= kPortCount; ++port) {
        SCOPED_TRACE(port);
        EXPECT_FALSE(m_frame->m_portFromFileItems[port - 1]->IsEnabled());
        EXPECT_TRUE(m_frame->m_reinstallPortItems[port - 1]->IsEnabled());
        EXPECT_EQ(m_frame->m_reinstallPortItems[port - 1]->GetItemLabelText(), wxString::Format("Port %d", port));
    }
    EXPECT_TRUE(m_frame->m_blockoRadioButton->GetValue());
    EXPECT_LE(m_frame->GetMinSize().y, 600) << "a netbook's screen holds the window made small";
}

TEST_F(MainFrameBaseTest, RowsAndMenusReadAsDesigned) {
    const char* names[] = {"Robot Brain", "Controller", "Motor", "Touch LED", "Color Sensor", "Gyro Sensor",
                           "Distance Sensor"};
    const char* items[] = {"Robot Brain", "Controller", "All Motors", "All Touch LEDs", "All Color Sensors",
                           "All Gyro Sensors", "All Distance Sensors"};
    const std::vector<DeviceRow*> rows = m_frame->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(rows[i]->nameLabel->GetLabel(), names[i]);
        EXPECT_EQ(rows[i]->statusLabel->GetLabel(), "Not Connected");
        EXPECT_GE(rows[i]->statusLabel->GetMinSize().GetWidth(), 150);
        EXPECT_EQ(rows[i]->versionLabel->GetLabel(), i < 2 ? "Version unknown" : "0 Connected");
        EXPECT_EQ(rows[i]->fromFileItem->GetItemLabelText(), items[i]);
        EXPECT_EQ(rows[i]->reinstallItem->GetItemLabelText(), items[i]);
    }

    wxMenuBar* bar = m_frame->m_menuBar;
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Update");
    EXPECT_EQ(bar->GetMenuLabel(2), "&Help");
    wxMenu* update = bar->GetMenu(1);
    EXPECT_EQ(update->FindItemByPosition(0)->GetItemLabelText(), "Update From File");
    EXPECT_EQ(update->FindItemByPosition(1)->GetItemLabelText(), "Reinstall Current Version");
    EXPECT_TRUE(update->FindItemByPosition(2)->IsSeparator());
    EXPECT_EQ(update->FindItemByPosition(3)->GetItemLabel(), "&Check For New Versions");
    wxMenu* help = bar->GetMenu(2);
    const char* helpItems[] = {"Restore Brain Firmware", "Enter Support Code", "Save Log Files", "About"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(help->FindItemByPosition(i)->GetItemLabelText(), helpItems[i]);
    EXPECT_EQ(bar->FindItem(wxID_EXIT)->GetItemLabel(), "E&xit");
}

// Every command can be reached from the keyboard: each item has its letter, but for the
// twelve port items, which are reached with the arrow keys.
TEST_F(MainFrameBaseTest, EveryMenuItemHasAMnemonic) {
    // Labels are collected instead of failing at the first, so a failure prints every item that
    // lacks a letter.
    std::vector<std::string> without;
    // A std::function, because the lambda calls itself for submenus, and an auto variable cannot
    // be used in its own initializer.
    std::function<void(wxMenu*)> check = [&](wxMenu* menu) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            const bool portItem = std::find(m_frame->m_reinstallPortItems.begin(), m_frame->m_reinstallPortItems.end(),
                                            item) != m_frame->m_reinstallPortItems.end() ||
                                  std::find(m_frame->m_portFromFileItems.begin(), m_frame->m_portFromFileItems.end(),
                                            item) != m_frame->m_portFromFileItems.end();
            if (!portItem && !item->GetItemLabel().Contains("&")) without.push_back(item->GetItemLabel().utf8_string());
            // Submenus are entered even when their own label has failed, so their items are
            // checked too.
            if (item->IsSubMenu()) check(item->GetSubMenu());
        }
    };
    wxMenuBar* bar = m_frame->m_menuBar;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        EXPECT_TRUE(bar->GetMenuLabel(i).Contains("&")) << bar->GetMenuLabel(i);
        check(bar->GetMenu(i));
    }
    EXPECT_EQ(without, std::vector<std::string>{});
}

// Handlers the derived window leaves alone let the event travel on.
TEST_F(MainFrameBaseTest, UnhandledEventsPassOn) {
    // Both events go straight to the frame's handler, with no user action. GetSkipped is true at
    // the end only if a handler called Skip, which lets the event go on to the next one.
    wxActivateEvent activate(wxEVT_ACTIVATE, true, m_frame->GetId());
    activate.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(activate);
    EXPECT_TRUE(activate.GetSkipped());

    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    about.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(about);
    EXPECT_TRUE(about.GetSkipped());
}

}  // namespace

// A teacher who made the desktop's texts larger gets them larger here too: every text takes the
// desktop's font.
TEST_F(GuiTest, TextsFollowTheDesktopsFontSize) {
    GtkSettings* settings = gtk_settings_get_default();
    gchar* before = nullptr;
    // g_object_get returns a copy of the string, which is why it needs g_free at the end.
    g_object_get(settings, "gtk-font-name", &before, nullptr);
    // Set before the frame is built, so the controls meet the new size when they are created. The
    // 17 in the name is the point size expected below.
    g_object_set(settings, "gtk-font-name", "Sans 17", nullptr);
    auto* frame = new BareFrame(nullptr);
    for (DeviceRow* row : frame->Rows()) {
        SCOPED_TRACE(row->nameLabel->GetLabel().utf8_string());
        for (wxStaticText* text : {row->nameLabel, row->versionLabel, row->statusLabel})
            EXPECT_EQ(text->GetFont().GetPointSize(), 17);
    }
    EXPECT_EQ(frame->m_updateAllButton->GetFont().GetPointSize(), 17);
    EXPECT_EQ(frame->m_connectHint->GetFont().GetPointSize(), 17);
    frame->Destroy();
    // The settings object is shared by the whole process, so a font left at 17 would reach the
    // tests that follow.
    g_object_set(settings, "gtk-font-name", before, nullptr);
    g_free(before);
}
