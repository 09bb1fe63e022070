#pragma once
// The store's lock is held by the test's other threads while they do real work (the engine
// storing an image, the window reading the history): on a test's clock the waits for it run
// in real time, and end as soon as the lock is free, as they do in the program.

#include "store/FirmwareStore.h"
#include "tests/support/FakeClock.h"

inline void WaitForTheStoreInRealTime(FakeClock& clock) {
    for (const Deadline& wait : {kWindowStoreWaitMs, kStoreBusyTimeoutMs}) clock.RunInRealTime(wait);
}
