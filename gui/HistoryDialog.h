#pragma once
// "Update History": every recorded update, newest first, with the reason of the selected
// one; and "By Robot", one line per brain serial number updated or seen, those needing a
// second look first.
// Each view is saved as CSV. Modeless; the main window reloads it when the history changes.

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "store/UpdateHistory.h"
#include "store/UpdateHistoryByRobot.h"

class wxListCtrl;
class wxNotebook;
class wxListEvent;
class wxStaticText;

class HistoryDialog : public wxDialog {
public:
    using RowReader = std::function<std::vector<UpdateHistoryRow>()>;
    using SeenReader = std::function<std::vector<RobotSeen>()>;

    // readSeen: the robots seen, for "By Robot"; none when not given.
    HistoryDialog(wxWindow* parent, RowReader readRows, SeenReader readSeen = nullptr);

    void Reload();
    // Writes the rows shown as CSV: false, with the reason logged, when the file cannot be written.
    bool SaveCsv(const wxString& path);
    // The same for the robots of "By Robot".
    bool SaveRobotsCsv(const wxString& path);

    wxListCtrl* List() const { return m_list; }
    wxListCtrl* RobotList() const { return m_robotList; }
    wxNotebook* Views() const { return m_views; }
    wxString ReasonShown() const;

private:
    void OnSelected(wxListEvent& event);
    void OnSaveCsv(wxCommandEvent& event);
    void ShowRobots();

    RowReader m_readRows;
    SeenReader m_readSeen;
    std::vector<UpdateHistoryRow> m_rows;
    std::vector<RobotRecord> m_robots;
    wxNotebook* m_views;
    wxListCtrl* m_list;
    wxListCtrl* m_robotList;
    wxStaticText* m_reason;
};
