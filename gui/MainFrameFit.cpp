// The window's size: as large as its rows need, never larger than the screen's work area; a
// smaller window keeps everything but the rows in view and lets the rows scroll.
#include "gui/MainFrame.h"

#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "gui/WorkArea.h"

namespace {

// The least room, in pixels at 1x, the rows keep in a window made small: about one row.
const int kLeastRowsWidth = 300;
const int kLeastRowsHeight = 90;

}  // namespace

void MainFrame::FitToContents() {
    m_rowsWindow->FitInside();
    // The size with every row in view, then the least one, with room for about one row.
    m_rowsWindow->SetMinSize(m_rowsWindow->GetSizer()->GetMinSize());
    wxSize full = GetSizer()->ComputeFittingWindowSize(this);
    m_rowsWindow->SetMinSize(FromDIP(wxSize(kLeastRowsWidth, kLeastRowsHeight)));
    wxSize least = GetSizer()->ComputeFittingWindowSize(this);
    least.IncTo(FromDIP(wxSize(kLeastFrameWidth, kLeastFrameHeight)));

    const wxRect area = WorkAreaOf(this);
    // Rows that scroll take the width of their scroll bar beside them.
    if (full.y > area.height) full.x += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    full.DecTo(area.GetSize());
    least.DecTo(full);
    SetMinSize(least);
    SetSize(full);
    // The client area, not the whole window: the desktop may frame it in borders of another
    // size than first guessed, once the window is shown.
    m_fittedClientSize = GetClientSize();

    // Grown, the window may reach past the edge of the screen: it moves back into view.
    MoveIntoWorkArea(this);
}

void MainFrame::RefitUnlessSizedByUser() {
    Layout();
    m_panel->Layout();
    m_rowsWindow->FitInside();
    // A window the user sized or maximized keeps its size: its rows scroll.
    if (GetClientSize() == m_fittedClientSize && !IsMaximized()) FitToContents();
}
