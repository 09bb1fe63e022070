#include "program/InterruptRequest.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

struct sigaction g_previousInterrupt;
struct sigaction g_previousTerminate;

void OnSignal(int) { g_requested.store(true); }

}  // namespace

InterruptRequest::InterruptRequest() {
    g_requested.store(false);
    struct sigaction action{};
    action.sa_handler = OnSignal;
    // The worker threads may take the signal: their slow calls go on rather than fail.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previousInterrupt);
    sigaction(SIGTERM, &action, &g_previousTerminate);
}

InterruptRequest::~InterruptRequest() {
    sigaction(SIGINT, &g_previousInterrupt, nullptr);
    sigaction(SIGTERM, &g_previousTerminate, nullptr);
}

bool InterruptRequest::Requested() const { return g_requested.load(); }
