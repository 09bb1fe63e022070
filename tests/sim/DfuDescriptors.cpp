/*
 * Lays out USB descriptors byte by byte from a description, so tests can vary identifiers,
 * interface codes and DFU attributes. The sysfs form joins the device and configuration builders'
 * results, so both views of a device agree. Multi-byte fields are little-endian, as USB requires.
 */
#include "tests/sim/DfuDescriptors.h"

namespace {
void Put16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}
}  // namespace

std::vector<uint8_t> DeviceDescriptor(const DfuDeviceDescription& d) {
    std::vector<uint8_t> bytes = {18, 1};
    Put16(bytes, 0x0200);               // bcdUSB
    bytes.insert(bytes.end(), {0, 0, 0, 64});  // class, subclass, protocol, endpoint 0 packet size
    Put16(bytes, d.vendorId);
    Put16(bytes, d.productId);
    Put16(bytes, d.release);
    bytes.insert(bytes.end(), {1, 2, 3, 1});   // string indexes, one configuration
    return bytes;
}

std::vector<uint8_t> ConfigurationDescriptor(const DfuDeviceDescription& d) {
    // Bytes 2 and 3 hold the total length, filled in once the size is known. The last byte counts
    // in 2 mA units: 50 means 100 mA.
    std::vector<uint8_t> bytes = {9, 2, 0, 0, 1, 1, 0, 0x80, 50};
    const std::vector<uint8_t> interface = {9, 4, 0, 0, 0, d.interfaceClass, d.interfaceSubclass, d.protocol, 4};
    bytes.insert(bytes.end(), interface.begin(), interface.end());
    if (d.functionalDescriptor) {
        bytes.insert(bytes.end(), {9, 0x21, d.attributes});
        Put16(bytes, d.detachTimeout);
        Put16(bytes, d.transferSize);
        Put16(bytes, 0x0110);  // bcdDFUVersion
    }
    // The total covers all that follows the header too: 9 + 9 + 9 = 27 bytes with the functional
    // descriptor, 18 without it.
    bytes[2] = static_cast<uint8_t>(bytes.size());
    bytes[3] = static_cast<uint8_t>(bytes.size() >> 8);
    return bytes;
}

std::vector<uint8_t> SysfsDescriptors(const DfuDeviceDescription& d) {
    std::vector<uint8_t> bytes = DeviceDescriptor(d);
    const std::vector<uint8_t> configuration = ConfigurationDescriptor(d);
    bytes.insert(bytes.end(), configuration.begin(), configuration.end());
    return bytes;
}

std::vector<uint8_t> StringDescriptor(const DfuDeviceDescription& d, uint8_t index) {
    std::vector<uint8_t> bytes = {0, 3};
    if (index == 0) {
        Put16(bytes, d.languageId);
    } else if (index <= d.strings.size()) {
        // Each char becomes one UTF-16 unit, so plain ASCII text is expected. Three characters
        // give 2 + 3 * 2 = 8 bytes; the one-byte length allows at most 126 characters.
        for (char c : d.strings[index - 1]) Put16(bytes, static_cast<uint8_t>(c));
    } else {
        return {};
    }
    bytes[0] = static_cast<uint8_t>(bytes.size());
    return bytes;
}
