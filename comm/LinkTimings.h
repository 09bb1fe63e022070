#pragma once
// Every deliberate pause of the brain link, in milliseconds, in one place. The serial
// time-outs that bound each read and write live with the port (lib/serial/SerialPort.h).

// After the "q" that opens the link: lets a bootloader left running end its session
// before the stale bytes are purged.
inline constexpr int kLinkOpenSettleMs = 150;
// Between two empty one-byte reads of an acknowledgement.
inline constexpr int kAckRetryPauseMs = 150;
// Before each one-byte read of a bootloader start's answer: the brain answers once it
// has reached the bootloader behind it.
inline constexpr int kBootloaderStartPauseMs = 150;
// Between the erase command and its acknowledgement: erasing takes the device this long.
inline constexpr int kErasePauseMs = 1000;
