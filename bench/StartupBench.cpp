// Cold start of the program with an empty data folder: the time from starting the process to
// its main window being mapped on the display, and its resident memory once it has settled.
// Run on an X display with nothing else starting (bench/startup.sh starts a private Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char kTitle[] = "Oktu Kip Firmware Update 1.20";
const int kRuns = 10;
const auto kShowDeadline = std::chrono::seconds(20);
const auto kSettleTime = std::chrono::seconds(1);
const double kTargetStartMs = 500;
const double kTargetResidentMiB = 60;

// True when a top-level window with the program's title is viewable.
bool WindowShown(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned int i = 0; i < count && !shown; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name) {
            shown = std::string(name) == kTitle && XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable;
            XFree(name);
        }
    }
    if (children) XFree(children);
    return shown;
}

// A "kB" field of /proc/<pid>/status, in MiB; -1 when missing.
double StatusMiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return -1;
}

struct Run {
    double startMs = -1;
    double residentMiB = -1;  // all resident pages, shared libraries included
    double privateMiB = -1;   // the program's own (anonymous) pages
};

Run StartOnce(Display* display) {
    char pattern[] = "/tmp/oktu-bench-XXXXXX";
    const std::string home = mkdtemp(pattern);
    // The check after start-up reads an empty local manifest: nothing leaves the machine.
    std::ofstream(home + "/manifest").close();
    std::vector<std::string> environment{"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                         "XDG_CONFIG_HOME=" + home + "/config",
                                         "OKTU_MANIFEST_URL=file://" + home + "/manifest"};
    for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "GDK_BACKEND", "NO_AT_BRIDGE", "GSETTINGS_BACKEND"})
        if (const char* value = getenv(keep)) environment.push_back(std::string(keep) + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char program[] = OKTU_PROGRAM;
    char* argv[] = {program, nullptr};

    Run run;
    pid_t pid = -1;
    const auto started = Clock::now();
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) == 0) {
        while (Clock::now() - started < kShowDeadline) {
            if (WindowShown(display)) {
                run.startMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(kSettleTime);
        run.residentMiB = StatusMiB(pid, "VmRSS");
        run.privateMiB = StatusMiB(pid, "RssAnon");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(home);
    return run;
}

void Report(const char* what, std::vector<double> values, double target, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%-22s min %7.1f  median %7.1f  max %7.1f %s   (target <= %.0f %s)\n", what, values.front(),
                values[values.size() / 2], values.back(), unit, target, unit);
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    std::vector<double> starts, residents, privates;
    for (int i = 0; i < kRuns; ++i) {
        const Run run = StartOnce(display);
        if (run.startMs < 0) {
            std::fprintf(stderr, "run %d: the window did not appear\n", i + 1);
            return 1;
        }
        std::printf("run %2d: %6.1f ms, %5.1f MiB resident, %5.1f MiB private\n", i + 1, run.startMs,
                    run.residentMiB, run.privateMiB);
        starts.push_back(run.startMs);
        residents.push_back(run.residentMiB);
        privates.push_back(run.privateMiB);
    }
    std::printf("%d cold starts, empty data folder\n", kRuns);
    Report("start to window shown", starts, kTargetStartMs, "ms");
    Report("resident memory", residents, kTargetResidentMiB, "MiB");
    Report("  of it private", privates, kTargetResidentMiB, "MiB");
    XCloseDisplay(display);
    return 0;
}
