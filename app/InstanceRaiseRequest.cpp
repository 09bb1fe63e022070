#include "app/InstanceRaiseRequest.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

bool AskRunningInstanceToRaise(const std::string& socketPath, Clock& clock, const Deadline& wait) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    std::string reply;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        const Clock::TimePoint deadline = clock.Start(wait);
        const size_t expected = std::strlen(kRaisedReply);
        while (reply.size() < expected) {
            // The socket is waited on for what is left of the wait.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now());
            if (left.count() <= 0) break;
            pollfd readable{fd, POLLIN, 0};
            const int ready = poll(&readable, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char chunk[16];
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got <= 0) break;
            reply.append(chunk, static_cast<size_t>(got));
        }
    }
    close(fd);
    return reply == kRaisedReply;
}
