// The window's size: as large as its rows need, never larger than the screen's work area; a
// smaller window keeps everything but the rows in view and lets the rows scroll.
#include "gui/MainFrame.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

// The least room, in pixels at 1x, the rows keep in a window made small: about one row.
const int kLeastRowsWidth = 300;
const int kLeastRowsHeight = 90;

}  // namespace

wxRect MainFrame::WorkArea() const {
    const int shown = wxDisplay::GetFromWindow(this);
    return wxDisplay(shown == wxNOT_FOUND ? 0u : static_cast<unsigned>(shown)).GetClientArea();
}

void MainFrame::FitToContents() {
    m_rowsWindow->FitInside();
    // The size with every row in view, then the least one, with room for about one row.
    m_rowsWindow->SetMinSize(m_rowsWindow->GetSizer()->GetMinSize());
    wxSize full = GetSizer()->ComputeFittingWindowSize(this);
    m_rowsWindow->SetMinSize(FromDIP(wxSize(kLeastRowsWidth, kLeastRowsHeight)));
    wxSize least = GetSizer()->ComputeFittingWindowSize(this);
    least.IncTo(FromDIP(wxSize(kLeastFrameWidth, kLeastFrameHeight)));

    const wxRect area = WorkArea();
    // Rows that scroll take the width of their scroll bar beside them.
    if (full.y > area.height) full.x += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    full.DecTo(area.GetSize());
    least.DecTo(full);
    SetMinSize(least);
    SetSize(full);
    m_fittedSize = GetSize();

    // Grown, the window may reach past the edge of the screen: it moves back into view.
    wxRect shown = GetRect();
    shown.x = std::max(area.x, std::min(shown.x, area.GetRight() - shown.width + 1));
    shown.y = std::max(area.y, std::min(shown.y, area.GetBottom() - shown.height + 1));
    if (shown.GetPosition() != GetPosition()) Move(shown.GetPosition());
}

void MainFrame::RefitUnlessSizedByUser() {
    Layout();
    m_panel->Layout();
    m_rowsWindow->FitInside();
    // A window the user sized or maximized keeps its size: its rows scroll.
    if (GetSize() == m_fittedSize && !IsMaximized()) FitToContents();
}
