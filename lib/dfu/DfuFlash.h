#pragma once
// Operations on the flash of an open device with the extensions: its layout, erase,
// blank check, programming with optional read-back verification, sending a DFU image
// file, and reading flash back bare or as a DFU image file. Argument errors are reported
// before any request; nothing is retried.

#include <cstddef>
#include <cstdint>

#include "lib/dfu/DfuProtocol.h"

struct DfuParams {
    uint16_t blockSize = 0;
    uint16_t blockCount = 0;
    uint32_t flashTop = 0;
    uint32_t appStart = 0;
};

enum DfuEvent : int {
    DFU_EVENT_DOWNLOAD = 512,  // value: steps announced
    DFU_EVENT_UPLOAD = 513,    // value: steps announced
    DFU_EVENT_VERIFY = 514,    // value: steps announced
    DFU_EVENT_ERASE = 515,     // not sent by the library
    DFU_EVENT_COMPLETE = 516,  // value: steps done
    DFU_EVENT_ERROR = 517,     // value: steps done
    DFU_EVENT_PROGRESS = 518,  // value: steps done so far
};

// Called on the caller's thread; the return value is ignored.
using DfuProgressCallback = int (*)(int event, int value, DfuHandle* handle, void* user);

DfuError ReadDfuParams(DfuHandle* handle, DfuParams* params);
// Address 0 erases the whole application area whatever size says.
DfuError EraseFlash(DfuHandle* handle, uint32_t address, uint32_t size, bool blankCheck);
DfuError BlankCheckFlash(DfuHandle* handle, uint32_t address, uint32_t size);
// What DownloadBinary checks before its first request: DFU_OK when nothing about the handle
// (extensions, flash top, a transfer size that carries CMD_PROGRAM) keeps size bytes from
// being written at address, so that a caller can know it before erasing.
DfuError CheckBinaryDownload(const DfuHandle* handle, uint32_t size, uint32_t address);
DfuError DownloadBinary(DfuHandle* handle, const uint8_t* data, uint32_t size, uint32_t address, bool verify,
                        DfuProgressCallback callback, void* user);
DfuError DownloadDfuImage(DfuHandle* handle, const uint8_t* file, uint32_t size, bool verify, bool ignoreIds,
                          DfuProgressCallback callback, void* user);
// Bare: size bytes of flash. Otherwise a DFU image file of size bytes: the device's 8-byte
// header, size - 24 bytes of flash and the suffix.
DfuError UploadFlash(DfuHandle* handle, uint8_t* buffer, uint32_t address, uint32_t size, bool bare,
                     DfuProgressCallback callback, void* user);
