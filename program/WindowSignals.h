#pragma once
// In window mode SIGTERM (a logout, a shutdown, a kill), SIGINT and SIGHUP do what "Stop After
// This Device" does: the device being written finishes (erase, write, verification, restart),
// the rest are stopped, and the window closes when the run has ended. With nothing being
// written the signal ends the program at once, as it always did.

#include <functional>
#include <memory>

#include <wx/event.h>
#include <wx/timer.h>

#include "program/InterruptRequest.h"

class WindowSignals : public wxEvtHandler {
public:
    // stopAfterCurrentDevice runs on the window's thread once a signal came; false when
    // nothing is being written.
    explicit WindowSignals(std::function<bool()> stopAfterCurrentDevice);
    ~WindowSignals() override;
    WindowSignals(const WindowSignals&) = delete;
    WindowSignals& operator=(const WindowSignals&) = delete;

private:
    void OnTimer(wxTimerEvent& event);

    std::function<bool()> m_stopAfterCurrentDevice;
    std::unique_ptr<InterruptRequest> m_request;
    wxTimer m_timer;
    bool m_stopping = false;
};
