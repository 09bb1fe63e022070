#pragma once
// The running program's side of a second start: listens on the Unix socket beside the
// single-instance lock and, for every connection, brings the main window to the front
// and answers that it did. Runs on the window's thread through the toolkit's socket events.

#include <functional>
#include <string>

#include <wx/event.h>

class wxSocketServer;
class wxSocketEvent;

class WindowRaiseServer : public wxEvtHandler {
public:
    // raise brings the window to the front. A socket file left by an earlier run is
    // replaced: the caller holds the lock, so no other copy uses it.
    WindowRaiseServer(const std::string& socketPath, std::function<void()> raise);
    ~WindowRaiseServer() override;

    // Whether the socket is listening; a second start then shows its own message instead.
    bool Listening() const;

private:
    void OnConnection(wxSocketEvent& event);

    std::function<void()> m_raise;
    wxSocketServer* m_server = nullptr;
};
