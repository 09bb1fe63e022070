#pragma once
// USB serial numbers a device may report that are not plain text, and how every output shows
// them: bytes that are not UTF-8 and control characters as \xNN, a very long one cut.

#include <string>
#include <vector>

struct OddSerialNumber {
    const char* name;
    std::string bytes;  // as the device reports it
    std::string shown;  // as text, JSON and the window show it
};

inline std::vector<OddSerialNumber> OddSerialNumbers() {
    return {
        {"not UTF-8", "AB\xFF\xFE" "CD", "AB\\xFF\\xFECD"},
        {"control characters", "A\x01" "B\tC\x7F", "A\\x01B\\x09C\\x7F"},
        {"very long", std::string(400, 'S'), std::string(300, 'S') + "... (400 bytes)"},
        {"UTF-8 kept", "\xC3\x9F" "42", "\xC3\x9F" "42"},
    };
}
