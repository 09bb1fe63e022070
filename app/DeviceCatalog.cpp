#include "app/DeviceCatalog.h"

#include "app/ShownText.h"

namespace {
const CatalogEntry* FindEntry(int type) {
    for (const CatalogEntry& entry : kCatalog)
        if (entry.type == type) return &entry;
    return nullptr;
}
}  // namespace

std::string GetDeviceTypeName(int type) {
    const CatalogEntry* entry = FindEntry(type);
    return entry ? entry->key : "";
}

int GetDeviceType(const std::string& name) {
    for (const CatalogEntry& entry : kCatalog)
        if (name == entry.key) return entry.type;
    // No catalogue entry has DEVICE_NONE as its type, so IsKnownFirmware can take it to mean an
    // unknown name.
    return DEVICE_NONE;
}

std::string GetDeviceDisplayName(int type) {
    const CatalogEntry* entry = FindEntry(type);
    return entry ? entry->displayName : "";
}

std::string DeviceNameOf(int type) {
    const CatalogEntry* entry = FindEntry(type);
    if (entry) return entry->displayName;
    // TRANSLATORS: a port device whose kind the program does not know, by the code the brain reports.
    return MadeSentence(wxTRANSLATE("an unknown device (code %s)"), wxString::Format("0x%02X", type).utf8_string());
}

bool IsKnownEnvironment(const std::string& key) {
    return key == kEnvironmentBlocko || key == kEnvironmentScriba || key == kEnvironmentOther;
}

bool IsKnownFirmware(const std::string& deviceType, const std::string& environment) {
    return GetDeviceType(deviceType) != DEVICE_NONE && IsKnownEnvironment(environment);
}
