#pragma once
// Every multi-byte field the DFU path exchanges (descriptors, command blocks, replies,
// the file suffix) is little-endian.

#include <cstdint>

inline uint16_t ReadLe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
inline uint32_t ReadLe32(const uint8_t* at) { return ReadLe16(at) | static_cast<uint32_t>(ReadLe16(at + 2)) << 16; }
inline void WriteLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
