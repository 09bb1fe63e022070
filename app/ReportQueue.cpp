#include "app/ReportQueue.h"

#include <utility>

#include "app/LogFile.h"

ReportQueue::ReportQueue() : m_thread(&ReportQueue::Run, this) {}

ReportQueue::~ReportQueue() { Stop(); }

void ReportQueue::Post(std::function<void()> handling) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stop) return;
        m_pending.push_back(std::move(handling));
        ++m_postedCount;
    }
    m_wake.notify_one();
}

void ReportQueue::Drain() {
    std::unique_lock<std::mutex> hold(m_lock);
    const uint64_t posted = m_postedCount;
    m_handled.wait(hold, [&] { return m_handledCount >= posted; });
}

void ReportQueue::Stop() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void ReportQueue::Run() {
    // What the engine logs while it handles a report (a failed update, once, whole) goes to
    // the program's log at once, as the worker's own lines do.
    LogFile::WriteFromThisThread();
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_stop || !m_pending.empty(); });
        if (m_pending.empty()) break;  // stopped, and everything queued was handled
        std::function<void()> handling = std::move(m_pending.front());
        m_pending.pop_front();
        hold.unlock();
        handling();
        hold.lock();
        ++m_handledCount;
        m_handled.notify_all();
    }
}
