#pragma once
// Finds what a user cannot read in full: a control shown smaller than its text needs, or
// reaching past the area of the window that holds it (for a window that scrolls, its whole
// scrolled area, when its scroll bars reach it); a list column narrower than its heading or
// its texts, or one that only a sideways scroll shows.

#include <string>
#include <vector>

class wxWindow;

// The labels of the shown controls inside window (itself excluded) that are cut; dialogs
// and other top-level windows among its children are left out.
std::vector<std::string> CutControls(wxWindow* window);
