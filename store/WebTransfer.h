#pragma once
// One libcurl easy transfer into memory, set up the way every download of the program
// is: an overall time-out, a bound on the size of the body, only the schemes allowed,
// the environment's proxy (logged as "Using proxy: %s"), no redirects followed and TLS
// as libcurl verifies it by default. A transfer can be repeated; each run starts with
// an empty body.

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/clock/Clock.h"

// However many transfers a check makes, it ends when this has passed since it began.
inline constexpr Deadline kWebCheckLimitMs{"kWebCheckLimitMs", 600000};

// How long a check may wait on the network. A server that trickles its answer ends a
// transfer once fewer than lowSpeedBytesPerSecond arrive for lowSpeedSeconds, and the whole
// check ends at its check limit however many transfers it has made.
struct TransferLimits {
    long connectSeconds = 10;
    long lowSpeedBytesPerSecond = 100;
    long lowSpeedSeconds = 30;
    Deadline check = kWebCheckLimitMs;
};

// Why the program will not fetch url, or the empty text when it may: only web transfers
// (a mirror on disk is read as files, not through here).
std::string TransferRefusal(const std::string& url);

class WebTransfer {
public:
    // stop, and deadline on clock, are checked at least once a second; when the
    // check is stopped or its time is up the transfer is abandoned.
    WebTransfer(const std::string& url, long timeoutSeconds, size_t maxBytes, const std::atomic<bool>& stop, const TransferLimits& limits,
                Clock& clock, Clock::TimePoint deadline);
    ~WebTransfer();
    WebTransfer(const WebTransfer&) = delete;
    WebTransfer& operator=(const WebTransfer&) = delete;

    // Runs the transfer: libcurl's result code (CURLE_OK = 0 when the body arrived).
    int Perform();
    // The last run ended because the server sent too slowly, or the check's time ran out,
    // after a connection was made.
    bool TooSlow() const { return m_tooSlow; }
    // The last run ended because the body would have been larger than maxBytes.
    bool TooLarge() const { return m_tooLarge; }
    // The last run ended because the server's TLS certificate is not trusted here.
    bool CertificateRefused() const { return m_certificateRefused; }
    // The HTTP status of the last run; 0 when no answer came.
    long HttpStatus() const;
    std::vector<uint8_t>& Body() { return m_body; }

private:
    static size_t Append(char* data, size_t size, size_t count, void* self);
    static int CheckStop(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    const struct CurlLibrary* m_library;  // null when libcurl cannot be loaded
    CURL* m_curl;
    std::string m_url;
    size_t m_maxBytes;
    bool m_refused = false;
    bool m_tooLarge = false;
    bool m_tooSlow = false;
    bool m_certificateRefused = false;
    char m_error[CURL_ERROR_SIZE] = {};
    const std::atomic<bool>& m_stop;
    Clock& m_clock;
    Clock::TimePoint m_deadline;
    std::vector<uint8_t> m_body;
};
