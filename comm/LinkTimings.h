#pragma once
// Every deliberate pause and limit of the brain link, in one place, each named for the
// clock it is waited on (lib/clock/Clock.h). The serial time-outs that bound each read and
// write live with the port (lib/serial/SerialPort.h).

#include "lib/clock/Clock.h"

// After the "q" that opens the link: lets a bootloader left running end its session
// before the stale bytes are purged.
inline constexpr Deadline kLinkOpenSettleMs{"kLinkOpenSettleMs", 150};
// Between two empty one-byte reads of an acknowledgement.
inline constexpr Deadline kAckRetryPauseMs{"kAckRetryPauseMs", 150};
// Before each one-byte read of a bootloader start's answer: the brain answers once it
// has reached the bootloader behind it.
inline constexpr Deadline kBootloaderStartPauseMs{"kBootloaderStartPauseMs", 150};
// Between the erase command and its acknowledgement: erasing takes the device this long.
inline constexpr Deadline kErasePauseMs{"kErasePauseMs", 1000};

// The brain link worker and its jobs.
// Idle worker: how long it waits for a job before it checks the brain for changes.
inline constexpr Deadline kIdleWaitMs{"kIdleWaitMs", 2000};
// Scan: version query attempts, and the pause after a failed one.
inline constexpr int kScanAttempts = 3;
inline constexpr Deadline kScanRetryPauseMs{"kScanRetryPauseMs", 500};
// Brain update: waiting for the DFU boot loader to appear (the longer limit when the USB
// library was missing at start, as its absence may be temporary), the pause before the
// download, the wait for the serial port to return and the pause after it.
inline constexpr Deadline kDfuWaitStepMs{"kDfuWaitStepMs", 250};
inline constexpr Deadline kDfuWaitLimitMs{"kDfuWaitLimitMs", 30000};
inline constexpr Deadline kDfuWaitLimitNoDriverMs{"kDfuWaitLimitNoDriverMs", 120000};
inline constexpr Deadline kDfuDownloadPauseMs{"kDfuDownloadPauseMs", 500};
inline constexpr Deadline kSerialReturnStepMs{"kSerialReturnStepMs", 250};
inline constexpr Deadline kSerialReturnLimitMs{"kSerialReturnLimitMs", 30000};
inline constexpr Deadline kAfterSerialReturnPauseMs{"kAfterSerialReturnPauseMs", 2000};
// Controller and port-device updates: the pause after the closing "q" while the device
// restarts into its new program.
inline constexpr Deadline kControllerEndPauseMs{"kControllerEndPauseMs", 2000};
inline constexpr Deadline kPortDeviceEndPauseMs{"kPortDeviceEndPauseMs", 2500};
inline constexpr int kBootloaderStartTries = 3;
// After that pause: how often the brain is asked whether the device is back, and the pause
// between two questions.
inline constexpr int kReturnQueryAttempts = 4;
inline constexpr Deadline kReturnQueryPauseMs{"kReturnQueryPauseMs", 1000};
