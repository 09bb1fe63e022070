#pragma once
// One thread on which the engine handles what the brain link worker and the web downloader
// report, in the order they reported it. A report only queues work and returns, so whoever
// reports never runs the engine's handling (nor the engine's calls back into the worker)
// on its own thread, and every report is handled by one thread, one after the other.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class ReportQueue {
public:
    ReportQueue();
    // Handles what is still queued, then ends the thread.
    ~ReportQueue();
    ReportQueue(const ReportQueue&) = delete;
    ReportQueue& operator=(const ReportQueue&) = delete;

    // Queues handling to run on the queue's thread after everything queued before it. Never
    // blocks. Once the queue has stopped, handling is dropped.
    void Post(std::function<void()> handling);
    // Returns once everything queued before the call has been handled. Not from the queue's
    // own thread.
    void Drain();
    // Handles what is queued, then ends the thread; later posts are dropped.
    void Stop();

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;     // something was queued, or the queue stops
    std::condition_variable m_handled;  // m_handledCount grew
    std::deque<std::function<void()>> m_pending;
    uint64_t m_postedCount = 0;
    uint64_t m_handledCount = 0;
    bool m_stop = false;
    std::thread m_thread;  // declared last: it starts once everything above exists
};
