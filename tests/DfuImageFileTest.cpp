/*
 * Checks the CRC, the recognition of a suffix and the recognition of a prefix in DFU images, first
 * against zlib and built-in cases, then against the dfu-util programs. The fixture builds images
 * in memory and can alter a suffix while keeping its CRC right, so a refusal can be pinned on the
 * altered field and not on the checksum. Both image tests end in CheckDfuImage, which answers with
 * a result code and, through a pointer, whether a prefix was found. The last test gives the same
 * bytes to that function and to an outside tool and requires the same verdict.
 */
#include "lib/dfu/DfuImageFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TestFolders.h"

namespace {

// zlib inverts its CRC register at the end and DfuCrc does not, hence the complement. Without that
// inversion, feeding the register's own four bytes back, lowest first, cancels it to zero. Size 0
// is included: zlib gives 0 for it, so DfuCrc must give 0xFFFFFFFF.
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
        // The tool-driven test passes these same values as 6b3d, 00ff and 0100, so a change here
        // must be made there too.
        m_handle.vendorId = 0x6B3D;
        m_handle.productId = 0x00FF;
        m_handle.deviceRelease = 0x0100;
    }
    // file with its suffix length byte changed and the CRC made right again.
    static std::vector<uint8_t> WithSuffixLength(std::vector<uint8_t> file, uint8_t length) {
        // The last four bytes are the CRC and the byte before them is the suffix length. It has to
        // be set first, because the CRC covers it.
        file[file.size() - 5] = length;
        const uint32_t crc = DfuCrc(file.data(), file.size() - 4);
        for (int i = 0; i < 4; ++i) file[file.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
        return file;
    }
    // payload with an optional prefix whose length field is off by lengthError, and a suffix
    // carrying the handle's IDs.
    std::vector<uint8_t> File(size_t payload, bool prefix, int lengthError = 0) {
        std::vector<uint8_t> file;
        if (prefix) {
            // A negative lengthError wraps in the unsigned sum and comes out right after the cast:
            // 100 with -1 gives 99.
            const uint32_t length = static_cast<uint32_t>(payload + lengthError);
            file = {0x01, 0, 0x0A, 0};
            for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
        }
        // The pattern starts with 0, not with the 0x01 that opens a prefix, so a file built
        // without a prefix does not look as if it had one.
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
    // Index 20 is payload byte 12, behind the 8 prefix bytes. The CRC is deliberately left stale,
    // so it alone gives the change away.
    changed[20] ^= 1;
    // A wrong signature under a correct CRC.
    std::vector<uint8_t> badSignature = File(100, false);
    badSignature[badSignature.size() - 7] = 'X';
    const uint32_t crc = DfuCrc(badSignature.data(), badSignature.size() - 4);
    for (int i = 0; i < 4; ++i) badSignature[badSignature.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    DfuHandle other = m_handle;
    other.vendorId = 0x1234;
    // A prefix built by hand: 8 bytes of it plus the 100 payload bytes it announces make 108, and
    // the suffix follows. Only the vendor differs from the handle's.
    std::vector<uint8_t> foreign(108 + kDfuSuffixSize);
    foreign[0] = 0x01;
    foreign[4] = 100;
    WriteDfuSuffix(other, foreign.data(), foreign.size());

    const Case cases[] = {
        {"plain", File(100, false), DFU_OK, false},
        {"with prefix", File(100, true), DFU_OK, true},
        {"prefix length one short", File(100, true, -1), DFU_OK, false},
        {"15 bytes", std::vector<uint8_t>(15), DFU_ERR_INVALID_FORMAT, false},
        {"suffix length 15", WithSuffixLength(File(100, false), 15), DFU_ERR_INVALID_FORMAT, false},
        {"suffix length 17", WithSuffixLength(File(100, false), 17), DFU_OK, false},
        {"payload byte changed", changed, DFU_ERR_INVALID_FORMAT, false},
        {"signature wrong", badSignature, DFU_ERR_INVALID_FORMAT, false},
        {"another vendor", foreign, DFU_ERR_UNSUPPORTED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the opposite of the expected value proves that the call wrote the flag. It
        // is also compared for another vendor's file, but not after an invalid format, where these
        // cases expect nothing of it.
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

// dfu-suffix and dfu-prefix (dfu-util) make the files, and "dfu-suffix -c" is the
// independent judge of every file and of each of its spoiled copies.
TEST_F(CheckDfuImageTest, AcceptsExactlyWhatDfuSuffixAccepts) {
    const TestFolders folder("oktu-dfu-file");
    const std::string path = folder.Root() + "/image.dfu";
    // The tools are ordinary programs: keep the test's umockdev preload away from them.
    const auto tool = [&](const std::string& arguments) {
        // Only the exit status counts, so the output is thrown away. Zero means the tool
        // succeeded.
        return std::system(("env -u LD_PRELOAD " + arguments + " '" + path + "' >/dev/null 2>&1").c_str());
    };
    const auto write = [&](const std::vector<uint8_t>& file) { WriteFile(path, std::string(file.begin(), file.end())); };
    const auto read = [&] {
        const std::string text = ReadFile(path);
        return std::vector<uint8_t>(text.begin(), text.end());
    };

    std::mt19937 random(15);
    // Payload 0 without a prefix leaves a file that is nothing but its 16-byte suffix, the
    // smallest valid one. Cutting its last byte and keeping its first 15 bytes then give the same
    // variant.
    for (size_t payload : {0u, 100u, 1031u}) {
        for (const char* ids : {"-v 6b3d -p 00ff -d 0100", "-v 1234 -p 00ff -d 0100"}) {
            for (bool prefix : {false, true}) {
                SCOPED_TRACE(std::to_string(payload) + " bytes, " + ids + (prefix ? ", prefix" : ""));
                std::vector<uint8_t> data(payload);
                for (uint8_t& b : data) b = static_cast<uint8_t>(random());
                write(data);
                if (prefix) {
                    // The prefix has to go in before the suffix, whose CRC covers it.
                    ASSERT_EQ(tool("dfu-prefix -s 0x2800 -a"), 0);
                }
                ASSERT_EQ(tool(std::string("dfu-suffix ") + ids + " -a"), 0);
                const std::vector<uint8_t> made = read();

                std::vector<std::pair<std::string, std::vector<uint8_t>>> variants = {{"as made", made}};
                std::vector<uint8_t> spoiled = made;
                spoiled[random() % spoiled.size()] ^= 0x10;
                variants.push_back({"one byte changed", spoiled});
                variants.push_back({"last byte cut", std::vector<uint8_t>(made.begin(), made.end() - 1)});
                variants.push_back({"first 15 bytes", std::vector<uint8_t>(made.begin(), made.begin() + 15)});
                spoiled = WithSuffixLength(made, 16);
                spoiled[made.size() - 7] = 'X';
                // The second call leaves the length at 16 and is there to renew the CRC after the
                // signature edit.
                variants.push_back({"signature wrong", WithSuffixLength(spoiled, 16)});
                for (uint8_t length : {0, 15, 17, 40, 255})
                    variants.push_back({"suffix length " + std::to_string(length), WithSuffixLength(made, length)});
                spoiled = made;
                spoiled[made.size() - 9] = 0x1A;  // bcdDFU 0x011A, as DfuSe files carry
                variants.push_back({"bcdDFU 0x011A", WithSuffixLength(spoiled, 16)});

                for (const auto& variant : variants) {
                    SCOPED_TRACE(variant.first);
                    write(variant.second);
                    const bool toolAccepts = tool("dfu-suffix -c") == 0;
                    bool hasPrefix = false;
                    const DfuError result =
                        CheckDfuImage(&m_handle, variant.second.data(), variant.second.size(), &hasPrefix);
                    // The tool is given no IDs to compare, so an image for another vendor counts
                    // as accepted on both sides. DFU_ERR_UNSUPPORTED therefore agrees with exit
                    // status 0.
                    EXPECT_EQ(result != DFU_ERR_INVALID_FORMAT, toolAccepts) << DfuErrorName(result);
                    if (variant.first == std::string("as made")) {
                        // Character 3 of ids is the first digit of the vendor: '6' for the
                        // handle's 6b3d, '1' for 1234.
                        EXPECT_EQ(result, ids[3] == '6' ? DFU_OK : DFU_ERR_UNSUPPORTED);
                        EXPECT_EQ(hasPrefix, prefix);
                    }
                }
            }
        }
    }
}

}  // namespace
