// The single-instance lock and a second start's request to the running copy, in-process:
// flock locks belong to an open file, so two locks in one process meet as two programs do.
#include "app/SingleInstanceLock.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "app/InstanceRaiseRequest.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestFolders.h"

namespace {


TEST(SingleInstanceLockTest, OneHolderAtATimeAndTheLockEndsWithItsHolder) {
    TestFolders folders;
    // Held by pointer, so the test can end the holder while the second lock lives on.
    auto first = std::make_unique<SingleInstanceLock>(folders.RuntimeDirectory());
    ASSERT_EQ(first->Acquire(), InstanceLockResult::Acquired);
    EXPECT_EQ(first->LockPath(), folders.RuntimeDirectory() + "/oktu-firmware-update.lock");

    SingleInstanceLock second(folders.RuntimeDirectory());
    EXPECT_EQ(second.Acquire(), InstanceLockResult::HeldByAnother);
    first.reset();
    EXPECT_TRUE(FileExists(second.LockPath())) << "the file stays; only the lock goes";
    // The object that was refused tries again, so a failed Acquire must leave it able to take the
    // lock later.
    EXPECT_EQ(second.Acquire(), InstanceLockResult::Acquired);
}

// The old kind of lock held a process number; the file alone, whatever it holds, stops nothing.
TEST(SingleInstanceLockTest, LeftOverLockFileDoesNotStopAStart) {
    TestFolders folders;
    SingleInstanceLock lock(folders.RuntimeDirectory());
    // The number of a process that is running, namely this one, so a check that only asked whether
    // the noted process is alive would refuse the start.
    WriteFile(lock.LockPath(), std::to_string(getpid()) + "\n");
    EXPECT_EQ(lock.Acquire(), InstanceLockResult::Acquired);
}

TEST(SingleInstanceLockTest, FolderThatCannotHoldTheLockIsReported) {
    TestFolders folders;
    SingleInstanceLock lock(folders.Root() + "/missing");
    // Kept apart from HeldByAnother, so a caller can tell a folder problem from a running copy;
    // Error then gives the system's text for the cause.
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
    // The table below stores bare pointers into this string and runtime, so both have to outlive
    // the loop.
    const std::string file = folders.Root() + "/a file";
    // The variable counts only when it holds an absolute path to an existing folder; every other
    // row falls back to the data folder.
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
// A copy that answers late keeps its reply until it is let go, or for a minute, far past
// any wait of the asking side: an ask that returned while the reply was still kept did not
// wait for it.
class RunningCopy {
public:
    RunningCopy(const std::string& path, std::string reply, bool late) {
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_fd, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << path;
        m_thread = std::thread([this, reply, late] {
            const int client = accept(m_fd, nullptr, nullptr);
            if (client < 0) return;
            if (late) {
                std::unique_lock<std::mutex> hold(m_lock);
                m_letGo.wait_for(hold, kLateReplyLimit, [this] { return m_released; });
            }
            if (!reply.empty()) (void)!send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            m_answered = true;
            close(client);
        });
    }
    ~RunningCopy() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_released = true;
        }
        m_letGo.notify_all();
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
    }
    bool Answered() const { return m_answered; }

private:
    static constexpr std::chrono::minutes kLateReplyLimit{1};
    int m_fd = -1;
    std::mutex m_lock;
    std::condition_variable m_letGo;
    bool m_released = false;
    std::atomic<bool> m_answered{false};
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
        bool late;
        bool raised;
    };
    const Case cases[] = {{"answered", kRaisedReply, false, true},
                          {"answered late", kRaisedReply, true, false},
                          {"closed without answer", "", false, false},
                          {"something else", "busy\n", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(path.c_str());
        RunningCopy running(path, c.reply, c.late);
        EXPECT_EQ(AskRunningInstanceToRaise(path, SystemClock(), shortWait), c.raised);
        if (c.late) {
            EXPECT_FALSE(running.Answered()) << "the wait is bounded";
        }
    }

    // A second start gives the running copy three seconds.
    unlink(path.c_str());
    RunningCopy running(path, kRaisedReply, false);
    FakeClock clock;
    EXPECT_TRUE(AskRunningInstanceToRaise(path, clock));
    EXPECT_EQ(clock.Limits(Deadline{"kRaiseReplyWaitMs", 3000}), 1);
}

}  // namespace
