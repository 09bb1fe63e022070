#pragma once
// The running program's side of a second start: listens on the Unix socket beside the
// single-instance lock and, for every connection, brings the main window to the front
// and answers that it did. Runs on the window's thread: the toolkit's event loop is
// GLib's, which dispatches the socket service's connections.

#include <functional>
#include <string>

typedef struct _GSocketService GSocketService;
typedef struct _GSocketConnection GSocketConnection;
typedef struct _GObject GObject;

class WindowRaiseServer {
public:
    // raise brings the window to the front. A socket file left by an earlier run is
    // replaced: the caller holds the lock, so no other copy uses it.
    WindowRaiseServer(const std::string& socketPath, std::function<void()> raise);
    ~WindowRaiseServer();
    WindowRaiseServer(const WindowRaiseServer&) = delete;
    WindowRaiseServer& operator=(const WindowRaiseServer&) = delete;

    // Whether the socket is listening; a second start then shows its own message instead.
    bool Listening() const { return m_listening; }

private:
    static int OnIncoming(GSocketService* service, GSocketConnection* connection, GObject* source, void* self);

    std::function<void()> m_raise;
    GSocketService* m_service = nullptr;
    bool m_listening = false;
};
