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
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previousInterrupt);
    sigaction(SIGTERM, &action, &g_previousTerminate);
}

InterruptRequest::~InterruptRequest() {
    sigaction(SIGINT, &g_previousInterrupt, nullptr);
    sigaction(SIGTERM, &g_previousTerminate, nullptr);
}

bool InterruptRequest::Requested() const { return g_requested.load(); }
