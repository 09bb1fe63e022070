#pragma once
// A loopback HTTP server that is slow on purpose: it takes every request and then sends an
// answer of 200 one byte every interval, or, with no interval, never answers at all. It
// stops sending when it goes, so its listener's thread can end.

#include <atomic>
#include <chrono>
#include <string>

#include "tests/support/LoopbackListener.h"

class SlowHttpServer {
public:
    // interval zero: a silent server.
    explicit SlowHttpServer(std::chrono::milliseconds interval);
    ~SlowHttpServer() { m_leave = true; }

    std::string Url(const std::string& path) const;
    int RequestCount() { return static_cast<int>(m_listener.Requests().size()); }

private:
    void Answer(int socket);

    std::chrono::milliseconds m_interval;
    std::atomic<bool> m_leave{false};
    LoopbackListener m_listener;  // last: its thread ends before the rest goes
};
