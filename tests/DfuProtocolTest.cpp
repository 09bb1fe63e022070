#include "lib/dfu/DfuProtocol.h"

#include <gtest/gtest.h>

#include "tests/support/FakeClock.h"
#include "tests/support/OpenDfuDeviceTest.h"

namespace {

const uint8_t kGetStatus = 3, kClrStatus = 4, kAbort = 6;

class DfuProtocolTest : public OpenDfuDeviceTest {
protected:
    std::vector<uint8_t> RequestCodes() {
        std::vector<uint8_t> codes;
        for (const RecordedRequest& r : m_bed.device->Requests()) codes.push_back(r.setup.request);
        return codes;
    }
};

TEST(DfuStatusReplyTest, PollTimeoutIsTwentyFourBitLittleEndian) {
    DfuStatusReply reply;
    reply.bytes[1] = 0x10;
    reply.bytes[2] = 0x27;
    EXPECT_EQ(reply.PollTimeoutMs(), 10000u);
    reply.bytes[1] = 0;
    reply.bytes[2] = 0;
    reply.bytes[3] = 0x01;
    EXPECT_EQ(reply.PollTimeoutMs(), 65536u);
}

TEST_F(DfuProtocolTest, EnsureIdleFromEveryState) {
    struct Case {
        uint8_t state;
        uint8_t attributes;
        DfuError result;
        std::vector<uint8_t> requests;  // after the status request
    };
    const uint8_t tolerant = 0x07, intolerant = 0x03;
    const Case cases[] = {
        {APP_IDLE, tolerant, DFU_ERR_UNSUPPORTED, {}},
        {APP_DETACH, tolerant, DFU_ERR_UNSUPPORTED, {}},
        {IDLE, tolerant, DFU_OK, {}},
        {DNLOAD_SYNC, tolerant, DFU_OK, {kAbort}},
        {DNBUSY, tolerant, DFU_OK, {kGetStatus, kAbort}},  // polled until the block is done
        {DNLOAD_IDLE, tolerant, DFU_OK, {kAbort}},
        {MANIFEST_SYNC, tolerant, DFU_OK, {kAbort}},
        {MANIFEST, tolerant, DFU_OK, {kAbort}},
        {MANIFEST_SYNC, intolerant, DFU_ERR_UNSUPPORTED, {}},
        {MANIFEST, intolerant, DFU_ERR_UNSUPPORTED, {}},
        {MANIFEST_WAIT_RESET, tolerant, DFU_ERR_UNSUPPORTED, {}},
        {UPLOAD_IDLE, tolerant, DFU_OK, {kAbort}},
        {ERROR, tolerant, DFU_OK, {kClrStatus}},  // and the state is not read again
        {11, tolerant, DFU_ERR_MALFORMED, {}},  // no state of DFU's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " attributes " << int(c.attributes));
        m_handle->attributes = c.attributes;
        // Only states the library waits in ask for a wait, so every wait asked for is checked.
        const bool waits = c.result == DFU_OK && (c.state == DNBUSY || c.state == MANIFEST_SYNC || c.state == MANIFEST);
        m_bed.device->ForceState(c.state, c.state == ERROR ? STATUS_ERR_PROG : STATUS_OK, waits ? 20 : 0);
        m_bed.device->ClearRequests();
        EXPECT_EQ(EnsureIdle(m_handle), c.result);
        std::vector<uint8_t> expected = {kGetStatus};
        expected.insert(expected.end(), c.requests.begin(), c.requests.end());
        EXPECT_EQ(RequestCodes(), expected);
    }
    // Where it waited, it waited the poll time-out the device asked for.
    EXPECT_EQ(m_bed.device->EarlyPolls(), 0);
}

TEST_F(DfuProtocolTest, DownloadBlockWaitsThePollTimeOut) {
    DfuFaults faults;
    faults.pollTimeoutMs = 25;
    Inject(faults);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(SendCommand(m_handle, MakeCommand(CMD_CHECK, 0x2800, 1024)), DFU_OK);
    EXPECT_EQ(m_bed.device->EarlyPolls(), 0);
    EXPECT_GE(m_bed.device->CountRequests(kGetStatus), 3 * 2);
}

TEST_F(DfuProtocolTest, StalledStatusRequestFails) {
    DfuFaults faults;
    faults.stallRequest = kGetStatus;
    Inject(faults);
    DfuStatusReply reply;
    EXPECT_EQ(GetStatus(m_handle, &reply), DFU_ERR_UNKNOWN);
    EXPECT_EQ(SendCommand(m_handle, MakeCommand(CMD_CHECK, 0x2800, 1024)), DFU_ERR_UNKNOWN);
}

// A device that never leaves DNBUSY used to keep the worker polling for ever.
TEST_F(DfuProtocolTest, DeviceStuckBusyTimesOut) {
    DfuFaults faults;
    faults.stuckBusy = true;
    faults.pollTimeoutMs = 10;
    Inject(faults);
    m_handle->timing.busyLimit = Deadline{"short busy limit", 200};
    EXPECT_EQ(SendCommand(m_handle, MakeCommand(CMD_CHECK, 0x2800, 1024)), DFU_ERR_BUSY);
    const int polls = m_bed.device->CountRequests(kGetStatus);
    EXPECT_GE(polls, 5);
    EXPECT_LE(polls, 25);
    EXPECT_EQ(m_bed.device->EarlyPolls(), 0);

    // A wait longer than the bound is not even begun.
    m_handle->stayedBusy = false;
    m_bed.device->ForceState(DNBUSY, STATUS_OK, 0xFFFFFF);
    EXPECT_EQ(EnsureIdle(m_handle), DFU_ERR_BUSY);
}

// The program's own limit, on a clock that waits for nothing: half a minute of the waits
// the device asks for, and not one more, neither for this block nor for any after it.
TEST_F(DfuProtocolTest, DeviceStuckBusyIsGivenTheBusyLimitAndNoMore) {
    DfuFaults faults;
    faults.stuckBusy = true;
    faults.pollTimeoutMs = 5000;
    Inject(faults);
    FakeClock clock;
    m_handle->timing.clock = &clock;
    const int polls = m_bed.device->CountRequests(kGetStatus);
    EXPECT_EQ(SendCommand(m_handle, MakeCommand(CMD_CHECK, 0x2800, 1024)), DFU_ERR_BUSY);
    EXPECT_EQ(clock.Limits(Deadline{"kDfuBusyLimitMs", 30000}), 1);
    EXPECT_EQ(clock.SpansOf("bwPollTimeout"), std::vector<long>(6, 5000));
    EXPECT_EQ(m_bed.device->CountRequests(kGetStatus) - polls, 7);

    const size_t requests = m_bed.device->Requests().size();
    EXPECT_EQ(EnsureIdle(m_handle), DFU_ERR_BUSY);
    EXPECT_EQ(SendCommand(m_handle, MakeCommand(CMD_RESET)), DFU_ERR_BUSY);
    EXPECT_EQ(m_bed.device->Requests().size(), requests) << "given up at once, without a request";
    EXPECT_EQ(clock.Limits(Deadline{"kDfuBusyLimitMs", 30000}), 1);
}

// An answer shorter than asked for, or naming a state DFU has not, is not taken for one.
TEST_F(DfuProtocolTest, MalformedAnswersAreRefusedWhereTheyArrive) {
    struct Case {
        const char* name;
        DfuFaults faults;
        uint8_t forcedState;  // 0: none
        bool upload;          // a block of flash read back rather than a status request
        std::string answer;
    };
    DfuFaults threeBytes, shortUpload;
    threeBytes.statusLength = 3;
    shortUpload.shortReadBack = true;
    const Case cases[] = {
        {"three-byte status", threeBytes, 0, false, "a status answer of 3 bytes instead of 6"},
        {"unknown state", {}, 42, false, "a status answer naming state 42, which DFU does not define"},
        {"short upload", shortUpload, 0, true, "an upload of 1023 bytes instead of 1024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inject(c.faults);
        if (c.forcedState) m_bed.device->ForceState(c.forcedState);
        m_handle->statusKnown = false;
        DfuError result = DFU_OK;
        if (c.upload) {
            uint8_t block[1024];
            result = SendCommand(m_handle, MakeCommand(CMD_READ, 0x2800, sizeof block));
            ASSERT_EQ(result, DFU_OK);
            result = UploadBlock(m_handle, block, sizeof block);
        } else {
            DfuStatusReply reply;
            result = GetStatus(m_handle, &reply);
            EXPECT_FALSE(m_handle->statusKnown) << "a malformed answer is not kept as the device's";
        }
        EXPECT_EQ(result, DFU_ERR_MALFORMED);
        EXPECT_EQ(m_handle->malformedAnswer, c.answer);
        if (!c.upload) {
            EXPECT_EQ(EnsureIdle(m_handle), DFU_ERR_MALFORMED) << "a device whose status made no sense is not trusted";
        }
        Inject({});
        m_handle->statusMalformed = false;
        m_bed.device->ForceState(IDLE);
        ASSERT_EQ(EnsureIdle(m_handle), DFU_OK);
    }
}

}  // namespace
