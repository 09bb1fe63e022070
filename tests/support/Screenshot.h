#pragma once
// Pictures of windows on the X display, for the README.

#include <string>

class wxWindow;

// Waits until the window is laid out and drawn, then cuts its rectangle out of the whole screen into path (PNG).
bool Shoot(wxWindow* window, const std::string& path);
