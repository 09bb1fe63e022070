#include "tests/support/SettledLayout.h"

#include <gtk/gtk.h>

#include <algorithm>

#include <wx/toplevel.h>

#include "tests/support/EventLoop.h"

namespace {

// The window's size at each stage of the toolkit.
struct Stages {
    wxSize laidOut;     // what wxWidgets laid the window out at
    wxSize allocated;   // what GTK last allocated
    wxSize configured;  // what the X server last confirmed

    bool operator==(const Stages& other) const {
        return laidOut == other.laidOut && allocated == other.allocated && configured == other.configured;
    }
    bool Agree() const { return laidOut == allocated && allocated == configured; }
};

Stages StagesOf(wxTopLevelWindow* window) {
    GtkWidget* widget = window->GetHandle();
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GdkWindow* native = gtk_widget_get_window(widget);
    return {window->GetSize(), wxSize(allocation.width, allocation.height),
            native ? wxSize(gdk_window_get_width(native), gdk_window_get_height(native)) : wxDefaultSize};
}

void NoteFrame(GdkFrameClock*, gpointer framed) { *static_cast<bool*>(framed) = true; }

// Until the window's frame clock has gone through a whole frame (layout and painting). GTK
// holds the clock while a size it asked the X server for is unanswered, so the frame also
// means every such request made before has come back.
bool WaitForFrame(GtkWidget* widget, std::chrono::steady_clock::time_point deadline) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (!clock) return false;
    bool framed = false;
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(NoteFrame), &framed);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    PumpUntil([&] { return framed; }, std::max(left, std::chrono::milliseconds(0)));
    g_signal_handler_disconnect(clock, handler);
    return framed;
}

}  // namespace

bool WaitForLayout(wxTopLevelWindow* window, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    GtkWidget* widget = window->GetHandle();
    Stages before = StagesOf(window);
    for (;;) {
        if (!WaitForFrame(widget, deadline)) return false;
        // After a round trip the server's answers to every request so far are queued.
        gdk_display_sync(gtk_widget_get_display(widget));
        PumpEvents();
        const Stages after = StagesOf(window);
        if (after == before && after.Agree()) return true;
        before = after;
    }
}
