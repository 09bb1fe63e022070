#include "tests/support/SlowHttpServer.h"

#include <poll.h>
#include <sys/socket.h>

#include <thread>

namespace {
const int kSilentStepMs = 20;

// True once the client has closed its end (or the connection failed).
bool PeerGone(int socket) {
    pollfd waiting{socket, POLLIN, 0};
    if (poll(&waiting, 1, kSilentStepMs) <= 0) return false;
    char byte;
    return recv(socket, &byte, 1, MSG_DONTWAIT) <= 0;
}
}  // namespace

SlowHttpServer::SlowHttpServer(std::chrono::milliseconds interval)
    : m_interval(interval), m_listener([this](int socket, const HttpRequest&) { Answer(socket); }) {}

std::string SlowHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_listener.Port()) + path;
}

void SlowHttpServer::Answer(int socket) {
    if (m_interval.count() == 0) {
        // Each look waits a step for the client.
        while (!m_leave && !PeerGone(socket)) continue;
        return;
    }
    if (!SendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
    while (!m_leave && SendAll(socket, "#")) std::this_thread::sleep_for(m_interval);
}
