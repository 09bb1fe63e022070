#include "store/WebTransfer.h"

#include <wx/log.h>

#include "store/CurlLibrary.h"
#include "store/OutsideText.h"
#include "store/SystemProxy.h"
#include "store/UrlParts.h"

namespace {
const size_t kInitialCapacity = 1024;
}  // namespace

std::string TransferRefusal(const std::string& url) {
    // Firmware from the network ends up in a child's robot.
    const UrlParts parts = ParseUrl(url);
    if (!parts.valid) return "its address is not a URL";
    if (parts.scheme == "http" || parts.scheme == "https") return "";
    return "only http and https addresses are used";
}

WebTransfer::WebTransfer(const std::string& url, long timeoutSeconds, size_t maxBytes, const std::atomic<bool>& stop, const TransferLimits& limits,
                         Clock& clock, Clock::TimePoint deadline)
    : m_library(Curl()), m_curl(m_library ? m_library->easyInit() : nullptr), m_url(url), m_maxBytes(maxBytes), m_stop(stop), m_clock(clock), m_deadline(deadline) {
    const std::string refusal = TransferRefusal(url);
    if (!refusal.empty()) {
        wxLogError("Refused to download %s: %s", LogText(url), refusal);
        m_refused = true;
    }
    if (!m_curl || m_refused) return;

    m_library->easySetopt(m_curl, CURLOPT_URL, url.c_str());
    m_library->easySetopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    m_library->easySetopt(m_curl, CURLOPT_TIMEOUT, timeoutSeconds);
    m_library->easySetopt(m_curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    m_library->easySetopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    m_library->easySetopt(m_curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    // libcurl's signal-based time-outs are not safe outside the main thread.
    m_library->easySetopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    m_library->easySetopt(m_curl, CURLOPT_WRITEFUNCTION, &WebTransfer::Append);
    m_library->easySetopt(m_curl, CURLOPT_WRITEDATA, this);
    m_library->easySetopt(m_curl, CURLOPT_XFERINFOFUNCTION, &WebTransfer::CheckStop);
    m_library->easySetopt(m_curl, CURLOPT_XFERINFODATA, this);
    m_library->easySetopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    m_library->easySetopt(m_curl, CURLOPT_ERRORBUFFER, m_error);

    // Always set, even empty: an empty proxy keeps libcurl from reading the environment
    // on its own, so the only proxy ever used is the one logged here.
    const std::string proxy = GetProxy(url);
    if (!proxy.empty()) wxLogMessage("Using proxy: %s", proxy);
    m_library->easySetopt(m_curl, CURLOPT_PROXY, proxy.c_str());
}

WebTransfer::~WebTransfer() {
    if (m_curl) m_library->easyCleanup(m_curl);
}

// CURLE_OK only means that an answer arrived: a 404 page counts as success here, so callers must
// look at HttpStatus too. After a failure other than an oversized body, Body() may hold a partial
// answer.
int WebTransfer::Perform() {
    m_body.clear();
    m_body.reserve(kInitialCapacity);
    m_tooLarge = false;
    m_tooSlow = false;
    m_certificateRefused = false;
    if (m_refused) return CURLE_UNSUPPORTED_PROTOCOL;
    if (!m_curl) return CURLE_FAILED_INIT;
    m_error[0] = '\0';
    const CURLcode result = m_library->easyPerform(m_curl);
    // An abort without m_stop set comes from the deadline, so it is treated like a time-out. The
    // connect time stays 0 when no connection was made, which keeps an unreachable server from
    // being reported as a slow one.
    if (result == CURLE_OPERATION_TIMEDOUT || (result == CURLE_ABORTED_BY_CALLBACK && !m_stop)) {
        curl_off_t connectedAfter = 0;
        m_library->easyGetinfo(m_curl, CURLINFO_CONNECT_TIME_T, &connectedAfter);
        m_tooSlow = connectedAfter > 0;
    }
    // The system does not trust the server's certificate (or cannot check it): a school network
    // that inspects TLS with its own authority looks like this.
    m_certificateRefused = result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE ||
                           result == CURLE_SSL_ISSUER_ERROR;
    if (m_certificateRefused) wxLogError("The certificate of %s is not trusted: %s", LogText(m_url), m_error);
    if (m_tooSlow) wxLogError("Abandoned %s: the server sends too slowly", LogText(m_url));
    if (m_tooLarge) {
        wxLogError("Abandoned %s: larger than %lu bytes", LogText(m_url), static_cast<unsigned long>(m_maxBytes));
        m_body.clear();
    }
    return result;
}

long WebTransfer::HttpStatus() const {
    long status = 0;
    if (m_curl && !m_refused) m_library->easyGetinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Subtracting avoids an overflowing sum and cannot wrap, because the body never grows past
// m_maxBytes. With a bound of 1000 and 900 bytes held, a piece of 100 is taken and one of 101 ends
// the transfer.
size_t WebTransfer::Append(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<WebTransfer*>(self);
    const size_t length = size * count;
    if (length > transfer->m_maxBytes - transfer->m_body.size()) {
        transfer->m_tooLarge = true;
        return 0;  // anything but length makes libcurl abandon the transfer
    }
    transfer->m_body.insert(transfer->m_body.end(), data, data + length);
    return length;
}

int WebTransfer::CheckStop(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<WebTransfer*>(self);
    return transfer->m_stop.load() || transfer->m_clock.Now() >= transfer->m_deadline ? 1 : 0;
}
