/*
 * Splits a URL into scheme and host with libcurl's own parser, reached through Curl(), and gives
 * both in lower case. When the library is not there or the parse fails, the parts come back with
 * valid false and empty texts.
 */
#include "store/UrlParts.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "store/CurlLibrary.h"

namespace {

std::string Part(const CurlLibrary& curl, CURLU* handle, CURLUPart part) {
    char* text = nullptr;
    if (curl.urlGet(handle, part, &text, 0) != CURLUE_OK || !text) return "";
    std::string value(text);
    // The text was allocated by libcurl, so it must be released by libcurl's own free.
    curl.free(text);
    return LowerCase(value);
}

}  // namespace

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

UrlParts ParseUrl(const std::string& url) {
    UrlParts parts;
    const CurlLibrary* curl = Curl();
    if (!curl) return parts;
    // The flag passed below accepts schemes this libcurl cannot transfer, so callers see the
    // scheme and decide.
    std::unique_ptr<CURLU, decltype(curl->urlCleanup)> handle(curl->url(), curl->urlCleanup);
    // No scheme guessing: a URL without one is not a URL the downloader follows.
    if (!handle || curl->urlSet(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return parts;
    parts.valid = true;
    parts.scheme = Part(*curl, handle.get(), CURLUPART_SCHEME);
    parts.host = Part(*curl, handle.get(), CURLUPART_HOST);
    // An IPv6 host such as [::1] becomes ::1.
    if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']')
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    return parts;
}
