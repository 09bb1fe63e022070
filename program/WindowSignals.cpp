#include "program/WindowSignals.h"

#include <signal.h>

#include <utility>

#include <wx/log.h>

namespace {
// How often the flag the signal handler raises is looked at.
const int kSignalLookMs = 100;
}  // namespace

WindowSignals::WindowSignals(std::function<bool()> stopAfterCurrentDevice)
    : m_stopAfterCurrentDevice(std::move(stopAfterCurrentDevice)),
      m_request(std::make_unique<InterruptRequest>()),
      m_timer(this) {
    Bind(wxEVT_TIMER, &WindowSignals::OnTimer, this);
    m_timer.Start(kSignalLookMs);
}

WindowSignals::~WindowSignals() { m_timer.Stop(); }

void WindowSignals::OnTimer(wxTimerEvent&) {
    if (m_stopping || !m_request->Requested()) return;
    const int signal = m_request->Signal();
    if (m_stopAfterCurrentDevice()) {
        wxLogMessage("Signal %d: the updates stop after the device being written, then the program ends", signal);
        m_stopping = true;  // further signals change nothing: the write goes on
        return;
    }
    // Nothing is being written: the signal does what it did before its handler was installed.
    wxLogMessage("Signal %d: the program ends", signal);
    m_timer.Stop();
    m_request.reset();
    raise(signal);
}
