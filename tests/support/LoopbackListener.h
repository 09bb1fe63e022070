#pragma once
// A TCP listener on 127.0.0.1 at a free port the kernel picks, with its own thread that
// reads one HTTP request per connection and hands it to a handler. Nothing leaves the
// machine. The thread stops when the object goes, and by itself after kListenerLifetime
// at the latest, so a test that hangs cannot leave it running.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline constexpr std::chrono::seconds kListenerLifetime{120};
inline constexpr std::chrono::seconds kConnectionTimeout{5};

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: "/path", or "http://host:port/path" to a proxy
    std::string host;    // the Host header
};

class LoopbackListener {
public:
    // handler answers on the connection's socket; the listener closes it afterwards.
    using Handler = std::function<void(int socket, const HttpRequest& request)>;

    explicit LoopbackListener(Handler handler);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return m_port; }
    std::vector<HttpRequest> Requests();

private:
    void Run();
    void ServeConnection(int socket);

    Handler m_handler;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<HttpRequest> m_requests;
    std::thread m_thread;
};

// Writes all of text; false when the peer went away.
bool SendAll(int socket, const std::string& text);
// Sets the send and receive time-outs of a socket to kConnectionTimeout.
void LimitSocketWaits(int socket);
