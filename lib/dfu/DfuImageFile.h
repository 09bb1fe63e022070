#pragma once
// DFU image files: the payload, an optional 8-byte prefix (0x01, any byte, start block,
// 32-bit payload length) and the USB DFU 1.1 suffix of 16 bytes ending in a CRC.

#include <cstddef>
#include <cstdint>

#include "lib/dfu/DfuProtocol.h"

inline constexpr size_t kDfuSuffixSize = 16;
inline constexpr size_t kDfuPrefixSize = 8;

// The suffix's CRC register run over data from an initial value: reflected polynomial
// 0xEDB88320, no final inversion, so it is the complement of zlib's CRC-32. Running it
// over a whole file, stored CRC included, ends at 0.
inline constexpr uint32_t kDfuCrcStart = 0xFFFFFFFF;
uint32_t DfuCrc(const uint8_t* data, size_t size, uint32_t crc = kDfuCrcStart);

// Writes the suffix into the last kDfuSuffixSize bytes of file (size bytes long, the
// payload before them), with the handle's IDs and the CRC of everything before the CRC.
void WriteDfuSuffix(const DfuHandle& handle, uint8_t* file, size_t size);

// DFU_OK for a well-formed file for the handle's device; DFU_ERR_UNSUPPORTED when it is
// well-formed but for another device; DFU_ERR_INVALID_FORMAT otherwise (a suffix length below
// 16 included). hasPrefix is set whenever the format checks pass.
DfuError CheckDfuImage(DfuHandle* handle, const uint8_t* file, size_t size, bool* hasPrefix);
