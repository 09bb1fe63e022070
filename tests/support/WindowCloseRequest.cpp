/*
 * Walks the direct children of the X root window, picks those whose process id property matches,
 * and sends each a close message. The result tells only that a message was sent; the program may
 * still be closing, or decline, after the call returns.
 */
#include "tests/support/WindowCloseRequest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The process that owns window, from the _NET_WM_PID property the toolkit sets; -1 if none.
long OwnerPid(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    // Xlib hands over 32-bit property items as an array of long, even where long has 64 bits,
    // hence the cast below. The type, format and count are checked before the data is read.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

}  // namespace

bool RequestWindowClose(pid_t pid) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool sent = false;
    // Without a window manager the program's top-level windows are the root's own children.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            if (OwnerPid(display, children[i], pidAtom) != pid) continue;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask the message goes to the client that created the window. The
            // send stands left of the || so that it still runs for later windows once sent is
            // true.
            sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0 || sent;
        }
        if (children) XFree(children);
    }
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}
