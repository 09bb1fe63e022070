#pragma once
// The communication dump: with the "LogCommData" setting on, every write and read of the
// brain link is logged byte by byte (BrainProtocol holds the switch).

#include <cstddef>
#include <cstdint>

inline constexpr const char* kCommWritePrefix = "CDC WRITE:";
inline constexpr const char* kCommReadPrefix = "CDC READ: ";

// One message line: the prefix, then " 0x%02X" for each byte (the prefix alone for none).
// Does nothing while message-level logging is disabled.
void LogCommunication(const char* prefix, const uint8_t* bytes, size_t count);
