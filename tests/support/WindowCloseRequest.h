#pragma once
// Closes another program's window as a window manager's close box does. No window manager
// runs under Xvfb, so a test sends the WM_DELETE_WINDOW message itself.

#include <sys/types.h>

// Sends WM_DELETE_WINDOW to every top-level window of the process pid on the X display of
// DISPLAY; false when it has none there (or the display cannot be opened).
bool RequestWindowClose(pid_t pid);
