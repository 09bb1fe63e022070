// The simulated boot loader checked against an independent DFU host: dfu-util, run as its own
// process on this test's umockdev test bed, must find it, select its interface and download
// a file into its flash.
#include "tests/sim/SimulatedDfuDevice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/sim/DfuTestbed.h"
#include "tests/support/TestFolders.h"

namespace {

// Runs command (it inherits the preload and the test bed's UMOCKDEV_DIR); its output.
std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (size_t got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
        status = pclose(pipe);
    } else {
        status = -1;
    }
    return output;
}

class SimulatedDfuDeviceTest : public testing::TestWithParam<uint16_t> {};

// With a transfer size above what libusb carries, dfu-util caps it as the program does.
TEST_P(SimulatedDfuDeviceTest, DfuUtilListsItAndDownloadsAFileIntoItsFlash) {
    DfuTestbed bed;
    DfuDeviceDescription description;
    description.transferSize = GetParam();
    SimulatedDfuDevice& device = bed.Plug(description);

    int status = 0;
    const std::string list = RunCommand("dfu-util -l", status);
    EXPECT_EQ(status, 0) << list;
    EXPECT_NE(list.find("Found DFU: [6b3d:00ff]"), std::string::npos) << list;
    EXPECT_NE(list.find("alt=0, name=\"Boot loader interface 01\""), std::string::npos) << list;

    // A file as the boot loader takes it: the program command as prefix, then the data.
    const TestFolders folder("oktu-dfu-util");
    const std::string path = folder.Root() + "/image.dfu";
    std::string payload(10000, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + 1);
    WriteFile(path, payload);
    for (const std::string tool : {"dfu-prefix -s 0x2800 -a", "dfu-suffix -v 6b3d -p 00ff -a"}) {
        const std::string made = RunCommand("env -u LD_PRELOAD " + tool + " '" + path + "'", status);
        ASSERT_EQ(status, 0) << made;
    }
    const std::string download = RunCommand("dfu-util -d 6b3d:00ff -a 0 -D '" + path + "'", status);
    EXPECT_EQ(status, 0) << download;

    EXPECT_EQ(bed.flash.Read(0x2800, payload.size()), std::vector<uint8_t>(payload.begin(), payload.end()));
    int setInterface = 0;
    size_t largestBlock = 0;
    for (const RecordedRequest& request : device.Requests()) {
        setInterface += request.setup.requestType == 0x01 && request.setup.request == 11 && request.setup.value == 0;
        if (request.setup.requestType == 0x21 && request.setup.request == 1)
            largestBlock = std::max<size_t>(largestBlock, request.setup.length);
    }
    EXPECT_EQ(setInterface, 1);
    EXPECT_EQ(largestBlock, std::min<size_t>(GetParam(), 4096));
}

INSTANTIATE_TEST_SUITE_P(TransferSizes, SimulatedDfuDeviceTest, testing::Values(1024, 65535));

// A program still holding the node of a boot loader that has left the bus, as a worker does
// between the boot loader's restart and its own close: as with the kernel, a URB answered
// before is still reaped, then every call fails with ENODEV (libusb retries anything else
// for ever, or waits for ever for a URB that never comes back).
TEST(SimulatedDfuDeviceGoneTest, ANodeHeldOpenAfterTheDeviceLeftAnswersNoDevice) {
    for (const bool endpointDestroyed : {false, true}) {
        SCOPED_TRACE(endpointDestroyed ? "the device destroyed" : "the device unplugged");
        DfuTestbed bed;
        bed.Plug();
        const int node = open(UsbTestbed::DeviceNode(1).c_str(), O_RDWR);
        ASSERT_GE(node, 0);
        uint8_t buffer[8 + 6] = {0xA1, 3, 0, 0, 0, 0, 6, 0};  // GETSTATUS
        usbdevfs_urb urb{};
        urb.type = USBDEVFS_URB_TYPE_CONTROL;
        urb.buffer = buffer;
        urb.buffer_length = sizeof buffer;
        ASSERT_EQ(ioctl(node, USBDEVFS_SUBMITURB, &urb), 0);

        bed.device->Unplug();
        if (endpointDestroyed) bed.device.reset();
        void* reaped = nullptr;
        EXPECT_EQ(ioctl(node, USBDEVFS_REAPURBNDELAY, &reaped), 0) << "the answered URB is still reaped";
        EXPECT_EQ(reaped, &urb);
        EXPECT_EQ(urb.actual_length, 6);
        for (const unsigned long call : {USBDEVFS_REAPURBNDELAY, USBDEVFS_SUBMITURB, USBDEVFS_CLAIMINTERFACE}) {
            errno = 0;
            unsigned int argument = 0;
            void* target = call == USBDEVFS_SUBMITURB ? static_cast<void*>(&urb) : &argument;
            EXPECT_EQ(ioctl(node, call, call == USBDEVFS_REAPURBNDELAY ? static_cast<void*>(&reaped) : target), -1);
            EXPECT_EQ(errno, ENODEV) << "call " << call;
        }
        close(node);
    }
}

}  // namespace
