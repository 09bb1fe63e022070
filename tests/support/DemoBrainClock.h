#pragma once
// The demo's brain acts on a thread of its own, in real time: it leaves for its DFU boot
// loader, restarts, and shows a device's new version a moment after its bootloader session
// ended. The worker's looks for it, the settle after opening the link and its pauses for the
// devices' restarts and the questions whether a device is back therefore run in real time (the restart pauses only as long as the demo
// brain needs); its other pauses take no time, and an idle check comes every 2 s as in the
// program.

#include <chrono>

#include "comm/LinkTimings.h"
#include "tests/support/FakeClock.h"

inline void WatchTheDemoBrainInRealTime(FakeClock& clock) {
    for (const Deadline& look : {kIdleWaitMs, kDfuWaitStepMs, kSerialReturnStepMs, kLinkOpenSettleMs})
        clock.RunInRealTime(look);
    for (const Deadline& restart :
         {kAfterSerialReturnPauseMs, kControllerEndPauseMs, kPortDeviceEndPauseMs, kReturnQueryPauseMs})
        clock.RunInRealTime(restart, std::chrono::milliseconds(200));
}
