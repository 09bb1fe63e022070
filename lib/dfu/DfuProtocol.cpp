/*
 * Carries out the DFU requests and builds block transfers from them. IssueRequest looks a request
 * up in kRequestTable and sends it through Transfer, which turns the transport's result into a
 * DfuError. DownloadBlock sends one block and then polls GetStatus until the device leaves its
 * busy states; SendCommand and QueryInfo are built on it. The handle is the shared state: it holds
 * the running block number, the time limits and the last status answer.
 */
#include "lib/dfu/DfuProtocol.h"

#include <chrono>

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
    const UsbTransferResult result =
        Endpoint0Transfer(handle->usbHandle, requestType, request, value, index, length, data, &count,
                          handle->transferTimeout);
    if (result == UsbTransferResult::TimedOut) return DFU_ERR_TIMEOUT;
    if (result == UsbTransferResult::Gone) return DFU_ERR_DISCONNECTED;
    if (result != UsbTransferResult::Ok) return DFU_ERR_UNKNOWN;
    // A caller that passes moved takes over judging the length, so a short answer counts as
    // success here.
    if (moved) {
        *moved = count;
        return DFU_OK;
    }
    // Without moved the full length is required; a request with no data, such as ABORT, passes as
    // 0 == 0.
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
    const RequestRow& row = kRequestTable[request];
    // The current number is sent and then advanced. Downloads, commands and uploads share this one
    // counter, which wraps from 65535 to 0.
    const uint16_t value = row.carriesBlockNumber ? handle->blockNumber++ : row.value;
    return Transfer(handle, row.requestType, row.request, value, handle->interfaceNumber, data, length, moved);
}

DfuError ReadDescriptor(DfuHandle* handle, uint16_t value, uint16_t languageId, uint8_t* data, uint16_t length,
                        uint16_t* moved) {
    return Transfer(handle, kStandardDeviceToHost, kGetDescriptor, value, languageId, data, length, moved);
}

DfuError GetStatus(DfuHandle* handle, DfuStatusReply* reply) {
    const DfuError result = IssueRequest(handle, REQUEST_GETSTATUS, reply->bytes, sizeof(reply->bytes));
    // A failed or short answer leaves the previous status in the handle, so a later error message
    // may show an older state.
    if (result == DFU_OK) {
        handle->lastStatus = *reply;
        handle->statusKnown = true;
    }
    return result;
}

void WaitPollTimeout(Clock& clock, const DfuStatusReply& reply) {
    clock.Sleep(Deadline{"bwPollTimeout", static_cast<long>(reply.PollTimeoutMs())});
}

namespace {
// A device that asks for a wait longer than any block may take is treated as hung rather
// than waited for (bwPollTimeout can ask for more than four hours).
DfuError WaitThenAbort(DfuHandle* handle, const DfuStatusReply& reply) {
    if (reply.PollTimeoutMs() > handle->busyLimit.ms) return DFU_ERR_TIMEOUT;
    WaitPollTimeout(*handle->clock, reply);
    return IssueRequest(handle, REQUEST_ABORT, nullptr, 0);
}
}  // namespace

// Takes one step towards dfuIDLE, chosen by the reported state. The result is that of the ABORT or
// CLRSTATUS sent; the state is not read again afterwards.
DfuError EnsureIdle(DfuHandle* handle) {
    DfuStatusReply reply;
    const DfuError status = GetStatus(handle, &reply);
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
        return WaitThenAbort(handle, reply);
    case MANIFEST_SYNC:
    case MANIFEST:
        // A device without this attribute cannot return to dfuIDLE by itself after manifestation,
        // so waiting and aborting would not help.
        if (!(handle->attributes & kAttributeManifestationTolerant)) return DFU_ERR_UNSUPPORTED;
        return WaitThenAbort(handle, reply);
    case ERROR:
        return IssueRequest(handle, REQUEST_CLRSTATUS, nullptr, 0);
    default:
        return DFU_OK;
    }
}

DfuError DownloadBlock(DfuHandle* handle, const uint8_t* data, uint16_t length) {
    // Checked before anything is sent, so a refused block leaves the block number unchanged.
    if (length > handle->transferSize) return DFU_ERR_INVALID_SIZE;
    // DNLOAD only reads the buffer; the transport's signature serves both directions.
    const DfuError sent = IssueRequest(handle, REQUEST_DNLOAD, const_cast<uint8_t*>(data), length);
    if (sent != DFU_OK) return sent;
    // A device that never leaves its busy states would hold the worker forever: the time
    // it may take, its own poll waits included, is bounded.
    const Clock::TimePoint deadline = handle->clock->Start(handle->busyLimit);
    DfuStatusReply reply;
    for (;;) {
        const DfuError status = GetStatus(handle, &reply);
        if (status != DFU_OK) return status;
        // Every other state ends the polling, dfuERROR included; the status byte then decides the
        // result.
        if (reply.State() != DNLOAD_SYNC && reply.State() != DNBUSY) break;
        // The requested wait is added before sleeping, so no wait is begun that would end past the
        // deadline. With 100 ms left, a request for 100 ms is still honoured and one for 101 ms
        // gives up at once.
        if (handle->clock->Now() + std::chrono::milliseconds(reply.PollTimeoutMs()) > deadline) return DFU_ERR_TIMEOUT;
        WaitPollTimeout(*handle->clock, reply);
    }
    return DfuStatusResult(reply.Status());
}

// The command uses up a block number like any download, and this returns once the device has left
// its busy states.
DfuError SendCommand(DfuHandle* handle, const DfuCommandBlock& command) {
    return DownloadBlock(handle, command.bytes, sizeof(command.bytes));
}

DfuError UploadBlock(DfuHandle* handle, uint8_t* buffer, uint16_t length) {
    if (length > handle->transferSize) return DFU_ERR_INVALID_SIZE;
    // No GETSTATUS follows an upload, so the handle's lastStatus still describes an earlier step.
    return IssueRequest(handle, REQUEST_UPLOAD, buffer, length);
}

// The command makes the device prepare its reply, which the upload then fetches, so the order
// matters. The reply must be the full 20 bytes, and transferSize must allow that many.
DfuError QueryInfo(DfuHandle* handle, uint8_t reply[kInfoReplySize]) {
    const DfuError sent = SendCommand(handle, MakeCommand(CMD_INFO));
    if (sent != DFU_OK) return sent;
    return UploadBlock(handle, reply, kInfoReplySize);
}
