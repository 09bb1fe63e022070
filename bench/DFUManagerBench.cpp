// Writes a 256 KiB brain image through DFUManager::Download to the simulated boot loader,
// with and without reading it back, and separates the host's own time from the waits the
// device asks for (bwPollTimeout).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include <wx/init.h>

#include "comm/DFUManager.h"
#include "tests/sim/BrainFirmware.h"
#include "tests/sim/SimulatedDfuDevice.h"
#include "tests/sim/UsbTestbed.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingReports.h"

namespace {

const size_t kImageSize = 256 * 1024;
// Room for a 256 KiB image above 0x2800.
const uint32_t kFlashTop = 0x50000;

void BM_Download256KiB(benchmark::State& state) {
    const uint32_t pollMs = static_cast<uint32_t>(state.range(0));
    const bool verify = state.range(1) != 0;
    UsbTestbed testbed;
    FlashModel flash(0x2800, kFlashTop);
    LogCapture log;  // keeps the progress lines off the terminal
    RecordingReports reports;
    DFUManager manager(&reports);
    manager.Init();
    const std::vector<uint8_t> image = SimBrainImage(kImageSize);
    DfuFaults faults;
    faults.pollTimeoutMs = pollMs;

    double totalSeconds = 0, waitSeconds = 0, transfers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<SimulatedDfuDevice>(testbed, flash, 1, DfuDeviceDescription{}, faults);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (manager.Download(image.data(), image.size(), verify).Failed()) state.SkipWithError("download failed");
        totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        waitSeconds += device->RequestedWaitMs() / 1000.0;
        transfers += static_cast<double>(device->Requests().size());
        device.reset();
        reports.Take();
        log.Take();
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["KiB/s"] = kImageSize / 1024.0 * iterations / totalSeconds;
    state.counters["requested_wait_ms"] = waitSeconds / iterations * 1000;
    state.counters["host_ms"] = (totalSeconds - waitSeconds) / iterations * 1000;
    state.counters["host_%"] = (totalSeconds - waitSeconds) / totalSeconds * 100;
    state.counters["host_us_per_transfer"] = (totalSeconds - waitSeconds) / transfers * 1e6;
    state.counters["transfers"] = transfers / iterations;
}
// Poll time-out 0 shows the host's cost alone; 5 and 20 ms are what boot loaders ask for
// while they write a 1 KiB block. The second argument: 0 unverified, 1 read back.
BENCHMARK(BM_Download256KiB)
    ->ArgsProduct({{0, 5, 20}, {0, 1}})
    ->ArgNames({"poll_ms", "verify"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// How much longer than asked the host waits between status requests: the host's own share
// of a block when the transport costs nothing.
void BM_WaitPollTimeout(benchmark::State& state) {
    DfuStatusReply reply;
    reply.bytes[1] = static_cast<uint8_t>(state.range(0));
    double overshoot = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WaitPollTimeout(SystemClock(), reply);
        overshoot += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                     state.range(0) / 1000.0;
    }
    state.counters["overshoot_us"] = overshoot / static_cast<double>(state.iterations()) * 1e6;
    state.counters["overshoot_%"] = overshoot / static_cast<double>(state.iterations()) / (state.range(0) / 1000.0) * 100;
}
BENCHMARK(BM_WaitPollTimeout)->Arg(5)->Arg(20)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    wxInitializer wx;
    if (!wx.IsOk()) return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
