#pragma once
// Runs an attempt again on a thread of its own, at a fixed interval, until the attempt
// reports success or the object stops; the thread is joined, never left behind. Used for
// work that must not wait on the window's thread, such as reading a store that another
// program holds locked.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "lib/clock/Clock.h"

class BackgroundRetry {
public:
    // attempt runs on the retry thread, interval after the start and after each failed
    // attempt, waited on clock; true ends the retries.
    BackgroundRetry(const Deadline& interval, std::function<bool()> attempt, Clock& clock = SystemClock());
    ~BackgroundRetry();
    BackgroundRetry(const BackgroundRetry&) = delete;
    BackgroundRetry& operator=(const BackgroundRetry&) = delete;

    // Starts retrying unless that is already under way: true when it started now.
    bool Start();
    // Ends the retries and joins the thread; an attempt under way is finished first.
    void Stop();

private:
    void Run();

    const Deadline m_interval;
    const std::function<bool()> m_attempt;
    Clock& m_clock;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};
