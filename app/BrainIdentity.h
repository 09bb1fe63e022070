#pragma once
// Which Robot Brain a scan found: its USB serial number and the USB port it is plugged into.
// Taken before a device is written, it keeps the robot being updated apart from another one
// connected meanwhile, whose versions must never be taken for the first one's.

#include <string>

struct BrainIdentity {
    std::string serialNumber;  // the USB serial number string as the device gave it; "" when it has none
    std::string portPath;      // the USB port path ("1-2.3"); "" when no single brain was found

    // Every brain found on USB has a port path; a brain seen only as its DFU boot loader, or
    // a scan that found none or several, has no identity.
    bool Known() const { return !portPath.empty(); }
};

// Whether seen is another brain than expected; never when either is unknown.
inline bool AnotherBrain(const BrainIdentity& expected, const BrainIdentity& seen) {
    return expected.Known() && seen.Known() &&
           (expected.serialNumber != seen.serialNumber || expected.portPath != seen.portPath);
}
