#pragma once
// The robots the scans have seen, in Firmware.db's table robots_seen: for each brain, what it
// and the devices on it ran when it was last seen, and whether anything on it needed an update
// then. A robot with a serial number has one row; a brain without one gets a row per
// connection, never merged with another.

#include <cstdint>
#include <string>
#include <vector>

struct SeenDevice {
    std::string deviceType;  // the catalog key
    int port = 0;            // 0 for the brain and the controller
    std::string version;     // empty when unknown (a brain in its boot loader)
};

struct RobotSeen {
    int64_t id = 0;            // given by the store
    std::string serialNumber;  // empty: "unknown serial"
    std::string firstSeenUtc;
    std::string lastSeenUtc;
    // The brain, the controller when connected, then the port devices in port order.
    std::vector<SeenDevice> devices;
    bool neededUpdate = false;  // something on it needed an update when it was last seen
};

// The devices as the store keeps them, one line each: "MOTOR<tab>4<tab>9"; and back. Lines
// that do not read as a device are left out.
std::string SeenDevicesText(const std::vector<SeenDevice>& devices);
std::vector<SeenDevice> SeenDevicesOf(const std::string& text);
