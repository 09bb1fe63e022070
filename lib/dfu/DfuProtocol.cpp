#include "lib/dfu/DfuProtocol.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "lib/dfu/LittleEndian.h"

namespace {

// Indexed by bStatus, so the rows must keep the order of DfuStatus; the assertion below checks
// just their number.
const DfuError kStatusResults[] = {
    DFU_OK,               // STATUS_OK
    DFU_ERR_UNSUPPORTED,  // STATUS_ERR_TARGET
    DFU_ERR_UNSUPPORTED,  // STATUS_ERR_FILE
    DFU_ERR_DNLOAD_FAIL,  // STATUS_ERR_WRITE
    DFU_ERR_DNLOAD_FAIL,  // STATUS_ERR_ERASE
    DFU_ERR_DNLOAD_FAIL,  // STATUS_ERR_CHECK_ERASED
    DFU_ERR_DNLOAD_FAIL,  // STATUS_ERR_PROG
    DFU_ERR_DNLOAD_FAIL,  // STATUS_ERR_VERIFY
    DFU_ERR_INVALID_ADDR, // STATUS_ERR_ADDRESS
    DFU_ERR_DNLOAD_FAIL,  // STATUS_ERR_NOTDONE
    DFU_ERR_UNKNOWN,      // STATUS_ERR_FIRMWARE
    DFU_ERR_UNKNOWN,      // STATUS_ERR_VENDOR
    DFU_ERR_UNKNOWN,      // STATUS_ERR_USBR
    DFU_ERR_UNKNOWN,      // STATUS_ERR_POR
    DFU_ERR_UNKNOWN,      // STATUS_ERR_UNKNOWN
    DFU_ERR_STALL,        // STATUS_ERR_STALLEDPKT
};
static_assert(sizeof(kStatusResults) / sizeof(kStatusResults[0]) == STATUS_ERR_STALLEDPKT + 1,
              "one result for every DfuStatus");

struct RequestRow {
    uint8_t requestType;
    uint8_t request;
    uint16_t value;  // ignored when the block number is sent instead
    bool carriesBlockNumber;
};
// Indexed by DfuRequest, so a new request needs its row at the same position as its enumerator.
const RequestRow kRequestTable[] = {
    {0x21, 0, 0, false},        // DETACH, detach time-out 0
    {0x21, 1, 0, true},         // DNLOAD
    {0xA1, 2, 0, true},         // UPLOAD
    {0xA1, 3, 0, false},        // GETSTATUS
    {0x21, 4, 0, false},        // CLRSTATUS
    {0x21, 6, 0, false},        // ABORT
    {0xA1, 0x42, 0x23, false},  // the chip maker's extension query
};
static_assert(sizeof(kRequestTable) / sizeof(kRequestTable[0]) == REQUEST_COUNT, "one row for every DfuRequest");

const uint8_t kStandardDeviceToHost = 0x80;
const uint8_t kGetDescriptor = 6;

DfuError Transfer(DfuHandle* handle, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                  uint8_t* data, uint16_t length, uint16_t* moved) {
    uint16_t count = 0;
    const Error result = Endpoint0Transfer(handle->usbHandle, requestType, request, value, index, length, data, &count,
                                           handle->timing.transferTimeout);
    handle->usbFailure = result.Detail();
    if (result.Code() == ErrorCode::NoAnswer) return DFU_ERR_TIMEOUT;
    if (result.Code() == ErrorCode::DeviceGone) return DFU_ERR_DISCONNECTED;
    if (result.Failed()) return DFU_ERR_UNKNOWN;
    if (moved) {
        *moved = count;
        return DFU_OK;
    }
    return count == length ? DFU_OK : DFU_ERR_UNKNOWN;
}

}  // namespace

DfuError DfuStatusResult(uint8_t status) {
    return status <= STATUS_ERR_STALLEDPKT ? kStatusResults[status] : DFU_ERR_UNKNOWN;
}

// Byte 1 stays 0 from the block's initializer. The division drops anything below a whole block:
// address 0x2400 is 9216, so bytes 2-3 hold 9, and so would they for 0x27FF.
DfuCommandBlock MakeCommand(DfuCommand command, uint32_t address, uint32_t length) {
    DfuCommandBlock block;
    block.bytes[0] = command;
    WriteLe(block.bytes + 2, address / kFlashBlockSize, 2);
    WriteLe(block.bytes + 4, length, 4);
    return block;
}

DfuCommandBlock MakeEraseCommand(uint32_t address, uint16_t blockCount) {
    DfuCommandBlock block = MakeCommand(CMD_ERASE, address);
    // The count takes just bytes 4-5; bytes 6-7 stay 0 from the default length MakeCommand wrote.
    WriteLe(block.bytes + 4, blockCount, 2);
    return block;
}

DfuCommandBlock MakeBinaryCommand(bool bareUploads) {
    DfuCommandBlock block = MakeCommand(CMD_BINARY);
    block.bytes[1] = bareUploads ? 1 : 0;
    return block;
}

DfuError IssueRequest(DfuHandle* handle, DfuRequest request, uint8_t* data, uint16_t length, uint16_t* moved) {
    // A device that stayed busy, or whose status made no sense, is not asked anything more:
    // its answers could not be relied on.
    if (handle->stayedBusy) return DFU_ERR_BUSY;
    if (handle->statusMalformed) return DFU_ERR_MALFORMED;
    const RequestRow& row = kRequestTable[request];
    const uint16_t value = row.carriesBlockNumber ? handle->blockNumber++ : row.value;
    return Transfer(handle, row.requestType, row.request, value, handle->interfaceNumber, data, length, moved);
}

DfuError ReadDescriptor(DfuHandle* handle, uint16_t value, uint16_t languageId, uint8_t* data, uint16_t length,
                        uint16_t* moved) {
    return Transfer(handle, kStandardDeviceToHost, kGetDescriptor, value, languageId, data, length, moved);
}

DfuError GetStatus(DfuHandle* handle, DfuStatusReply* reply) {
    uint16_t moved = 0;
    const DfuError result = IssueRequest(handle, REQUEST_GETSTATUS, reply->bytes, sizeof(reply->bytes), &moved);
    if (result != DFU_OK) return result;
    if (moved != sizeof(reply->bytes) || reply->State() > ERROR) {
        handle->malformedAnswer = moved != sizeof(reply->bytes)
                                      ? "a status answer of " + std::to_string(moved) + " bytes instead of 6"
                                      : "a status answer naming state " + std::to_string(reply->State()) +
                                            ", which DFU does not define";
        handle->statusMalformed = true;
        return DFU_ERR_MALFORMED;
    }
    handle->lastStatus = *reply;
    handle->statusKnown = true;
    return DFU_OK;
}

void WaitPollTimeout(Clock& clock, const DfuStatusReply& reply) {
    clock.Sleep(Deadline{"bwPollTimeout", static_cast<long>(reply.PollTimeoutMs())});
}

namespace {

DfuError GiveUpBusy(DfuHandle* handle) {
    handle->stayedBusy = true;
    return DFU_ERR_BUSY;
}

// Polls, from reply on, until the device leaves DNLOAD_SYNC and DNBUSY. A device that never
// does would hold the worker forever: the time it may take, its own poll waits included,
// is bounded, and a wait it asks for that would overrun the bound is not begun (bwPollTimeout
// can ask for more than four hours).
DfuError WaitWhileBusy(DfuHandle* handle, DfuStatusReply* reply) {
    Clock& clock = *handle->timing.clock;
    const Clock::TimePoint deadline = clock.Start(handle->timing.busyLimit);
    while (reply->State() == DNLOAD_SYNC || reply->State() == DNBUSY) {
        if (clock.Now() + std::chrono::milliseconds(reply->PollTimeoutMs()) > deadline) return GiveUpBusy(handle);
        WaitPollTimeout(clock, *reply);
        const DfuError status = GetStatus(handle, reply);
        if (status != DFU_OK) return status;
    }
    return DFU_OK;
}

DfuError WaitThenAbort(DfuHandle* handle, const DfuStatusReply& reply) {
    if (reply.PollTimeoutMs() > static_cast<unsigned long>(handle->timing.busyLimit.ms)) return GiveUpBusy(handle);
    WaitPollTimeout(*handle->timing.clock, reply);
    return IssueRequest(handle, REQUEST_ABORT, nullptr, 0);
}

}  // namespace

DfuError EnsureIdle(DfuHandle* handle) {
    DfuStatusReply reply;
    DfuError status = GetStatus(handle, &reply);
    if (status != DFU_OK) return status;
    switch (reply.State()) {
    case APP_IDLE:
    case APP_DETACH:
    case MANIFEST_WAIT_RESET:
        return DFU_ERR_UNSUPPORTED;
    case IDLE:
        return DFU_OK;
    case DNLOAD_SYNC:
    case DNLOAD_IDLE:
    case UPLOAD_IDLE:
        return IssueRequest(handle, REQUEST_ABORT, nullptr, 0);
    case DNBUSY:
        // A block left running by an earlier session ends before it is aborted.
        if ((status = WaitWhileBusy(handle, &reply)) != DFU_OK) return status;
        return IssueRequest(handle, reply.State() == ERROR ? REQUEST_CLRSTATUS : REQUEST_ABORT, nullptr, 0);
    case MANIFEST_SYNC:
    case MANIFEST:
        if (!(handle->attributes & kAttributeManifestationTolerant)) return DFU_ERR_UNSUPPORTED;
        return WaitThenAbort(handle, reply);
    default:  // ERROR: GetStatus lets no other state through
        return IssueRequest(handle, REQUEST_CLRSTATUS, nullptr, 0);
    }
}

DfuError DownloadBlock(DfuHandle* handle, const uint8_t* data, uint16_t length) {
    if (length > handle->transferSize) return DFU_ERR_INVALID_SIZE;
    // DNLOAD only reads the buffer; the transport's signature serves both directions.
    const DfuError sent = IssueRequest(handle, REQUEST_DNLOAD, const_cast<uint8_t*>(data), length);
    if (sent != DFU_OK) return sent;
    DfuStatusReply reply;
    DfuError status = GetStatus(handle, &reply);
    if (status == DFU_OK) status = WaitWhileBusy(handle, &reply);
    return status == DFU_OK ? DfuStatusResult(reply.Status()) : status;
}

// The command uses up a block number like any download, and this returns once the device has left
// its busy states.
DfuError SendCommand(DfuHandle* handle, const DfuCommandBlock& command) {
    return DownloadBlock(handle, command.bytes, sizeof(command.bytes));
}

DfuError UploadBlock(DfuHandle* handle, uint8_t* buffer, uint16_t length) {
    if (length > handle->transferSize) return DFU_ERR_INVALID_SIZE;
    uint16_t moved = 0;
    const DfuError result = IssueRequest(handle, REQUEST_UPLOAD, buffer, length, &moved);
    if (result != DFU_OK || moved == length) return result;
    handle->malformedAnswer = "an upload of " + std::to_string(moved) + " bytes instead of " + std::to_string(length);
    return DFU_ERR_MALFORMED;
}

// The command makes the device prepare its reply, which the upload then fetches, so the order
// matters. The reply must be the full 20 bytes, and transferSize must allow that many.
DfuError QueryInfo(DfuHandle* handle, uint8_t reply[kInfoReplySize]) {
    const DfuError sent = SendCommand(handle, MakeCommand(CMD_INFO));
    if (sent != DFU_OK) return sent;
    return UploadBlock(handle, reply, kInfoReplySize);
}

DfuError TakeFlashLayout(DfuHandle* handle, const uint8_t reply[kInfoReplySize]) {
    const uint32_t top = ReadLe32(reply + 12);
    const uint32_t appStart = ReadLe32(reply + 16);
    if (top % kFlashBlockSize != 0 || appStart % kFlashBlockSize != 0 || appStart >= top ||
        top / kFlashBlockSize > UINT16_MAX) {
        char text[96];
        std::snprintf(text, sizeof text, "a flash layout that cannot be used (application area 0x%X to 0x%X)",
                      unsigned(appStart), unsigned(top));
        handle->malformedAnswer = text;
        return DFU_ERR_MALFORMED;
    }
    handle->flashTopKb = static_cast<uint16_t>(top / kFlashBlockSize);
    handle->appStartKb = static_cast<uint16_t>(appStart / kFlashBlockSize);
    return DFU_OK;
}
