/*
 * Binds a TCP socket to a loopback port once per process, never listens on it, and builds URLs
 * from the port number.
 */
#include "tests/support/UnreachableServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

namespace {

int HeldPort() {
    const int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port lets the kernel pick a free one, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (held < 0 || bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(held, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot hold a loopback port");
    return ntohs(address.sin_port);  // the socket stays open, and so the port taken
}

}  // namespace

std::string UnreachableLoopbackUrl(const std::string& path) {
    // Initialised on the first call only, so later URLs share one port.
    static const int port = HeldPort();
    return "http://127.0.0.1:" + std::to_string(port) + path;
}
