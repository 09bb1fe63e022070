#include "lib/lmusb/LmUsb.h"

#include <gtest/gtest.h>
#include <libusb.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <cerrno>

#include <string>
#include <vector>

#include "tests/sim/SimulatedDfuDevice.h"
#include "tests/sim/UsbTestbed.h"
#include "tests/support/LogCapture.h"

namespace {

const uint16_t kVendor = 0x6B3D;
const uint16_t kProduct = 0x00FF;

class LmUsbTest : public testing::Test {
protected:
    // Release numbers of the devices with the brain's IDs, in libusb's list order.
    std::vector<uint16_t> ReleasesInListOrder() {
        std::vector<uint16_t> releases;
        libusb_init(nullptr);
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(nullptr, &list);
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor;
            if (libusb_get_device_descriptor(list[i], &descriptor) == 0 && descriptor.idVendor == kVendor &&
                descriptor.idProduct == kProduct)
                releases.push_back(descriptor.bcdDevice);
        }
        libusb_free_device_list(list, 1);
        libusb_exit(nullptr);
        return releases;
    }

    // What sysfs says is the active configuration of the device at port 1-<port>, as the
    // kernel shows it ("0" before the device is configured).
    void SetActiveConfiguration(int port, const char* value) {
        const std::string device = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(port);
        umockdev_testbed_set_attribute(m_testbed.Get(), device.c_str(), "bConfigurationValue", value);
    }

    UsbTestbed m_testbed;  // first: it outlives every libusb user
    FlashModel m_flash;
    LogCapture m_log;
};

TEST_F(LmUsbTest, IndexCountsOnlyDevicesWithBothIds) {
    DfuDeviceDescription first, foreign, second;
    first.release = 0x0101;
    foreign.vendorId = 0x1234;
    second.release = 0x0202;
    SimulatedDfuDevice a(m_testbed, m_flash, 1, first);
    SimulatedDfuDevice b(m_testbed, m_flash, 2, foreign);
    SimulatedDfuDevice c(m_testbed, m_flash, 3, second);

    const std::vector<uint16_t> expected = ReleasesInListOrder();
    ASSERT_EQ(expected.size(), 2u);
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        UsbDeviceHandle handle = nullptr;
        ASSERT_TRUE(InitializeDeviceByIndex(kVendor, kProduct, index, handle).Ok());
        ASSERT_NE(handle, nullptr);
        uint8_t descriptor[18];
        uint16_t moved = 0;
        ASSERT_TRUE(Endpoint0Transfer(handle, 0x80, 6, 0x0100, 0, sizeof(descriptor), descriptor, &moved).Ok());
        EXPECT_EQ(descriptor[12] | descriptor[13] << 8, expected[index]);
        ReleaseDevice(handle);
    }
    UsbDeviceHandle third = nullptr;
    EXPECT_EQ(InitializeDeviceByIndex(kVendor, kProduct, 2, third).Code(), ErrorCode::DeviceNotFound);
    EXPECT_EQ(third, nullptr);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(LmUsbTest, NoDeviceAttachedIsNotFound) {
    UsbDeviceHandle handle = nullptr;
    EXPECT_EQ(InitializeDeviceByIndex(kVendor, kProduct, 0, handle).Code(), ErrorCode::DeviceNotFound);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(LmUsbTest, DeviceThatCannotBePreparedIsGivenBack) {
    struct Case {
        unsigned long request;
        const char* line;
    };
    const Case cases[] = {
        {USBDEVFS_SETCONFIGURATION, "lmusb: set interface failed: -6"},
        {USBDEVFS_CLAIMINTERFACE, "lmusb: claim failed: -6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SimulatedDfuDevice device(m_testbed, m_flash, 1);
        SetActiveConfiguration(1, "0");  // not configured yet, so the configuration is set
        device.Endpoint().Refuse(c.request, EBUSY);
        m_log.Take();
        UsbDeviceHandle handle = nullptr;
        const Error opened = InitializeDeviceByIndex(kVendor, kProduct, 0, handle);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(opened.Code(), ErrorCode::TransferFailed);
        EXPECT_EQ(opened.Detail(), c.line);
        EXPECT_TRUE(m_log.Lines().empty()) << "the caller logs it";
    }
}

// Setting a configuration resets the device lightly even when it is already active. A
// refused configuration request shows whether an open asked for one.
TEST_F(LmUsbTest, ConfigurationIsSetOnlyWhenAnotherIsActive) {
    struct Case {
        const char* active;
        bool setsConfiguration;
    };
    const Case cases[] = {{"1", false}, {"0", true}, {"2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("active configuration ") + c.active);
        SimulatedDfuDevice device(m_testbed, m_flash, 1);
        SetActiveConfiguration(1, c.active);
        device.Endpoint().Refuse(USBDEVFS_SETCONFIGURATION, EBUSY);
        UsbDeviceHandle handle = nullptr;
        EXPECT_EQ(InitializeDeviceByIndex(kVendor, kProduct, 0, handle).Failed(), c.setsConfiguration);
        EXPECT_EQ(handle == nullptr, c.setsConfiguration);
        ReleaseDevice(handle);
    }
}

TEST_F(LmUsbTest, ControlTransfers) {
    SimulatedDfuDevice device(m_testbed, m_flash, 1);
    UsbDeviceHandle handle = nullptr;
    ASSERT_TRUE(InitializeDeviceByIndex(kVendor, kProduct, 0, handle).Ok());
    ASSERT_NE(handle, nullptr);
    uint8_t buffer[64];
    uint16_t moved = 99;

    // A short IN transfer succeeds with the smaller count.
    EXPECT_TRUE(Endpoint0Transfer(handle, 0x80, 6, 0x0100, 0, sizeof(buffer), buffer, &moved).Ok());
    EXPECT_EQ(moved, 18);
    // No data stage: length 0 and no buffer.
    EXPECT_TRUE(Endpoint0Transfer(handle, 0x21, 4, 0, 0, 0, nullptr, &moved).Ok());
    EXPECT_EQ(moved, 0);

    // A stalled request fails with libusb's pipe error in the detail.
    moved = 99;
    const Error stalled = Endpoint0Transfer(handle, 0xA1, 0x55, 0, 0, 4, buffer, &moved);
    EXPECT_EQ(stalled.Code(), ErrorCode::TransferFailed);
    EXPECT_EQ(stalled.Detail(), "lmusb: control transfer failed: -9");
    EXPECT_EQ(moved, 0);

    // Refused before any request: no handle, or data promised without a buffer.
    const size_t requests = device.Requests().size();
    EXPECT_EQ(Endpoint0Transfer(nullptr, 0x21, 4, 0, 0, 0, nullptr, &moved).Code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(Endpoint0Transfer(handle, 0xA1, 3, 0, 0, 6, nullptr, &moved).Code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(device.Requests().size(), requests);
    EXPECT_TRUE(m_log.Lines().empty()) << "the callers log failures";
    ReleaseDevice(handle);
}

}  // namespace
