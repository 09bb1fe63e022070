#pragma once
// "Every Update": a virtual list that reads only the rows it shows from the store, a page at a
// time, so that a history of years opens at once. The rows counted at the last Reload are
// shown; one written since appears at the next.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include <wx/listctrl.h>

#include "lib/error/Error.h"
#include "store/UpdateHistory.h"

class HistoryReader;

class HistoryRowList : public wxListCtrl {
public:
    enum Column { DATE, SERIAL, DEVICE, PORT, VERSIONS, RESULT };

    HistoryRowList(wxWindow* parent, HistoryReader& history);

    // Counts the rows again, forgets the pages read and sizes the columns to their texts; a
    // history that cannot be counted shows no rows (the error says why).
    Error Reload();
    // The item's row as shown (ShownHistoryRow); nullptr when it cannot be read. Valid until
    // the next call, which may read another page in place of this one.
    const UpdateHistoryRow* Row(long item) const;

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    void SizeColumns();

    HistoryReader& m_history;
    int64_t m_newestId = 0;
    // A few pages, the last used kept: scrolling back and forth reads nothing again.
    mutable std::map<int64_t, std::vector<UpdateHistoryRow>> m_pages;
    mutable std::deque<int64_t> m_pageOrder;
};

// A history time as the window shows it: local, with the zone.
wxString HistoryDateText(const std::string& utc);
