/*
 * Implements Clock with the standard steady clock and thread waits, and hands out one shared
 * instance.
 */
#include "lib/clock/Clock.h"

#include <thread>

namespace {

class SteadyClock final : public Clock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    TimePoint Start(const Deadline& limit) override { return Now() + limit.Duration(); }
    void Sleep(const Deadline& wait) override { std::this_thread::sleep_for(wait.Duration()); }
    bool WaitFor(const Deadline& wait, std::unique_lock<std::mutex>& hold, std::condition_variable& signal,
                 const std::function<bool()>& done) override {
        // The mutex is released while waiting and held again on return, so done() runs with it
        // locked.
        return signal.wait_for(hold, wait.Duration(), done);
    }
};

}  // namespace

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}
