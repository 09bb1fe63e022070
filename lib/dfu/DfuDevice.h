#pragma once
// Opening, identifying and closing a DFU device with the brain's IDs, and the small
// queries on an open one.

#include <cstdint>
#include <string>

#include "lib/dfu/DfuProtocol.h"

struct DfuDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t deviceRelease = 0;
    uint16_t detachTimeout = 0;
    // wTransferSize as the descriptor gives it; the handle's may be capped.
    uint16_t transferSize = 0;
    uint8_t attributes = 0;
    uint8_t manufacturerIndex = 0;
    uint8_t productIndex = 0;
    uint8_t serialIndex = 0;
    uint8_t interfaceIndex = 0;
    bool hasExtensions = false;
    bool dfuMode = false;  // protocol 2 (DFU mode) rather than 1 (run-time)
    uint32_t partNumber = 0;
    uint8_t revisionMajor = 0;
    uint8_t revisionMinor = 0;
    char partName[11] = {};
    // Set when opening failed because the device is there but this user may not open it.
    bool accessDenied = false;
    // Why the USB device could not be opened, for the log; "" when it was, or none was there.
    std::string openFailure;
};

// DFU_OK when USB devices can be reached at all, else DFU_ERR_NOT_FOUND. (The CRC table
// of the image files is built at compile time and needs no preparing.)
DfuError InitDfuLibrary();

// What an open does after reading the descriptors.
enum class DfuOpening {
    Identify,   // in DFU mode: the status handling, the extension query and CMD_INFO
    CountOnly,  // nothing: the device is only counted, a hung boot loader cannot hold the count up
};

// Opens the index-th device with the brain's IDs (of those plugged into portPath, when it is
// given); its requests run with timing. The handle is set only on DFU_OK; the caller gives it
// back with CloseDfuDevice or DetachDfuDevice.
DfuError OpenDfuDevice(int index, DfuDeviceInfo* info, DfuHandle** handle, const DfuTiming& timing = DfuTiming(),
                       DfuOpening opening = DfuOpening::Identify, const std::string& portPath = "");
// With reset, a device with the extensions restarts into its application; restarted, when
// given, says whether it took the reset command. Frees the handle.
DfuError CloseDfuDevice(DfuHandle* handle, bool reset, bool* restarted = nullptr);
DfuError DetachDfuDevice(DfuHandle* handle);
DfuError ReadDfuStatus(DfuHandle* handle, int* status);
// The descriptor's text bytes (UTF-16LE), at most *length; *length becomes the count copied.
DfuError ReadStringDescriptor(DfuHandle* handle, uint8_t index, uint16_t languageId, uint8_t* buffer,
                              uint16_t* length);
// The string in the device's first language, one 8-bit character per code unit, zero
// terminated; *length is the buffer's size in, the characters copied out.
DfuError ReadAsciiString(DfuHandle* handle, uint8_t index, char* buffer, uint16_t* length);
