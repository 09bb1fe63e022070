#include "tests/sim/UsbTestbed.h"

#include <umockdev.h>

#include <cstdio>
#include <stdexcept>

#include "tests/sim/TestbedLock.h"

std::mutex& TestbedLock() {
    static std::mutex lock;
    return lock;
}

UsbTestbed::UsbTestbed() : m_testbed(umockdev_testbed_new()) {
    if (!m_testbed) throw std::runtime_error("cannot create the umockdev testbed");
}

// Takes a reference of its own, so both constructors leave one for the destructor to drop.
UsbTestbed::UsbTestbed(UMockdevTestbed* shared) : m_testbed(shared) { g_object_ref(m_testbed); }

UsbTestbed::~UsbTestbed() { g_object_unref(m_testbed); }

std::string UsbTestbed::DeviceNode(int port) {
    char node[32];
    // Port 4 becomes device number 5 and the node "/dev/bus/usb/001/005".
    std::snprintf(node, sizeof(node), "/dev/bus/usb/001/%03d", port + 1);
    return node;
}

std::string UsbTestbed::Plug(int port, const std::vector<uint8_t>& descriptors) {
    char path[96];
    std::snprintf(path, sizeof(path), "/devices/pci0000:00/0000:00:14.0/usb1/1-%d", port);
    std::string hex;
    char byte[3];
    for (uint8_t b : descriptors) {
        std::snprintf(byte, sizeof(byte), "%02X", b);
        hex += byte;
    }
    char ids[64];
    std::snprintf(ids, sizeof(ids), "A: idVendor=%02x%02x\nA: idProduct=%02x%02x\n", descriptors[9], descriptors[8],
                  descriptors[11], descriptors[10]);
    const std::string node = DeviceNode(port);
    const int devnum = port + 1;
    const std::string description = std::string("P: ") + path + "\n" + "N: " + node.substr(5) + "\n" +
                                    "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" +
                                    "E: DEVNAME=" + node + "\nE: BUSNUM=001\n" + "E: DEVNUM=" + node.substr(17) +
                                    "\n" + "A: busnum=1\\n\nA: devnum=" + std::to_string(devnum) + "\\n\n" +
                                    "A: bConfigurationValue=1\\n\nA: speed=12\\n\n" + ids + "H: descriptors=" + hex +
                                    "\n";
    GError* error = nullptr;
    std::lock_guard<std::mutex> hold(TestbedLock());
    if (!umockdev_testbed_add_from_string(m_testbed, description.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown";
        if (error) g_error_free(error);
        throw std::runtime_error("cannot add the USB device: " + message);
    }
    return path;
}

void UsbTestbed::Unplug(const std::string& sysfsPath) {
    // Removing alone sends nothing: the uevent tells udev and libusb.
    std::lock_guard<std::mutex> hold(TestbedLock());
    umockdev_testbed_uevent(m_testbed, sysfsPath.c_str(), "remove");
    umockdev_testbed_remove_device(m_testbed, sysfsPath.c_str());
}
