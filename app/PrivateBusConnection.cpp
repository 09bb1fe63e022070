#include "app/PrivateBusConnection.h"

GDBusConnection* ConnectPrivately(GBusType bus, std::string& reason) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(bus, nullptr, &error);
    GDBusConnection* connection = nullptr;
    if (address)
        connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    g_free(address);
    if (!connection) reason = error ? error->message : "no bus";
    g_clear_error(&error);
    return connection;
}

void Disconnect(GDBusConnection* connection) {
    if (!connection) return;
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
}

std::string TakeError(GError*& error) {
    std::string text = error ? error->message : "no answer";
    g_clear_error(&error);
    return text;
}
