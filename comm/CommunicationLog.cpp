/*
 * Turns a block of bytes into one message line of hex pairs, 10 becoming 0x0A, and skips the
 * formatting work when such messages are switched off.
 */
#include "comm/CommunicationLog.h"

#include <string>

#include <wx/log.h>

void LogCommunication(const char* prefix, const uint8_t* bytes, size_t count) {
    if (!wxLog::IsLevelEnabled(wxLOG_Message, wxLOG_COMPONENT)) return;
    static const char kHex[] = "0123456789ABCDEF";
    std::string line(prefix);
    line.reserve(line.size() + 5 * count);
    for (size_t i = 0; i < count; ++i) {
        line += " 0x";
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 0x0F];
    }
    wxLogMessage("%s", line);
}
