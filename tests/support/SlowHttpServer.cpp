#include "tests/support/SlowHttpServer.h"

#include <thread>

namespace {
const std::chrono::milliseconds kSilentStep{20};
}  // namespace

SlowHttpServer::SlowHttpServer(std::chrono::milliseconds interval)
    : m_interval(interval), m_listener([this](int socket, const HttpRequest&) { Answer(socket); }) {}

std::string SlowHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_listener.Port()) + path;
}

void SlowHttpServer::Answer(int socket) {
    if (m_interval.count() == 0) {
        while (!m_leave) std::this_thread::sleep_for(kSilentStep);
        return;
    }
    if (!SendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
    while (!m_leave && SendAll(socket, "#")) std::this_thread::sleep_for(m_interval);
}
