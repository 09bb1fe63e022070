/*
 * Runs waits against a time value that moves only when a wait ends unsatisfied or a pass is taken.
 * Sleep and WaitFor both start in Begin, which records the wait and picks one of three ways to run
 * it: at once, held, or in real time. A held wait polls TakePass until a test thread calls Pass,
 * while the other two move the time through Advance. m_lock guards all the shared state and is not
 * recursive, so the helpers that take it must be called without it.
 */
#include "tests/support/FakeClock.h"

#include <thread>

namespace {
// How often a held wait looks for its pass; real time, as the test runs in real time.
const std::chrono::milliseconds kHeldPoll{2};
}  // namespace

Clock::TimePoint FakeClock::Now() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_now;
}

// Only records the limit and works out its end; the time stays put. A 500 ms limit is reached
// after two 250 ms waits have run out.
Clock::TimePoint FakeClock::Start(const Deadline& limit) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_limits.push_back({limit.name, limit.ms});
    return m_now + limit.Duration();
}

void FakeClock::Sleep(const Deadline& wait) {
    std::chrono::milliseconds realSpan{0};
    const Kind kind = Begin(wait, realSpan);
    if (kind == Kind::kRealTime) std::this_thread::sleep_for(realSpan);
    // A held wait must not come through here, since TakePass already adds the span and the time
    // would move twice.
    if (kind != Kind::kHeld) return Advance(wait);
    Mark(wait, +1);
    while (!TakePass(wait)) std::this_thread::sleep_for(kHeldPoll);
    Mark(wait, -1);
}

bool FakeClock::WaitFor(const Deadline& wait, std::unique_lock<std::mutex>& hold, std::condition_variable& signal,
                        const std::function<bool()>& done) {
    std::chrono::milliseconds realSpan{0};
    const Kind kind = Begin(wait, realSpan);
    if (kind != Kind::kHeld) {
        // At once means the condition is asked a single time. If it is false, a 250 ms wait adds
        // 250 ms and returns false; if it is true, the time does not move.
        const bool ended = kind == Kind::kRealTime ? signal.wait_for(hold, realSpan, done) : done();
        if (!ended) Advance(wait);
        return ended;
    }
    // A condition that already holds ends the wait before it counts as under way, so Waiting never
    // shows it and no pass is used up.
    if (done()) return true;
    Mark(wait, +1);
    bool passed = false;
    while (!passed && !done()) {
        passed = TakePass(wait);
        // Waiting on the signal releases the caller's lock, so other threads can change what done
        // looks at. The short poll is needed because Pass does not notify the signal.
        if (!passed) signal.wait_for(hold, kHeldPoll);
    }
    Mark(wait, -1);
    return done();
}

void FakeClock::Hold(const Deadline& wait) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Holding a name again keeps the passes it already has, as emplace leaves an existing entry
    // alone.
    m_passes.emplace(wait.name, 0);
}

void FakeClock::RunInRealTime(const Deadline& wait) { RunInRealTime(wait, wait.Duration()); }

void FakeClock::RunInRealTime(const Deadline& wait, std::chrono::milliseconds realSpan) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_realTime[wait.name] = realSpan;
}

void FakeClock::Pass(const Deadline& wait) {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto held = m_passes.find(wait.name);
    if (held != m_passes.end()) ++held->second;
}

int FakeClock::Waiting(const Deadline& wait) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_waiting.find(wait.name);
    return found == m_waiting.end() ? 0 : found->second;
}

int FakeClock::Waits(const Deadline& wait) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return Count(m_waits, wait);
}

int FakeClock::Limits(const Deadline& limit) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return Count(m_limits, limit);
}

std::vector<long> FakeClock::SpansOf(const std::string& name) const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<long> spans;
    for (const Record& record : m_waits)
        if (record.name == name) spans.push_back(record.ms);
    return spans;
}

std::chrono::milliseconds FakeClock::Elapsed() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start);
}

FakeClock::Kind FakeClock::Begin(const Deadline& wait, std::chrono::milliseconds& realSpan) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waits.push_back({wait.name, wait.ms});
    // Held is looked up first, so it wins over real time for a name that has both. The choice is
    // made once, and a later Hold affects only waits that begin after it.
    if (m_passes.count(wait.name) > 0) return Kind::kHeld;
    const auto real = m_realTime.find(wait.name);
    if (real == m_realTime.end()) return Kind::kAtOnce;
    realSpan = real->second;
    return Kind::kRealTime;
}

void FakeClock::Mark(const Deadline& wait, int change) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting[wait.name] += change;
}

bool FakeClock::TakePass(const Deadline& wait) {
    std::lock_guard<std::mutex> hold(m_lock);
    int& passes = m_passes[wait.name];
    if (passes == 0) return false;
    --passes;
    m_now += wait.Duration();
    return true;
}

void FakeClock::Advance(const Deadline& wait) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_now += wait.Duration();
}

int FakeClock::Count(const std::vector<Record>& records, const Deadline& deadline) {
    int count = 0;
    for (const Record& record : records)
        if (record.name == deadline.name && record.ms == deadline.ms) ++count;
    return count;
}
