#pragma once
// A small HTTP/1.1 server on the loopback interface for tests: it answers each path it
// was told to serve with a fixed response, and every other path with 404.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackListener.h"

struct HttpResponse {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // extra header lines, e.g. "Location: /other"
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();

    void Serve(const std::string& path, const HttpResponse& response);
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path) const;
    // The requests received so far, in order.
    std::vector<HttpRequest> Requests() { return m_listener->Requests(); }
    // How many requests asked for the path.
    int RequestCount(const std::string& path);

private:
    void Answer(int socket, const HttpRequest& request);

    std::mutex m_lock;
    std::map<std::string, HttpResponse> m_routes;
    // Last, so its thread stops before the routes go.
    std::unique_ptr<LoopbackListener> m_listener;
};
