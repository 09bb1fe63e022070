// Cold starts of the program against its floor, a bare frame of the same widget kinds
// (bench/BareFrame.cpp): the time from starting the process to its main window being mapped on
// the display, the processor time its threads used until then (which a load elsewhere on the
// machine moves far less than the wall time), and its resident memory once it has settled; the
// program once with an empty store and once with a store of 800 images of 256 KiB (200 MiB), each
// in a data folder it has started in before, and an earlier build the same way when one is given.
// They are started in turn, round after round, so that a load elsewhere on the machine falls on
// all of them alike; each round gives one ratio per program start against that round's frame,
// and the medians are printed. Then the command line: --version and history --json, wall time
// and peak memory.
// Run on an X display with nothing else starting (bench/startup.sh starts a private Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// X11's None would stand for the error codes' own (lib/error/Error.h); nothing here uses it.
#undef None
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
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

#include <sqlite3.h>

#include <wx/init.h>

#include "app/DeviceCatalog.h"
#include "store/FirmwareStore.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

const char kProgramTitle[] = "Oktu Kip Firmware Update 1.20";
const char kFrameTitle[] = "Bare Frame";
const auto kShowDeadline = std::chrono::seconds(30);
const auto kSettleTime = std::chrono::seconds(1);
const int kStoredImages = 800;
const size_t kImageBytes = 256 * 1024;

// True when a top-level window with this title is viewable.
bool WindowShown(Display* display, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned int i = 0; i < count && !shown; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name) {
            shown = title == name && XGetWindowAttributes(display, children[i], &attributes) &&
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

// The environment of a program start: its own home, data and config folders, the display.
class StartEnvironment {
public:
    // No update source is set, as after installing a build that names no server: no check runs.
    explicit StartEnvironment(const std::string& home) {
        m_entries = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config"};
        for (const char* keep : {"DISPLAY", "XAUTHORITY", "PATH", "GDK_BACKEND", "NO_AT_BRIDGE", "GSETTINGS_BACKEND",
                                 "LANG", "LC_ALL", "LANGUAGE"})
            if (const char* value = getenv(keep)) m_entries.push_back(std::string(keep) + "=" + value);
        for (std::string& entry : m_entries) m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    char** get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

// The processor time all threads of a process have used so far, in ms (the scheduler's own
// account, in ns): unlike the wall time, other work on the machine hardly moves it.
double ProcessorMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double running = 0;
        if (schedstat >> running) ns += running;
    }
    return ns / 1e6;
}

struct Sample {
    double ms = -1;
    double cpuMs = -1;  // processor time until the window showed
    double residentMiB = -1;
};

// Starts a window program and measures it until its window shows; then kills it.
Sample StartWindow(Display* display, const std::string& program, const std::string& title, const std::string& home) {
    StartEnvironment environment(home);
    std::vector<char> path(program.begin(), program.end());
    path.push_back('\0');
    char* argv[] = {path.data(), nullptr};
    Sample sample;
    pid_t pid = -1;
    const auto started = Stopwatch::now();
    if (posix_spawn(&pid, path.data(), nullptr, nullptr, argv, environment.get()) != 0) return sample;
    while (Stopwatch::now() - started < kShowDeadline) {
        if (WindowShown(display, title)) {
            sample.ms = std::chrono::duration<double, std::milli>(Stopwatch::now() - started).count();
            sample.cpuMs = ProcessorMs(pid);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(kSettleTime);
    sample.residentMiB = StatusMiB(pid, "VmRSS");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return sample;
}

// Runs a command to its end with its output discarded: wall time and peak resident memory.
Sample RunCommand(const std::vector<std::string>& arguments, const std::string& home) {
    StartEnvironment environment(home);
    std::vector<std::vector<char>> texts;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) texts.emplace_back(argument.begin(), argument.end());
    for (auto& text : texts) {
        text.push_back('\0');
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Sample sample;
    pid_t pid = -1;
    const auto started = Stopwatch::now();
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.get()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) return sample;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return sample;
    sample.ms = std::chrono::duration<double, std::milli>(Stopwatch::now() - started).count();
    sample.residentMiB = usage.ru_maxrss / 1024.0;
    return sample;
}

// 800 images of 256 KiB spread over every device type and environment, written by the
// program's own store; each image is the latest of its pair when written.
bool FillStore(const std::string& path) {
    FirmwareStore store;
    if (store.Open(path) != STORE_OK) return false;
    const char* const environments[] = {kEnvironmentBlocko, kEnvironmentScriba, kEnvironmentOther};
    std::vector<uint8_t> image(kImageBytes);
    for (int n = 0; n < kStoredImages; ++n) {
        std::fill(image.begin(), image.end(), static_cast<uint8_t>(n));
        const CatalogEntry& entry = kCatalog[n % kCatalog.size()];
        const char* environment = environments[(n / kCatalog.size()) % 3];
        const std::string version = "1.0." + std::to_string(n);
        if (store.StoreFirmware(entry.key, version, environment, image.data(), image.size()).Failed())
            return false;
    }
    return true;
}

// Makes the store look as the previous schema left it, without the index of latest versions, so
// that an earlier build measured against this one finds the file it knew; the program brings it
// up to date on its first start, which is not counted.
bool AsPreviousSchema(const std::string& path) {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, "DROP INDEX IF EXISTS files_latest; PRAGMA user_version = 102;", nullptr,
                                   nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Series {
    std::vector<double> ms, cpuMs, mib, msRatio, cpuRatio, mibRatio;
    void Add(const Sample& sample) {
        ms.push_back(sample.ms);
        cpuMs.push_back(sample.cpuMs);
        mib.push_back(sample.residentMiB);
    }
    void Add(const Sample& sample, const Sample& floor) {
        Add(sample);
        msRatio.push_back(sample.ms / floor.ms);
        cpuRatio.push_back(sample.cpuMs / floor.cpuMs);
        mibRatio.push_back(sample.residentMiB / floor.residentMiB);
    }
};

std::string MakeHome() {
    char pattern[] = "/tmp/oktu-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

// The program measured: the one built beside this benchmark, or OKTU_BENCH_PROGRAM (a copy of an
// earlier build, to compare before and after on the same machine at the same time).
std::string Program() {
    const char* program = getenv("OKTU_BENCH_PROGRAM");
    return program && *program ? program : OKTU_PROGRAM;
}

// A build to compare with in the same rounds: OKTU_BENCH_EARLIER, a copy of an earlier build's
// program (with its modules beside it), started like the program, so that before and after
// meet the same load on the machine. Empty when not set.
std::string EarlierProgram() {
    const char* program = getenv("OKTU_BENCH_EARLIER");
    return program ? program : "";
}

int Runs() {
    const char* runs = getenv("OKTU_BENCH_RUNS");
    const int value = runs ? atoi(runs) : 0;
    return value > 0 ? value : 11;
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display || !toolkit.IsOk()) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const std::string bigHome = MakeHome();
    std::filesystem::create_directories(bigHome + "/data/Oktu Kip Firmware Update");
    const std::string bigStore = bigHome + "/data/Oktu Kip Firmware Update/Firmware.db";
    if (!FillStore(bigStore) || !AsPreviousSchema(bigStore)) {
        std::fprintf(stderr, "the store could not be filled\n");
        return 1;
    }
    const std::string emptyHome = MakeHome();
    struct ProgramStart {
        const char* what;
        std::string program;
        std::string home;
        Series series;
    };
    std::vector<ProgramStart> starts = {{"window, empty store", Program(), emptyHome, {}},
                                        {"window, 200 MiB store", Program(), bigHome, {}}};
    if (const std::string earlier = EarlierProgram(); !earlier.empty()) {
        starts.push_back({"earlier, empty store", earlier, emptyHome, {}});
        starts.push_back({"earlier, 200 MiB store", earlier, bigHome, {}});
    }
    // The first start on a fresh X server loads more (GTK probes OpenGL), the first start in a
    // data folder makes the store and the log, and the first with a store of an earlier schema
    // brings it up to date: none is counted.
    StartWindow(display, BARE_FRAME, kFrameTitle, emptyHome);
    for (const ProgramStart& start : starts) StartWindow(display, start.program, kProgramTitle, start.home);

    const int runs = Runs();
    Series frames, version, history, bigHistory;
    for (int i = 0; i < runs; ++i) {
        // The order turns from round to round; slot 0 is the frame.
        const size_t slots = starts.size() + 1;
        std::vector<Sample> samples(slots);
        for (size_t k = 0; k < slots; ++k) {
            const size_t slot = (i + k) % slots;
            samples[slot] = slot == 0 ? StartWindow(display, BARE_FRAME, kFrameTitle, emptyHome)
                                      : StartWindow(display, starts[slot - 1].program, kProgramTitle,
                                                    starts[slot - 1].home);
        }
        const Sample& frame = samples[0];
        std::printf("round %2d: frame %6.1f ms %5.1f MiB", i + 1, frame.ms, frame.residentMiB);
        for (size_t slot = 1; slot < slots; ++slot)
            std::printf(" | %s %6.1f ms %5.1f MiB", starts[slot - 1].what, samples[slot].ms, samples[slot].residentMiB);
        std::printf("\n");
        if (std::any_of(samples.begin(), samples.end(), [](const Sample& sample) { return sample.ms < 0; })) {
            std::fprintf(stderr, "round %d: a window did not appear\n", i + 1);
            return 1;
        }
        frames.Add(frame);
        for (size_t slot = 1; slot < slots; ++slot) starts[slot - 1].series.Add(samples[slot], frame);
        version.Add(RunCommand({Program(), "--version"}, emptyHome));
        history.Add(RunCommand({Program(), "history", "--json"}, emptyHome));
        bigHistory.Add(RunCommand({Program(), "history", "--json"}, bigHome));
    }
    // Two ratios each: the median of the rounds' own ratios, and the ratio of the medians, which
    // a single slow start in a round moves less.
    std::printf("\n%d interleaved rounds, medians; ratios to the frame: median of the rounds' ratios / ratio of "
                "the medians\n",
                runs);
    std::printf("%-24s %9s %9s %9s %15s %15s %15s\n", "", "start ms", "CPU ms", "RSS MiB", "start ratio",
                "CPU ratio", "memory ratio");
    const auto line = [&](const char* what, const Series& series) {
        std::printf("%-24s %9.1f %9.1f %9.1f %7.2f / %5.2f %7.2f / %5.2f %7.2f / %5.2f\n", what, Median(series.ms),
                    Median(series.cpuMs), Median(series.mib), Median(series.msRatio),
                    Median(series.ms) / Median(frames.ms), Median(series.cpuRatio),
                    Median(series.cpuMs) / Median(frames.cpuMs), Median(series.mibRatio),
                    Median(series.mib) / Median(frames.mib));
    };
    std::printf("%-24s %9.1f %9.1f %9.1f\n", "bare frame", Median(frames.ms), Median(frames.cpuMs),
                Median(frames.mib));
    for (const ProgramStart& start : starts) line(start.what, start.series);
    std::printf("%-24s %9s %9s\n", "command line", "wall ms", "peak MiB");
    const auto command = [](const char* what, const Series& series) {
        std::printf("%-24s %9.1f %9.1f\n", what, Median(series.ms), Median(series.mib));
    };
    command("--version", version);
    command("history --json, empty", history);
    command("history --json, 200 MiB", bigHistory);
    XCloseDisplay(display);
    std::filesystem::remove_all(emptyHome);
    std::filesystem::remove_all(bigHome);
    return 0;
}
