#pragma once
// The store's own lock for one operation (inside the store only).

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include <sqlite3.h>

#include <wx/thread.h>

#include "lib/error/Error.h"
#include "store/FirmwareStore.h"
#include "store/StoreRefusal.h"

// Polls instead of using a timed mutex: the thread checker cannot see a timed mutex's wait
// (and then calls every unlock a bad one), and a millisecond's grain is plenty here.
inline bool LockBefore(std::unique_lock<std::mutex>& hold, std::chrono::steady_clock::time_point deadline) {
    while (!hold.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Holds the store's lock for one operation, waiting no longer than the calling thread may,
// and lets SQLite wait for other connections only for what is left of that time.
class FirmwareStore::Session {
public:
    explicit Session(FirmwareStore& store) : m_store(store), m_hold(store.m_lock, std::defer_lock) {
        using Clock = std::chrono::steady_clock;
        const auto patience = std::chrono::milliseconds(wxIsMainThread() ? kWindowStoreWaitMs : kStoreBusyTimeoutMs);
        const auto deadline = Clock::now() + patience;
        if (!LockBefore(m_hold, deadline)) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        store.m_busyWaitMs = static_cast<int>(std::max<long long>(left, 1));
        if (store.m_db) sqlite3_busy_timeout(store.m_db, store.m_busyWaitMs);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // STORE_OK when the file can be used, after opening it now if it was busy before.
    int Ready() {
        if (!m_hold.owns_lock()) return STORE_BUSY;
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
    std::unique_lock<std::mutex> m_hold;
};
