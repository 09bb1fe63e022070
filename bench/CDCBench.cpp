// The brain link worker as the program runs it, against the simulated brain on a umockdev
// test bed (run with LD_PRELOAD=libumockdev-preload.so.0):
//   1. plug-in latency: from the brain's arrival (the test bed's uevent) to the engine's
//      device-status event that shows it, against the link-open wait every scan makes;
//   2. idle cost: the worker thread's CPU per idle check with a brain connected (one
//      version query and twelve component queries every idle wait);
//   3. window call: how long the window's thread waits in the engine's RequestPoll while
//      an idle check is waiting for a brain whose twelve port answers are each 300 ms late.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/OKTUAppEngine.h"
#include "comm/CDC.h"
#include "comm/LinkTimings.h"
#include "tests/sim/BrainTestbed.h"
#include "tests/sim/SimulatedBrain.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/TestFolders.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
const int kPlugRuns = 5;
const int kIdleChecks = 10;
const int kSlowCheckCalls = 5;
const int kLatePortAnswerMs = 300;

double Ms(SteadyClock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

std::unique_ptr<OKTUAppEngine> StartEngine(EventRecorder& window) {
    return std::make_unique<OKTUAppEngine>(&window,
                                           [](BrainLinkReports& reports) { return std::make_unique<CDC>(reports); });
}

// Delivers events until a device status shows the brain present; false after the deadline.
bool WaitForBrain(EventRecorder& window, SteadyClock::duration deadline) {
    const SteadyClock::time_point end = SteadyClock::now() + deadline;
    while (SteadyClock::now() < end) {
        for (const RecordedEvent& e : window.Take())
            if (e.type == EVT_DEVICE_STATUS && e.status.type == BRAIN && e.status.count == 1) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Delivers events until a scan's last port report came.
bool WaitForScan(EventRecorder& window) {
    const SteadyClock::time_point end = SteadyClock::now() + std::chrono::seconds(15);
    while (SteadyClock::now() < end) {
        for (const RecordedEvent& e : window.Take())
            if (e.type == EVT_PORT_STATE && e.port.port == kPortCount) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// CPU seconds (user + system) of this process's thread with the given name, -1 if none.
double NamedThreadCpuSeconds(const std::string& name) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    double seconds = -1;
    while (dirent* entry = readdir(tasks)) {
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream commFile(task + "/comm");
        std::string comm;
        if (!std::getline(commFile, comm) || comm != name) continue;
        // schedstat's first field: nanoseconds on a CPU (finer than stat's clock ticks).
        std::ifstream schedstat(task + "/schedstat");
        unsigned long long nanoseconds = 0;
        if (schedstat >> nanoseconds) seconds = double(nanoseconds) * 1e-9;
    }
    closedir(tasks);
    return seconds;
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

bool PlugInLatency(int run) {
    BrainTestbed testbed;
    EventRecorder window;
    auto engine = StartEngine(window);
    if (!WaitForScan(window)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the start-up scan and DFU probe are done
    window.Take();

    const SteadyClock::time_point plugged = SteadyClock::now();
    testbed.AddUsbSerial("ttyACM0");
    SimulatedBrain brain(testbed.TakeLine("ttyACM0"));
    if (!WaitForBrain(window, std::chrono::seconds(5))) return false;
    const double latency = Ms(SteadyClock::now() - plugged);
    std::printf("plug-in, run %d: %.1f ms to the brain's status event, %.1f ms beyond the %ld ms link-open wait\n",
                run, latency, latency - kLinkOpenSettleMs.ms, kLinkOpenSettleMs.ms);
    return true;
}

int FramesOf(SimulatedBrain& brain, uint8_t command) {
    int count = 0;
    for (const auto& frame : brain.State().frames) count += frame.size() > 4 && frame[4] == command;
    return count;
}

int PlugBrain(BrainTestbed& testbed) {
    testbed.AddUsbSerial("ttyACM0");
    return testbed.TakeLine("ttyACM0");
}

// A brain plugged in before the engine starts; the engine goes first.
struct ConnectedBrain {
    BrainTestbed testbed;
    SimulatedBrain brain{PlugBrain(testbed)};
    EventRecorder window;
    std::unique_ptr<OKTUAppEngine> engine = StartEngine(window);
};

bool IdleCost() {
    ConnectedBrain rig;
    SimulatedBrain& brain = rig.brain;
    EventRecorder& window = rig.window;
    if (!WaitForScan(window)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const auto queries = [&] { return FramesOf(brain, CMD_QUERY1); };
    const int queriesBefore = queries();
    const double workerBefore = NamedThreadCpuSeconds(kWorkerThreadName);
    const double processBefore = ProcessCpuSeconds();
    const SteadyClock::time_point start = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleChecks * kIdleWaitMs.ms + kIdleWaitMs.ms / 2));
    const double worker = NamedThreadCpuSeconds(kWorkerThreadName) - workerBefore;
    const double process = ProcessCpuSeconds() - processBefore;
    const double wall = Ms(SteadyClock::now() - start);
    const int checks = queries() - queriesBefore;
    window.Take();
    if (checks <= 0 || workerBefore < 0) return false;
    std::printf("idle: %d checks in %.0f ms; worker thread %.2f ms CPU per check, %.3f %% of one core; "
                "whole process (simulated brain and umockdev included) %.2f ms per check, %.3f %%\n",
                checks, wall, worker * 1e3 / checks, 100.0 * worker * 1e3 / wall, process * 1e3 / checks,
                100.0 * process * 1e3 / wall);
    return true;
}

bool WindowCallDuringSlowCheck() {
    ConnectedBrain rig;
    SimulatedBrain& brain = rig.brain;
    if (!WaitForScan(rig.window)) return false;

    SimFault late;
    late.kind = FaultKind::kLate;
    late.delayMs = kLatePortAnswerMs;
    std::vector<double> calls;
    for (int run = 0; run < kSlowCheckCalls; ++run) {
        const int queried = FramesOf(brain, CMD_GET_COMPONENT);
        for (int port = 1; port <= kPortCount; ++port) brain.InjectComponentFault(port, late);
        // The next idle check has sent its first (late) port query.
        const SteadyClock::time_point end = SteadyClock::now() + std::chrono::milliseconds(kIdleWaitMs.ms + 5000);
        while (FramesOf(brain, CMD_GET_COMPONENT) == queried && SteadyClock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (FramesOf(brain, CMD_GET_COMPONENT) == queried) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLatePortAnswerMs / 2));

        const SteadyClock::time_point start = SteadyClock::now();
        rig.engine->RequestPoll();
        calls.push_back(Ms(SteadyClock::now() - start));
        // The scan asked for runs once the check has ended.
        if (!WaitForScan(rig.window)) return false;
    }
    std::sort(calls.begin(), calls.end());
    std::printf("window call during an idle check with %d ms late port answers (%d calls): "
                "min %.3f ms, median %.3f ms, max %.3f ms\n",
                kLatePortAnswerMs, kSlowCheckCalls, calls.front(), calls[calls.size() / 2], calls.back());
    return true;
}

}  // namespace

int main() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || std::string(preload).find("umockdev") == std::string::npos) {
        std::fprintf(stderr, "run with LD_PRELOAD=libumockdev-preload.so.0\n");
        return 2;
    }
    wxInitializer wx;
    wxLog::EnableLogging(false);
    TestFolders folders;
    for (int run = 1; run <= kPlugRuns; ++run)
        if (!PlugInLatency(run)) return 1;
    return IdleCost() && WindowCallDuringSlowCheck() ? 0 : 1;
}
