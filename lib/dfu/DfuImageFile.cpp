#include "lib/dfu/DfuImageFile.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) value = value & 1 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[i] = value;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x77073096, "the reflected CRC-32 table");

const uint8_t kSignature[3] = {0x55, 0x46, 0x44};  // "UFD": "DFU" read from the end
const uint16_t kDfuSpecRelease = 0x0100;
const uint8_t kPrefixMarker = 0x01;

void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t Get32(const uint8_t* at) { return Get16(at) | static_cast<uint32_t>(Get16(at + 2)) << 16; }

}  // namespace

uint32_t DfuCrc(const uint8_t* data, size_t size, uint32_t crc) {
    for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void WriteDfuSuffix(const DfuHandle& handle, uint8_t* file, size_t size) {
    uint8_t* suffix = file + size - kDfuSuffixSize;
    Put16(suffix + 0, handle.deviceRelease);
    Put16(suffix + 2, handle.productId);
    Put16(suffix + 4, handle.vendorId);
    Put16(suffix + 6, kDfuSpecRelease);
    suffix[8] = kSignature[0];
    suffix[9] = kSignature[1];
    suffix[10] = kSignature[2];
    suffix[11] = kDfuSuffixSize;
    const uint32_t crc = DfuCrc(file, size - 4);
    Put16(suffix + 12, static_cast<uint16_t>(crc));
    Put16(suffix + 14, static_cast<uint16_t>(crc >> 16));
}

DfuError CheckDfuImage(DfuHandle* handle, const uint8_t* file, size_t size, bool* hasPrefix) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!file || !hasPrefix) return DFU_ERR_INVALID_ADDR;
    if (size < kDfuSuffixSize) return DFU_ERR_INVALID_FORMAT;
    const uint8_t suffixLength = file[size - 5];
    if (size < suffixLength) return DFU_ERR_INVALID_FORMAT;
    if (DfuCrc(file, size) != 0) return DFU_ERR_INVALID_FORMAT;
    if (file[size - 8] != kSignature[0] || file[size - 7] != kSignature[1] || file[size - 6] != kSignature[2])
        return DFU_ERR_INVALID_FORMAT;
    *hasPrefix = size >= kDfuPrefixSize + suffixLength && file[0] == kPrefixMarker &&
                 Get32(file + 4) == size - kDfuPrefixSize - suffixLength;
    const uint16_t productId = Get16(file + size - 14);
    const uint16_t vendorId = Get16(file + size - 12);
    return vendorId == handle->vendorId && productId == handle->productId ? DFU_OK : DFU_ERR_UNSUPPORTED;
}
