#pragma once
// Every wait of the USB DFU path, each with its deadline.

#include "lib/clock/Clock.h"

// One control transfer on endpoint 0. A device that stops answering must not hold the
// brain link worker forever behind the modal progress dialog.
inline constexpr Deadline kControlTransferTimeoutMs{"kControlTransferTimeoutMs", 5000};

// Total time one DFU block may keep the device in DNLOAD_SYNC or DNBUSY, the device's
// requested poll waits included. Erasing the whole application area, the slowest step a
// boot loader takes, needs a few seconds; a person waits about half a minute for a step
// before taking the robot for broken.
inline constexpr Deadline kDfuBusyLimitMs{"kDfuBusyLimitMs", 30000};
