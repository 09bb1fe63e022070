#pragma once
// The store's own lock for one operation (inside the store only).

#include <algorithm>
#include <chrono>
#include <mutex>

#include <sqlite3.h>

#include <wx/thread.h>

#include "lib/error/Error.h"
#include "store/FirmwareStore.h"
#include "store/StoreRefusal.h"

// Holds the store's lock for one operation, waiting no longer than the calling thread may,
// and lets SQLite wait for other connections only for what is left of that time. The lock is
// a flag under a plain mutex rather than a timed mutex: the thread checker cannot see a timed
// mutex's wait (and then calls every unlock a bad one).
class FirmwareStore::Session {
public:
    explicit Session(FirmwareStore& store) : m_store(store) {
        Clock& clock = store.m_clock;
        const Deadline& patience = wxIsMainThread() ? kWindowStoreWaitMs : kStoreBusyTimeoutMs;
        const Clock::TimePoint deadline = clock.Start(patience);
        {
            std::unique_lock<std::mutex> guard(store.m_lockGuard);
            if (!clock.WaitFor(patience, guard, store.m_lockFreed, [&store] { return !store.m_locked; })) return;
            store.m_locked = m_owned = true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now()).count();
        store.m_busyWaitMs = static_cast<int>(std::max<long long>(left, 1));
        if (store.m_db) sqlite3_busy_timeout(store.m_db, store.m_busyWaitMs);
    }
    ~Session() {
        if (!m_owned) return;
        {
            std::lock_guard<std::mutex> guard(m_store.m_lockGuard);
            m_store.m_locked = false;
        }
        m_store.m_lockFreed.notify_all();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // STORE_OK when the file can be used, after opening it now if it was busy before.
    int Ready() {
        if (!m_owned) return STORE_BUSY;
        switch (m_store.m_state) {
            case State::Ready: return m_store.OpenFileStillAtPath() ? STORE_OK : m_store.ReopenMovedFile();
            case State::Pending: return m_store.Prepare();
            default: return STORE_NONE;
        }
    }
    // Success when the file can be used; otherwise why not, made before trying anything.
    Error Usable() {
        const int ready = Ready();
        return ready == STORE_OK ? Error() : m_store.NotReadyRefusal(ready).Within(kReachingStoreStep);
    }

private:
    FirmwareStore& m_store;
    bool m_owned = false;
};
