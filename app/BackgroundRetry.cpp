/*
 * Start hands a new thread to Run, which alternates a timed wait with an attempt, and Stop wakes
 * that wait and joins; m_lock guards both flags and the thread handle. Once Stop has run, m_stop
 * stays set, so a later Start is refused.
 */
#include "app/BackgroundRetry.h"

#include <utility>

BackgroundRetry::BackgroundRetry(const Deadline& interval, std::function<bool()> attempt, Clock& clock)
    : m_interval(interval), m_attempt(std::move(attempt)), m_clock(clock) {}

BackgroundRetry::~BackgroundRetry() { Stop(); }

bool BackgroundRetry::Start() {
    std::thread finished;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_running || m_stop) return false;
        m_running = true;
        finished = std::move(m_thread);
        m_thread = std::thread(&BackgroundRetry::Run, this);
    }
    if (finished.joinable()) finished.join();  // a thread whose retries already succeeded
    return true;
}

void BackgroundRetry::Stop() {
    // The handle is moved out so that the join happens without m_lock, which Run needs to leave
    // its loop.
    std::thread thread;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable()) thread.join();
}

void BackgroundRetry::Run() {
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_clock.WaitFor(m_interval, hold, m_wake, [this] { return m_stop; })) {
        // Unlocked so that Stop can set m_stop while an attempt runs.
        hold.unlock();
        const bool done = m_attempt();
        hold.lock();
        if (done) break;
    }
    m_running = false;
}
