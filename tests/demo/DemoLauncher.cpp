// oktu-firmware-update-demo: the real program with a simulated Robot Brain attached and a
// firmware mirror of demo images, in throw-away HOME, data and config folders. The brain,
// the mirror and the program share this process, so the program meets the brain through
// the umockdev preload as it would meet hardware, and sees it leave for its DFU boot loader
// and come back. Closing the window ends the demo; an interrupt, termination or hang-up ends
// it at once. Either way its folders go.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <wx/init.h>

#include "program/OktuApp.h"
#include "tests/demo/DemoBrain.h"
#include "tests/demo/DemoMirror.h"
#include "tests/demo/UmockdevPreload.h"
#include "tests/support/TestFolders.h"

namespace {

// Tells the signal thread that the demo has ended by itself.
const int kDemoEnded = SIGUSR1;

// The signals one thread waits for; every other thread starts with them blocked.
sigset_t WatchedSignals() {
    sigset_t watched;
    sigemptyset(&watched);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, kDemoEnded}) sigaddset(&watched, signal);
    return watched;
}

// The program's threads may still write while the folders go: later passes take what they added.
void RemoveAtOnce(const std::string& demoFolder, const std::string& testbedFolder) {
    std::error_code ignored;
    for (int pass = 0; pass < 3; ++pass) {
        std::filesystem::remove_all(demoFolder, ignored);
        std::filesystem::remove_all(testbedFolder, ignored);
    }
}

}  // namespace

int main(int argc, char** argv) {
    EnsureUmockdevPreloaded(argv);
    const sigset_t watched = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);

    TestFolders folders("oktu-demo");
    const std::string mirror = folders.Root() + "/mirror";
    mkdir(mirror.c_str(), 0700);
    setenv("OKTU_MANIFEST_URL", WriteDemoMirror(mirror).c_str(), 1);
    std::printf("Oktu Kip Firmware Update demo: a simulated Robot Brain, demo firmware in %s\n"
                "Its log, store and settings are in %s and go when the window is closed.\n",
                mirror.c_str(), folders.Root().c_str());
    std::fflush(stdout);

    DemoBrain brain;
    std::thread signalWatch([&watched, demoFolder = folders.Root(), testbedFolder = brain.TestbedFolder()] {
        int signal = 0;
        sigwait(&watched, &signal);
        if (signal == kDemoEnded) return;
        RemoveAtOnce(demoFolder, testbedFolder);
        _exit(128 + signal);
    });

    wxApp::SetInstance(new OktuApp);
    const int status = wxEntry(argc, argv);
    pthread_kill(signalWatch.native_handle(), kDemoEnded);
    signalWatch.join();
    return status;
}
