#include "tests/support/CutControls.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/control.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/scrolwin.h>
#include <wx/statline.h>
#include <wx/statusbr.h>
#include <wx/window.h>

namespace {

// Room a list's cell takes beside its text.
constexpr int kCellPadding = 8;
// Items looked at in each list: those on its first screen and more.
constexpr long kItemsLooked = 50;

// A report list's columns, each as wide as its heading and its texts, and all of them inside
// the list: a column that is cut or that only a sideways scroll shows.
void CollectColumns(wxListCtrl* list, std::vector<std::string>& cut) {
    if (!list->InReportView()) return;
    int right = 0;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, heading);
        const int width = list->GetColumnWidth(column);
        int needed = list->GetTextExtent(heading.GetText()).x;
        for (long item = 0; item < std::min<long>(list->GetItemCount(), kItemsLooked); ++item)
            needed = std::max(needed, list->GetTextExtent(list->GetItemText(item, column)).x);
        right += width;
        if (width < needed + kCellPadding)
            cut.push_back(heading.GetText().utf8_string() + " (column narrower than its text)");
        else if (right > list->GetClientSize().x)
            cut.push_back(heading.GetText().utf8_string() + " (column outside its list)");
    }
}

// A window that scrolls holds its children in its whole virtual area, which its scroll bars
// reach: a child outside the part in view is still within reach.
wxSize Room(wxWindow* window, std::vector<std::string>& cut) {
    auto* scrolled = dynamic_cast<wxScrollHelperBase*>(window);
    if (!scrolled) return window->GetClientSize();
    const wxSize whole = window->GetVirtualSize();
    const wxSize shown = window->GetClientSize();
    int stepX = 0, stepY = 0;
    scrolled->GetScrollPixelsPerUnit(&stepX, &stepY);
    if ((whole.x > shown.x && stepX == 0) || (whole.y > shown.y && stepY == 0))
        cut.push_back(window->GetName().utf8_string() + " (larger than its window, and does not scroll)");
    return whole;
}

wxRect PlaceIn(wxWindow* window, wxWindow* child) {
    wxRect rect = child->GetRect();
    if (auto* scrolled = dynamic_cast<wxScrollHelperBase*>(window))
        rect.SetPosition(scrolled->CalcUnscrolledPosition(rect.GetPosition()));
    return rect;
}

void Collect(wxWindow* window, std::vector<std::string>& cut) {
    const wxSize room = Room(window, cut);
    // A notebook sizes its pages to its page area itself; GTK tells their place from the
    // notebook's border, not from its client area.
    const bool pages = dynamic_cast<wxBookCtrlBase*>(window) != nullptr;
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) continue;
        // The frame keeps these outside its client area, and sizes them itself.
        if (dynamic_cast<wxStatusBar*>(child) || dynamic_cast<wxMenuBar*>(child)) continue;
        // The scroll bars of a scrolled window are its own, drawn where it puts them.
        if (dynamic_cast<wxScrollBar*>(child)) continue;
        const wxRect rect = PlaceIn(window, child);
        const wxSize needed = child->GetBestSize();
        // A line is drawn to whatever length the layout gives it; a window that scrolls shows
        // its contents in any size (Room checks that its scroll bars reach them).
        const bool sized = dynamic_cast<wxStaticLine*>(child) != nullptr ||
                           dynamic_cast<wxScrollHelperBase*>(child) != nullptr ||
                           (rect.width >= needed.x && rect.height >= needed.y);
        const bool inside =
            pages || (rect.x >= 0 && rect.y >= 0 && rect.GetRight() < room.x && rect.GetBottom() < room.y);
        if (!sized || !inside) {
            const auto* control = dynamic_cast<wxControl*>(child);
            cut.push_back((control ? control->GetLabelText() : child->GetName()).utf8_string() + " (" +
                          (sized ? "outside its window" : "smaller than its text") + ")");
        }
        if (auto* list = dynamic_cast<wxListCtrl*>(child)) CollectColumns(list, cut);
        Collect(child, cut);
    }
}

}  // namespace

std::vector<std::string> CutControls(wxWindow* window) {
    std::vector<std::string> cut;
    Collect(window, cut);
    return cut;
}
