/*
 * Takes and drops two independent desktop locks around a firmware write through synchronous D-Bus
 * calls. Hold asks logind and then the session manager, and passes what it got to Replace, which
 * swaps it with the members under the mutex and gives the former values to LetGo; Release does the
 * same with empty values. The logind lock lives in a file descriptor, the session one in a cookie
 * plus the open connection that obtained it. A failure ends in Unavailable and an empty value,
 * never in an error for the caller.
 */
#include "app/WriteInhibitor.h"

#include <unistd.h>

#include <utility>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <wx/log.h>

#include "app/DeviceCatalog.h"

namespace {

// A desktop service that does not answer within this time is taken as absent.
const int kCallTimeoutMs = 2000;
// The session manager's flags: logout, suspend, idle.
const guint32 kSessionInhibitFlags = 1 | 4 | 8;

// Whether a session bus is known without starting one: with no address set, GIO would launch
// a bus of its own (dbus-launch), which would outlive the program.
bool SessionBusKnown() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    // Without the variable, GIO can still find a bus at the socket named bus in the user's runtime
    // directory, so that counts as known too.
    gchar* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
    const bool exists = g_file_test(socket, G_FILE_TEST_EXISTS);
    g_free(socket);
    return exists;
}

// A private connection: the shared one of the bus type would end the program when the bus
// goes away (exit-on-close), and a bus restarting must never end a write.
GDBusConnection* Connect(GBusType bus, std::string& reason) {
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
    // If the address lookup failed, the connection step was skipped, so error still holds the
    // lookup's message.
    if (!connection) {
        reason = error ? error->message : "no bus";
        g_clear_error(&error);
    }
    return connection;
}

// Taking the pointer by reference leaves the caller's error null after freeing it. A reply without
// a usable value sets no error, hence the fallback text.
std::string TakeError(GError*& error) {
    std::string text = error ? error->message : "no answer";
    g_clear_error(&error);
    return text;
}

}  // namespace

WriteInhibitor::~WriteInhibitor() { Release(); }

// Blocks the calling thread: the two requests and the release of an earlier session lock may each
// wait 2000 ms, so up to 6 s besides connecting. A lock that could not be taken still replaces the
// one held before.
void WriteInhibitor::Hold(const std::string& why) {
    const int logindLock = TakeLogindLock(why);
    GDBusConnection* connection = nullptr;
    const uint32_t cookie = TakeSessionLock(why, connection);
    Replace(logindLock, cookie, connection);
}

void WriteInhibitor::Release() { Replace(-1, 0, nullptr); }

void WriteInhibitor::Replace(int logindLock, uint32_t cookie, GDBusConnection* connection) {
    {
        // After the swaps the parameters hold the former values, so two threads can't let the same
        // lock go twice. On a first Hold that got descriptor 7, the member becomes 7 and the
        // parameter -1, which LetGo skips. The bus calls follow outside the mutex because they can
        // block.
        std::lock_guard<std::mutex> hold(m_lock);
        std::swap(logindLock, m_logindLock);
        std::swap(cookie, m_sessionCookie);
        std::swap(connection, m_sessionConnection);
    }
    LetGo(logindLock, cookie, connection);
}

int WriteInhibitor::TakeLogindLock(const std::string& why) {
    std::string reason;
    GDBusConnection* system = Connect(G_BUS_TYPE_SYSTEM, reason);
    if (!system) {
        Unavailable(m_toldNoLogind, "the system bus cannot be reached", reason);
        return -1;
    }
    GError* error = nullptr;
    GUnixFDList* descriptors = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "sleep:shutdown:idle", kApplicationName, why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &descriptors, nullptr, &error);
    int lock = -1;
    if (reply) {
        gint32 index = -1;
        // The reply carries an index into the descriptor list, not a descriptor. The list hands
        // out a duplicate, which stays open when the list is freed and is ours to close.
        g_variant_get(reply, "(h)", &index);
        if (descriptors) lock = g_unix_fd_list_get(descriptors, index, &error);
        g_variant_unref(reply);
    }
    if (descriptors) g_object_unref(descriptors);
    g_dbus_connection_close_sync(system, nullptr, nullptr);
    g_object_unref(system);
    // TakeError runs as an argument even when the message was already logged, so the error is
    // freed either way.
    if (lock < 0) Unavailable(m_toldNoLogind, "systemd-logind did not take the inhibitor lock", TakeError(error));
    return lock;
}

uint32_t WriteInhibitor::TakeSessionLock(const std::string& why, GDBusConnection*& connection) {
    connection = nullptr;
    std::string reason = "no session bus";
    GDBusConnection* session = SessionBusKnown() ? Connect(G_BUS_TYPE_SESSION, reason) : nullptr;
    if (!session) {
        Unavailable(m_toldNoSessionManager, "the session bus cannot be reached", reason);
        return 0;
    }
    GError* error = nullptr;
    // With no auto-start, asking does not launch a session manager on a desktop that runs none.
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Inhibit",
        g_variant_new("(susu)", kApplicationName, 0u, why.c_str(), kSessionInhibitFlags), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    guint32 cookie = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &cookie);
        g_variant_unref(reply);
    }
    // Zero covers both a failed call and a zero cookie, as zero means no lock in the members.
    if (cookie == 0) {
        Unavailable(m_toldNoSessionManager, "no session manager took the logout inhibition", TakeError(error));
        g_dbus_connection_close_sync(session, nullptr, nullptr);
        g_object_unref(session);
        return 0;
    }
    g_clear_error(&error);
    connection = session;
    return cookie;
}

void WriteInhibitor::LetGo(int logindLock, uint32_t cookie, GDBusConnection* connection) {
    if (logindLock >= 0) close(logindLock);
    if (!connection) return;
    if (cookie != 0) {
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                                      "org.gnome.SessionManager", "Uninhibit",
                                                      g_variant_new("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                      kCallTimeoutMs, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }
    // Closing the connection ends its inhibition too, should the call above have failed.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
}

void WriteInhibitor::Unavailable(bool& told, const char* what, const std::string& reason) {
    {
        // The flag is tested and set under the mutex, so threads failing together log one line;
        // logging itself happens after the mutex is freed.
        std::lock_guard<std::mutex> hold(m_lock);
        if (told) return;
        told = true;
    }
    // The wording is chosen by the flag's address, so told must refer to one of the two members,
    // not to a copy.
    wxLogMessage("While firmware is written nothing keeps the desktop from %s: %s (%s); the update goes on",
                 &told == &m_toldNoLogind ? "sleeping or shutting down" : "logging out", what, reason);
}
