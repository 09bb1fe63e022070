/*
 * Picks the proxy for a URL from environment variables, or gives an empty text for a direct
 * transfer. GetProxy parses the URL, answers empty for one that is not http or https, then for a
 * host on the no-proxy list, and only then looks for a proxy. The environment is read again on
 * each call and nothing is kept between calls.
 */
#include "store/SystemProxy.h"

#include <cstdlib>
#include <initializer_list>

#include "store/UrlParts.h"

namespace {

// The first of the variables that is set and not empty.
std::string FirstSet(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "";
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool ReachedDirectly(const std::string& host) {
    const std::string list = LowerCase(FirstSet({"no_proxy", "NO_PROXY"}));
    size_t start = 0;
    // The test is <= so that a list that is empty or ends in a comma gives one last empty name,
    // which matches nothing; start then passes size() and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string name = Trimmed(list.substr(start, end - start));
        start = end + 1;
        if (name == "*") return true;
        while (!name.empty() && name.front() == '.') name.erase(0, 1);
        // The dot is put back for the suffix test, so "b.org" covers "x.b.org" but not "xb.org".
        if (!name.empty() && (host == name || EndsWith(host, "." + name))) return true;
    }
    return false;
}

}  // namespace

std::string GetProxy(const std::string& url) {
    const UrlParts parts = ParseUrl(url);
    if (!parts.valid || (parts.scheme != "http" && parts.scheme != "https")) return "";
    if (ReachedDirectly(parts.host)) return "";
    const std::string proxy = parts.scheme == "https" ? FirstSet({"https_proxy", "HTTPS_PROXY"})
                                                      : FirstSet({"http_proxy", "HTTP_PROXY"});
    return proxy.empty() ? FirstSet({"all_proxy", "ALL_PROXY"}) : proxy;
}
