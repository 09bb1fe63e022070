/*
 * Shows the update history in two report lists and writes either one as CSV. Reload fetches the
 * rows through a callback into m_rows and fills the first list, then ShowRobots combines those
 * rows with the robots seen into m_robots and fills the second. Item i of a list stands for
 * element i of its vector, so a vector must not change without its list being refilled. A selected
 * update finds its reason through that index, and the CSV comes from the vectors, not from the
 * displayed text.
 */
#include "gui/HistoryDialog.h"

#include <initializer_list>
#include <utility>

#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "store/UpdateHistoryCsv.h"

namespace {

// The values of both enums are column positions, so their order must match the titles given to
// NewList in the constructor. A column added in only one place would put texts under the wrong
// titles.
enum Column { DATE, DEVICE, PORT, VERSIONS, RESULT };
enum RobotColumn { SERIAL, STATE, LAST_UPDATED, LAST_SEEN, BRAIN_VERSION, CONTROLLER_VERSION, PORTS };

wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// "2026-12-15T15:35:02Z" shown as "2026-12-15 15:35:02 UTC".
wxString DateText(const std::string& iso) {
    // Only the length is checked: 20 characters put the date at 0 to 9 and the time at 11 to 18,
    // leaving out the "T" and the "Z". Text of another length, including an empty date, is shown
    // unchanged.
    if (iso.size() != 20) return Text(iso);
    // TRANSLATORS: %1$s is the date as 2026-12-15, %2$s the time as 15:35:02.
    return wxString::Format(_("%1$s %2$s UTC"), Text(iso.substr(0, 10)), Text(iso.substr(11, 8)));
}

// A key the catalogue does not know gives type 0; the key itself is then shown, so the row still
// names its device.
wxString DeviceText(const std::string& key) {
    const int type = GetDeviceType(key);
    return type != 0 ? ShownDeviceName(type) : Text(key);
}

// An unknown version becomes a question mark: "1.05" before and nothing after reads "1.05 → ?".
wxString VersionsText(const UpdateHistoryRow& row) {
    const auto shown = [](const std::string& version) { return version.empty() ? wxString("?") : Text(version); };
    return shown(row.versionBefore) + wxString::FromUTF8(" \u2192 ") + shown(row.versionAfter);
}

// " (failed)" after a device whose last update did not succeed; nothing after one that
// succeeded or was only seen.
wxString ResultNote(const RobotDeviceRecord& device) {
    if (device.result.empty() || device.result == kHistorySucceeded) return "";
    return " (" + ShownText(Text(device.result)) + ")";
}

// The port devices of a robot: "1: Motor 9, 6: Distance Sensor 7 (failed)".
wxString PortsText(const RobotRecord& robot) {
    wxString text;
    for (const RobotDeviceRecord& device : robot.devices) {
        // Port 0 holds the brain and the controller, which VersionOf puts in columns of their own.
        if (device.port == 0) continue;
        if (!text.empty()) text += ", ";
        text += wxString::Format("%d: %s %s", device.port, DeviceText(device.deviceType),
                                 device.version.empty() ? wxString("?") : Text(device.version));
        text += ResultNote(device);
    }
    return text;
}

// Keeps two cases apart: no record of the device leaves the cell empty, while a record without a
// version shows "?".
wxString VersionOf(const RobotRecord& robot, const char* deviceType) {
    const RobotDeviceRecord* device = robot.Device(deviceType, 0);
    if (!device) return "";
    wxString text = device->version.empty() ? wxString("?") : Text(device->version);
    return text + ResultNote(*device);
}

// A list with these columns (title, width).
wxListCtrl* NewList(wxWindow* parent, std::initializer_list<std::pair<wxString, int>> columns) {
    auto* list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(640, 280), wxLC_REPORT | wxLC_SINGLE_SEL);
    for (const auto& [title, width] : columns) list->AppendColumn(title, wxLIST_FORMAT_LEFT, width);
    return list;
}

bool WriteText(const wxString& path, const std::string& text) {
    bool opened;
    wxFFile file;
    {
        wxLogNull quiet;  // one message below says what went wrong
        opened = file.Open(path, "wb");
    }
    // The order matters: nothing is written unless the file opened, and Close is part of the test
    // because buffered data may fail only when it is flushed. Binary mode keeps the line ends of
    // the text as they are.
    const bool written = opened && file.Write(text.data(), text.size()) == text.size() && file.Close();
    if (!written) wxLogError("The update history could not be saved as %s", path);
    return written;
}

}  // namespace

HistoryDialog::HistoryDialog(wxWindow* parent, RowReader readRows, SeenReader readSeen)
    : wxDialog(parent, wxID_ANY, _("Update History"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_readRows(std::move(readRows)),
      m_readSeen(std::move(readSeen)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_views = new wxNotebook(this, wxID_ANY);
    m_list = NewList(m_views, {{_("Date"), 170}, {_("Device"), 130}, {_("Port"), 50}, {_("Version"), 170},
                               {_("Result"), 100}});
    m_views->AddPage(m_list, _("Every Update"));
    m_robotList = NewList(m_views, {{_("Serial Number"), 100}, {_("State"), 150}, {_("Last Updated"), 170},
                                    {_("Last Seen"), 170}, {ShownDeviceName(BRAIN), 80}, {ShownDeviceName(CONTROLLER), 80}, {_("Ports"), 260}});
    // This page must stay second: OnSaveCsv takes page index 1 to mean the robots.
    m_views->AddPage(m_robotList, _("By Robot"));
    sizer->Add(m_views, 1, wxEXPAND | wxALL, 8);
    m_reason = new wxStaticText(this, wxID_ANY, "");
    sizer->Add(m_reason, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* save = new wxButton(this, wxID_ANY, _("Save as CSV..."));
    buttons->Add(save, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CLOSE));
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(sizer);
    // Makes the Escape key act as the Close button.
    SetEscapeId(wxID_CLOSE);

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &HistoryDialog::OnSelected, this);
    save->Bind(wxEVT_BUTTON, &HistoryDialog::OnSaveCsv, this);
    // Comes last because it writes into the lists and the reason label created above.
    Reload();
}

// Rebuilds both views from scratch. The reason is cleared too, because the selection it belonged
// to goes with the old items.
void HistoryDialog::Reload() {
    m_rows = m_readRows();
    m_list->DeleteAllItems();
    m_reason->SetLabel("");
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const UpdateHistoryRow& row = m_rows[i];
        const long item = m_list->InsertItem(static_cast<long>(i), DateText(row.startedUtc));
        m_list->SetItem(item, DEVICE, DeviceText(row.deviceType));
        m_list->SetItem(item, PORT, row.port > 0 ? wxString::Format("%d", row.port) : wxString());
        m_list->SetItem(item, VERSIONS, VersionsText(row));
        // Results and reasons are kept in English; the catalogue gives the user's words.
        m_list->SetItem(item, RESULT, ShownText(Text(row.result)));
    }
    // Must come after m_rows is replaced, since the robots are derived from it.
    ShowRobots();
}

void HistoryDialog::ShowRobots() {
    // Calling an empty std::function would throw, so the reader is tested first. Without one, the
    // robots come from the recorded updates alone.
    m_robots = RobotRecordsOf(m_rows, m_readSeen ? m_readSeen() : std::vector<RobotSeen>{});
    m_robotList->DeleteAllItems();
    for (size_t i = 0; i < m_robots.size(); ++i) {
        const RobotRecord& robot = m_robots[i];
        const long item = m_robotList->InsertItem(
            static_cast<long>(i), robot.serialNumber.empty() ? _("unknown serial") : Text(robot.serialNumber));
        m_robotList->SetItem(item, STATE, wxGetTranslation(RobotStateText(robot)));
        m_robotList->SetItem(item, LAST_UPDATED, DateText(robot.lastUpdatedUtc));
        m_robotList->SetItem(item, LAST_SEEN, DateText(robot.lastSeenUtc));
        m_robotList->SetItem(item, BRAIN_VERSION, VersionOf(robot, "BRAIN"));
        m_robotList->SetItem(item, CONTROLLER_VERSION, VersionOf(robot, "CONTROLLER"));
        m_robotList->SetItem(item, PORTS, PortsText(robot));
        if (robot.NeedsSecondLook()) m_robotList->SetItemTextColour(item, *wxRED);
    }
}

// OnSelected wraps the label, so the text returned can contain line breaks that the stored reason
// does not have.
wxString HistoryDialog::ReasonShown() const { return m_reason->GetLabel(); }

void HistoryDialog::OnSelected(wxListEvent& event) {
    const long index = event.GetIndex();
    // The negative test comes first: cast to size_t, -1 would become a huge index.
    if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return;
    m_reason->SetLabel(ShownText(Text(m_rows[static_cast<size_t>(index)].reason)));
    // Breaks the reason to the width of the list. The label's height may change with it, so the
    // dialog is laid out again.
    m_reason->Wrap(m_list->GetSize().GetWidth());
    Layout();
}

bool HistoryDialog::SaveCsv(const wxString& path) { return WriteText(path, UpdateHistoryCsv(m_rows)); }

bool HistoryDialog::SaveRobotsCsv(const wxString& path) { return WriteText(path, RobotRecordsCsv(m_robots)); }

void HistoryDialog::OnSaveCsv(wxCommandEvent&) {
    const bool robots = m_views->GetSelection() == 1;
    wxFileDialog ask(this, _("Save Update History"), "", robots ? "robots.csv" : "update-history.csv",
                     _("CSV files (*.csv)|*.csv"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (ask.ShowModal() != wxID_OK) return;
    // The results are not needed here, because WriteText has already logged a failure.
    if (robots) SaveRobotsCsv(ask.GetPath());
    else SaveCsv(ask.GetPath());
}
