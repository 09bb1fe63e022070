#pragma once
// "Update History": every recorded update, newest first, with the reason of the selected
// one; and "By Robot", one line per brain serial number updated or seen, those needing a
// second look first. Both read the history themselves: "Every Update" only the rows it shows,
// "By Robot" the whole history row by row when it is first looked at. A history that cannot
// be read is logged and said below the list.
// Each view is saved as CSV. Modeless; the main window reloads it when the history changes.

#include <vector>

#include <wx/dialog.h>

#include "lib/error/Error.h"
#include "store/UpdateHistoryByRobot.h"

class HistoryReader;
class HistoryRowList;
class wxListCtrl;
class wxNotebook;
class wxListEvent;
class wxStaticText;
class wxBookCtrlEvent;

class HistoryDialog : public wxDialog {
public:
    HistoryDialog(wxWindow* parent, HistoryReader& history);

    void Reload();
    // Writes the history as CSV: false, with the reason logged, when the file cannot be written.
    bool SaveCsv(const wxString& path);
    // The same for the robots of "By Robot".
    bool SaveRobotsCsv(const wxString& path);

    HistoryRowList* List() const { return m_list; }
    wxListCtrl* RobotList() const { return m_robotList; }
    wxNotebook* Views() const { return m_views; }
    wxString ReasonShown() const;
    // Where the selected row's image came from, in words; empty with no row selected.
    wxString SourceShown() const;

private:
    void OnSelected(wxListEvent& event);
    void OnSaveCsv(wxCommandEvent& event);
    void OnViewChanged(wxBookCtrlEvent& event);
    // Reads the robots when they are not current.
    void ShowRobots();
    void GrowToColumns();
    // Logs why the history could not be read and says so below the list.
    void ShowUnreadable(const Error& error);

    HistoryReader& m_history;
    std::vector<RobotRecord> m_robots;
    bool m_robotsCurrent = false;
    wxNotebook* m_views;
    HistoryRowList* m_list;
    wxListCtrl* m_robotList;
    wxStaticText* m_source;
    wxStaticText* m_reason;
};
