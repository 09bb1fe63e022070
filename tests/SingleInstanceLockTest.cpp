// The single-instance lock and a second start's request to the running copy, in-process:
// flock locks belong to an open file, so two locks in one process meet as two programs do.
#include "app/SingleInstanceLock.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/InstanceRaiseRequest.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

TEST(SingleInstanceLockTest, OneHolderAtATimeAndTheLockEndsWithItsHolder) {
    TestFolders folders;
    auto first = std::make_unique<SingleInstanceLock>(folders.RuntimeDirectory());
    ASSERT_EQ(first->Acquire(), InstanceLockResult::Acquired);
    EXPECT_EQ(first->LockPath(), folders.RuntimeDirectory() + "/oktu-firmware-update.lock");

    SingleInstanceLock second(folders.RuntimeDirectory());
    EXPECT_EQ(second.Acquire(), InstanceLockResult::HeldByAnother);
    first.reset();
    EXPECT_TRUE(FileExists(second.LockPath())) << "the file stays; only the lock goes";
    EXPECT_EQ(second.Acquire(), InstanceLockResult::Acquired);
}

// The old kind of lock held a process number; the file alone, whatever it holds, stops nothing.
TEST(SingleInstanceLockTest, LeftOverLockFileDoesNotStopAStart) {
    TestFolders folders;
    SingleInstanceLock lock(folders.RuntimeDirectory());
    WriteFile(lock.LockPath(), std::to_string(getpid()) + "\n");
    EXPECT_EQ(lock.Acquire(), InstanceLockResult::Acquired);
}

TEST(SingleInstanceLockTest, FolderThatCannotHoldTheLockIsReported) {
    TestFolders folders;
    SingleInstanceLock lock(folders.Root() + "/missing");
    EXPECT_EQ(lock.Acquire(), InstanceLockResult::Unavailable);
    EXPECT_EQ(lock.Error(), std::strerror(ENOENT));
}

TEST(SingleInstanceLockTest, RuntimeFolderOrElseTheDataFolder) {
    TestFolders folders;
    WriteFile(folders.Root() + "/a file", "");
    struct Case {
        const char* name;
        const char* runtime;  // null: unset
        bool usesRuntime;
    };
    const std::string runtime = folders.RuntimeDirectory();
    const std::string file = folders.Root() + "/a file";
    const Case cases[] = {{"set", runtime.c_str(), true},
                          {"unset", nullptr, false},
                          {"empty", "", false},
                          {"relative", "runtime", false},
                          {"missing", "/nonexistent/runtime", false},
                          {"a file", file.c_str(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtime)
            setenv("XDG_RUNTIME_DIR", c.runtime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(InstanceLockFolder(), c.usesRuntime ? runtime : folders.DataDirectory());
    }
}

// A listener on the socket path that answers each connection with reply after a pause
// (an empty reply: it closes without answering).
class RunningCopy {
public:
    RunningCopy(const std::string& path, std::string reply, std::chrono::milliseconds pause) {
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_fd, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << path;
        m_thread = std::thread([this, reply, pause] {
            const int client = accept(m_fd, nullptr, nullptr);
            if (client < 0) return;
            std::this_thread::sleep_for(pause);
            if (!reply.empty()) (void)!send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        });
    }
    ~RunningCopy() {
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
    }

private:
    int m_fd = -1;
    std::thread m_thread;
};

// The running copy answers in real time, so the waits here are the system clock's, shortened.
TEST(InstanceRaiseRequestTest, OnlyTheRunningCopysAnswerInTimeCounts) {
    TestFolders folders;
    const std::string path = folders.RuntimeDirectory() + "/oktu-firmware-update.socket";
    const Deadline shortWait{"a short wait for the answer", 500};
    EXPECT_FALSE(AskRunningInstanceToRaise(path, SystemClock(), shortWait)) << "nobody listens";
    struct Case {
        const char* name;
        std::string reply;
        std::chrono::milliseconds pause;
        bool raised;
    };
    const Case cases[] = {{"answered", kRaisedReply, 0ms, true},
                          {"answered late", kRaisedReply, 1500ms, false},
                          {"closed without answer", "", 0ms, false},
                          {"something else", "busy\n", 0ms, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(path.c_str());
        RunningCopy running(path, c.reply, c.pause);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(AskRunningInstanceToRaise(path, SystemClock(), shortWait), c.raised);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << "the wait is bounded";
    }

    // A second start gives the running copy three seconds.
    unlink(path.c_str());
    RunningCopy running(path, kRaisedReply, 0ms);
    FakeClock clock;
    EXPECT_TRUE(AskRunningInstanceToRaise(path, clock));
    EXPECT_EQ(clock.Limits(Deadline{"kRaiseReplyWaitMs", 3000}), 1);
}

}  // namespace
