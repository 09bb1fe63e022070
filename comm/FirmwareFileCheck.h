#pragma once
// Judges a firmware file the user chose for a device, before anything is asked of the user or
// waited for: a file that cannot be read, or does not look like firmware for the device, is
// refused at once, in words that need no knowledge of image formats.

#include <string>

struct FirmwareFileVerdict {
    // Empty when the file may be written; else what the user reads first (made by the
    // sentence table: English, shown translated).
    std::string refusal;
    // The technical reason behind a refusal (a line of the file, an address), for a second
    // line and the log; empty when there is none to add.
    std::string detail;
};

// type is a DeviceType.
FirmwareFileVerdict JudgeFirmwareFile(int type, const std::string& path);
