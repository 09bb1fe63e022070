#include "gui/WorkArea.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/window.h>

wxRect WorkAreaOf(const wxWindow* window) {
    const int shown = wxDisplay::GetFromWindow(window);
    return wxDisplay(shown == wxNOT_FOUND ? 0u : static_cast<unsigned>(shown)).GetClientArea();
}

void MoveIntoWorkArea(wxWindow* window) {
    const wxRect area = WorkAreaOf(window);
    const wxRect now = window->GetRect();
    wxPoint place = now.GetPosition();
    place.x = std::max(area.x, std::min(place.x, area.GetRight() - now.width + 1));
    place.y = std::max(area.y, std::min(place.y, area.GetBottom() - now.height + 1));
    if (place != now.GetPosition()) window->Move(place);
}
