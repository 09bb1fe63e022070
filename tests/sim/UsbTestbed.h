#pragma once
// A umockdev testbed in the test's own process, with helpers to plug and unplug USB
// devices that libusb finds through udev and sysfs. Create it before anything calls
// libusb_init, and let every libusb user finish (libusb_exit) before it goes.

#include <cstdint>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

class UsbTestbed {
public:
    UsbTestbed();
    // Plugs into an existing testbed (shared with the brain's serial devices), keeping it alive.
    explicit UsbTestbed(UMockdevTestbed* shared);
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    UMockdevTestbed* Get() const { return m_testbed; }

    // Plugs a USB device in at port 1-<port> on bus 1 with the given device and
    // configuration descriptors (vendor and product are read from them); sends "add".
    // Returns its sysfs path. The device node is "/dev/bus/usb/001/<port + 1>".
    std::string Plug(int port, const std::vector<uint8_t>& descriptors);
    // Sends "remove" and takes the device away.
    void Unplug(const std::string& sysfsPath);

    static std::string DeviceNode(int port);

private:
    UMockdevTestbed* m_testbed;
};
