#pragma once
// A clock for tests: a wait ends at once and moves the clock's time on by its span, and
// every wait and limit is kept by name and value, so that a test proves which deadline was
// waited for without spending it. A wait the test holds blocks instead (its condition, a
// stop say, still ends it) until the test lets it pass: the worker's idle wait, for one,
// would otherwise turn into a loop of idle checks. The time is shared by every thread
// that uses the clock. Where the simulated hardware acts on its own in real time (the demo's
// brain restarting), the polling waits that watch for it can be run in real time instead.

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lib/clock/Clock.h"

class FakeClock final : public Clock {
public:
    TimePoint Now() override;
    TimePoint Start(const Deadline& limit) override;
    void Sleep(const Deadline& wait) override;
    bool WaitFor(const Deadline& wait, std::unique_lock<std::mutex>& hold, std::condition_variable& signal,
                 const std::function<bool()>& done) override;

    // Waits of this name no longer end at once but when Pass lets them.
    void Hold(const Deadline& wait);
    // Waits of this name last their span, or realSpan, in real time (their condition still
    // ends them); the clock's time moves on by their span.
    void RunInRealTime(const Deadline& wait);
    void RunInRealTime(const Deadline& wait, std::chrono::milliseconds realSpan);
    // Lets one held wait of this name, the one under way or else the next, end as if its
    // span had passed; nothing when waits of the name are not held.
    void Pass(const Deadline& wait);

    // How many held waits of this name are under way.
    int Waiting(const Deadline& wait) const;
    // How many waits, or limits, were begun with exactly this name and span.
    int Waits(const Deadline& wait) const;
    int Limits(const Deadline& limit) const;
    // The spans of every wait begun under this name (for spans a device chooses).
    std::vector<long> SpansOf(const std::string& name) const;
    // The clock's time passed since it was made.
    std::chrono::milliseconds Elapsed() const;

private:
    struct Record {
        std::string name;
        long ms;
    };
    enum class Kind { kAtOnce, kHeld, kRealTime };
    // Records the wait and says how it runs (and for how long in real time).
    Kind Begin(const Deadline& wait, std::chrono::milliseconds& realSpan);
    // Counts a held wait as under way (+1) or ended (-1).
    void Mark(const Deadline& wait, int change);
    // Takes a pass for a held wait and moves the time on; false when there is none yet.
    bool TakePass(const Deadline& wait);
    void Advance(const Deadline& wait);
    static int Count(const std::vector<Record>& records, const Deadline& deadline);

    mutable std::mutex m_lock;
    const TimePoint m_start = TimePoint() + std::chrono::hours(1);
    TimePoint m_now = m_start;
    std::vector<Record> m_waits;
    std::vector<Record> m_limits;
    std::map<std::string, int> m_passes;  // held names, and the passes given and not yet taken
    std::map<std::string, int> m_waiting;
    std::map<std::string, std::chrono::milliseconds> m_realTime;  // names run in real time, and how long
};
