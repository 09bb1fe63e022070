#include "store/OutsideText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0 when there is none
// (a stray continuation byte, a truncated, overlong or surrogate sequence, or a code
// point beyond U+10FFFF).
size_t Utf8SequenceLength(const std::string& text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t codePoint = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) { length = 2; codePoint = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; codePoint = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; codePoint = lead & 0x07; }
    else return 0;
    // The caller keeps at below text.size(), so the subtraction cannot wrap around.
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. The bytes C0
    // AF decode to 0x2F, which is below 0x80 for length 2, so they are rejected as overlong.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    return length;
}

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

std::string Escaped(const std::string& text, size_t maxChars, bool controlsEscaped) {
    std::string shown;
    size_t chars = 0;
    size_t at = 0;
    while (at < text.size() && chars < maxChars) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const size_t length = controlsEscaped && IsControl(byte) ? 0 : Utf8SequenceLength(text, at);
        if (length == 0) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
            ++at;
        } else {
            shown.append(text, at, length);
            at += length;
        }
        ++chars;
    }
    if (at < text.size()) shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

}  // namespace

std::string EscapeOutsideText(const std::string& text, size_t maxChars) {
    // Most texts are short and printable ASCII: they are shown as they are.
    const bool printable = text.size() <= maxChars && std::all_of(text.begin(), text.end(), [](char c) {
                               return c >= 0x20 && c < 0x7F;
                           });
    return printable ? text : Escaped(text, maxChars, true);
}

std::string ValidUtf8Text(const std::string& text) {
    // Most texts are plain ASCII: they are valid as they are.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? text : Escaped(text, text.size(), false);
}

wxString LogText(const std::string& text) { return wxString::FromUTF8(EscapeOutsideText(text)); }
