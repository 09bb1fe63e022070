#include "gui/HistoryRowList.h"

#include <algorithm>
#include <initializer_list>

#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/HistoryTime.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "app/HistoryReader.h"

namespace {

constexpr int kPageRows = 200;
constexpr size_t kPagesKept = 8;
// Room a column needs beside its text: the cell's padding, or the heading's and its divider.
constexpr int kCellPadding = 24;

wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

wxString DeviceText(const std::string& key) {
    const int type = GetDeviceType(key);
    return type != 0 ? ShownDeviceName(type) : Text(key);
}

wxString VersionsText(const UpdateHistoryRow& row) {
    const auto shown = [](const std::string& version) { return version.empty() ? wxString("?") : Text(version); };
    return shown(row.versionBefore) + wxString::FromUTF8(" \u2192 ") + shown(row.versionAfter);
}

wxString CellText(const UpdateHistoryRow& row, long column) {
    switch (column) {
        case HistoryRowList::DATE: return HistoryDateText(row.startedUtc);
        case HistoryRowList::SERIAL: return row.serialNumber.empty() ? _("unknown serial") : Text(row.serialNumber);
        case HistoryRowList::DEVICE: return DeviceText(row.deviceType);
        case HistoryRowList::PORT: return row.port > 0 ? wxString::Format("%d", row.port) : wxString();
        case HistoryRowList::VERSIONS: return VersionsText(row);
        // Results are kept in English; the catalogue gives the user's words.
        case HistoryRowList::RESULT: return ShownStoreText(row.result);
        default: return "";
    }
}

}  // namespace

wxString HistoryDateText(const std::string& utc) { return Text(LocalTimeText(utc)); }

HistoryRowList::HistoryRowList(wxWindow* parent, HistoryReader& history)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL),
      m_history(history) {
    for (const wxString& title : {_("Date"), _("Serial Number"), _("Device"), _("Port"), _("Version"), _("Result")})
        AppendColumn(title);
}

Error HistoryRowList::Reload() {
    m_pages.clear();
    m_pageOrder.clear();
    int64_t count = 0;
    const Error counted = m_history.Count(m_newestId, count);
    if (counted.Failed()) m_newestId = count = 0;
    SetItemCount(static_cast<long>(count));
    SizeColumns();
    Refresh();
    return counted;
}

const UpdateHistoryRow* HistoryRowList::Row(long item) const {
    if (item < 0 || item >= GetItemCount()) return nullptr;
    const int64_t page = item / kPageRows;
    auto found = m_pages.find(page);
    if (found == m_pages.end()) {
        std::vector<UpdateHistoryRow> rows;
        if (m_history.ReadPage(m_newestId, page * kPageRows, kPageRows, rows).Failed()) return nullptr;
        for (UpdateHistoryRow& row : rows) row = ShownHistoryRow(row);
        if (m_pageOrder.size() == kPagesKept) {
            m_pages.erase(m_pageOrder.front());
            m_pageOrder.pop_front();
        }
        m_pageOrder.push_back(page);
        found = m_pages.emplace(page, std::move(rows)).first;
    }
    const size_t at = static_cast<size_t>(item % kPageRows);
    return at < found->second.size() ? &found->second[at] : nullptr;
}

wxString HistoryRowList::OnGetItemText(long item, long column) const {
    const UpdateHistoryRow* row = Row(item);
    return row ? CellText(*row, column) : wxString();
}

// Each column as wide as its heading and the texts of the first page; a device name or a
// result word that is not among them yet is measured too, so it is never cut when it comes.
void HistoryRowList::SizeColumns() {
    std::vector<int> widths(static_cast<size_t>(GetColumnCount()), 0);
    const auto fit = [&](long column, const wxString& text) {
        widths[static_cast<size_t>(column)] = std::max(widths[static_cast<size_t>(column)], GetTextExtent(text).x);
    };
    for (int column = 0; column < GetColumnCount(); ++column) {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        GetColumn(column, heading);
        fit(column, heading.GetText());
    }
    for (const CatalogEntry& entry : kCatalog) fit(DEVICE, ShownDeviceName(entry.type));
    for (const char* result : {kHistorySucceeded, kHistoryFailed, kHistoryNotStarted, kHistoryStopped,
                               kHistoryUnconfirmed, kHistoryRunning, kHistoryInterrupted})
        fit(RESULT, ShownStoreText(result));
    fit(SERIAL, _("unknown serial"));
    fit(PORT, "12");
    for (long item = 0; item < std::min<long>(GetItemCount(), kPageRows); ++item)
        if (const UpdateHistoryRow* row = Row(item))
            for (long column = 0; column < GetColumnCount(); ++column) fit(column, CellText(*row, column));
    for (int column = 0; column < GetColumnCount(); ++column)
        SetColumnWidth(column, widths[static_cast<size_t>(column)] + kCellPadding);
}
