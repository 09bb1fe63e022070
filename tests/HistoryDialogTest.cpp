// The update history window: its rows, the reason of the selected one, and its CSV as a CSV reader reads it.
#include "gui/HistoryDialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include "app/HistoryReader.h"
#include "gui/HistoryRowList.h"
#include "store/FirmwareStore.h"
#include "tests/support/CutControls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/OddDeviceTexts.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

// The end time repeats the start time and the serial number stays unset, so a test that groups
// rows by robot has to set serialNumber itself.
UpdateHistoryRow Row(const std::string& started, const std::string& device, int port, const std::string& before,
                     const std::string& after, const std::string& result, const std::string& reason) {
    UpdateHistoryRow row;
    row.startedUtc = started;
    row.endedUtc = started;
    row.deviceType = device;
    row.port = port;
    row.versionBefore = before;
    row.versionAfter = after;
    // The comma and the double quotes oblige the CSV writer to quote this field and double its
    // inner quotes.
    row.source = "file motor, \"new\".txt";
    row.result = result;
    row.reason = reason;
    return row;
}

// Output of sqlite3's own CSV import of the file: one line per record, every field in hex.
std::string ImportedBySqlite(const std::string& csvPath) {
    // The table t does not exist yet, so the import takes the CSV's first line as column names,
    // and the query relies on device, port, source and reason being among them. The path is pasted
    // in as it is, so it must hold no space or quote. ORDER BY rowid keeps file order, and hex
    // keeps a reason with a line break on one output line.
    const std::string command = "sqlite3 :memory: -cmd '.import --csv " + csvPath +
                                " t' \"SELECT hex(device) || ' ' || hex(port) || ' ' || hex(source) || ' ' || "
                                "hex(reason) FROM t ORDER BY rowid\"";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

// Upper-case digits, two per byte, to match what SQLite's hex() prints: "MOTOR" becomes 4D4F544F52
// and port "4" becomes 34.
std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // Read as unsigned, because a negative char shifted right would index before the start of
    // digits.
    for (const unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

class HistoryDialogTest : public GuiTest {
protected:
    void SetUp() override {
        tzset();
        m_frame = new wxFrame(nullptr, wxID_ANY, "owner");
        ASSERT_EQ(m_store.Open(m_folders.Root() + "/Firmware.db"), STORE_OK);
        m_rows = {Row("2026-12-15T15:02:03Z", "MOTOR", 4, "1.0", "", "failed", "The motor did not answer,\n\"twice\"."),
                  Row("2026-12-14T09:00:00Z", "BRAIN", 0, "1.0.1", "1.1.0", "succeeded", "")};
    }
    void TearDown() override {
        m_frame->Destroy();
        PumpEvents();
        GuiTest::TearDown();
    }
    // The rows given newest first, written to the store oldest first.
    void Store(std::vector<UpdateHistoryRow> rows) {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) ASSERT_TRUE(m_store.AddHistory(*row).Ok());
    }

    // The history's times are shown in the local zone: here UTC.
    ScopedVariable m_zone{"TZ", "UTC"};
    TestFolders m_folders;
    FirmwareStore m_store;
    const std::string m_storeFolder = m_folders.Root();
    HistoryReader m_history{m_store, m_storeFolder};
    wxFrame* m_frame = nullptr;
    std::vector<UpdateHistoryRow> m_rows;
};

TEST_F(HistoryDialogTest, ListsRowsShowsReasonOnSelectionAndReloads) {
    Store(m_rows);
    auto* dialog = new HistoryDialog(m_frame, m_history);
    dialog->Show();
    HistoryRowList* list = dialog->List();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::DATE), "2026-12-15 15:02:03 UTC");
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::SERIAL), "unknown serial");
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::DEVICE), "Motor");
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::PORT), "4");
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::VERSIONS), wxString::FromUTF8("1.0 \u2192 ?"));
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::RESULT), "failed");
    EXPECT_EQ(list->GetItemText(1, HistoryRowList::DEVICE), "Robot Brain");
    EXPECT_EQ(list->GetItemText(1, HistoryRowList::PORT), "");
    EXPECT_EQ(list->GetItemText(1, HistoryRowList::VERSIONS), wxString::FromUTF8("1.0.1 \u2192 1.1.0"));

    EXPECT_EQ(dialog->ReasonShown(), "");
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    EXPECT_TRUE(dialog->ReasonShown().StartsWith("The motor did not answer,")) << dialog->ReasonShown();
    EXPECT_EQ(dialog->SourceShown(), "Firmware from: file motor, \"new\".txt");

    UpdateHistoryRow fromStick = Row("2026-12-16T08:00:00Z", "CONTROLLER", 0, "3.0", "3.1", "succeeded", "");
    fromStick.source = "folder /media/stick/Tom & Ann 3.1";
    Store({fromStick});
    dialog->Reload();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0, HistoryRowList::DEVICE), "Controller");
    EXPECT_EQ(dialog->ReasonShown(), "");
    EXPECT_EQ(dialog->SourceShown(), "");
    list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpEvents();
    EXPECT_EQ(dialog->SourceShown(), "Firmware from: USB stick folder /media/stick/Tom & Ann, version 3.1");
}

// A history another program holds is said below the list, and shown once it can be read.
TEST_F(HistoryDialogTest, AHistoryThatCannotBeReadIsSaidUntilItCanBe) {
    ExpectLog(wxLOG_Warning, "The update history could not be read");
    Store(m_rows);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((m_storeFolder + "/Firmware.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto* dialog = new HistoryDialog(m_frame, m_history);
    dialog->Show();
    EXPECT_EQ(dialog->List()->GetItemCount(), 0);
    wxString said = dialog->ReasonShown();
    said.Replace("\n", " ");  // where it wraps
    EXPECT_EQ(said, "The update history in " + m_storeFolder + "/Firmware.db cannot be read.");
    sqlite3_close(other);
    dialog->Reload();
    EXPECT_EQ(dialog->List()->GetItemCount(), 2);
    EXPECT_EQ(dialog->ReasonShown(), "");
}

// Far more rows than a page: each item reads its own row, wherever the list is scrolled.
TEST_F(HistoryDialogTest, ReadsTheRowsItShowsPageByPage) {
    std::vector<UpdateHistoryRow> rows;
    for (int i = 999; i >= 0; --i) rows.push_back(Row("2026-12-15T15:02:03Z", "MOTOR", 1 + i % 12, std::to_string(i), "",
                                                      "succeeded", ""));
    Store(rows);
    auto* dialog = new HistoryDialog(m_frame, m_history);
    HistoryRowList* list = dialog->List();
    ASSERT_EQ(list->GetItemCount(), 1000);
    for (const long item : {999L, 0L, 450L, 200L, 199L, 998L})
        EXPECT_EQ(list->GetItemText(item, HistoryRowList::VERSIONS),
                  wxString::FromUTF8(std::to_string(999 - item) + " \u2192 ?"))
            << item;
}

// What a device reported is shown escaped in both views and in their CSV; a brain with such a
// serial number is never "unknown serial".
TEST_F(HistoryDialogTest, DeviceTextIsShownEscapedInBothViewsAndTheirCsv) {
    const std::vector<OddDeviceText> cases = OddDeviceTexts();
    std::vector<UpdateHistoryRow> rows;
    for (const OddDeviceText& odd : cases) {
        rows.push_back(Row("2026-12-15T15:02:03Z", "BRAIN", 0, odd.reported, odd.reported, "succeeded", ""));
        rows.back().serialNumber = odd.reported;
    }
    Store(rows);
    auto* dialog = new HistoryDialog(m_frame, m_history);
    dialog->Views()->SetSelection(1);
    PumpEvents();
    TestFolders folders;
    ASSERT_TRUE(dialog->SaveCsv(wxString::FromUTF8(folders.Root() + "/history.csv")));
    ASSERT_TRUE(dialog->SaveRobotsCsv(wxString::FromUTF8(folders.Root() + "/robots.csv")));
    const std::string csv = ReadFile(folders.Root() + "/history.csv") + ReadFile(folders.Root() + "/robots.csv");
    EXPECT_FALSE(wxString::FromUTF8(csv).empty()) << "the CSV is valid UTF-8";
    ASSERT_EQ(dialog->RobotList()->GetItemCount(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const OddDeviceText& odd = cases[i];
        SCOPED_TRACE(odd.name);
        const long item = static_cast<long>(i);
        EXPECT_EQ(dialog->List()->GetItemText(item, HistoryRowList::SERIAL).utf8_string(), odd.shown);
        EXPECT_EQ(dialog->List()->GetItemText(item, HistoryRowList::VERSIONS).utf8_string(),
                  odd.shown + " \u2192 " + odd.shown);
        EXPECT_NE(dialog->RobotList()->FindItem(-1, wxString::FromUTF8(odd.shown)), -1);
        EXPECT_NE(csv.find(odd.shown + ","), std::string::npos);
    }
}

TEST_F(HistoryDialogTest, CsvIsReadBackFieldForField) {
    ExpectLog(wxLOG_Error, "The update history could not be saved as");
    TestFolders folders;
    const std::string path = folders.Root() + "/history.csv";
    Store(m_rows);
    auto* dialog = new HistoryDialog(m_frame, m_history);
    ASSERT_TRUE(dialog->SaveCsv(wxString::FromUTF8(path)));
    std::string expected;
    for (const UpdateHistoryRow& row : m_rows)
        expected += Hex(row.deviceType) + " " + Hex(std::to_string(row.port)) + " " + Hex(row.source) + " " +
                    Hex(row.reason) + "\n";
    EXPECT_EQ(ImportedBySqlite(path), expected);

    EXPECT_FALSE(dialog->SaveCsv(wxString::FromUTF8(folders.Root() + "/no such folder/history.csv")));
}

// "By Robot": one line per serial number updated or seen, the robots needing a second look
// (a failed device, or seen needing an update) first and marked, and its own CSV.
TEST_F(HistoryDialogTest, ByRobotListsEachRobotNeedingASecondLookFirstAndSavesItAsCsv) {
    for (UpdateHistoryRow& row : m_rows) row.serialNumber = "A1";
    m_rows.insert(m_rows.begin(), Row("2026-12-16T08:00:00Z", "CONTROLLER", 0, "3.0", "3.1", "succeeded", ""));
    m_rows.front().serialNumber = "B2";
    Store(m_rows);
    // C3 was only seen, needing an update; B2 was seen current after its update.
    std::vector<RobotSeen> seen = {
        {0, "C3", "", "2026-12-16T09:00:00Z", {{"BRAIN", 0, "1.20"}, {"MOTOR", 2, "7"}}, true},
        {0, "B2", "", "2026-12-16T08:30:00Z", {{"BRAIN", 0, "1.22"}, {"CONTROLLER", 0, "3.1"}}, false},
    };
    for (RobotSeen& robot : seen) ASSERT_TRUE(m_store.RecordRobotSeen(robot).Ok());
    auto* dialog = new HistoryDialog(m_frame, m_history);
    dialog->Views()->SetSelection(1);
    dialog->Show();
    PumpEvents();
    wxListCtrl* robots = dialog->RobotList();
    ASSERT_EQ(robots->GetItemCount(), 3);
    const wxString expected[3][7] = {
        {"C3", "not brought current (seen needing an update)", "", "2026-12-16 09:00:00 UTC", "1.20", "", "2: Motor 7"},
        {"A1", "needs a second look", "2026-12-15 15:02:03 UTC", "", "1.1.0", "", "4: Motor 1.0 (failed)"},
        {"B2", "up to date when last seen", "2026-12-16 08:00:00 UTC", "2026-12-16 08:30:00 UTC", "1.22", "3.1", ""},
    };
    for (int item = 0; item < 3; ++item)
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(robots->GetItemText(item, column), expected[item][column]) << item << " " << column;
    EXPECT_EQ(robots->GetItemTextColour(0), *wxRED);
    EXPECT_EQ(robots->GetItemTextColour(1), *wxRED);
    EXPECT_NE(robots->GetItemTextColour(2), *wxRED);

    TestFolders folders;
    const std::string path = folders.Root() + "/robots.csv";
    ASSERT_TRUE(dialog->SaveRobotsCsv(wxString::FromUTF8(path)));
    std::ifstream in(path, std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(csv,
              "serial number,needs a second look,state,last updated,last seen,device,port,version,result,reason\r\n"
              "C3,yes,not brought current (seen needing an update),,2026-12-16T09:00:00Z,BRAIN,0,1.20,,\r\n"
              "C3,yes,not brought current (seen needing an update),,2026-12-16T09:00:00Z,MOTOR,2,7,,\r\n"
              "A1,yes,needs a second look,2026-12-15T15:02:03Z,,BRAIN,0,1.1.0,succeeded,\r\n"
              "A1,yes,needs a second look,2026-12-15T15:02:03Z,,MOTOR,4,1.0,failed,"
              "\"The motor did not answer,\n\"\"twice\"\".\"\r\n"
              "B2,no,up to date when last seen,2026-12-16T08:00:00Z,2026-12-16T08:30:00Z,BRAIN,0,1.22,,\r\n"
              "B2,no,up to date when last seen,2026-12-16T08:00:00Z,2026-12-16T08:30:00Z,CONTROLLER,0,3.1,succeeded,"
              "\r\n");
}

}  // namespace
