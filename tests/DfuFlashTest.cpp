/*
 * Checks erasing, blank checking, programming and reading back flash through an open DFU handle on
 * an emulated device. Every test looks at a transfer from up to three sides: the result code and
 * progress events the caller gets, the commands and block lengths the device recorded, and the
 * contents of the emulated flash. Faults injected into the device produce failing blocks and
 * corrupted bytes. The fixture's base class supplies the open handle and the testbed.
 */
#include "lib/dfu/DfuFlash.h"

#include <gtest/gtest.h>

#include "lib/dfu/DfuImageFile.h"
#include "tests/support/OpenDfuDeviceTest.h"
#include "tests/support/ProgressLog.h"

namespace {

// The application area runs from 10 KB up to 256 KB, with the top exclusive: 0x40000 - 0x2800 is
// 251904 bytes, or 246 blocks of 1024.
const uint32_t kAppStart = 0x2800;
const uint32_t kTop = 0x40000;

// i * 7 alone repeats every 256 bytes, which would make all 1024-byte blocks equal and hide
// swapped or repeated ones. The i / 251 term shifts them: with seed 1, byte 0 is 1 and byte 1024
// is 5.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

uint16_t Le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
// Command fields are little-endian. The upper half is widened before the shift, so a set top bit
// cannot run into the sign: 00 D8 03 00 gives 0x3D800.
uint32_t Le32(const uint8_t* at) { return Le16(at) | static_cast<uint32_t>(Le16(at + 2)) << 16; }

class DfuFlashTest : public OpenDfuDeviceTest {
protected:
    // Lengths of the DNLOADs that carried no command block.
    std::vector<uint16_t> DataBlockLengths() {
        // Type 0x21 with request 1 is a DFU download. Command blocks are recognised by their 8
        // bytes alone, so an image whose last block is 8 bytes long would lose that block from
        // this list.
        std::vector<uint16_t> lengths;
        for (const RecordedRequest& r : m_bed.device->Requests())
            if (r.setup.requestType == 0x21 && r.setup.request == 1 && r.setup.length != 8)
                lengths.push_back(r.setup.length);
        return lengths;
    }
};

using Events = ProgressEvents;

TEST_F(DfuFlashTest, DownloadsInTransferSizeBlocksWithTheirEvents) {
    struct Case {
        uint32_t size;
        std::vector<uint16_t> blocks;
        Events events;
    };
    // The announced total is the data blocks plus the empty block that ends a download: 1500 bytes
    // go as 1024 + 476 + 0, so 3. An empty image still sends the closing block and reports a total
    // of 1.
    const Case cases[] = {
        {2048, {1024, 1024, 0}, {{DFU_EVENT_DOWNLOAD, 3}, {DFU_EVENT_PROGRESS, 1}, {DFU_EVENT_PROGRESS, 2}, {DFU_EVENT_COMPLETE, 3}}},
        {1500, {1024, 476, 0}, {{DFU_EVENT_DOWNLOAD, 3}, {DFU_EVENT_PROGRESS, 1}, {DFU_EVENT_PROGRESS, 2}, {DFU_EVENT_COMPLETE, 3}}},
        {0, {0}, {{DFU_EVENT_DOWNLOAD, 1}, {DFU_EVENT_COMPLETE, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Blank flash and a cleared request list keep the previous case's data and blocks out of
        // this one's checks.
        m_bed.flash.Fill(0xFF);
        m_bed.device->ClearRequests();
        std::vector<uint8_t> image = Pattern(c.size);
        image.reserve(1);  // a valid pointer even for the empty image
        Events events;
        ASSERT_EQ(DownloadBinary(m_handle, image.data(), c.size, kAppStart, false, RecordProgress, &events), DFU_OK);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(DataBlockLengths(), c.blocks);
        EXPECT_EQ(m_bed.flash.Read(kAppStart, c.size), image);
        const std::vector<std::vector<uint8_t>> commands = m_bed.device->Commands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0][0], CMD_PROGRAM);
        // The program command gives its start as a block number in bytes 2 and 3, here 0x2800 /
        // 1024 = 10, but its size in bytes in bytes 4 to 7.
        EXPECT_EQ(Le16(&commands[0][2]), kAppStart / 1024);
        EXPECT_EQ(Le32(&commands[0][4]), c.size);
    }
}

TEST_F(DfuFlashTest, FailingBlockEndsTheDownloadWithItsStatus) {
    struct Case {
        uint8_t status;
        DfuError result;
    };
    // Several device statuses share one library error. Status 16 lies past the last one DFU
    // defines and must still map to an error.
    const Case cases[] = {
        {STATUS_ERR_PROG, DFU_ERR_DNLOAD_FAIL},   {STATUS_ERR_VERIFY, DFU_ERR_DNLOAD_FAIL},
        {STATUS_ERR_ADDRESS, DFU_ERR_INVALID_ADDR}, {STATUS_ERR_TARGET, DFU_ERR_UNSUPPORTED},
        {STATUS_ERR_STALLEDPKT, DFU_ERR_STALL},   {STATUS_ERR_VENDOR, DFU_ERR_UNKNOWN},
        {16, DFU_ERR_UNKNOWN},
    };
    const std::vector<uint8_t> image = Pattern(3072);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        DfuFaults faults;
        // Data blocks count from 0, so the second of three fails: progress reaches 1, the error
        // event repeats that 1, and the third block is not sent.
        faults.failDataBlock = 1;
        faults.dataStatus = c.status;
        Inject(faults);
        m_bed.device->ClearRequests();
        Events events;
        EXPECT_EQ(DownloadBinary(m_handle, image.data(), 3072, kAppStart, false, RecordProgress, &events), c.result);
        EXPECT_EQ(events, (Events{{DFU_EVENT_DOWNLOAD, 4}, {DFU_EVENT_PROGRESS, 1}, {DFU_EVENT_ERROR, 1}}));
        EXPECT_EQ(DataBlockLengths(), (std::vector<uint16_t>{1024, 1024})) << "no empty block after a failure";
    }
}

TEST_F(DfuFlashTest, EraseWholeApplicationAreaThenBlankCheck) {
    m_bed.flash.Program(0x3000, Pattern(16).data(), 16);
    // Address 0 selects the whole application area and the size is then not used, which is why an
    // odd 12345 passes. The last argument asks for the blank check that follows as a second
    // command.
    ASSERT_EQ(EraseFlash(m_handle, 0, 12345, true), DFU_OK);
    const std::vector<std::vector<uint8_t>> commands = m_bed.device->Commands();
    ASSERT_EQ(commands.size(), 2u);
    // The erase command counts in blocks, start 10 and length 246, while the check command below
    // gives its length in bytes, 246 * 1024 = 251904.
    EXPECT_EQ(commands[0], (std::vector<uint8_t>{CMD_ERASE, 0, 10, 0, 246, 0, 0, 0}));
    EXPECT_EQ(commands[1][0], CMD_CHECK);
    EXPECT_EQ(Le16(&commands[1][2]), 10);
    EXPECT_EQ(Le32(&commands[1][4]), 251904u);
    EXPECT_TRUE(m_bed.flash.IsBlank(kAppStart, kTop - kAppStart));

    // A range that is not blank fails the check.
    m_bed.flash.Program(0x3000, Pattern(16).data(), 16);
    EXPECT_EQ(BlankCheckFlash(m_handle, 0x3000, 1024), DFU_ERR_DNLOAD_FAIL);
    EXPECT_EQ(BlankCheckFlash(m_handle, 0x3400, 1024), DFU_OK);
}

TEST_F(DfuFlashTest, ArgumentErrorsComeBeforeAnyRequest) {
    // As large as the whole flash, so the download that is one byte too long still has real data
    // behind its pointer.
    const std::vector<uint8_t> image = Pattern(kTop);
    uint8_t buffer[64];
    struct Case {
        const char* name;
        DfuError result;
        DfuError expected;
    };
    // The calls run while this table is being built; the loop below just compares their results. A
    // file upload needs more than 24 bytes because the 8-byte header and 16-byte suffix already
    // take that many.
    const Case cases[] = {
        {"erase off a block boundary", EraseFlash(m_handle, 0x2801, 1024, true), DFU_ERR_INVALID_ADDR},
        {"erase size not whole blocks", EraseFlash(m_handle, 0x2800, 1000, true), DFU_ERR_INVALID_SIZE},
        {"erase size 0", EraseFlash(m_handle, 0x2800, 0, true), DFU_ERR_INVALID_SIZE},
        {"blank check size not whole words", BlankCheckFlash(m_handle, 0x2800, 6), DFU_ERR_INVALID_SIZE},
        {"download one byte past the top",
         DownloadBinary(m_handle, image.data(), kTop - kAppStart + 1, kAppStart, false, nullptr, nullptr),
         DFU_ERR_INVALID_ADDR},
        {"download without data", DownloadBinary(m_handle, nullptr, 4, kAppStart, false, nullptr, nullptr),
         DFU_ERR_INVALID_ADDR},
        {"upload off a block boundary", UploadFlash(m_handle, buffer, 0x2801, 64, true, nullptr, nullptr),
         DFU_ERR_INVALID_ADDR},
        {"file upload too small", UploadFlash(m_handle, buffer, 0x2800, 24, false, nullptr, nullptr),
         DFU_ERR_INVALID_SIZE},
        {"no handle", EraseFlash(nullptr, 0, 0, true), DFU_ERR_HANDLE},
        {"no handle for params", ReadDfuParams(nullptr, nullptr), DFU_ERR_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    // Checked before the accepted download below, which does send requests.
    EXPECT_TRUE(m_bed.device->Requests().empty());

    // An image that ends exactly at the flash top is accepted.
    EXPECT_EQ(DownloadBinary(m_handle, image.data(), 1024, kTop - 1024, false, nullptr, nullptr), DFU_OK);
    EXPECT_EQ(m_bed.flash.Read(kTop - 1024, 1024), std::vector<uint8_t>(image.begin(), image.begin() + 1024));
}

TEST_F(DfuFlashTest, ReadBackVerification) {
    const std::vector<uint8_t> image = Pattern(2500);
    Events events;
    ASSERT_EQ(DownloadBinary(m_handle, image.data(), 2500, kAppStart, true, RecordProgress, &events), DFU_OK);
    // 2500 bytes make blocks of 1024, 1024 and 452, so 4 with the closing one. Verification
    // announces 4 as well but completes at 3, the blocks that carry data.
    EXPECT_EQ(events, (Events{{DFU_EVENT_DOWNLOAD, 4}, {DFU_EVENT_PROGRESS, 1}, {DFU_EVENT_PROGRESS, 2},
                              {DFU_EVENT_PROGRESS, 3}, {DFU_EVENT_COMPLETE, 4}, {DFU_EVENT_VERIFY, 4},
                              {DFU_EVENT_PROGRESS, 1}, {DFU_EVENT_PROGRESS, 2}, {DFU_EVENT_PROGRESS, 3},
                              {DFU_EVENT_COMPLETE, 3}}));
    std::vector<uint8_t> codes;
    for (const std::vector<uint8_t>& command : m_bed.device->Commands()) codes.push_back(command[0]);
    // Reading back switches the header off, reads, and switches it on again, hence CMD_BINARY on
    // both sides of CMD_READ.
    EXPECT_EQ(codes, (std::vector<uint8_t>{CMD_PROGRAM, CMD_BINARY, CMD_READ, CMD_BINARY}));
    EXPECT_EQ(m_bed.device->Commands().back()[1], 0) << "uploads with a header again afterwards";

    m_bed.flash.Fill(0xFF);
    DfuFaults faults;
    // Offset 2000 falls in the second block. The device accepts the download as usual, so the
    // damage shows up in the comparison after reading back.
    faults.corruptAddress = kAppStart + 2000;
    Inject(faults);
    EXPECT_EQ(DownloadBinary(m_handle, image.data(), 2500, kAppStart, true, nullptr, nullptr), DFU_ERR_VERIFY_FAIL);
}

TEST_F(DfuFlashTest, UploadsBareAndAsImageFile) {
    const std::vector<uint8_t> contents = Pattern(2048, 9);
    m_bed.flash.Program(0x4000, contents.data(), 2048);

    std::vector<uint8_t> bare(2048);
    Events events;
    ASSERT_EQ(UploadFlash(m_handle, bare.data(), 0x4000, 2048, true, RecordProgress, &events), DFU_OK);
    EXPECT_EQ(bare, contents);
    EXPECT_EQ(events, (Events{{DFU_EVENT_UPLOAD, 3}, {DFU_EVENT_PROGRESS, 1}, {DFU_EVENT_PROGRESS, 2},
                              {DFU_EVENT_COMPLETE, 2}}));

    // The extra 24 bytes are the 8-byte header before the data and the 16-byte suffix after it, so
    // the contents start at offset 8.
    std::vector<uint8_t> file(2048 + 24);
    ASSERT_EQ(UploadFlash(m_handle, file.data(), 0x4000, file.size(), false, nullptr, nullptr), DFU_OK);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 8 + 2048), contents);
    bool hasPrefix = true;
    EXPECT_EQ(CheckDfuImage(m_handle, file.data(), file.size(), &hasPrefix), DFU_OK);
    EXPECT_FALSE(hasPrefix);  // the device's header is a read command, not a program prefix
}

TEST_F(DfuFlashTest, DownloadsDfuImageFileWithItsPrefix) {
    const std::vector<uint8_t> payload = Pattern(1500, 3);
    std::vector<uint8_t> file = {0x01, 0, 0x10, 0, 0, 0, 0, 0};  // program at block 16 (0x4000)
    // The payload size goes in low byte first: 1500 is 0x05DC, stored as DC 05. The upper two size
    // bytes can stay 0 for any payload below 64 KB.
    file[4] = static_cast<uint8_t>(payload.size());
    file[5] = static_cast<uint8_t>(payload.size() >> 8);
    file.insert(file.end(), payload.begin(), payload.end());
    // The suffix is written into the last bytes of the buffer, so room for it must be added first.
    // It takes its IDs from the handle.
    file.resize(file.size() + kDfuSuffixSize);
    WriteDfuSuffix(*m_handle, file.data(), file.size());

    Events events;
    ASSERT_EQ(DownloadDfuImage(m_handle, file.data(), file.size(), false, false, RecordProgress, &events), DFU_OK);
    // Prefix and payload are 1508 bytes, which need two blocks; the closing empty one makes 3.
    EXPECT_EQ(events.front(), std::make_pair(int(DFU_EVENT_DOWNLOAD), 3));
    EXPECT_EQ(m_bed.flash.Read(0x4000, payload.size()), payload);
    EXPECT_TRUE(m_bed.device->Commands().empty()) << "the file goes out unchanged, with no command before it";

    // Another device's file goes only when its IDs are to be ignored.
    m_handle->vendorId = 0x1234;
    EXPECT_EQ(DownloadDfuImage(m_handle, file.data(), file.size(), false, false, nullptr, nullptr),
              DFU_ERR_INVALID_FORMAT);
}

}  // namespace
