// What the worker and the web downloader report is handled on the engine's report thread:
// the engine's answer to a report (the next update handed over, a scan asked for) never runs
// on the reporting thread, and the reports keep their order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "app/FailureSentences.h"
#include "app/OKTUAppEngine.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

// Runs each update on a thread of its own, as the real worker does, and reports its end from
// there: the brain's as written, the controller's as failed with its cause.
class ThreadedWorker final : public BrainLink {
public:
    explicit ThreadedWorker(BrainLinkReports& reports) : m_reports(reports) {}
    ~ThreadedWorker() override {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    Error Init(const WorkerSettings&) override {
        m_thread = std::thread(&ThreadedWorker::Run, this);
        return Error();
    }
    void RequestRescan() override { Called(); }
    Error StartBrainUpdate(const uint8_t*, size_t) override { return Accept(BRAIN, 0); }
    Error StartControllerUpdate(const uint8_t*, size_t) override { return Accept(CONTROLLER, 0); }
    Error StartDeviceUpdate(const uint8_t*, size_t, int port) override { return Accept(MOTOR, port); }
    Error StartForcePortUpdate(int) override { return Error(); }
    Error StartSetSerialNumber(int) override { return Error(); }
    Error StartEraseCatalog() override { return Error(); }
    Error StartEraseEeprom() override { return Error(); }
    Error StartWriteDefaultEeprom() override { return Error(); }
    void SetLogCommunications(bool) override {}

    // Lets the jobs run: until then they are only accepted.
    void Release() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }
    // Calls into the worker made on its own thread, that is from within one of its reports.
    int CallsFromItsOwnThread() const { return m_callsFromOwnThread; }
    int Accepted() const { return m_accepted; }

private:
    void Called() {
        if (std::this_thread::get_id() == m_thread.get_id()) ++m_callsFromOwnThread;
    }
    Error Accept(int type, int port) {
        Called();
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_jobs.emplace_back(type, port);
        }
        ++m_accepted;
        m_wake.notify_all();
        return Error();
    }
    void Run() {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] { return m_stop || (m_released && !m_jobs.empty()); });
            if (m_stop) return;
            const auto [type, port] = m_jobs.front();
            m_jobs.pop_front();
            hold.unlock();
            m_reports.ReportUpgradeProgress(type, port, 50);
            if (type == CONTROLLER) {
                m_reports.UpgradeFailed(type, port, Error(ErrorCode::BootLoaderSilent));
            } else {
                m_reports.UpgradeSucceeded(type, port);
            }
            hold.lock();
        }
    }

    BrainLinkReports& m_reports;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::pair<int, int>> m_jobs;
    bool m_stop = false;
    bool m_released = false;
    std::atomic<int> m_callsFromOwnThread{0};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

TEST(EngineReportThreadTest, NextUpdateIsHandedOverFromTheReportThreadAndReportsKeepTheirOrder) {
    ExpectLog(wxLOG_Error, "Update of the Controller failed: (BootLoaderSilent).");
    TestFolders folders;
    EventRecorder window;
    ThreadedWorker* worker = nullptr;
    OKTUAppEngine engine(&window, [&](BrainLinkReports& reports) {
        auto made = std::make_unique<ThreadedWorker>(reports);
        worker = made.get();
        return made;
    });
    for (const char* type : {"BRAIN", "MOTOR", "CONTROLLER"})
        ASSERT_TRUE(engine.Store().StoreFirmware(type, "2", "blocko", reinterpret_cast<const uint8_t*>("i"), 1).Ok());

    engine.QueueUpgrade(UPGRADE_FROM_STORE, BRAIN, "", 0);
    engine.QueueUpgrade(UPGRADE_FROM_STORE, MOTOR, "", 5);
    engine.QueueUpgrade(UPGRADE_FROM_STORE, CONTROLLER, "", 0);
    worker->Release();
    ASSERT_TRUE(window.WaitFor({EVT_UPDATE_SESSION_FINISHED}, 20s));

    // The motor and the controller were handed over after the reports of the step before,
    // and the scan asked for at the end: none of it on the worker's thread.
    EXPECT_EQ(worker->Accepted(), 3);
    EXPECT_EQ(worker->CallsFromItsOwnThread(), 0);
    const UpdateSummary summary = window.OfType(EVT_UPDATE_SESSION_FINISHED).at(0).summary;
    ASSERT_EQ(summary.steps.size(), 3u);
    EXPECT_EQ(summary.steps[0].outcome, UpdateOutcome::Succeeded);
    EXPECT_EQ(summary.steps[1].outcome, UpdateOutcome::Succeeded);
    EXPECT_EQ(summary.steps[2].outcome, UpdateOutcome::Failed);
    EXPECT_EQ(summary.steps[2].reason, FailureSentence(CONTROLLER, 0, Error(ErrorCode::BootLoaderSilent)));
    EXPECT_TRUE(window.OfType(EVT_INFORMATION).empty());
    EXPECT_EQ(window.OfType(EVT_UPGRADE_PROGRESS).size(), 3u);
    EXPECT_FALSE(engine.UpdateInProgress());
}

}  // namespace
