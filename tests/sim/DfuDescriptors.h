#pragma once
// The USB descriptors of a simulated boot loader: device descriptor, one configuration
// with the DFU interface and its functional descriptor, and string descriptors.

#include <cstdint>
#include <string>
#include <vector>

struct DfuDeviceDescription {
    uint16_t vendorId = 0x6B3D;
    uint16_t productId = 0x00FF;
    uint16_t release = 0x0100;
    uint8_t interfaceClass = 0xFE;  // application specific
    uint8_t interfaceSubclass = 0x01;  // DFU
    uint8_t protocol = 2;  // 2 DFU mode, 1 run-time
    bool functionalDescriptor = true;
    uint8_t attributes = 0x07;  // can download, can upload, manifestation tolerant
    uint16_t detachTimeout = 1000;
    uint16_t transferSize = 1024;
    std::vector<std::string> strings = {"Oktu Kip", "Robot Brain DFU", "0A1B2C3D", "Boot loader interface 01"};
    uint16_t languageId = 0x0409;
};

// The device descriptor followed by the whole configuration, as sysfs shows them.
std::vector<uint8_t> DeviceDescriptor(const DfuDeviceDescription& description);
std::vector<uint8_t> ConfigurationDescriptor(const DfuDeviceDescription& description);
std::vector<uint8_t> SysfsDescriptors(const DfuDeviceDescription& description);
// String descriptor index (0 is the language list); empty when there is none.
std::vector<uint8_t> StringDescriptor(const DfuDeviceDescription& description, uint8_t index);
