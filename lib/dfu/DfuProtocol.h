#pragma once
// USB DFU 1.1 with the chip maker's extensions: states and statuses, the handle of an
// open device, the requests, and the block-level steps every DFU operation is built on.
// Synchronous; one thread uses a handle at a time. Nothing here logs: every failure is a
// DfuError for the caller, and what the USB transport said of a failed transfer is kept on
// the handle for the error's detail (DfuFailure).

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/clock/Clock.h"
#include "lib/dfu/DfuError.h"
#include "lib/lmusb/LmUsb.h"
#include "lib/lmusb/UsbTimings.h"

inline constexpr uint16_t kDfuVendorId = 0x6B3D;
inline constexpr uint16_t kDfuProductId = 0x00FF;
inline constexpr uint32_t kFlashBlockSize = 1024;  // flash addresses are counted in 1 KiB blocks

enum DfuState : uint8_t {
    APP_IDLE = 0,
    APP_DETACH = 1,
    IDLE = 2,
    DNLOAD_SYNC = 3,
    DNBUSY = 4,
    DNLOAD_IDLE = 5,
    MANIFEST_SYNC = 6,
    MANIFEST = 7,
    MANIFEST_WAIT_RESET = 8,
    UPLOAD_IDLE = 9,
    ERROR = 10,
};

enum DfuStatus : uint8_t {
    STATUS_OK = 0,
    STATUS_ERR_TARGET = 1,
    STATUS_ERR_FILE = 2,
    STATUS_ERR_WRITE = 3,
    STATUS_ERR_ERASE = 4,
    STATUS_ERR_CHECK_ERASED = 5,
    STATUS_ERR_PROG = 6,
    STATUS_ERR_VERIFY = 7,
    STATUS_ERR_ADDRESS = 8,
    STATUS_ERR_NOTDONE = 9,
    STATUS_ERR_FIRMWARE = 10,
    STATUS_ERR_VENDOR = 11,
    STATUS_ERR_USBR = 12,
    STATUS_ERR_POR = 13,
    STATUS_ERR_UNKNOWN = 14,
    STATUS_ERR_STALLEDPKT = 15,
};

// What a finished block transfer reports for a bStatus value (DFU_ERR_UNKNOWN above 15).
DfuError DfuStatusResult(uint8_t status);

// The answer to GETSTATUS.
struct DfuStatusReply {
    uint8_t bytes[6] = {};
    uint8_t Status() const { return bytes[0]; }
    uint8_t State() const { return bytes[4]; }
    // bwPollTimeout: a 24-bit little-endian count of milliseconds.
    uint32_t PollTimeoutMs() const { return bytes[1] | bytes[2] << 8 | static_cast<uint32_t>(bytes[3]) << 16; }
};

// Command blocks: eight bytes carried by one DNLOAD on a device with the extensions.
enum DfuCommand : uint8_t {
    CMD_PROGRAM = 0x01,
    CMD_READ = 0x02,
    CMD_CHECK = 0x03,
    CMD_ERASE = 0x04,
    CMD_INFO = 0x05,
    CMD_BINARY = 0x06,
    CMD_RESET = 0x07,
};
struct DfuCommandBlock {
    uint8_t bytes[8] = {};
};
// A device with the extensions takes every command in one DNLOAD: a smaller transfer size
// cannot carry them.
inline constexpr uint16_t kMinExtensionTransferSize = sizeof(DfuCommandBlock::bytes);
// Start block = address / 1024; the 32-bit length is little-endian in bytes 4-7.
DfuCommandBlock MakeCommand(DfuCommand command, uint32_t address = 0, uint32_t length = 0);
DfuCommandBlock MakeEraseCommand(uint32_t address, uint16_t blockCount);
DfuCommandBlock MakeBinaryCommand(bool bareUploads);

// Attribute bits of the DFU functional descriptor.
inline constexpr uint8_t kAttributeCanDownload = 0x01;
inline constexpr uint8_t kAttributeManifestationTolerant = 0x04;

// The clock a handle's waits run on, and their limits.
struct DfuTiming {
    // How long one block may keep the device busy before the operation gives up.
    Deadline busyLimit = kDfuBusyLimitMs;
    // How long one control transfer may go unanswered.
    Deadline transferTimeout = kControlTransferTimeoutMs;
    // The device's poll waits and the busy limit run on this clock.
    Clock* clock = &SystemClock();
};

struct DfuHandle {
    UsbDeviceHandle usbHandle = nullptr;
    bool hasExtensions = false;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t deviceRelease = 0;
    // The block size the host uses: the descriptor's wTransferSize, capped at what one
    // control transfer can carry.
    uint16_t transferSize = 0;
    uint8_t attributes = 0;
    uint16_t interfaceNumber = 0;
    uint16_t flashTopKb = 0;
    uint16_t appStartKb = 0;
    uint16_t blockNumber = 0;
    uint32_t classWord = 0;
    uint32_t partWord = 0;
    DfuTiming timing;
    // Set once a block has kept the device busy past the limit, or a status answer made no
    // sense: every later request on the handle gives up at once (DFU_ERR_BUSY,
    // DFU_ERR_MALFORMED) instead of waiting the limit again or trusting the device.
    bool stayedBusy = false;
    bool statusMalformed = false;
    // What was wrong with the last malformed answer, for the log.
    std::string malformedAnswer;
    // The device's last answer to GETSTATUS, which names its state and status in an error.
    DfuStatusReply lastStatus;
    bool statusKnown = false;
    // What the USB layer said of the last request that failed there, for the log; "" once a
    // request succeeds again.
    std::string usbFailure;
};

// The information reply to CMD_INFO.
inline constexpr size_t kInfoReplySize = 20;

// Requests of the library, each one row of the request table.
enum DfuRequest {
    REQUEST_DETACH,
    REQUEST_DNLOAD,
    REQUEST_UPLOAD,
    REQUEST_GETSTATUS,
    REQUEST_CLRSTATUS,
    REQUEST_ABORT,
    REQUEST_EXTENSION_QUERY,
    REQUEST_COUNT,
};

// Issues a request on the DFU interface; DNLOAD and UPLOAD carry the block number, which
// advances whether or not the request succeeds. With moved null a short transfer fails
// (DFU_ERR_UNKNOWN). DFU_OK, DFU_ERR_TIMEOUT when the device did not answer,
// DFU_ERR_DISCONNECTED when it left the bus, otherwise DFU_ERR_UNKNOWN; nothing is sent on a
// handle whose device stayed busy (DFU_ERR_BUSY) or gave a malformed status (DFU_ERR_MALFORMED).
DfuError IssueRequest(DfuHandle* handle, DfuRequest request, uint8_t* data, uint16_t length,
                      uint16_t* moved = nullptr);
// GET_DESCRIPTOR (standard, device to host); value = type * 256 + index.
DfuError ReadDescriptor(DfuHandle* handle, uint16_t value, uint16_t languageId, uint8_t* data, uint16_t length,
                        uint16_t* moved);

// DFU_ERR_MALFORMED for an answer that is not six bytes or names a state DFU does not define.
DfuError GetStatus(DfuHandle* handle, DfuStatusReply* reply);
// The wait the device asked for (bwPollTimeout).
void WaitPollTimeout(Clock& clock, const DfuStatusReply& reply);
// Brings the device back to IDLE. A device that stays busy, or asks for a wait longer than
// the busy limit, gives DFU_ERR_BUSY.
DfuError EnsureIdle(DfuHandle* handle);
// Sends a block and polls until the device has dealt with it: DFU_ERR_BUSY when it stays
// busy past the busy limit, its own poll waits included.
DfuError DownloadBlock(DfuHandle* handle, const uint8_t* data, uint16_t length);
DfuError SendCommand(DfuHandle* handle, const DfuCommandBlock& command);
// DFU_ERR_MALFORMED when the device sends fewer bytes than asked.
DfuError UploadBlock(DfuHandle* handle, uint8_t* buffer, uint16_t length);
DfuError QueryInfo(DfuHandle* handle, uint8_t reply[kInfoReplySize]);
// The flash layout of an information reply (top at bytes 12-15, application start at 16-19),
// kept in the handle when it can be used: both on 1 KiB boundaries, the application area not
// empty and its top within what the commands' 16-bit block numbers reach. Else
// DFU_ERR_MALFORMED, and the handle keeps the layout it had.
DfuError TakeFlashLayout(DfuHandle* handle, const uint8_t reply[kInfoReplySize]);
