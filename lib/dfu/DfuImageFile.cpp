/*
 * Writes and checks the suffix at the end of a DFU image, protected by a table-driven CRC-32. The
 * writer takes release and IDs from the open device; the checker tests structure first and IDs
 * last, so its caller can tell a damaged file from one for another device.
 */
#include "lib/dfu/DfuImageFile.h"

#include <array>

#include "lib/dfu/LittleEndian.h"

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

}  // namespace

// The result is not inverted at the end, and passing it back in as crc continues over further
// data.
uint32_t DfuCrc(const uint8_t* data, size_t size, uint32_t crc) {
    for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void WriteDfuSuffix(const DfuHandle& handle, uint8_t* file, size_t size) {
    uint8_t* suffix = file + size - kDfuSuffixSize;
    WriteLe(suffix + 0, handle.deviceRelease, 2);
    WriteLe(suffix + 2, handle.productId, 2);
    WriteLe(suffix + 4, handle.vendorId, 2);
    WriteLe(suffix + 6, kDfuSpecRelease, 2);
    suffix[8] = kSignature[0];
    suffix[9] = kSignature[1];
    suffix[10] = kSignature[2];
    suffix[11] = kDfuSuffixSize;
    // Must be written last, since the CRC covers the 12 suffix bytes before it as well.
    WriteLe(suffix + 12, DfuCrc(file, size - 4), 4);
}

DfuError CheckDfuImage(DfuHandle* handle, const uint8_t* file, size_t size, bool* hasPrefix) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!file || !hasPrefix) return DFU_ERR_INVALID_ADDR;
    if (size < kDfuSuffixSize) return DFU_ERR_INVALID_FORMAT;
    // A shorter suffix would leave suffix fields, CRC included, in the payload sent as data.
    const uint8_t suffixLength = file[size - 5];
    if (suffixLength < kDfuSuffixSize || size < suffixLength) return DFU_ERR_INVALID_FORMAT;
    // Running the CRC over its own stored bytes, low byte first, cancels it to 0, so one pass
    // checks data and stored value.
    if (DfuCrc(file, size) != 0) return DFU_ERR_INVALID_FORMAT;
    if (file[size - 8] != kSignature[0] || file[size - 7] != kSignature[1] || file[size - 6] != kSignature[2])
        return DFU_ERR_INVALID_FORMAT;
    *hasPrefix = size >= kDfuPrefixSize + suffixLength && file[0] == kPrefixMarker &&
                 ReadLe32(file + 4) == size - kDfuPrefixSize - suffixLength;
    // Counted from the end of the file: the 16-byte suffix starts at size - 16, with the product
    // at offset 2 and the vendor at 4.
    const uint16_t productId = ReadLe16(file + size - 14);
    const uint16_t vendorId = ReadLe16(file + size - 12);
    return vendorId == handle->vendorId && productId == handle->productId ? DFU_OK : DFU_ERR_UNSUPPORTED;
}
