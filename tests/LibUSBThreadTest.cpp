#include "comm/LibUSBThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/sim/SimulatedDfuDevice.h"
#include "tests/sim/UsbTestbed.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RescanCounter.h"

namespace {

const auto kNoticeDeadline = std::chrono::seconds(5);

bool WaitForRescans(const RescanCounter& worker, int count) {
    const auto deadline = std::chrono::steady_clock::now() + kNoticeDeadline;
    while (worker.rescans < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return worker.rescans == count;
}

class LibUSBThreadTest : public testing::Test {
protected:
    UsbTestbed m_testbed;  // first: the watcher's libusb ends before it
    FlashModel m_flash;
    LogCapture m_log;
    RescanCounter m_worker;
};

TEST_F(LibUSBThreadTest, OneRescanPerArrivalAndDepartureOfTheRobotVendor) {
    // Already attached at start: the worker's first scan finds it, no notice.
    SimulatedDfuDevice present(m_testbed, m_flash, 1);
    DfuDeviceDescription otherVendor;
    otherVendor.vendorId = 0x1234;
    std::unique_ptr<SimulatedDfuDevice> last;  // leaves after the watcher
    {
        LibUSBThread watcher(m_worker);
        watcher.Init();

        // Notices arrive in order: by the time the brain's arrives, the other vendor's
        // device would have been reported already.
        auto foreign = std::make_unique<SimulatedDfuDevice>(m_testbed, m_flash, 2, otherVendor);
        auto brain = std::make_unique<SimulatedDfuDevice>(m_testbed, m_flash, 3);
        ASSERT_TRUE(WaitForRescans(m_worker, 1));
        foreign.reset();
        brain.reset();
        ASSERT_TRUE(WaitForRescans(m_worker, 2));
        // A last arrival: by the time its notice is counted, a second one for the departures
        // would have been counted too.
        last = std::make_unique<SimulatedDfuDevice>(m_testbed, m_flash, 4);
        EXPECT_TRUE(WaitForRescans(m_worker, 3)) << "one rescan for both departures";
    }
    EXPECT_EQ(m_log.Count("LibUSB thread running"), 1);
    EXPECT_EQ(m_log.Count("Device change detected"), 3);
}

// libusb waits up to a minute for an event of its own: the stop interrupts that wait, and a
// watcher that saw nothing asked for nothing in its whole run.
TEST_F(LibUSBThreadTest, StopsPromptlyWhenNothingHappens) {
    auto watcher = std::make_unique<LibUSBThread>(m_worker);
    watcher->Init();
    ASSERT_TRUE(WaitUntil([&] { return m_log.Count("LibUSB thread running") == 1; }, kNoticeDeadline));
    std::atomic<bool> stopped{false};
    std::thread stopping([&] {
        watcher.reset();
        stopped = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return stopped.load(); }, kNoticeDeadline)) << "the stop waited for libusb";
    stopping.join();
    EXPECT_EQ(m_worker.rescans, 0);
}

}  // namespace
