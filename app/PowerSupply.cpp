#include "app/PowerSupply.h"

#include <wx/log.h>

#include "app/PrivateBusConnection.h"

namespace {

const char kUPowerName[] = "org.freedesktop.UPower";
const char kUPowerPath[] = "/org/freedesktop/UPower";
const char kDisplayDevicePath[] = "/org/freedesktop/UPower/devices/DisplayDevice";
const char kDeviceInterface[] = "org.freedesktop.UPower.Device";

// The property's value (to be unreffed), or null with error set.
GVariant* Property(GDBusConnection* bus, const char* path, const char* interface, const char* name,
                   GError*& error) {
    GVariant* reply = g_dbus_connection_call_sync(bus, kUPowerName, path, "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kDesktopServiceCallTimeoutMs, nullptr,
                                                  &error);
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

bool BooleanProperty(GDBusConnection* bus, const char* path, const char* interface, const char* name, bool& value,
                     GError*& error) {
    GVariant* variant = Property(bus, path, interface, name, error);
    const bool ok = variant && g_variant_is_of_type(variant, G_VARIANT_TYPE_BOOLEAN);
    if (ok) value = g_variant_get_boolean(variant);
    if (variant) g_variant_unref(variant);
    return ok;
}

bool DoubleProperty(GDBusConnection* bus, const char* path, const char* name, double& value, GError*& error) {
    GVariant* variant = Property(bus, path, kDeviceInterface, name, error);
    const bool ok = variant && g_variant_is_of_type(variant, G_VARIANT_TYPE_DOUBLE);
    if (ok) value = g_variant_get_double(variant);
    if (variant) g_variant_unref(variant);
    return ok;
}

}  // namespace

PowerReading PowerSupply::Read() {
    std::string reason;
    GDBusConnection* system = ConnectPrivately(G_BUS_TYPE_SYSTEM, reason);
    if (!system) {
        Unknown("the system bus cannot be reached (" + reason + ")");
        return {};
    }
    PowerReading reading;
    GError* error = nullptr;
    bool present = false;
    if (!BooleanProperty(system, kUPowerPath, kUPowerName, "OnBattery", reading.onBattery, error)) {
        Unknown("UPower did not say whether the computer runs on its battery (" + TakeError(error) + ")");
    } else if (!reading.onBattery) {
        reading.known = true;
    } else if (!BooleanProperty(system, kDisplayDevicePath, kDeviceInterface, "IsPresent", present, error) ||
               !present || !DoubleProperty(system, kDisplayDevicePath, "Percentage", reading.percent, error)) {
        // UPower's answer is outside input: a charge it cannot give, or gives out of range, is unknown.
        Unknown("UPower did not say how full the battery is (" + TakeError(error) + ")");
    } else if (reading.percent >= 0 && reading.percent <= 100) {
        reading.known = true;
    } else {
        Unknown("UPower gave the battery's charge as " + std::to_string(reading.percent) + " %");
    }
    g_clear_error(&error);
    Disconnect(system);
    return reading;
}

void PowerSupply::Unknown(const std::string& reason) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_toldUnknown) return;
        m_toldUnknown = true;
    }
    wxLogMessage("The computer's battery is not watched during updates: %s; the update goes on", reason);
}
