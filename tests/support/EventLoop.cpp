#include "tests/support/EventLoop.h"

#include <thread>

#include <wx/app.h>

namespace {
// Enough rounds for a chain of events that queue more events; bounded so a window that keeps
// asking to be redrawn cannot keep a test here for ever.
const int kMaxRounds = 200;
}  // namespace

void PumpEvents() {
    for (int round = 0; round < kMaxRounds; ++round) {
        bool worked = false;
        for (int native = 0; native < kMaxRounds && wxTheApp->Pending(); ++native) {
            wxTheApp->Dispatch();
            worked = true;
        }
        if (wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            worked = true;
        }
        worked = wxTheApp->ProcessIdle() || worked;
        if (!worked) return;
    }
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        PumpEvents();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
