#include "app/HistoryTime.h"

#include <ctime>

#include "store/OutsideText.h"

std::string LocalTimeText(const std::string& utc) {
    std::tm time{};
    const char* end = strptime(utc.c_str(), "%Y-%m-%dT%H:%M:%SZ", &time);
    if (!end || *end != '\0') return EscapeOutsideText(utc);
    const std::time_t seconds = timegm(&time);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return utc;
    char text[64];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local) > 0 ? text : utc;
}
