#pragma once
// How the engine queues an event to the window (or the console), from any thread.

#include <wx/event.h>

template <typename Fill>
void PostEvent(wxEvtHandler* window, const wxEventType& type, Fill fill) {
    auto* event = new wxThreadEvent(type, 0);
    fill(*event);
    wxQueueEvent(window, event);
}

inline void PostEvent(wxEvtHandler* window, const wxEventType& type) {
    PostEvent(window, type, [](wxThreadEvent&) {});
}
