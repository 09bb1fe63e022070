// Parses a 64 KiB TI-TXT image and sends it, after the erase, to the simulated controller
// bootloader, which answers at once. Prints the host's CPU time per data byte and the wall
// time against the waits the protocol itself imposes (the erase pause).
//
// Two set-ups: first a plain pty (the kernel's cost alone), then the test bed the tests
// use, found through sysfs under umockdev, whose preloaded write wrapper costs extra per
// call. For the second the program restarts itself with LD_PRELOAD set.

#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <wx/init.h>
#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "comm/BootloaderDownload.h"
#include "comm/BrainProtocol.h"
#include "comm/FirmwareImage.h"
#include "comm/LinkTimings.h"
#include "lib/serial/SerialPort.h"
#include "tests/sim/BrainRig.h"
#include "tests/support/RecordingReports.h"

namespace {

const char kPreload[] = "libumockdev-preload.so.0";
const size_t kImageBytes = 65536;
const int kRuns = 3;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string TiTxtImage() {
    std::string text = "@0000\n";
    char pair[4];
    for (size_t i = 0; i < kImageBytes; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", unsigned((i * 131 + (i >> 8)) & 0xFF));
        text += pair;
        text += i % 16 == 15 ? '\n' : ' ';
    }
    return text + "q\n";
}

bool Preloaded() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "umockdev");
}

void RestartPreloaded(char** argv) {
    setenv("LD_PRELOAD", kPreload, 1);
    execv("/proc/self/exe", argv);
    std::perror("restarting under umockdev");
    std::exit(2);
}

// The simulated brain on the master side of a pty of the system's own.
struct PlainPty {
    PlainPty() {
        int slave = -1;
        char name[64];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::exit(2);
        close(slave);
        path = name;
        brain = std::make_unique<SimulatedBrain>(master);
    }
    int master = -1;
    std::string path;
    std::unique_ptr<SimulatedBrain> brain;
};

// One erase and transfer; false when either failed.
bool Transfer(const char* setup, int run, const std::string& path, SimulatedBrain& brain,
              RecordingReports& reports, const FirmwareImage& image) {
    SerialPort port;
    BrainProtocol protocol(port);
    BootloaderDownload download(protocol, reports);
    if (port.Open(path).Failed() || protocol.StartJoystickBootloader().Failed()) return false;

    const double wallStart = WallSeconds();
    const Error erased = download.Erase();
    const double transferWallStart = WallSeconds();
    const double cpu = ThreadCpuSeconds();
    const Error sent = download.DownloadImage(image, CONTROLLER, 0, 0, 100);
    const double transferCpu = ThreadCpuSeconds() - cpu;
    const double wallEnd = WallSeconds();
    reports.Take();

    size_t flashed = 0;
    brain.WithBootloader(0, [&](TextBootloader& b) { flashed = b.flash.size(); });
    const double wall = wallEnd - wallStart;
    const double imposedWaits = kErasePauseMs.ms / 1000.0;
    std::printf("%s, run %d: %zu bytes flashed; transfer %.3f s wall, %.2f us host CPU per data byte; "
                "erase + transfer %.3f s wall against %.3f s imposed waits: overhead %.0f %%\n",
                setup, run, flashed, wallEnd - transferWallStart, transferCpu * 1e6 / double(flashed), wall,
                imposedWaits, 100.0 * (wall - imposedWaits) / imposedWaits);
    return erased.Ok() && sent.Ok() && flashed == image.TotalBytes() - 2;
}

}  // namespace

int main(int, char** argv) {
    wxInitializer wx;
    wxLog::EnableLogging(false);  // the per-block log lines would measure the log, not the link
    RecordingReports reports;

    const std::string text = TiTxtImage();
    FirmwareImage image;
    const double cpu = ThreadCpuSeconds();
    for (int run = 0; run < kRuns; ++run) ParseImage(reinterpret_cast<const uint8_t*>(text.data()), text.size(), image);
    const double parseCpu = (ThreadCpuSeconds() - cpu) / kRuns;
    if (!Preloaded())
        std::printf("parse: %zu text bytes, %zu data bytes, %.3f ms CPU, %.1f ns per data byte\n", text.size(),
                    image.TotalBytes(), parseCpu * 1e3, parseCpu * 1e9 / double(image.TotalBytes()));

    for (int run = 1; run <= kRuns; ++run) {
        if (Preloaded()) {
            BrainRig rig;
            if (!Transfer("umockdev test bed", run, rig.path, rig.brain, reports, image)) return 1;
        } else {
            PlainPty pty;
            if (!Transfer("plain pty", run, pty.path, *pty.brain, reports, image)) return 1;
        }
    }
    std::fflush(stdout);
    if (!Preloaded()) RestartPreloaded(argv);
    return 0;
}
