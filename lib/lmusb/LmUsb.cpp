#include "lib/lmusb/LmUsb.h"

#include <libusb.h>

#include "lib/lmusb/UsbTimings.h"

namespace {
const int kConfiguration = 1;
const int kInterface = 0;

// "1-2.3": bus 1, port 2 of the root hub, port 3 of the hub there, as the kernel names it.
std::string PortPathOf(libusb_device* device) {
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth <= 0) return "";
    std::string path = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int at = 0; at < depth; ++at) path += (at == 0 ? "" : ".") + std::to_string(ports[at]);
    return path;
}

libusb_device* FindMatch(libusb_device** list, ssize_t count, uint16_t vendorId, uint16_t productId, int index,
                         const std::string& portPath) {
    int matches = 0;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
        if (descriptor.idVendor != vendorId || descriptor.idProduct != productId) continue;
        if (!portPath.empty() && PortPathOf(list[i]) != portPath) continue;
        if (matches++ == index) return list[i];
    }
    return nullptr;
}

Error Failure(ErrorCode code, const char* what, int rc) {
    return Error(code, std::string("lmusb: ") + what + ": " + std::to_string(rc));
}

Error OpenAndPrepare(libusb_device* device, UsbDeviceHandle& prepared) {
    libusb_device_handle* handle = nullptr;
    int rc = libusb_open(device, &handle);
    if (rc != 0)
        return Failure(rc == LIBUSB_ERROR_ACCESS ? ErrorCode::AccessDenied : ErrorCode::TransferFailed, "open failed", rc);
    // Setting a configuration resets the device lightly even when it is the active one:
    // ask first, and set it only when another is active.
    int active = 0;
    if ((libusb_get_configuration(handle, &active) != 0 || active != kConfiguration) &&
        (rc = libusb_set_configuration(handle, kConfiguration)) != 0) {
        libusb_close(handle);
        return Failure(ErrorCode::TransferFailed, "set interface failed", rc);
    }
    if ((rc = libusb_claim_interface(handle, kInterface)) != 0) {
        libusb_close(handle);
        return Failure(ErrorCode::TransferFailed, "claim failed", rc);
    }
    prepared = handle;
    return Error();
}
}  // namespace

Error InitializeDeviceByIndex(uint16_t vendorId, uint16_t productId, int index, UsbDeviceHandle& handle,
                              const std::string& portPath) {
    handle = nullptr;
    // An open device holds one reference to the default context, given back by
    // ReleaseDevice, so the context (shared with the hot-plug watcher) ends with its last user.
    const int rc = libusb_init(nullptr);
    if (rc != 0) return Failure(ErrorCode::UsbUnavailable, "error reading USB device list", rc);
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(nullptr, &list);
    if (count < 0) {
        libusb_exit(nullptr);
        return Failure(ErrorCode::UsbUnavailable, "error reading USB device list", static_cast<int>(count));
    }
    libusb_device* chosen = FindMatch(list, count, vendorId, productId, index, portPath);
    const Error opened = chosen ? OpenAndPrepare(chosen, handle) : Error(ErrorCode::DeviceNotFound, "lmusb: no such device");
    libusb_free_device_list(list, 1);
    if (!handle) libusb_exit(nullptr);
    return opened;
}

bool UsbAvailable() {
    if (libusb_init(nullptr) != 0) return false;
    libusb_exit(nullptr);
    return true;
}

Error Endpoint0Transfer(UsbDeviceHandle handle, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        uint16_t length, uint8_t* data, uint16_t* moved, const Deadline& timeout) {
    *moved = 0;
    if (!handle || (length != 0 && !data))
        return Error(ErrorCode::InvalidArgument, "lmusb: no handle, or a data stage without a buffer");
    const int rc = libusb_control_transfer(handle, requestType, request, value, index, data, length,
                                           static_cast<unsigned>(timeout.ms));
    if (rc >= 0) {
        *moved = static_cast<uint16_t>(rc);
        return Error();
    }
    const ErrorCode code = rc == LIBUSB_ERROR_TIMEOUT     ? ErrorCode::NoAnswer
                           : rc == LIBUSB_ERROR_NO_DEVICE ? ErrorCode::DeviceGone
                                                          : ErrorCode::TransferFailed;
    return Failure(code, "control transfer failed", rc);
}

void ReleaseDevice(UsbDeviceHandle handle) {
    if (!handle) return;
    libusb_release_interface(handle, kInterface);
    libusb_close(handle);
    libusb_exit(nullptr);
}
