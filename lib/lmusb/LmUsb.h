#pragma once
// USB transport for the DFU path: find a device by vendor, product and position among
// the devices with that pair, open it (configuration 1, interface 0), carry out control
// transfers on endpoint 0 and give it back. Stateless; uses libusb's default context,
// which the hot-plug watcher shares. Log lines begin with "lmusb: ".

#include <cstdint>
#include <string>

#include "lib/lmusb/UsbTimings.h"

// The longest data stage of one control transfer: libusb refuses longer ones (the kernel's
// usbfs takes at most a page).
inline constexpr uint16_t kMaxControlTransferBytes = 4096;

struct libusb_device_handle;
using UsbDeviceHandle = libusb_device_handle*;

enum class UsbTransferResult {
    Ok,        // the transfer completed; the moved count may be short
    Failed,    // refused or stalled
    Gone,      // the device left the bus
    TimedOut,  // no answer within the transfer's time-out
};

// The index-th device (from 0, in libusb's list order) with both IDs, opened and ready;
// null when there is none or it cannot be prepared. With a port path ("1-2.3") only devices
// plugged in there are counted; the others are not opened. The caller gives it back with
// ReleaseDevice. accessDenied, when given, tells whether the device is there but this
// user may not open it.
UsbDeviceHandle InitializeDeviceByIndex(uint16_t vendorId, uint16_t productId, int index,
                                        bool* accessDenied = nullptr, const std::string& portPath = "");

// One control transfer, given up after timeout; the direction follows bit 7 of requestType.
// On failure moved is 0.
UsbTransferResult Endpoint0Transfer(UsbDeviceHandle handle, uint8_t requestType, uint8_t request, uint16_t value,
                                    uint16_t index, uint16_t length, uint8_t* data, uint16_t* moved,
                                    const Deadline& timeout = kControlTransferTimeoutMs);

// Releases interface 0 and closes the handle; always true.
bool ReleaseDevice(UsbDeviceHandle handle);

// Whether libusb can be used at all on this machine.
bool UsbAvailable();
