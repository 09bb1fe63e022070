#include "lib/serial/SerialPort.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/sim/BrainTestbed.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SimulatedLinkTimeouts.h"
#include "tests/support/TestFolders.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

// A clock's tick of leeway for a time-out found to end a little early.
const long kEarlyMs = 5;

long MillisecondsSince(Stopwatch::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Stopwatch::now() - start).count());
}

// A read's time-outs are waits on the line itself, so only time shows which one ended it.
// The one a fault would wait for is made a minute long and the bound half of it: a correct
// read ends in a fraction of a second, and no load stretches that to half a minute.
const int kLongMs = 60000;
const long kFarBoundMs = kLongMs / 2;

SerialTimeouts WithLongInterval() {
    SerialTimeouts timeouts = kSimulatedLinkTimeouts;
    timeouts.readIntervalMs = kLongMs;
    return timeouts;
}

SerialTimeouts WithLongTotal() {
    SerialTimeouts timeouts = kSimulatedLinkTimeouts;
    timeouts.readTotalMs = kLongMs;
    return timeouts;
}

TEST(SerialPortDiscoveryTest, FindsExactlyTheBrainsUsbSerialPort) {
    struct Case {
        const char* name;
        std::function<void(BrainTestbed&)> plugIn;
        int count;
        ErrorCode found;
        const char* port;
    };
    const Case cases[] = {
        {"no brain", [](BrainTestbed&) {}, 0, ErrorCode::DeviceNotFound, ""},
        {"one brain", [](BrainTestbed& t) { t.AddUsbSerial("ttyACM0"); }, 1, ErrorCode::None, "/dev/ttyACM0"},
        {"two brains", [](BrainTestbed& t) { t.AddUsbSerial("ttyACM0"); t.AddUsbSerial("ttyACM1"); }, 2,
         ErrorCode::SeveralBrains, ""},
        {"another vendor's ttyACM", [](BrainTestbed& t) { t.AddUsbSerial("ttyACM0", "2341", "0043"); }, 0,
         ErrorCode::DeviceNotFound, ""},
        {"the brain's vendor, another product", [](BrainTestbed& t) { t.AddUsbSerial("ttyACM0", "6b3d", "00ff"); },
         0, ErrorCode::DeviceNotFound, ""},
        {"a tty without a USB parent beside a brain",
         [](BrainTestbed& t) {
             t.AddPlainSerial("ttyS0");
             t.AddUsbSerial("ttyACM3");
         },
         1, ErrorCode::None, "/dev/ttyACM3"},
        {"a brain among other ports",
         [](BrainTestbed& t) {
             t.AddUsbSerial("ttyACM0", "2341", "0043");
             t.AddUsbSerial("ttyACM1");
             t.AddPlainSerial("ttyS0");
         },
         1, ErrorCode::None, "/dev/ttyACM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrainTestbed testbed;
        c.plugIn(testbed);
        std::string first;
        EXPECT_EQ(SerialPort::CountPorts(&first), c.count);
        std::string name = "stale";
        EXPECT_EQ(SerialPort::Find(&name).Code(), c.found);
        EXPECT_EQ(name, c.port);
        EXPECT_EQ(SerialPort::Find().Code(), c.found);  // counting only, as while waiting for a brain
    }
}

TEST(SerialPortDiscoveryTest, UnpluggedBrainIsNoLongerFound) {
    BrainTestbed testbed;
    testbed.AddUsbSerial("ttyACM0");
    ASSERT_TRUE(SerialPort::Find().Ok());
    testbed.Unplug("ttyACM0");
    EXPECT_EQ(SerialPort::Find().Code(), ErrorCode::DeviceNotFound);
}

TEST(SerialPortDiscoveryTest, UnreadableTtyClassIsAnEnumerationError) {
    LogCapture log;
    BrainTestbed testbed;
    gchar* sys = umockdev_testbed_get_sys_dir(testbed.Handle());
    const std::string classes = std::string(sys) + "/class";
    g_free(sys);
    mkdir(classes.c_str(), 0755);  // the test bed may have made it already
    WriteFile(classes + "/tty", "not a folder");
    std::string name = "stale";
    const Error found = SerialPort::Find(&name);
    EXPECT_EQ(found.Code(), ErrorCode::UsbUnavailable);
    EXPECT_EQ(found.Detail(), "Error finding USB device: -1");
    EXPECT_EQ(name, "");
    EXPECT_TRUE(log.Lines().empty()) << "the caller logs it";
}

// The test holds the brain's end of the line itself, byte by byte.
class SerialPortTest : public testing::Test {
protected:
    void SetUp() override {
        m_path = m_testbed.AddUsbSerial("ttyACM0");
        m_line = m_testbed.TakeLine("ttyACM0");
        ASSERT_TRUE(m_port->Open(m_path).Ok());
    }
    void TearDown() override {
        if (m_line >= 0) close(m_line);
    }

    void Send(const std::string& bytes) { ASSERT_EQ(write(m_line, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    std::string ReceiveOnLine(size_t count) {
        std::string got;
        pollfd watch{m_line, POLLIN, 0};
        char chunk[256];
        while (got.size() < count && poll(&watch, 1, 1000) > 0) {
            const ssize_t n = read(m_line, chunk, std::min(sizeof chunk, count - got.size()));
            if (n <= 0) break;
            got.append(chunk, static_cast<size_t>(n));
        }
        return got;
    }
    // Opens the line again with other time-outs.
    void Reopen(const SerialTimeouts& timeouts) {
        m_port.reset();
        m_port = std::make_unique<SerialPort>(timeouts);
        ASSERT_TRUE(m_port->Open(m_path).Ok());
    }
    std::string ReadFromPort(size_t count) {
        std::string buffer(count, '\0');
        buffer.resize(m_port->Read(reinterpret_cast<uint8_t*>(&buffer[0]), count));
        return buffer;
    }

    LogCapture m_log;
    BrainTestbed m_testbed;
    std::string m_path;
    int m_line = -1;
    std::unique_ptr<SerialPort> m_port = std::make_unique<SerialPort>(kSimulatedLinkTimeouts);
};

TEST_F(SerialPortTest, ReadOfSilentBrainGivesUpAfterTheTotalTimeout) {
    Reopen(WithLongInterval());
    const Stopwatch::time_point start = Stopwatch::now();
    EXPECT_EQ(ReadFromPort(5), "");
    const long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, SilentReadMs(5) - kEarlyMs);  // the total and 5 bytes' share
    EXPECT_LT(elapsed, kFarBoundMs) << "the interval does not hold a read that got nothing";
}

TEST_F(SerialPortTest, ReadReturnsAsSoonAsAllBytesCame) {
    SerialTimeouts timeouts = WithLongTotal();
    timeouts.readIntervalMs = kLongMs;
    Reopen(timeouts);
    Send("abc");
    const Stopwatch::time_point start = Stopwatch::now();
    EXPECT_EQ(ReadFromPort(3), "abc");
    EXPECT_LT(MillisecondsSince(start), kFarBoundMs) << "it did not wait for a time-out";
}

TEST_F(SerialPortTest, GapOfMoreThanTheIntervalEndsTheRead) {
    Reopen(WithLongTotal());
    const int interval = kSimulatedLinkTimeouts.readIntervalMs;
    const int gap = 3 * interval;
    // A read the interval did not end would also get the third byte.
    std::thread brain([&] {
        Send("ab");
        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        Send("c");
    });
    const Stopwatch::time_point start = Stopwatch::now();
    EXPECT_EQ(ReadFromPort(200), "ab");
    const long elapsed = MillisecondsSince(start);
    brain.join();
    EXPECT_GE(elapsed, interval - kEarlyMs);
    EXPECT_LT(elapsed, kFarBoundMs) << "the total did not end it";
}

// Bytes that keep coming within the interval do not stretch the total time-out.
TEST_F(SerialPortTest, TotalTimeoutHoldsWhileBytesTrickleIn) {
    Reopen(WithLongInterval());
    const long total = SilentReadMs(4);
    std::thread brain([&] {
        Send("a");
        std::this_thread::sleep_for(std::chrono::milliseconds(total / 2));
        Send("b");
    });
    const Stopwatch::time_point start = Stopwatch::now();
    const std::string got = ReadFromPort(4);
    const long elapsed = MillisecondsSince(start);
    brain.join();
    EXPECT_EQ(got.substr(0, 1), "a") << "and \"b\" unless a busy machine sent it after the total";
    EXPECT_GE(elapsed, total - kEarlyMs);
    EXPECT_LT(elapsed, kFarBoundMs) << "the interval each byte restarts did not outlast the total";
}

TEST_F(SerialPortTest, LineIsRawBothWays) {
    const std::string bytes("\r\n\x03\x04\x11\x13\x7f\xff\x00q", 10);
    EXPECT_EQ(m_port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bytes.size());
    EXPECT_EQ(ReceiveOnLine(bytes.size()), bytes);
    Send(bytes);
    EXPECT_EQ(ReadFromPort(bytes.size()), bytes);
    EXPECT_EQ(ReceiveOnLine(1), "");  // nothing echoed back to the brain
}

TEST_F(SerialPortTest, PurgeDropsReceivedBytesOnly) {
    Send("stale");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string request = "query";
    m_port->Write(reinterpret_cast<const uint8_t*>(request.data()), request.size());
    EXPECT_TRUE(m_port->Purge().Ok());
    EXPECT_EQ(ReceiveOnLine(request.size()), request);
    Send("reply");
    EXPECT_EQ(ReadFromPort(5), "reply");
}

TEST_F(SerialPortTest, SecondOpenerIsRefusedWhileThePortIsHeld) {
    SerialPort second;
    const Error refused = second.Open(m_path);
    EXPECT_EQ(refused.Code(), ErrorCode::PortInUse);
    EXPECT_EQ(refused.Reported(), static_cast<unsigned long>(EWOULDBLOCK));
    EXPECT_EQ(refused.Detail().rfind("Error opening serial port /dev/ttyACM0: " + std::to_string(EWOULDBLOCK), 0), 0u);
    EXPECT_FALSE(second.IsOpen());

    EXPECT_TRUE(m_port->Close().Ok());
    EXPECT_TRUE(second.Open(m_path).Ok());
    EXPECT_TRUE(m_log.Lines().empty()) << "the caller logs a failure";
}

TEST_F(SerialPortTest, MissingPortFailsWithItsErrno) {
    SerialPort other;
    const Error missing = other.Open("/dev/ttyACM7");
    EXPECT_EQ(missing.Code(), ErrorCode::PortNotOpened);
    EXPECT_EQ(missing.Reported(), static_cast<unsigned long>(ENOENT));
    EXPECT_EQ(missing.Detail(), "Error opening serial port /dev/ttyACM7: " + std::to_string(ENOENT) + ", " +
                                    std::strerror(ENOENT));
}

// A user without the udev rule's access gets "permission denied"; the error must name the fix.
TEST_F(SerialPortTest, PermissionDeniedNamesTheMissingUdevRule) {
    m_port->Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
        SerialPort port;
        const Error opened = port.Open(m_path);
        const bool refused = opened.Code() == ErrorCode::AccessDenied && opened.Reported() == EACCES;
        const std::string& detail = opened.Detail();
        const bool named = detail.rfind("Error opening serial port /dev/ttyACM0: " + std::to_string(EACCES), 0) == 0 &&
                           detail.find("udev rule") != std::string::npos;
        _exit(refused && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "needs root to become another user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SerialPortTest, ClosedPortDoesNothing) {
    EXPECT_TRUE(m_port->IsOpen());
    EXPECT_TRUE(m_port->Close().Ok());
    EXPECT_FALSE(m_port->IsOpen());
    EXPECT_EQ(m_port->Close().Code(), ErrorCode::InvalidArgument);
    EXPECT_EQ(m_port->Purge().Code(), ErrorCode::InvalidArgument);
    uint8_t byte = 'x';
    EXPECT_EQ(m_port->Write(&byte, 1), 0u);
    EXPECT_EQ(m_port->Read(&byte, 1), 0u);
    EXPECT_EQ(ReceiveOnLine(1), "");
}

TEST_F(SerialPortTest, HangUpEndsReadsAndWritesAtOnce) {
    SerialTimeouts timeouts = WithLongTotal();
    timeouts.readIntervalMs = timeouts.writeTotalMs = kLongMs;
    Reopen(timeouts);
    close(m_line);
    m_line = -1;
    const Stopwatch::time_point start = Stopwatch::now();
    EXPECT_EQ(ReadFromPort(13), "");
    uint8_t byte = 'x';
    EXPECT_EQ(m_port->Write(&byte, 1), 0u);
    EXPECT_LT(MillisecondsSince(start), kFarBoundMs) << "neither waited for its time-out";
}

}  // namespace
