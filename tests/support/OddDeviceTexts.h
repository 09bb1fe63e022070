#pragma once
// Serial numbers and versions as a device may report them, and how every output shows them.

#include <string>
#include <vector>

struct OddDeviceText {
    std::string serialNumber;  // as the device reported it
    std::string version;
    std::string shownSerialNumber;  // as every output shows it
    std::string shownVersion;
};

inline std::vector<OddDeviceText> OddDeviceTexts() {
    return {
        {"AB\xFF\xFE" "CD", "1.0", "AB\\xFF\\xFECD", "1.0"},
        {"0042A", "1\n2\x7F", "0042A", "1\\x0A2\\x7F"},
        {std::string(400, 'S'), "9", std::string(300, 'S') + "... (400 bytes)", "9"},
        {"\xC3\xA9t\xC3\xA9", "\xE2\x82", "\xC3\xA9t\xC3\xA9", "\\xE2\\x82"},
    };
}
