#pragma once
// "Update History": every recorded update, newest first, with the reason of the selected
// one and an export as CSV. Modeless; the main window reloads it when the history changes.

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "store/UpdateHistory.h"

class wxListCtrl;
class wxListEvent;
class wxStaticText;

class HistoryDialog : public wxDialog {
public:
    using RowReader = std::function<std::vector<UpdateHistoryRow>()>;

    HistoryDialog(wxWindow* parent, RowReader readRows);

    void Reload();
    // Writes the rows shown as CSV: false, with the reason logged, when the file cannot be written.
    bool SaveCsv(const wxString& path);

    wxListCtrl* List() const { return m_list; }
    wxString ReasonShown() const;

private:
    void OnSelected(wxListEvent& event);
    void OnSaveCsv(wxCommandEvent& event);

    RowReader m_readRows;
    std::vector<UpdateHistoryRow> m_rows;
    wxListCtrl* m_list;
    wxStaticText* m_reason;
};
