#pragma once
// Ctrl-C (SIGINT), SIGTERM (a logout, a shutdown, a kill) and SIGHUP (the terminal or the
// session went away) while an update runs: the signal handler only raises a flag, and the
// loop that polls it asks the engine to stop after the current device. A device being
// written must never be left half written by an interrupt.

class InterruptRequest {
public:
    // Installs the handlers; the destructor puts the earlier ones back.
    InterruptRequest();
    ~InterruptRequest();
    InterruptRequest(const InterruptRequest&) = delete;
    InterruptRequest& operator=(const InterruptRequest&) = delete;

    // Whether a signal came since the handlers were installed.
    bool Requested() const;
    // The last signal that came (0: none).
    int Signal() const;
};
