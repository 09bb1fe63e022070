#pragma once
// The proxy the user's environment asks for, read from the standard variables every
// Linux tool honours: https_proxy or http_proxy by the URL's scheme, then all_proxy,
// each in lower case first and then upper case; an empty variable counts as unset.
// no_proxy (or NO_PROXY) lists hosts reached directly: "*", a host name, or a domain
// that also covers its subdomains (with or without a leading dot).

#include <string>

// The proxy for a transfer of url, or the empty text for a direct transfer.
std::string GetProxy(const std::string& url);
