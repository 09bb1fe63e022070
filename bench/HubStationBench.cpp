// The station with N robots at once against one robot alone, on simulated brains that each sit
// on their own USB port of one umockdev test bed (run with LD_PRELOAD=libumockdev-preload.so.0).
// Every pause of the worker and of the devices runs in real time, as with real robots: what N
// robots at once can save is the overlap of those waits. For each N: the wall time from the
// station's start to the last robot's line, against one robot's, and the process's CPU time
// (the simulated brains' threads included, so an upper bound of the program's) per robot as a
// share of one core.
//   hub-station-bench [N ...]   (default: 1 4 8)

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "tests/demo/DemoBrain.h"
#include "tests/demo/DemoMirror.h"
#include "tests/sim/BrainTestbed.h"
#include "tests/support/ConsoleCommand.h"
#include "tests/support/SharedText.h"
#include "tests/support/TestFolders.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Figure {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    bool allUpdated = false;
};

Figure Measure(int robots) {
    TestFolders folders("oktu-hub-bench");
    const std::string mirror = folders.Root() + "/mirror";
    mkdir(mirror.c_str(), 0700);
    setenv("OKTU_MANIFEST_URL", WriteDemoMirror(mirror).c_str(), 1);
    BrainTestbed testbed;
    std::ostringstream ignored;
    RunConsoleCommand({"check"}, ignored, ignored, SystemClock());
    std::vector<std::unique_ptr<DemoBrain>> brains;
    for (int i = 0; i < robots; ++i)
        brains.push_back(std::make_unique<DemoBrain>(testbed, i + 2, DemoRobot{"0000C" + std::to_string(100 + i)}));

    SharedText out;
    std::ostream outStream(&out);
    Figure figure;
    const auto start = SteadyClock::now();
    const double cpuStart = CpuSeconds();
    std::thread classroom([&] {
        Eventually([&] { return out.Count("\"type\":\"robot\"") >= static_cast<size_t>(robots); });
        figure.wallSeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        figure.cpuSeconds = CpuSeconds() - cpuStart;
        kill(getpid(), SIGINT);
    });
    RunConsoleCommand({"station", "--json", "--at-once", std::to_string(robots)}, outStream, ignored, SystemClock());
    classroom.join();
    figure.allUpdated = out.Count("\"result\":\"updated\",\"serial_number\"") == static_cast<size_t>(robots);
    brains.clear();
    unsetenv("OKTU_MANIFEST_URL");
    return figure;
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit;
    wxLog::EnableLogging(false);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1, 4, 8};
    double one = 0;
    std::printf("robots  wall (s)  x one robot  CPU (s)  CPU per robot (%% of a core)  all updated\n");
    for (const int robots : counts) {
        const Figure figure = Measure(robots);
        if (robots == 1) one = figure.wallSeconds;
        std::printf("%6d  %8.2f  %11.2f  %7.2f  %27.1f  %s\n", robots, figure.wallSeconds,
                    one > 0 ? figure.wallSeconds / one : 0.0,
                    figure.cpuSeconds, 100.0 * figure.cpuSeconds / figure.wallSeconds / robots,
                    figure.allUpdated ? "yes" : "NO");
        std::fflush(stdout);
    }
    return 0;
}
