#pragma once
// The "LogCommData" switch and the communication dump it enables: with the switch on,
// every write and read of the brain link is logged byte by byte. The window thread flips
// the switch (factory menu); the brain link worker reads it before each transfer, so a
// change takes effect from the next write or read.

#include <atomic>
#include <cstddef>
#include <cstdint>

inline std::atomic<bool> LogCommData{false};

inline constexpr const char* kCommWritePrefix = "CDC WRITE:";
inline constexpr const char* kCommReadPrefix = "CDC READ: ";

// One message line: the prefix, then " 0x%02X" for each byte (the prefix alone for none).
// Does nothing while the switch is off or message-level logging is disabled.
void LogCommunication(const char* prefix, const uint8_t* bytes, size_t count);
