/*
 * Keeps the signal's state in file-level atomics, since a signal handler is given no object. The
 * object's lifetime frames the handlers: they are installed on construction and replaced by the
 * saved ones on destruction. State and saved actions are shared, so instances must not overlap: a
 * second would save OnSignal as the earlier handler.
 */
#include "program/InterruptRequest.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<bool> g_requested{false};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch a lock-free number");

struct sigaction g_previousInterrupt;
struct sigaction g_previousTerminate;
struct sigaction g_previousHangUp;

void OnSignal(int signal) {
    // Number before flag: whoever sees Requested() true also finds the signal in Signal().
    g_signal.store(signal);
    g_requested.store(true);
}

}  // namespace

InterruptRequest::InterruptRequest() {
    // Cleared before the handlers go in, so that a signal arriving right after is not wiped out.
    g_requested.store(false);
    g_signal.store(0);
    struct sigaction action{};
    action.sa_handler = OnSignal;
    // The worker threads may take the signal: their slow calls go on rather than fail.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previousInterrupt);
    sigaction(SIGTERM, &action, &g_previousTerminate);
    sigaction(SIGHUP, &action, &g_previousHangUp);
}

InterruptRequest::~InterruptRequest() {
    sigaction(SIGINT, &g_previousInterrupt, nullptr);
    sigaction(SIGTERM, &g_previousTerminate, nullptr);
    sigaction(SIGHUP, &g_previousHangUp, nullptr);
}

bool InterruptRequest::Requested() const { return g_requested.load(); }

int InterruptRequest::Signal() const { return g_signal.load(); }
