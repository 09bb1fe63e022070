#pragma once
// Every deliberate wait of the program, and every limit it measures time against, goes
// through a Clock and names its deadline. The program uses the system's clock; tests use a
// clock that runs a wait at once and keeps which deadline was waited for, so that a test of
// a 30 s limit proves the limit without spending it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// A named span of time: what a pause or a limit is called and how long it lasts.
struct Deadline {
    const char* name;
    long ms;
    std::chrono::milliseconds Duration() const { return std::chrono::milliseconds(ms); }
};

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint Now() = 0;
    // The moment the limit runs out when it starts now.
    virtual TimePoint Start(const Deadline& limit) = 0;
    // Waits the whole span.
    virtual void Sleep(const Deadline& wait) = 0;
    // Waits the span on signal, whose mutex hold locks, ending early once done() holds
    // after a notification; returns done() at the end.
    virtual bool WaitFor(const Deadline& wait, std::unique_lock<std::mutex>& hold, std::condition_variable& signal,
                         const std::function<bool()>& done) = 0;
};

// The steady clock of the system, shared by the whole program.
Clock& SystemClock();
