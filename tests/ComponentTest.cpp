#include "gui/Component.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "gui/I2CComponent.h"
#include "gui/Pictures.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/OpenWindows.h"

namespace {

// A snapshot of one row. The icon points to one of the shared pictures, or is null when the row
// shows none of them. One flag is enough for both menu items, because Read checks that they are
// enabled together.
struct Shown {
    wxString version, status;
    const wxBitmap* icon;
    bool button, items;
};

class ComponentTest : public GuiTest {
protected:
    void SetUp() override {
        // The frame comes first: the components are built on its widgets and do not create their
        // own.
        m_frame = new OpenFrame<MainFrameBase>(nullptr);
        m_brain = Make<Component>(m_frame->m_brainRow);
        m_motor = Make<I2CComponent>(m_frame->m_motorRow);
    }
    void TearDown() override {
        // The two components live on until the fixture ends, after their widgets' frame has been
        // given up, so nothing may call them from here on.
        m_frame->Destroy();
        GuiTest::TearDown();
    }

    // Both kinds take the same widgets in the same order and are used through Component, so the
    // tests call SetState alike and the panel's own type decides the wording.
    template <typename Panel>
    std::unique_ptr<Component> Make(const DeviceRow& row) {
        return std::make_unique<Panel>(row.versionLabel, row.statusIcon, row.statusLabel, row.updateButton,
                                       row.fromFileItem, row.reinstallItem);
    }

    // What the row shows; the icon is matched against the shared pictures.
    static Shown Read(const DeviceRow& row) {
        const wxImage shown = row.statusIcon->GetBitmap().ConvertToImage();
        const wxBitmap* icon = nullptr;
        for (const wxBitmap* candidate : {&UpToDateIcon(), &UpdateAvailableIcon(), &NotConnectedIcon(), &WaitingIcon()}) {
            const wxImage image = candidate->ConvertToImage();
            if (image.GetSize() == shown.GetSize() &&
                std::equal(image.GetData(), image.GetData() + 3 * 16 * 16, shown.GetData()))
                icon = candidate;
        }
        EXPECT_EQ(row.fromFileItem->IsEnabled(), row.reinstallItem->IsEnabled());
        wxString status = row.statusLabel->GetLabel();
        status.Replace("\n", " ");  // a long state wraps within its row
        return {row.versionLabel->GetLabel(), status, icon, row.updateButton->IsEnabled(),
                row.fromFileItem->IsEnabled()};
    }

    OpenFrame<MainFrameBase>* m_frame = nullptr;
    std::unique_ptr<Component> m_brain, m_motor;
};

void ExpectShown(const char* trace, const Shown& shown, const char* version, const char* status,
                 const wxBitmap& icon, bool button, bool items) {
    SCOPED_TRACE(trace);
    EXPECT_EQ(shown.version, version);
    EXPECT_EQ(shown.status.utf8_string(), status);
    EXPECT_EQ(shown.icon, &icon);
    EXPECT_EQ(shown.button, button);
    EXPECT_EQ(shown.items, items);
}

TEST_F(ComponentTest, NewPanelsShowNotConnected) {
    ExpectShown("brain", Read(m_frame->m_brainRow), "Version unknown", "Not Connected", NotConnectedIcon(),
                false, false);
    ExpectShown("motor", Read(m_frame->m_motorRow), "0 Connected", "Not Connected", NotConnectedIcon(), false,
                false);
}

TEST_F(ComponentTest, BrainShowsItsVersionAndTheStoredOne) {
    m_brain->SetState(COMPONENT_UPDATE_AVAILABLE, 1, "2.0", "2.1");
    ExpectShown("update", Read(m_frame->m_brainRow), "Current Version: 2.0", "Update Available (2.1)",
                UpdateAvailableIcon(), true, true);

    // Unknown states re-derive only the button.
    m_brain->SetState(9, 0, "9.9", "9.9");
    ExpectShown("state 9", Read(m_frame->m_brainRow), "Current Version: 2.0", "Update Available (2.1)",
                UpdateAvailableIcon(), true, true);

    // Waiting for the check for new firmware: nothing to update from yet, but the commands stay.
    m_brain->SetState(COMPONENT_CHECKING, 1, "2.0", "2.1");
    ExpectShown("checking", Read(m_frame->m_brainRow), "Current Version: 2.0", "Checking for new firmware\u2026",
                WaitingIcon(), false, true);

    m_brain->SetState(COMPONENT_STORE_UNKNOWN, 1, "2.0", "");
    ExpectShown("store unknown", Read(m_frame->m_brainRow), "Current Version: 2.0", "Stored Version Unknown",
                NotConnectedIcon(), false, true);

    m_brain->SetState(COMPONENT_UP_TO_DATE, 1, "2.1", "2.1");
    ExpectShown("up to date", Read(m_frame->m_brainRow), "Current Version: 2.1", "Up to Date", UpToDateIcon(),
                false, true);

    m_brain->SetState(COMPONENT_UPDATE_AVAILABLE, 1, "", "");
    ExpectShown("empty texts", Read(m_frame->m_brainRow), "Current Version: ", "Update Available ()",
                UpdateAvailableIcon(), true, true);

    // A brain in its boot loader: never a version, and its button only with something stored to write.
    m_brain->SetState(COMPONENT_IN_BOOT_LOADER, 1, "", "2.1");
    ExpectShown("boot loader, stored", Read(m_frame->m_brainRow), "Version unknown",
                "In update mode, without working firmware", UpdateAvailableIcon(), true, true);
    m_brain->SetState(COMPONENT_IN_BOOT_LOADER, 1, "", "");
    ExpectShown("boot loader, nothing stored", Read(m_frame->m_brainRow), "Version unknown",
                "In update mode, without working firmware", UpdateAvailableIcon(), false, true);

    m_brain->SetState(COMPONENT_NOT_CONNECTED, 0, "", "");
    ExpectShown("gone", Read(m_frame->m_brainRow), "Version unknown", "Not Connected", NotConnectedIcon(),
                false, false);
}

TEST_F(ComponentTest, PortRowShowsHowManyAreConnectedAndNeedAnUpdate) {
    // A port row reads the arguments differently: the second is how many are connected, the third
    // is not shown, and the last is the number that need an update. Here 3 and "2" give "3
    // Connected" and "2 Updates Needed".
    m_motor->SetState(COMPONENT_UPDATE_AVAILABLE, 3, "ignored", "2");
    ExpectShown("three, two old", Read(m_frame->m_motorRow), "3 Connected", "2 Updates Needed",
                UpdateAvailableIcon(), true, true);

    m_motor->SetState(7, 0, "", "");
    ExpectShown("state 7", Read(m_frame->m_motorRow), "3 Connected", "2 Updates Needed", UpdateAvailableIcon(),
                true, true);

    m_motor->SetState(COMPONENT_UP_TO_DATE, 1, "", "0");
    ExpectShown("one, current", Read(m_frame->m_motorRow), "1 Connected", "Up to Date", UpToDateIcon(), false, true);

    // The state wins over the count: 4 is passed, yet the row shows 0.
    m_motor->SetState(COMPONENT_NOT_CONNECTED, 4, "", "");
    ExpectShown("none", Read(m_frame->m_motorRow), "0 Connected", "Not Connected", NotConnectedIcon(), false, false);
}

}  // namespace
