#include "tests/sim/BrainTestbed.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include <umockdev.h>

#include "tests/sim/TestbedLock.h"

namespace {
const char kUsbBus[] = "/devices/pci0000:00/0000:00:14.0/usb1/";
const char kPlatformSerial[] = "/devices/platform/serial8250";
}  // namespace

std::string TestbedRoot(UMockdevTestbed* testbed) {
    gchar* root = umockdev_testbed_get_root_dir(testbed);
    const std::string path = root;
    g_free(root);
    return path;
}

BrainTestbed::BrainTestbed() : m_testbed(umockdev_testbed_new()) {}

BrainTestbed::~BrainTestbed() {
    for (auto& [tty, device] : m_devices) {
        if (device.line >= 0) ::close(device.line);
        if (device.reserved >= 0) ::close(device.reserved);
    }
    g_object_unref(m_testbed);
}

void BrainTestbed::Add(const std::string& description) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, description.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev could not add a device: " + message);
    }
}

std::string BrainTestbed::AddUsbSerial(const std::string& tty, const std::string& vendor, const std::string& product,
                                       const std::string& serial, int usbPort) {
    std::lock_guard<std::mutex> hold(TestbedLock());
    const int device = m_nextDevice++;
    const std::string usbDevice = kUsbBus + std::string("1-") + std::to_string(usbPort > 0 ? usbPort : device);
    const std::string interface = usbDevice + "/" + usbDevice.substr(usbDevice.rfind('/') + 1) + ":1.0";
    const std::string ttyPath = interface + "/tty/" + tty;
    Add("P: " + usbDevice + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=" + vendor +
        "\nA: idProduct=" + product + "\n");
    // Any bytes at all, as a device may send them: set apart from the text description.
    if (!serial.empty())
        umockdev_testbed_set_attribute_binary(m_testbed, ("/sys" + usbDevice).c_str(), "serial",
                                              reinterpret_cast<guint8*>(const_cast<char*>(serial.data())), serial.size());
    Add("P: " + interface + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=cdc_acm\n\n" +
        "P: " + ttyPath + "\nN: " + tty + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + tty +
        "\nA: dev=166:" + std::to_string(device + 1) + "\nL: device=../../../" + interface.substr(interface.rfind('/') + 1) + "\n");
    const std::string node = "/dev/" + tty;
    const int line = umockdev_testbed_get_dev_fd(m_testbed, node.c_str());
    const char* pty = line >= 0 ? ptsname(line) : nullptr;
    const int reserved = pty ? ::open(pty, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    m_devices[tty] = Device{"/sys" + ttyPath, {"/sys" + interface, "/sys" + usbDevice}, line, reserved};
    return node;
}

std::string BrainTestbed::AddPlainSerial(const std::string& tty) {
    std::lock_guard<std::mutex> hold(TestbedLock());
    const std::string ttyPath = std::string(kPlatformSerial) + "/tty/" + tty;
    Add("P: " + std::string(kPlatformSerial) + "\nE: SUBSYSTEM=platform\nE: DRIVER=serial8250\n\n" +
        "P: " + ttyPath + "\nN: " + tty + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + tty +
        "\nA: dev=4:64\nL: device=../../serial8250\n");
    const std::string node = "/dev/" + tty;
    m_devices[tty] = Device{"/sys" + ttyPath, {}, umockdev_testbed_get_dev_fd(m_testbed, node.c_str())};
    return node;
}

int BrainTestbed::TakeLine(const std::string& tty) {
    std::lock_guard<std::mutex> hold(TestbedLock());
    Device& device = m_devices.at(tty);
    const int line = device.line;
    device.line = -1;
    return line;
}

void BrainTestbed::Unplug(const std::string& tty) {
    std::lock_guard<std::mutex> hold(TestbedLock());
    const Device& device = m_devices.at(tty);
    umockdev_testbed_uevent(m_testbed, device.ttyPath.c_str(), "remove");
    umockdev_testbed_remove_device(m_testbed, device.ttyPath.c_str());
    for (const std::string& parent : device.parentPaths) {
        if (parent.empty()) continue;
        umockdev_testbed_uevent(m_testbed, parent.c_str(), "remove");
        umockdev_testbed_remove_device(m_testbed, parent.c_str());
    }
}
