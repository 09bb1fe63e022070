/*
 * Sets up the proxy variables of the process row by row and compares the proxy that GetProxy picks
 * for an address with the expected one. The rows fix the order of choice: the variable for the
 * address's scheme, lower case before upper case, then all_proxy, with no_proxy able to cancel the
 * result. An empty answer means a direct connection. The environment is shared by the whole
 * process, so each row starts by clearing it.
 */
#include "store/SystemProxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

TEST(SystemProxyTest, ProxyComesFromTheStandardVariables) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* url;
        const char* expected;
    };
    // Host names are compared without regard to case: ".example" covers "Updates.Example". The
    // entry "ample" does not cover "h.example", because the character before the match is an "x"
    // and not a dot.
    const Case cases[] = {
        {"none set", {}, "http://h.example/manifest", ""},
        {"http_proxy for http", {{"http_proxy", "http://p:3128"}}, "http://h.example/m", "http://p:3128"},
        {"upper case when lower is unset", {{"HTTP_PROXY", "http://P:1"}}, "http://h.example/m", "http://P:1"},
        {"lower case first", {{"http_proxy", "http://l:1"}, {"HTTP_PROXY", "http://u:1"}}, "http://h/m", "http://l:1"},
        {"empty counts as unset", {{"http_proxy", ""}, {"HTTP_PROXY", "http://u:1"}}, "http://h/m", "http://u:1"},
        {"https_proxy for https", {{"http_proxy", "http://a:1"}, {"https_proxy", "http://s:1"}}, "https://h/m",
         "http://s:1"},
        {"http_proxy is not used for https", {{"http_proxy", "http://a:1"}}, "https://h/m", ""},
        {"all_proxy when nothing more specific", {{"all_proxy", "socks5://x:1"}}, "https://h/m", "socks5://x:1"},
        {"no_proxy host", {{"http_proxy", "http://p:1"}, {"no_proxy", "localhost, h.example"}}, "http://h.example/m",
         ""},
        {"no_proxy domain covers subdomains", {{"http_proxy", "http://p:1"}, {"NO_PROXY", ".example"}},
         "http://Updates.Example/m", ""},
        {"no_proxy suffix must end at a dot", {{"http_proxy", "http://p:1"}, {"no_proxy", "ample"}},
         "http://h.example/m", "http://p:1"},
        {"no_proxy star", {{"http_proxy", "http://p:1"}, {"no_proxy", "*"}}, "http://h/m", ""},
        {"file URLs never use a proxy", {{"all_proxy", "http://p:1"}}, "file:///srv/manifest", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, variables of the previous row or of the desktop running the test would
        // decide the answer.
        for (const char* name : kProxyVariables) unsetenv(name);
        for (const auto& [name, value] : c.environment) setenv(name.c_str(), value.c_str(), 1);
        EXPECT_EQ(GetProxy(c.url), c.expected);
    }
    for (const char* name : kProxyVariables) unsetenv(name);
}

}  // namespace
