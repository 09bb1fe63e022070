#pragma once
// Texts a device may report (USB serial numbers, versions) that are not plain text, and how
// every output shows them: bytes that are not UTF-8 and control characters as \xNN, a very
// long one cut. Each once broke an output; they are kept as files in
// tests/data/regressions/device-texts/: NAME.reported as the device sent it, NAME.shown as
// text, JSON and the window show it.

#include <string>
#include <vector>

struct OddDeviceText {
    std::string name;
    std::string reported;
    std::string shown;
};

// In the order of their names.
std::vector<OddDeviceText> OddDeviceTexts();
