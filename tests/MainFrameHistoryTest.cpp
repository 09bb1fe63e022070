// "File" > "Update History...": the rows of the engine's store, current while the window is open.
#include <gtest/gtest.h>

#include <wx/listctrl.h>

#include "gui/HistoryDialog.h"
#include "gui/HistoryRowList.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainFrameFixture.h"

namespace {

using MainFrameHistoryTest = MainFrameFixture;

TEST_F(MainFrameHistoryTest, OpenWindowShowsAnUpdateWhenItEndsAndItsVersionAfterTheScan) {
    ASSERT_TRUE(Choose(m_frame, m_frame->m_historyItem));
    ASSERT_NE(m_frame->m_historyDialog, nullptr);
    EXPECT_TRUE(m_frame->m_historyDialog->IsShown());
    HistoryRowList* list = m_frame->m_historyDialog->List();
    EXPECT_EQ(list->GetItemCount(), 0);

    StoreImage("MOTOR", "12");
    Engine().PostPortState(PortState{2, MOTOR, true, true, "11"});
    PumpEvents();
    Dialogs().ExpectSummary();
    Engine().QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 2);
    Engine().UpgradeSucceeded(MOTOR, 2);
    PumpEvents();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::DEVICE), "Motor");
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::PORT), "2");
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::VERSIONS), wxString::FromUTF8("11 \u2192 ?"));
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::RESULT), "succeeded");

    Engine().PostPortState(PortState{2, MOTOR, true, false, "12"});
    PumpEvents();
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::VERSIONS), wxString::FromUTF8("11 \u2192 12"));
}

}  // namespace
