#pragma once
// The kinds of device the program knows, their key texts (used in the manifest, the
// firmware store and the engine's tables) and the names the window shows for them.

#include <array>
#include <cstdint>
#include <string>

#include <wx/translation.h>

enum DeviceType : int32_t {
    DEVICE_NONE = 0,
    MOTOR = 2,
    LED_SENSOR = 3,
    RGB_SENSOR = 4,
    GYRO_SENSOR = 6,
    SONAR_SENSOR = 7,
    BRAIN = 256,
    CONTROLLER = 257,
};

// What a brain found only as its DFU boot loader (no firmware runs on it) is called wherever
// it is shown: the user never reads "DFU" as if it were a version.
inline constexpr const char* kInBootLoaderText = wxTRANSLATE("In update mode, without working firmware");

struct CatalogEntry {
    DeviceType type;
    const char* key;          // "BRAIN", "MOTOR", ...
    const char* displayName;  // "Robot Brain", "Motor", ...: English, translated where shown
};

// In the order the engine walks it.
inline constexpr std::array<CatalogEntry, 7> kCatalog{{
    {BRAIN, "BRAIN", wxTRANSLATE("Robot Brain")},
    {CONTROLLER, "CONTROLLER", wxTRANSLATE("Controller")},
    {MOTOR, "MOTOR", wxTRANSLATE("Motor")},
    {LED_SENSOR, "LED_SENSOR", wxTRANSLATE("Touch LED")},
    {RGB_SENSOR, "RGB_SENSOR", wxTRANSLATE("Color Sensor")},
    {GYRO_SENSOR, "GYRO_SENSOR", wxTRANSLATE("Gyro Sensor")},
    {SONAR_SENSOR, "SONAR_SENSOR", wxTRANSLATE("Distance Sensor")},
}};

// The brain's ports are numbered 1 to kPortCount.
inline constexpr int kPortCount = 12;
constexpr bool IsValidPort(int port) { return port >= 1 && port <= kPortCount; }

// The devices addressed through a brain port (the brain and the controller are not), in the
// order "Update All" takes them.
inline constexpr std::array<DeviceType, 5> kPortDeviceTypes{MOTOR, LED_SENSOR, RGB_SENSOR, GYRO_SENSOR, SONAR_SENSOR};

constexpr bool IsPortDevice(int type) {
    for (DeviceType portDevice : kPortDeviceTypes)
        if (portDevice == type) return true;
    return false;
}

// "" for a code outside the catalogue.
std::string GetDeviceTypeName(int type);
// 0 for any text outside the catalogue (the comparison is exact, so "motor" is 0).
int GetDeviceType(const std::string& name);
// "" for a code outside the catalogue.
std::string GetDeviceDisplayName(int type);
// The device's name in English (translated where shown): the catalogue's, or for a code
// outside it "an unknown device (code 0x80)".
std::string DeviceNameOf(int type);
// What stands for the key of a device whose code is outside the catalogue, where a key must be given.
inline constexpr const char* kUnknownDeviceKey = "UNKNOWN";

// Programming environments: which firmware set is in use.
inline constexpr const char* kEnvironmentBlocko = "blocko";
inline constexpr const char* kEnvironmentScriba = "scriba";
inline constexpr const char* kEnvironmentOther = "other";

// Whether key names one of the environments above (exactly: "Blocko" does not).
bool IsKnownEnvironment(const std::string& key);

// Whether firmware for this device type key and environment can be installed on anything.
bool IsKnownFirmware(const std::string& deviceType, const std::string& environment);

inline constexpr const char* kApplicationName = "Oktu Kip Firmware Update";
inline constexpr const char* kApplicationVersion = "1.20";
