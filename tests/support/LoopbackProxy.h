#pragma once
// A forwarding HTTP proxy on the loopback interface for tests: it passes each request
// for an http://127.0.0.1 URL on to that server and relays the answer, and remembers
// what it was asked for.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/LoopbackListener.h"

class LoopbackProxy {
public:
    LoopbackProxy();

    // "http://127.0.0.1:<port>", the value for http_proxy.
    std::string Url() const;
    // The request targets received so far (absolute URLs), in order.
    std::vector<std::string> Targets();

private:
    std::unique_ptr<LoopbackListener> m_listener;
};
