/*
 * Walks the tree of child windows and compares each child's rectangle with its best size and with
 * its parent's client area.
 */
#include "tests/support/CutControls.h"

#include <wx/control.h>
#include <wx/menu.h>
#include <wx/statline.h>
#include <wx/statusbr.h>
#include <wx/window.h>

namespace {

void Collect(wxWindow* window, std::vector<std::string>& cut) {
    const wxSize room = window->GetClientSize();
    for (wxWindow* child : window->GetChildren()) {
        // Skipping a hidden child skips everything inside it too.
        if (child->IsTopLevel() || !child->IsShown()) continue;
        // The frame keeps these outside its client area, and sizes them itself.
        if (dynamic_cast<wxStatusBar*>(child) || dynamic_cast<wxMenuBar*>(child)) continue;
        const wxRect rect = child->GetRect();
        const wxSize needed = child->GetBestSize();
        // A line is drawn to whatever length the layout gives it.
        const bool sized = dynamic_cast<wxStaticLine*>(child) != nullptr ||
                           (rect.width >= needed.x && rect.height >= needed.y);
        // GetRight and GetBottom name the last pixel inside the rectangle: in a client area 100
        // wide, a child at x 90 with width 10 ends at 99 and fits, while width 11 ends at 100 and
        // is cut.
        const bool inside = rect.x >= 0 && rect.y >= 0 && rect.GetRight() < room.x && rect.GetBottom() < room.y;
        if (!sized || !inside) {
            const auto* control = dynamic_cast<wxControl*>(child);
            // A child that fails both tests is reported once, as smaller than its text.
            cut.push_back((control ? control->GetLabelText() : child->GetName()).utf8_string() + " (" +
                          (sized ? "outside its window" : "smaller than its text") + ")");
        }
        Collect(child, cut);
    }
}

}  // namespace

std::vector<std::string> CutControls(wxWindow* window) {
    std::vector<std::string> cut;
    Collect(window, cut);
    return cut;
}
