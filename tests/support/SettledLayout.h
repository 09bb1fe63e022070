#pragma once
// Waiting until the toolkit has finished laying out a window. A window that grows asks the X
// server for its new size and is laid out again only when the server's answer comes back,
// which under load can be long after the events queued now have been handled: an answer to
// an earlier request can even lay it out at its old size meanwhile. A test that judges what
// the user sees waits for this instead of pumping events.

#include <chrono>

class wxTopLevelWindow;

// Runs the event loop until the window's size is the same in the toolkit's every stage (as
// laid out, as allocated by GTK, as configured by the X server) and stays so over a whole
// frame with every request answered; false when timeout passed first.
bool WaitForLayout(wxTopLevelWindow* window, std::chrono::milliseconds timeout = std::chrono::seconds(10));
