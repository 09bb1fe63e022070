/*
 * Runs a DeviceChangeWatcher against an emulated device tree and counts the scans it asks for
 * through a RescanCounter. The brain's arrival and departure must each add one, while a block
 * device adds none. The watcher lives in an inner block, so it is gone before the testbed it
 * listens to is released.
 */
#include "comm/DeviceChangeWatcher.h"

#include <gtest/gtest.h>
#include <umockdev.h>

#include <chrono>

#include "tests/support/ProgramRun.h"
#include "tests/support/RescanCounter.h"

namespace {

using namespace std::chrono_literals;

const char kBrainUsbDevice[] =
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_device\n"
    "A: idVendor=6b3d\n"
    "A: idProduct=0002\n";

const char kDisk[] =
    "P: /devices/virtual/block/loop7\n"
    "N: loop7\n"
    "E: SUBSYSTEM=block\n"
    "E: DEVNAME=/dev/loop7\n"
    "A: dev=7:7\n";

TEST(DeviceChangeWatcherTest, ArrivalAndDepartureOfUsbDevicesAskForAScan) {
    UMockdevTestbed* testbed = umockdev_testbed_new();
    RescanCounter worker;
    {
        DeviceChangeWatcher watcher(worker);
        ASSERT_TRUE(watcher.Start());

        ASSERT_NE(umockdev_testbed_add_from_string(testbed, kDisk, nullptr), FALSE);
        ASSERT_NE(umockdev_testbed_add_from_string(testbed, kBrainUsbDevice, nullptr), FALSE);
        // Events arrive in order: once the brain's has asked for a scan, the disk's was seen.
        ASSERT_TRUE(WaitUntil([&] { return worker.rescans >= 1; }, 5s));
        EXPECT_EQ(worker.rescans, 1) << "a disk is no reason to scan for the brain";

        const char* path = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2";
        // The event goes out while the device is still in the emulated tree, since the testbed
        // builds it from the entry that the next call deletes.
        umockdev_testbed_uevent(testbed, path, "remove");
        umockdev_testbed_remove_device(testbed, path);
        EXPECT_TRUE(WaitUntil([&] { return worker.rescans == 2; }, 5s));
    }
    g_object_unref(testbed);
}

}  // namespace
