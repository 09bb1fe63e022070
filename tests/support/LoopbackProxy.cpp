/*
 * Forwards each request the listener hands over to a loopback server, on the listener's own
 * thread. Forward takes the port and path out of the absolute URL, sends a new request and copies
 * the answer back unparsed. Targets reads the listener's record, which also holds the requests
 * refused with 502.
 */
#include "tests/support/LoopbackProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kLoopbackPrefix[] = "http://127.0.0.1:";

// Passes the request on to the loopback server it names and relays the whole answer.
void Forward(int client, const HttpRequest& request) {
    const std::string target = request.target;
    if (target.rfind(kLoopbackPrefix, 0) != 0) {
        SendAll(client, "HTTP/1.1 502 Not Loopback\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const size_t portStart = sizeof kLoopbackPrefix - 1;
    const size_t pathStart = target.find('/', portStart);
    const int port = std::stoi(target.substr(portStart, pathStart - portStart));
    const std::string path = pathStart == std::string::npos ? "/" : target.substr(pathStart);

    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    LimitSocketWaits(server);
    // Only the method and path are passed on; the client's other headers are dropped. Connection:
    // close asks the server to end the connection after its answer, which is how the loop below
    // knows the answer is complete.
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !SendAll(server, request.method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nConnection: close\r\n\r\n")) {
        SendAll(client, "HTTP/1.1 502 Unreachable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        close(server);
        return;
    }
    char block[16384];
    for (;;) {
        const ssize_t n = recv(server, block, sizeof block, 0);
        // Also ends when the server stays silent past the socket's time-out or the client has
        // gone.
        if (n <= 0 || !SendAll(client, std::string(block, static_cast<size_t>(n)))) break;
    }
    close(server);
}

}  // namespace

LoopbackProxy::LoopbackProxy() : m_listener(std::make_unique<LoopbackListener>(&Forward)) {}

std::string LoopbackProxy::Url() const { return "http://127.0.0.1:" + std::to_string(m_listener->Port()); }

std::vector<std::string> LoopbackProxy::Targets() {
    std::vector<std::string> targets;
    for (const HttpRequest& request : m_listener->Requests()) targets.push_back(request.target);
    return targets;
}
