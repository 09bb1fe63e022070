/*
 * Accepts loopback connections on one thread and serves them one after another. Run polls for a
 * connection, ServeConnection reads the request head, records it and calls the handler, and then
 * Run closes the socket. Requests copies the record under m_lock for other threads. The handler
 * runs on the listener's thread, so a slow one delays the connections behind it.
 */
#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Bounds how long an idle thread takes to notice m_stop, and so how long the destructor waits for
// it.
const int kPollTickMs = 50;
const size_t kMaxRequestHead = 64 * 1024;

std::string HeaderValue(const std::string& head, const std::string& name) {
    // The leading line break ties the name to the start of a line, so the same text inside another
    // header's value does not match. A missing header gives an empty string.
    const std::string key = "\r\n" + name + ":";
    size_t at = head.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    while (at < head.size() && head[at] == ' ') ++at;
    return head.substr(at, head.find("\r\n", at) - at);
}

}  // namespace

bool SendAll(int socket, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL makes a closed peer an
        // error return instead of a SIGPIPE that would end the test program.
        const ssize_t n = send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void LimitSocketWaits(int socket) {
    // The limit applies to each single send or receive, not to the whole exchange. It keeps a
    // silent peer from blocking the listener's thread for good.
    timeval limit{static_cast<time_t>(kConnectionTimeout.count()), 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

LoopbackListener::LoopbackListener(Handler handler) : m_handler(std::move(handler)) {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, 16) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here.
        if (m_socket >= 0) close(m_socket);
        throw std::runtime_error("cannot listen on the loopback interface");
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&LoopbackListener::Run, this);
}

LoopbackListener::~LoopbackListener() {
    m_stop = true;
    m_thread.join();
    close(m_socket);
}

std::vector<HttpRequest> LoopbackListener::Requests() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

void LoopbackListener::Run() {
    const auto end = std::chrono::steady_clock::now() + kListenerLifetime;
    while (!m_stop && std::chrono::steady_clock::now() < end) {
        pollfd waiting{m_socket, POLLIN, 0};
        if (poll(&waiting, 1, kPollTickMs) <= 0) continue;
        const int connection = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        LimitSocketWaits(connection);
        ServeConnection(connection);
        close(connection);
    }
}

void LoopbackListener::ServeConnection(int socket) {
    std::string head;
    char block[4096];
    // The whole head is searched each time because the blank line may be split between two blocks.
    // The size is checked before each read, so the head can pass the cap by less than one block.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
        const ssize_t n = recv(socket, block, sizeof block, 0);
        if (n <= 0) return;
        head.append(block, static_cast<size_t>(n));
    }
    HttpRequest request;
    const size_t methodEnd = head.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the two characters from 4,
    // "/a".
    const size_t targetEnd = head.find(' ', methodEnd + 1);
    if (methodEnd == std::string::npos || targetEnd == std::string::npos) return;
    request.method = head.substr(0, methodEnd);
    request.target = head.substr(methodEnd + 1, targetEnd - methodEnd - 1);
    request.host = HeaderValue(head, "Host");
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_requests.push_back(request);
    }
    m_handler(socket, request);
    shutdown(socket, SHUT_WR);
}
