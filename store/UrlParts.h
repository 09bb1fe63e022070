#pragma once
// The parts of a URL the downloader decides on, as libcurl itself reads them.

#include <string>

struct UrlParts {
    bool valid = false;
    std::string scheme;  // lower case: "http", "https", "file", ...
    std::string host;    // lower case, without IPv6 brackets; empty for file URLs
};

UrlParts ParseUrl(const std::string& url);

// ASCII lower case; URL schemes and host names compare without regard to case.
std::string LowerCase(std::string text);
