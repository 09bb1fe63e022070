#pragma once
// An https server on 127.0.0.1 whose certificate is signed by itself, as a school network that
// inspects TLS with its own authority presents one: a client that verifies certificates ends
// the handshake. The key and certificate are made in memory when the server starts; its
// thread only performs handshakes, and stops when the object goes.

#include <atomic>
#include <string>
#include <thread>

struct ssl_ctx_st;

class SelfSignedTlsServer {
public:
    SelfSignedTlsServer();
    ~SelfSignedTlsServer();
    SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
    SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

    // "https://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path) const;
    // Handshakes started so far (each connection a client made).
    int Connections() const { return m_connections.load(); }

private:
    void Run();

    ssl_ctx_st* m_context = nullptr;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};
