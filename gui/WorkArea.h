#pragma once
// The part of the screen a window may use: the display it is on, without the desktop's panels.

#include <wx/gdicmn.h>

class wxWindow;

// Of the display window is on, the first one while it is on none.
wxRect WorkAreaOf(const wxWindow* window);
// Moves window, when it reaches past an edge of its work area, back into it (as far as its size
// lets it).
void MoveIntoWorkArea(wxWindow* window);
