#include "lib/dfu/DfuImageFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

TEST(DfuCrcTest, IsTheComplementOfZlibAndLeavesZeroOverItsOwnValue) {
    std::mt19937 random(7);
    for (size_t size : {0u, 1u, 3u, 64u, 1000u, 4099u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        const uint32_t crc = DfuCrc(bytes.data(), bytes.size());
        EXPECT_EQ(crc, ~static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
        EXPECT_EQ(DfuCrc(bytes.data(), bytes.size()), 0u);
    }
}

class CheckDfuImageTest : public testing::Test {
protected:
    CheckDfuImageTest() {
        m_handle.vendorId = 0x6B3D;
        m_handle.productId = 0x00FF;
        m_handle.deviceRelease = 0x0100;
    }
    // payload with an optional prefix whose length field is off by lengthError, and a suffix
    // carrying the handle's IDs.
    std::vector<uint8_t> File(size_t payload, bool prefix, int lengthError = 0) {
        std::vector<uint8_t> file;
        if (prefix) {
            const uint32_t length = static_cast<uint32_t>(payload + lengthError);
            file = {0x01, 0, 0x0A, 0};
            for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
        }
        for (size_t i = 0; i < payload; ++i) file.push_back(static_cast<uint8_t>(i * 13));
        file.resize(file.size() + kDfuSuffixSize);
        WriteDfuSuffix(m_handle, file.data(), file.size());
        return file;
    }
    DfuHandle m_handle;
};

TEST_F(CheckDfuImageTest, Cases) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        DfuError result;
        bool hasPrefix;
    };
    std::vector<uint8_t> changed = File(100, true);
    changed[20] ^= 1;
    // A wrong signature under a correct CRC.
    std::vector<uint8_t> badSignature = File(100, false);
    badSignature[badSignature.size() - 7] = 'X';
    const uint32_t crc = DfuCrc(badSignature.data(), badSignature.size() - 4);
    for (int i = 0; i < 4; ++i) badSignature[badSignature.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    DfuHandle other = m_handle;
    other.vendorId = 0x1234;
    std::vector<uint8_t> foreign(108 + kDfuSuffixSize);
    foreign[0] = 0x01;
    foreign[4] = 100;
    WriteDfuSuffix(other, foreign.data(), foreign.size());

    const Case cases[] = {
        {"plain", File(100, false), DFU_OK, false},
        {"with prefix", File(100, true), DFU_OK, true},
        {"prefix length one short", File(100, true, -1), DFU_OK, false},
        {"15 bytes", std::vector<uint8_t>(15), DFU_ERR_INVALID_FORMAT, false},
        {"payload byte changed", changed, DFU_ERR_INVALID_FORMAT, false},
        {"signature wrong", badSignature, DFU_ERR_INVALID_FORMAT, false},
        {"another vendor", foreign, DFU_ERR_UNSUPPORTED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool hasPrefix = !c.hasPrefix;
        EXPECT_EQ(CheckDfuImage(&m_handle, c.file.data(), c.file.size(), &hasPrefix), c.result);
        if (c.result != DFU_ERR_INVALID_FORMAT) {
            EXPECT_EQ(hasPrefix, c.hasPrefix);
        }
    }
    bool hasPrefix;
    EXPECT_EQ(CheckDfuImage(nullptr, changed.data(), changed.size(), &hasPrefix), DFU_ERR_HANDLE);
    EXPECT_EQ(CheckDfuImage(&m_handle, nullptr, 10, &hasPrefix), DFU_ERR_INVALID_ADDR);
}

}  // namespace
