// oktu-firmware-update-demo: the real program with a simulated Robot Brain attached and a
// firmware mirror of demo images, in throw-away HOME, data and config folders. The brain
// and the mirror live in this process; the program runs as its child, unchanged, and
// reaches the brain through the umockdev preload. Closing the window ends the demo; an
// interrupt or termination is passed on to the program.
//   oktu-firmware-update-demo [PROGRAM]
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/demo/DemoBrain.h"
#include "tests/demo/DemoMirror.h"
#include "tests/support/TestFolders.h"

namespace {

const char kPreload[] = "libumockdev-preload.so.0";

void AddPreload() {
    const char* existing = std::getenv("LD_PRELOAD");
    std::string preload = kPreload;
    if (existing && *existing) preload = std::string(existing) + " " + preload;
    setenv("LD_PRELOAD", preload.c_str(), 1);
}

// The program as a child that ends with this process, whatever ends it.
pid_t StartProgram(const char* program, const sigset_t& handled) {
    const pid_t launcher = getpid();
    const pid_t child = fork();
    if (child != 0) return child;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != launcher) _exit(1);
    sigprocmask(SIG_UNBLOCK, &handled, nullptr);
    execl(program, program, static_cast<char*>(nullptr));
    std::perror(program);
    _exit(127);
}

// Passes interrupts on to the program until it has ended; its exit status.
int WaitForProgram(pid_t child, const sigset_t& handled) {
    for (;;) {
        int signal = 0;
        sigwait(&handled, &signal);
        if (signal != SIGCHLD) {
            kill(child, SIGTERM);
            continue;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 1 ? argv[1] : OKTU_PROGRAM;
    // Signals are taken by sigwait only, so the brain's threads never see them.
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&handled, signal);
    sigprocmask(SIG_BLOCK, &handled, nullptr);

    int status = 1;
    {
        TestFolders folders("oktu-demo");
        const std::string mirror = folders.Root() + "/mirror";
        mkdir(mirror.c_str(), 0700);
        setenv("OKTU_MANIFEST_URL", WriteDemoMirror(mirror).c_str(), 1);
        std::printf("Oktu Kip Firmware Update demo: a simulated Robot Brain, demo firmware in %s\n"
                    "Its log, store and settings are in %s and go when the window is closed.\n",
                    mirror.c_str(), folders.Root().c_str());
        std::fflush(stdout);

        DemoBrain brain;  // its test bed names itself in UMOCKDEV_DIR for the program
        AddPreload();
        status = WaitForProgram(StartProgram(program, handled), handled);
    }
    return status;
}
