#include "comm/BootloaderDownload.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/DeviceCatalog.h"
#include "comm/BrainProtocol.h"
#include "comm/FirmwareImage.h"
#include "lib/serial/SerialPort.h"
#include "tests/sim/BrainRig.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingReports.h"
#include "tests/support/SimulatedLinkTimeouts.h"
#include "tests/support/StrictLog.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Flash = std::map<uint32_t, uint8_t>;

// The parse is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value; after a failed parse the test goes on with whatever image resulted. The closing "q" may
// be left out, as several tests do.
FirmwareImage Image(const std::string& text) {
    FirmwareImage image;
    EXPECT_EQ(ParseImage(reinterpret_cast<const uint8_t*>(text.data()), text.size(), image), kImageParsed);
    return image;
}

// A data line of the bytes, as a TI-TXT file has them.
std::string HexLine(const Bytes& bytes) {
    std::string line;
    char pair[4];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", byte);
        line += pair;
    }
    return line + "\n";
}

// What the bootloader must receive for the data bytes: "%02X " each.
std::string DataText(const Bytes& bytes) { return HexLine(bytes).substr(0, bytes.size() * 3); }

// Repeatable bytes that differ by seed. The shifted index changes the sequence every eight bytes,
// so it does not simply repeat after 256. With seed 1, byte 8 is (8 * 37 + 1) ^ 1 = 296, cut to
// 40.
Bytes Pattern(size_t size, unsigned seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 37 + seed) ^ (i >> 3));
    return bytes;
}

SimFault Kind(FaultKind kind) {
    SimFault fault;
    fault.kind = kind;
    return fault;
}

// The controller's bootloader reached through the brain, as a controller update has it.
class BootloaderDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_port.Open(m_rig.path).Ok());
        ASSERT_TRUE(m_protocol.StartJoystickBootloader().Ok());
        m_reports.Take();
    }

    Error Download(const FirmwareImage& image) { return m_download.DownloadImage(image, CONTROLLER, 0, 0, 100); }
    void Bootloader(const std::function<void(TextBootloader&)>& change) { m_rig.brain.WithBootloader(0, change); }
    // The transcript is copied inside the callback, and Written does the same with the flash, so
    // tests compare their own copies.
    std::string Received() {
        std::string text;
        Bootloader([&](TextBootloader& b) { text = b.transcript; });
        return text;
    }
    Flash Written() {
        Flash flash;
        Bootloader([&](TextBootloader& b) { flash = b.flash; });
        return flash;
    }
    // Also checks that each progress report names the controller, so every test that reads the
    // percentages covers the device type as well.
    std::vector<int> Progress() {
        std::vector<int> percents;
        for (const RecordingReports::Report& report : m_reports.Progress()) {
            EXPECT_EQ(report.type, CONTROLLER);
            percents.push_back(report.value);
        }
        return percents;
    }

    // The order of these members matters: m_protocol is built from m_port and m_clock, and
    // m_download from m_protocol, m_reports and m_clock, so each must come after what it is given.
    LogCapture m_log;
    RecordingReports m_reports;
    BrainRig m_rig;
    SerialPort m_port{kSimulatedLinkTimeouts};
    FakeClock m_clock;  // the pauses take no time; the serial time-outs are real
    BrainProtocol m_protocol{m_port, m_clock};
    BootloaderDownload m_download{m_protocol, m_reports, m_clock};
};

// The expected percentages in these tests fit one report per block, counted at its first byte:
// (bytes before the block + 1) * 100 / image size, rounded down. Here that is 1 * 100 / 3 = 33.
// Without a reset vector in the image the log shows 0xFFFF and no "g" is sent.
TEST_F(BootloaderDownloadTest, ThreeByteSegment) {
    EXPECT_TRUE(Download(Image("@F000\n01 02 03\nq\n")).Ok());
    EXPECT_EQ(Received(), "s@F000\r\n01 02 03 $");
    EXPECT_EQ(Written(), (Flash{{0xF000, 1}, {0xF001, 2}, {0xF002, 3}}));
    EXPECT_EQ(Progress(), std::vector<int>{33});
    EXPECT_EQ(m_log.Texts(wxLOG_Message), (std::vector<std::string>{"Writing to 0xF000...", "Reset vector: 0xFFFF"}));
}

// The vector is stored low byte first, so 00 F0 means 0xF000. Its address is still announced, but
// the two bytes are held back from the data and no progress is reported for them.
TEST_F(BootloaderDownloadTest, ResetVectorIsGivenToTheGoCommandNotWritten) {
    EXPECT_TRUE(Download(Image("@FFFE\n00 F0\n")).Ok());
    EXPECT_EQ(Received(), "s@FFFE\r\n$gF000");
    EXPECT_TRUE(Written().empty());
    int started = 0;
    Bootloader([&](TextBootloader& b) { started = b.startAddress; });
    EXPECT_EQ(started, 0xF000);
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Reset vector: 0xF000"));
    EXPECT_TRUE(Progress().empty());
}

// The "s" after the 64th byte fetches the block's checksum. The next address, 0xF000 + 0x40 =
// 0xF040, follows even though no data is left.
TEST_F(BootloaderDownloadTest, FullBlockHasOneChecksumExchangeThenTheNextAddress) {
    const Bytes data = Pattern(64, 1);
    EXPECT_TRUE(Download(Image("@F000\n" + HexLine(data))).Ok());
    EXPECT_EQ(Received(), "s@F000\r\n" + DataText(data) + "s@F040\r\n$");
    EXPECT_EQ(Progress(), std::vector<int>{1});
}

// Not even the opening "s" or the closing "$" goes out, yet the result is a success.
TEST_F(BootloaderDownloadTest, EmptyImageSendsNothing) {
    EXPECT_TRUE(Download(FirmwareImage{}).Ok());
    EXPECT_EQ(Received(), "");
    EXPECT_EQ(m_log.Texts(wxLOG_Message), std::vector<std::string>{"Reset vector: 0xFFFF"});
}

// Bytes past 0xFFFF were once skipped without a word while the transfer reported success.
TEST_F(BootloaderDownloadTest, ImageReachingPastTheAddressSpaceIsNotSentAtAll) {
    // The second segment would put its last byte at 0x10000. The first one is valid, so an empty
    // transcript shows that the whole image is checked before anything is sent.
    FirmwareImage image;
    image.segments = {{0xF000, {1, 2}}, {0xFFFF, {3, 4}}};
    EXPECT_EQ(Download(image).Text(), "the segment at 0xFFFF reaches past 0xFFFF (ImageRefused)");
    EXPECT_EQ(Received(), "");
}

// The maps are compared whole, so a byte written outside the image fails the test just as a
// missing one does. The reset vector sits at the end of a data block here, and must be left out of
// that block.
TEST_F(BootloaderDownloadTest, DeviceFlashEqualsTheImageAfterATransfer) {
    const Bytes low = Pattern(300, 2), high = Pattern(128, 3);
    const FirmwareImage image = Image("@E000\n" + HexLine(low) + "@FF80\n" + HexLine(high) + "q\n");
    ASSERT_TRUE(m_download.Erase().Ok());
    EXPECT_TRUE(Download(image).Ok());

    Flash expected;
    for (size_t i = 0; i < low.size(); ++i) expected[0xE000 + i] = low[i];
    // 0xFF80 + 126 = 0xFFFE: the last two bytes are the reset vector.
    for (size_t i = 0; i < 126; ++i) expected[0xFF80 + i] = high[i];
    EXPECT_EQ(Written(), expected);
    int started = 0, erases = 0;
    Bootloader([&](TextBootloader& b) {
        started = b.startAddress;
        erases = b.erases;
    });
    // Low byte first again: high[126] lies at 0xFFFE and high[127] at 0xFFFF.
    EXPECT_EQ(started, high[127] << 8 | high[126]);
    EXPECT_EQ(erases, 1);
    // One report per 64-byte block: five blocks of the first segment, two of the second.
    EXPECT_EQ(Progress(), (std::vector<int>{0, 15, 30, 45, 60, 70, 85}));
}

TEST_F(BootloaderDownloadTest, FaultsEndTheTransferWithTheirResult) {
    ExpectLog(wxLOG_Warning, "ReadAck timeout");
    struct Case {
        const char* name;
        std::function<void(TextBootloader&)> fault;
        ErrorCode result;
    };
    const Case cases[] = {
        {"no acknowledgement after a block", [](TextBootloader& b) { b.Blocks().silentAckAfterBlock = 1; },
         ErrorCode::NoAcknowledgement},
        {"no checksum answer", [](TextBootloader& b) { b.Faults().Inject('s', Kind(FaultKind::kSilence)); },
         ErrorCode::NoChecksum},
        {"end of segment refused", [](TextBootloader& b) { b.Faults().Inject('$', Kind(FaultKind::kNack)); },
         ErrorCode::NoAcknowledgement},
        {"go unanswered", [](TextBootloader& b) { b.Faults().Inject('g', Kind(FaultKind::kSilence)); },
         ErrorCode::NoAcknowledgement},
        {"unplugged instead of acknowledging a block",
         [](TextBootloader& b) { b.Blocks().hangUpAfterDataBytes = 64; }, ErrorCode::NoAcknowledgement},
        {"unplugged instead of the checksum answer",
         [](TextBootloader& b) { b.Faults().Inject('s', Kind(FaultKind::kHangUp)); }, ErrorCode::NoChecksum},
    };
    const FirmwareImage image = Image("@F000\n" + HexLine(Pattern(100, 4)) + "@FFFE\n00 F0\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrainRig rig;
        SerialPort port(kSimulatedLinkTimeouts);
        ASSERT_TRUE(port.Open(rig.path).Ok());
        BrainProtocol protocol(port, m_clock);
        ASSERT_TRUE(protocol.StartJoystickBootloader().Ok());
        rig.brain.WithBootloader(0, c.fault);
        const Error error =
            BootloaderDownload(protocol, m_reports, m_clock).DownloadImage(image, CONTROLLER, 0, 0, 100);
        EXPECT_EQ(error.Code(), c.result) << error.Text();
        EXPECT_FALSE(error.Context().empty()) << "says which segment or step it was in";
    }
}

// The line is gone before the first command, so the write itself fails; the unplugged cases above
// fail later, while waiting for an answer.
TEST_F(BootloaderDownloadTest, UnpluggedDeviceCannotBeWritten) {
    m_rig.brain.HangUp();
    EXPECT_EQ(Download(Image("@F000\n01\n")).Text(), "sending the segment at 0xF000: \"s\" could not be written (CommandNotSent)");
}

// FF 0F 00 ... sums to 15 + 15 + 0 + 15 = 0x002D; the device answers one more.
TEST_F(BootloaderDownloadTest, ChecksumMismatchStopsNamingBothSums) {
    Bytes data(64, 0x00);
    data[0] = 0xFF;
    data[1] = 0x0F;
    // Only the first block's answer is falsified, giving 0x002E instead of 0x002D.
    Bootloader([](TextBootloader& b) { b.Blocks().wrongChecksumAfterBlock = 1; });
    EXPECT_EQ(Download(Image("@F000\n" + HexLine(data) + HexLine(Pattern(64, 5)))).Text(),
              "sending the segment at 0xF000: Checksum failed (calculated 0x002D, read 0x002E) after the block at 0xF000 "
              "(ChecksumMismatch)");
    EXPECT_TRUE(m_log.Texts(wxLOG_Error).empty()) << "the caller logs it";
    // The transcript ends with the "s" that fetched the wrong sum: no second address, no byte of
    // the second block and no "$" may follow.
    EXPECT_EQ(Received(), "s@F000\r\n" + DataText(data) + "s");
}

// Unlike a missing acknowledgement after a data block, a refused address does not end the
// transfer, and the bytes still arrive at the right place.
TEST_F(BootloaderDownloadTest, UnacknowledgedAddressIsOnlyLogged) {
    Bootloader([](TextBootloader& b) { b.Faults().Inject('@', Kind(FaultKind::kNack)); });
    EXPECT_TRUE(Download(Image("@F000\n01 02\n")).Ok());
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Cmd @F000\r\n failed"));
    EXPECT_EQ(Written(), (Flash{{0xF000, 1}, {0xF001, 2}}));
}

TEST_F(BootloaderDownloadTest, EraseTriesThreeTimes) {
    ExpectLog(wxLOG_Warning, "Erase failed");
    Bootloader([](TextBootloader& b) {
        SimFault refused = Kind(FaultKind::kNack);
        refused.times = 2;
        b.Faults().Inject('z', refused);
    });
    EXPECT_TRUE(m_download.Erase().Ok());
    EXPECT_EQ(m_log.Texts(wxLOG_Warning), (std::vector<std::string>{"Erase failed (0)", "Erase failed (1)"}));
    EXPECT_EQ(m_clock.Waits(Deadline{"kErasePauseMs", 1000}), 3) << "each erase is given its second";

    Bootloader([](TextBootloader& b) {
        SimFault refused = Kind(FaultKind::kNack);
        refused.times = 3;
        b.Faults().Inject('z', refused);
    });
    m_log.Take();
    EXPECT_EQ(m_download.Erase().Code(), ErrorCode::EraseFailed);
    EXPECT_EQ(m_log.Texts(wxLOG_Warning),
              (std::vector<std::string>{"Erase failed (0)", "Erase failed (1)", "Erase failed (2)"}));
    EXPECT_EQ(Received(), "zzzzzz");
}

}  // namespace
