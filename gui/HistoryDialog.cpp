#include "gui/HistoryDialog.h"

#include <algorithm>
#include <initializer_list>
#include <functional>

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
#include "app/HistoryReader.h"
#include "app/FailureSentences.h"
#include "app/HistorySourceText.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "gui/HistoryRowList.h"
#include "gui/WorkArea.h"
#include "store/UpdateHistoryCsv.h"

namespace {

enum RobotColumn { SERIAL, STATE, LAST_UPDATED, LAST_SEEN, BRAIN_VERSION, CONTROLLER_VERSION, PORTS };

wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// A key the catalogue does not know gives type 0; the key itself is then shown, so the row still
// names its device.
wxString DeviceText(const std::string& key) {
    const int type = GetDeviceType(key);
    return type != 0 ? ShownDeviceName(type) : Text(key);
}

// " (failed)" after a device whose last update did not succeed; nothing after one that
// succeeded or was only seen.
wxString ResultNote(const RobotDeviceRecord& device) {
    if (device.result.empty() || device.result == kHistorySucceeded) return "";
    return " (" + ShownStoreText(device.result) + ")";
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

int ColumnsWidth(const wxListCtrl* list) {
    int width = 0;
    for (int column = 0; column < list->GetColumnCount(); ++column) width += list->GetColumnWidth(column);
    return width;
}

// The file written line by line as lines gives them: false, logged, when it cannot be.
bool WriteLines(const wxString& path, const std::function<bool(const std::function<void(const std::string&)>&)>& lines) {
    bool opened;
    wxFFile file;
    {
        wxLogNull quiet;  // one message below says what went wrong
        opened = file.Open(path, "wb");
    }
    bool written = opened;
    const bool read = opened && lines([&](const std::string& text) {
        written = written && file.Write(text.data(), text.size()) == text.size();
    });
    written = written && read && file.Close();
    if (!written) wxLogError("The update history could not be saved as %s", path);
    return written;
}

}  // namespace

HistoryDialog::HistoryDialog(wxWindow* parent, HistoryReader& history)
    : wxDialog(parent, wxID_ANY, _("Update History"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_history(history) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_views = new wxNotebook(this, wxID_ANY);
    m_list = new HistoryRowList(m_views, history);
    m_views->AddPage(m_list, _("Every Update"));
    m_robotList = new wxListCtrl(m_views, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    for (const wxString& title : {_("Serial Number"), _("State"), _("Last Updated"), _("Last Seen"),
                                  ShownDeviceName(BRAIN), ShownDeviceName(CONTROLLER), _("Ports")})
        m_robotList->AppendColumn(title);
    m_views->AddPage(m_robotList, _("By Robot"));
    sizer->Add(m_views, 1, wxEXPAND | wxALL, 8);
    m_source = new wxStaticText(this, wxID_ANY, "");
    sizer->Add(m_source, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_reason = new wxStaticText(this, wxID_ANY, "");
    sizer->Add(m_reason, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* save = new wxButton(this, wxID_ANY, _("Save as CSV..."));
    buttons->Add(save, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CLOSE));
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    m_list->SetMinSize(wxSize(-1, 280));
    SetSizer(sizer);
    SetEscapeId(wxID_CLOSE);

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &HistoryDialog::OnSelected, this);
    m_views->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &HistoryDialog::OnViewChanged, this);
    save->Bind(wxEVT_BUTTON, &HistoryDialog::OnSaveCsv, this);
    Reload();
    Fit();
    SetMinSize(wxSize(320, GetSize().y));
    GrowToColumns();
}

void HistoryDialog::Reload() {
    const Error counted = m_list->Reload();
    m_source->SetLabel("");
    m_reason->SetLabel("");
    if (counted.Failed()) ShowUnreadable(counted);
    m_robotsCurrent = false;
    if (m_views->GetSelection() == 1) ShowRobots();
}

void HistoryDialog::ShowUnreadable(const Error& error) {
    wxLogWarning("The update history could not be read: %s", error.Text());
    m_reason->SetLabel(ShownText(Text(m_history.UnreadableSentence())));
    m_reason->Wrap(m_list->GetSize().GetWidth());
    Layout();
}

// Wide enough for every column of either view, within the screen it is on: never narrower
// than it was, so a size the user chose stays.
void HistoryDialog::GrowToColumns() {
    const int scrollBar = 24;
    const int columns = std::max(ColumnsWidth(m_list), ColumnsWidth(m_robotList)) + scrollBar;
    const int extra = columns - m_list->GetClientSize().x;
    if (extra <= 0) return;
    const wxRect area = WorkAreaOf(this);
    SetSize(std::min(GetSize().x + extra, area.width), GetSize().y);
    Layout();
}

void HistoryDialog::OnViewChanged(wxBookCtrlEvent& event) {
    event.Skip();
    if (event.GetSelection() == 1) ShowRobots();
}

void HistoryDialog::ShowRobots() {
    if (m_robotsCurrent) return;
    RobotRecordsBuilder builder;
    std::vector<RobotSeen> seen;
    Error read = m_history.ForEachRow([&](const UpdateHistoryRow& row) { builder.Add(row); },
                                      FirmwareStore::HistoryOrder::OldestFirst);
    if (read.Ok()) read = m_history.ReadRobotsSeen(seen);
    m_robots = read.Ok() ? builder.Finish(seen) : std::vector<RobotRecord>{};
    m_robotsCurrent = read.Ok();
    if (read.Failed()) ShowUnreadable(read);
    m_robotList->DeleteAllItems();
    for (size_t i = 0; i < m_robots.size(); ++i) {
        const RobotRecord robot = ShownRobotRecord(m_robots[i]);
        const long item = m_robotList->InsertItem(
            static_cast<long>(i), robot.serialNumber.empty() ? _("unknown serial") : Text(robot.serialNumber));
        m_robotList->SetItem(item, STATE, ShownStoreText(RobotStateText(robot)));
        m_robotList->SetItem(item, LAST_UPDATED, HistoryDateText(robot.lastUpdatedUtc));
        m_robotList->SetItem(item, LAST_SEEN, HistoryDateText(robot.lastSeenUtc));
        m_robotList->SetItem(item, BRAIN_VERSION, VersionOf(robot, "BRAIN"));
        m_robotList->SetItem(item, CONTROLLER_VERSION, VersionOf(robot, "CONTROLLER"));
        m_robotList->SetItem(item, PORTS, PortsText(robot));
        if (robot.NeedsSecondLook()) m_robotList->SetItemTextColour(item, *wxRED);
    }
    for (int column = 0; column < m_robotList->GetColumnCount(); ++column)
        m_robotList->SetColumnWidth(column, m_robots.empty() ? wxLIST_AUTOSIZE_USEHEADER : wxLIST_AUTOSIZE);
    // A column whose texts are narrower than its heading keeps the heading's width.
    for (int column = 0; column < m_robotList->GetColumnCount(); ++column) {
        const int texts = m_robotList->GetColumnWidth(column);
        m_robotList->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        m_robotList->SetColumnWidth(column, std::max(texts, m_robotList->GetColumnWidth(column)));
    }
    GrowToColumns();
}

// OnSelected wraps the label, so the text returned can contain line breaks that the stored reason
// does not have.
wxString HistoryDialog::ReasonShown() const { return m_reason->GetLabel(); }

wxString HistoryDialog::SourceShown() const { return m_source->GetLabelText(); }

void HistoryDialog::OnSelected(wxListEvent& event) {
    const UpdateHistoryRow* row = m_list->Row(event.GetIndex());
    if (!row) return;
    // As text, not a label's markup: a folder's name may hold an ampersand.
    m_source->SetLabelText(wxString::Format(_("Firmware from: %s"), HistorySourceText(row->source)));
    m_source->Wrap(m_list->GetSize().GetWidth());
    m_reason->SetLabel(ShownStoreText(row->reason));
    m_reason->Wrap(m_list->GetSize().GetWidth());
    Layout();
}

bool HistoryDialog::SaveCsv(const wxString& path) {
    return WriteLines(path, [&](const std::function<void(const std::string&)>& write) {
        write(UpdateHistoryCsvHeader());
        return m_history
            .ForEachRow([&](const UpdateHistoryRow& row) { write(UpdateHistoryCsvLine(row)); },
                        FirmwareStore::HistoryOrder::NewestFirst)
            .Ok();
    });
}

bool HistoryDialog::SaveRobotsCsv(const wxString& path) {
    ShowRobots();
    return WriteLines(path, [&](const std::function<void(const std::string&)>& write) {
        write(RobotRecordsCsvHeader());
        for (const RobotRecord& robot : m_robots) write(RobotRecordCsvLines(robot));
        return m_robotsCurrent;
    });
}

void HistoryDialog::OnSaveCsv(wxCommandEvent&) {
    const bool robots = m_views->GetSelection() == 1;
    wxFileDialog ask(this, _("Save Update History"), "", robots ? "robots.csv" : "update-history.csv",
                     _("CSV files (*.csv)|*.csv"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (ask.ShowModal() != wxID_OK) return;
    // The results are not needed here, because WriteText has already logged a failure.
    if (robots) SaveRobotsCsv(ask.GetPath());
    else SaveCsv(ask.GetPath());
}
