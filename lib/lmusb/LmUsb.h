#pragma once
// USB transport for the DFU path: find a device by vendor, product and position among
// the devices with that pair, open it (configuration 1, interface 0), carry out control
// transfers on endpoint 0 and give it back. Stateless; uses libusb's default context,
// which the hot-plug watcher shares. Nothing is logged: a failure's detail begins with "lmusb: ".

#include <cstdint>
#include <string>

#include "lib/error/Error.h"
#include "lib/lmusb/UsbTimings.h"

// The longest data stage of one control transfer: libusb refuses longer ones (the kernel's
// usbfs takes at most a page).
inline constexpr uint16_t kMaxControlTransferBytes = 4096;

struct libusb_device_handle;
using UsbDeviceHandle = libusb_device_handle*;

// Opens the index-th device (from 0, in libusb's list order) with both IDs and makes it ready
// into handle. With a port path ("1-2.3") only devices plugged in there are counted; the
// others are not opened. Ok, or with handle null: DeviceNotFound when there is none,
// AccessDenied when it is there but this user may not open it, UsbUnavailable when the
// devices cannot be listed, TransferFailed when it cannot be prepared. The caller gives the
// handle back with ReleaseDevice.
Error InitializeDeviceByIndex(uint16_t vendorId, uint16_t productId, int index, UsbDeviceHandle& handle,
                              const std::string& portPath = "");

// One control transfer, given up after timeout; the direction follows bit 7 of requestType.
// Ok (the moved count may be short), or NoAnswer within the time-out, DeviceGone when the
// device left the bus, TransferFailed when refused or stalled, InvalidArgument before any
// request for no handle or a data stage without a buffer. On failure moved is 0.
Error Endpoint0Transfer(UsbDeviceHandle handle, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        uint16_t length, uint8_t* data, uint16_t* moved,
                        const Deadline& timeout = kControlTransferTimeoutMs);

// Releases interface 0 and closes the handle.
void ReleaseDevice(UsbDeviceHandle handle);

// Whether libusb can be used at all on this machine.
bool UsbAvailable();
