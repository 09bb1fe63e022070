#pragma once
// Every wait of the USB DFU path, each with its deadline.

#include "lib/clock/Clock.h"

// One control transfer on endpoint 0. A device that stops answering must not hold the
// brain link worker forever behind the modal progress dialog.
inline constexpr Deadline kControlTransferTimeoutMs{"kControlTransferTimeoutMs", 5000};

// Total time one DFU block may keep the device in DNLOAD_SYNC or DNBUSY, the device's
// requested poll waits included. Generous: erasing the whole application area is the
// slowest step a boot loader takes.
inline constexpr Deadline kDfuBusyLimitMs{"kDfuBusyLimitMs", 60000};
