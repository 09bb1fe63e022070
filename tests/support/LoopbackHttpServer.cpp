/*
 * Answers requests from a table of fixed responses that tests fill through Serve. The listener's
 * thread calls Answer for each request it has read, while the test's thread changes the table, so
 * m_lock guards it.
 */
#include "tests/support/LoopbackHttpServer.h"

// The listener's thread can call Answer before this constructor returns, so the lock and the
// routes must be built before m_listener.
LoopbackHttpServer::LoopbackHttpServer()
    : m_listener(std::make_unique<LoopbackListener>(
          [this](int socket, const HttpRequest& request) { Answer(socket, request); })) {}

void LoopbackHttpServer::Serve(const std::string& path, const HttpResponse& response) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_routes[path] = response;
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_listener->Port()) + path;
}

int LoopbackHttpServer::RequestCount(const std::string& path) {
    int count = 0;
    // The listener records a request before answering it, so a client that has its answer is
    // already counted.
    for (const HttpRequest& request : Requests())
        if (request.target == path) ++count;
    return count;
}

void LoopbackHttpServer::Answer(int socket, const HttpRequest& request) {
    HttpResponse response;
    {
        // The response is copied so that the lock is not held while sending to a slow client.
        std::lock_guard<std::mutex> hold(m_lock);
        const auto route = m_routes.find(request.target);
        if (route != m_routes.end())
            response = route->second;
        else
            response = HttpResponse{404, "not here", {}};
    }
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\n";
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    for (const std::string& line : response.headers) head += line + "\r\n";
    head += "\r\n";
    if (SendAll(socket, head)) SendAll(socket, response.body);
}
