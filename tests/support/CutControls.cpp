#include "tests/support/CutControls.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/control.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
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

void Collect(wxWindow* window, std::vector<std::string>& cut) {
    const wxSize room = window->GetClientSize();
    // A notebook sizes its pages to its page area itself; GTK tells their place from the
    // notebook's border, not from its client area.
    const bool pages = dynamic_cast<wxBookCtrlBase*>(window) != nullptr;
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) continue;
        // The frame keeps these outside its client area, and sizes them itself.
        if (dynamic_cast<wxStatusBar*>(child) || dynamic_cast<wxMenuBar*>(child)) continue;
        const wxRect rect = child->GetRect();
        const wxSize needed = child->GetBestSize();
        // A line is drawn to whatever length the layout gives it.
        const bool sized = dynamic_cast<wxStaticLine*>(child) != nullptr ||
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
