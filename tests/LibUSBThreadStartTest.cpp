// The libusb event thread when libusb cannot start. Apart from the other watcher tests, and
// without umockdev: its preload's GLib aborts when it finds no descriptor for its own pipes.
#include "comm/LibUSBThread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/RescanCounter.h"
#include "tests/support/StrictLog.h"

namespace {

int ThreadCount() {
    int threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) threads += entry.exists();
    return threads;
}

// Holds every free file descriptor, so libusb cannot open what it needs to start.
class FileDescriptorsExhausted {
public:
    FileDescriptorsExhausted() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &low);
        int ends[2];
        if (pipe(ends) != 0) return;
        m_held = {ends[0], ends[1]};
        for (int fd; (fd = fcntl(ends[0], F_DUPFD_CLOEXEC, 0)) >= 0;) m_held.push_back(fd);
    }
    ~FileDescriptorsExhausted() {
        for (int fd : m_held) close(fd);
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_held;
};

TEST(LibUSBThreadStartTest, LibusbThatCannotStartLeavesNoThreadBehind) {
    ExpectLog(wxLOG_Error, "USB hot-plug notices are not available: LIBUSB_ERROR_OTHER");
#ifdef OKTU_CHECKS_OBJECT_TYPES
    // The undefined-behaviour checker probes memory through a pipe when it checks an
    // object's type; with every descriptor taken it cannot, and calls every object bad.
    GTEST_SKIP() << "needs a build without the undefined-behaviour checker";
#endif
    LogCapture log;
    const int threadsBefore = ThreadCount();
    {
        RescanCounter worker;
        LibUSBThread watcher(worker);
        {
            FileDescriptorsExhausted noDescriptors;
            watcher.Init();
        }
        EXPECT_EQ(ThreadCount(), threadsBefore);
    }
    EXPECT_EQ(log.Count("USB hot-plug notices are not available"), 1);
    EXPECT_EQ(log.Count("LibUSB thread running"), 0);
}

}  // namespace
