#include "lib/dfu/DfuFlash.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "lib/dfu/DfuImageFile.h"
#include "lib/dfu/LittleEndian.h"

namespace {

// File-form uploads begin with the device's 8-byte header and end with our suffix.
const uint32_t kUploadHeaderSize = 8;
const uint32_t kFileFormOverhead = kUploadHeaderSize + kDfuSuffixSize;

// Binds the callback to its handle and user pointer for one operation. A null callback is allowed
// and makes every event a no-op.
class Progress {
public:
    Progress(DfuHandle* handle, DfuProgressCallback callback, void* user)
        : m_handle(handle), m_callback(callback), m_user(user) {}
    void Send(DfuEvent event, int value) const {
        if (m_callback) m_callback(event, value, m_handle, m_user);
    }
    void Finish(DfuError result, int steps) const {
        Send(result == DFU_OK ? DFU_EVENT_COMPLETE : DFU_EVENT_ERROR, steps);
    }

private:
    DfuHandle* m_handle;
    DfuProgressCallback m_callback;
    void* m_user;
};

// One step per block, plus one for the empty block that ends a download.
int AnnouncedSteps(uint32_t size, uint16_t transferSize) {
    // Rounds up: 2500 bytes in blocks of 1024 give 3, and the extra step makes 4. Callers rule out
    // a zero transfer size first, since it divides here.
    return static_cast<int>((size + transferSize - 1) / transferSize + 1);
}

// Sends the data in order, stopping at the first block that fails. The closing event carries the
// steps reached, so 2500 bytes in blocks of 1024 report progress 1, 2, 3 and then completion with
// 4.
DfuError DownloadData(DfuHandle* handle, const uint8_t* data, uint32_t size, const Progress& progress) {
    const uint16_t transferSize = handle->transferSize;
    if (transferSize == 0) return DFU_ERR_INVALID_SIZE;
    progress.Send(DFU_EVENT_DOWNLOAD, AnnouncedSteps(size, transferSize));
    int steps = 0;
    DfuError result = DFU_OK;
    for (uint32_t done = 0; done < size && result == DFU_OK; done += transferSize) {
        // The last block may be shorter: with 2048 of 2500 bytes done, 452 remain.
        result = DownloadBlock(handle, data + done, static_cast<uint16_t>(std::min<uint32_t>(size - done, transferSize)));
        if (result == DFU_OK) progress.Send(DFU_EVENT_PROGRESS, ++steps);
    }
    if (result == DFU_OK) {
        // Sent only when every data block went through, so a broken transfer is not ended as if it
        // were complete. For size 0 it is the only block.
        result = DownloadBlock(handle, nullptr, 0);
        ++steps;
    }
    progress.Finish(result, steps);
    return result;
}

// The mirror of DownloadData without a closing empty block; verifying changes only which opening
// event is sent.
DfuError UploadData(DfuHandle* handle, uint8_t* buffer, uint32_t size, bool verifying, const Progress& progress) {
    const uint16_t transferSize = handle->transferSize;
    if (transferSize == 0) return DFU_ERR_INVALID_SIZE;
    progress.Send(verifying ? DFU_EVENT_VERIFY : DFU_EVENT_UPLOAD, AnnouncedSteps(size, transferSize));
    int steps = 0;
    DfuError result = DFU_OK;
    for (uint32_t done = 0; done < size && result == DFU_OK; done += transferSize) {
        result = UploadBlock(handle, buffer + done, static_cast<uint16_t>(std::min<uint32_t>(size - done, transferSize)));
        if (result == DFU_OK) progress.Send(DFU_EVENT_PROGRESS, ++steps);
    }
    progress.Finish(result, steps);
    return result;
}

// The comparison runs after UploadData has sent its completion event, so a mismatch shows in the
// return value alone, not as an error event.
DfuError UploadAndCompare(DfuHandle* handle, const uint8_t* expected, uint32_t size, const Progress& progress) {
    std::unique_ptr<uint8_t[]> readBack(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!readBack) return DFU_ERR_MEMORY;
    DfuError result = UploadData(handle, readBack.get(), size, true, progress);
    if (result == DFU_OK && std::memcmp(readBack.get(), expected, size) != 0) result = DFU_ERR_VERIFY_FAIL;
    return result;
}

// The device must be back in IDLE after a download before it can be read back.
bool ReadyToVerify(DfuHandle* handle) {
    DfuStatusReply reply;
    return GetStatus(handle, &reply) == DFU_OK && reply.State() == IDLE;
}

// Shared argument checks of erase and blank check; address 0 stands for the whole
// application area.
DfuError ResolveRange(DfuHandle* handle, uint32_t* address, uint32_t* size, uint32_t sizeUnit) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!handle->hasExtensions) return DFU_ERR_UNSUPPORTED;
    // With the application starting at block 8 and flash ending at block 64, address 0 becomes
    // block 8 and the size 56 blocks.
    if (*address == 0) {
        *address = handle->appStartKb * kFlashBlockSize;
        *size = (handle->flashTopKb - handle->appStartKb) * kFlashBlockSize;
    } else {
        if (*address % kFlashBlockSize != 0) return DFU_ERR_INVALID_ADDR;
        if (*size == 0 || *size % sizeUnit != 0) return DFU_ERR_INVALID_SIZE;
    }
    return EnsureIdle(handle);
}

}  // namespace

DfuError ReadDfuParams(DfuHandle* handle, DfuParams* params) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!params) return DFU_ERR_INVALID_ADDR;
    uint8_t reply[kInfoReplySize];
    DfuError result = QueryInfo(handle, reply);
    if (result == DFU_OK) result = TakeFlashLayout(handle, reply);
    if (result != DFU_OK) return result;
    params->blockSize = ReadLe16(reply);
    params->blockCount = ReadLe16(reply + 2);
    params->flashTop = ReadLe32(reply + 12);
    params->appStart = ReadLe32(reply + 16);
    return DFU_OK;
}

DfuError EraseFlash(DfuHandle* handle, uint32_t address, uint32_t size, bool blankCheck) {
    DfuError result = ResolveRange(handle, &address, &size, kFlashBlockSize);
    if (result != DFU_OK) return result;
    // The erase command takes a count of blocks, which is why the size had to be a whole multiple
    // of one.
    result = SendCommand(handle, MakeEraseCommand(address, static_cast<uint16_t>(size / kFlashBlockSize)));
    if (result != DFU_OK || !blankCheck) return result;
    // Checks the very range just erased, including one resolved from address 0.
    return SendCommand(handle, MakeCommand(CMD_CHECK, address, size));
}

DfuError BlankCheckFlash(DfuHandle* handle, uint32_t address, uint32_t size) {
    // A blank check needs only multiples of 4 bytes in size, though the address must still start a
    // block.
    const DfuError result = ResolveRange(handle, &address, &size, 4);
    if (result != DFU_OK) return result;
    return SendCommand(handle, MakeCommand(CMD_CHECK, address, size));
}

DfuError CheckBinaryDownload(const DfuHandle* handle, uint32_t size, uint32_t address) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!handle->hasExtensions) return DFU_ERR_UNSUPPORTED;
    if (uint64_t{address} + size > uint64_t{handle->flashTopKb} * kFlashBlockSize) return DFU_ERR_INVALID_ADDR;
    // CMD_PROGRAM, and so the first block, cannot go out in smaller pieces.
    if (handle->transferSize < kMinExtensionTransferSize) return DFU_ERR_INVALID_SIZE;
    return DFU_OK;
}

DfuError DownloadBinary(DfuHandle* handle, const uint8_t* data, uint32_t size, uint32_t address, bool verify,
                        DfuProgressCallback callback, void* user) {
    if (!data) return handle ? DFU_ERR_INVALID_ADDR : DFU_ERR_HANDLE;
    DfuError result = CheckBinaryDownload(handle, size, address);
    if (result != DFU_OK) return result;
    result = EnsureIdle(handle);
    if (result != DFU_OK) return result;
    if ((result = SendCommand(handle, MakeCommand(CMD_PROGRAM, address, size))) != DFU_OK) return result;
    const Progress progress(handle, callback, user);
    result = DownloadData(handle, data, size, progress);
    if (result != DFU_OK || !verify) return result;
    if (!ReadyToVerify(handle)) return DFU_ERR_CANT_VERIFY;
    if ((result = SendCommand(handle, MakeBinaryCommand(true))) != DFU_OK) return result;
    if ((result = SendCommand(handle, MakeCommand(CMD_READ, address, size))) == DFU_OK)
        result = UploadAndCompare(handle, data, size, progress);
    // Later uploads expect the header again.
    SendCommand(handle, MakeBinaryCommand(false));
    return result;
}

DfuError DownloadDfuImage(DfuHandle* handle, const uint8_t* file, uint32_t size, bool verify, bool ignoreIds,
                          DfuProgressCallback callback, void* user) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!file) return DFU_ERR_INVALID_ADDR;
    if (!(handle->attributes & kAttributeCanDownload)) return DFU_ERR_UNSUPPORTED;
    DfuError result = EnsureIdle(handle);
    if (result != DFU_OK) return result;
    bool hasPrefix = false;
    result = CheckDfuImage(handle, file, size, &hasPrefix);
    // CheckDfuImage compares IDs last, so DFU_ERR_UNSUPPORTED means that length, CRC and signature
    // already passed. That alone can be waived by ignoreIds; every other result, and foreign IDs
    // without the waiver, becomes a format error.
    if (result != DFU_OK && !(result == DFU_ERR_UNSUPPORTED && ignoreIds)) return DFU_ERR_INVALID_FORMAT;
    // The payload goes out as it is, prefix included: the prefix is the program command.
    const uint32_t payload = size - file[size - 5];
    const Progress progress(handle, callback, user);
    // The suffix stays behind: a 1048-byte file whose suffix length byte is 16 sends 1032 bytes.
    result = DownloadData(handle, file, payload, progress);
    if (result != DFU_OK || !verify) return result;
    if (!ReadyToVerify(handle)) return DFU_ERR_CANT_VERIFY;
    return UploadAndCompare(handle, file, payload, progress);
}

DfuError UploadFlash(DfuHandle* handle, uint8_t* buffer, uint32_t address, uint32_t size, bool bare,
                     DfuProgressCallback callback, void* user) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!handle->hasExtensions) return DFU_ERR_UNSUPPORTED;
    if (!buffer || address % kFlashBlockSize != 0) return DFU_ERR_INVALID_ADDR;
    // Must be larger than header and suffix together, or the subtraction below would leave nothing
    // or wrap.
    if (!bare && size <= kFileFormOverhead) return DFU_ERR_INVALID_SIZE;
    DfuError result = EnsureIdle(handle);
    if (result != DFU_OK) return result;
    const uint32_t flashBytes = bare ? size : size - kFileFormOverhead;
    if ((result = SendCommand(handle, MakeCommand(CMD_READ, address, flashBytes))) != DFU_OK) return result;
    if ((result = SendCommand(handle, MakeBinaryCommand(bare))) != DFU_OK) return result;
    const Progress progress(handle, callback, user);
    // In file form the header arrives with the data: for size 1048 the read command asks for 1024
    // bytes, the upload brings 1032, and the last 16 are left for the suffix.
    result = UploadData(handle, buffer, bare ? size : size - kDfuSuffixSize, false, progress);
    // Sent even after a failed upload, so that bare form does not carry over into the next
    // operation.
    SendCommand(handle, MakeBinaryCommand(false));
    if (result != DFU_OK || bare) return result;
    // Comes after the upload because its CRC covers the header and the data.
    WriteDfuSuffix(*handle, buffer, size);
    return DFU_OK;
}
