#include "app/WriteInhibitor.h"

#include <unistd.h>

#include <utility>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/PrivateBusConnection.h"

namespace {

// logind's own lid handling ignores the other locks by default (LidSwitchIgnoreInhibited=yes):
// only a lock of the lid switch itself keeps a closing lid from suspending the computer.
const char kLockedWithLid[] = "sleep:shutdown:idle:handle-lid-switch";
const char kLockedWithoutLid[] = "sleep:shutdown:idle";
// The session manager's flags: logout, suspend, idle.
const guint32 kSessionInhibitFlags = 1 | 4 | 8;

// Whether logind itself answered no (not: it is absent or silent).
bool RefusedByLogind(const GError* error) {
    return error && g_dbus_error_is_remote_error(error) &&
           !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) &&
           !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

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
    GDBusConnection* system = ConnectPrivately(G_BUS_TYPE_SYSTEM, reason);
    if (!system) {
        Unavailable(m_toldNoLogind, "the system bus cannot be reached", reason);
        return -1;
    }
    GError* error = nullptr;
    int lock = Inhibit(system, kLockedWithLid, why, error);
    if (lock < 0 && RefusedByLogind(error)) {
        // The lid's lock needs more rights than the others (polkit may refuse it outside the
        // active seat, as over SSH): a refusal of it must not cost the sleep and shutdown lock.
        const std::string refusal = TakeError(error);
        if (!m_toldNoLidLock.exchange(true))
            wxLogMessage("systemd-logind did not block the lid switch (%s); the lid may still suspend the computer",
                         refusal);
        lock = Inhibit(system, kLockedWithoutLid, why, error);
    }
    Disconnect(system);
    if (lock < 0) Unavailable(m_toldNoLogind, "systemd-logind did not take the inhibitor lock", TakeError(error));
    return lock;
}

int WriteInhibitor::Inhibit(GDBusConnection* system, const char* what, const std::string& why, GError*& error) {
    GUnixFDList* descriptors = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", what, kApplicationName, why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, kDesktopServiceCallTimeoutMs, nullptr, &descriptors, nullptr, &error);
    int lock = -1;
    if (reply) {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        if (descriptors) lock = g_unix_fd_list_get(descriptors, index, &error);
        g_variant_unref(reply);
    }
    if (descriptors) g_object_unref(descriptors);
    return lock;
}

uint32_t WriteInhibitor::TakeSessionLock(const std::string& why, GDBusConnection*& connection) {
    connection = nullptr;
    std::string reason = "no session bus";
    GDBusConnection* session = SessionBusKnown() ? ConnectPrivately(G_BUS_TYPE_SESSION, reason) : nullptr;
    if (!session) {
        Unavailable(m_toldNoSessionManager, "the session bus cannot be reached", reason);
        return 0;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Inhibit",
        g_variant_new("(susu)", kApplicationName, 0u, why.c_str(), kSessionInhibitFlags), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kDesktopServiceCallTimeoutMs, nullptr, &error);
    guint32 cookie = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &cookie);
        g_variant_unref(reply);
    }
    if (cookie == 0) {
        Unavailable(m_toldNoSessionManager, "no session manager took the logout inhibition", TakeError(error));
        Disconnect(session);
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
                                                      kDesktopServiceCallTimeoutMs, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }
    // Closing the connection ends its inhibition too, should the call above have failed.
    Disconnect(connection);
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
