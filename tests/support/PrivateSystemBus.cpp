#include "tests/support/PrivateSystemBus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gio/gio.h>

extern char** environ;

namespace {

const auto kStartLimit = std::chrono::seconds(20);

pid_t Spawn(std::vector<std::string> words, int outputTo = -1) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputTo >= 0) posix_spawn_file_actions_adddup2(&actions, outputTo, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void End(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// UPower's kinds of device and states: a battery, discharging.
const guint32 kBatteryType = 2;
const guint32 kDischarging = 2;

}  // namespace

PrivateSystemBus::PrivateSystemBus(Peers peers, bool onBattery, double percent) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        m_failure = "no pipe";
        return;
    }
    m_daemon = Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, pipeEnds[1]);
    close(pipeEnds[1]);
    FILE* output = fdopen(pipeEnds[0], "r");
    char line[512] = {};
    if (m_daemon <= 0 || !output || !fgets(line, sizeof line, output)) {
        m_failure = "dbus-daemon did not start";
        if (output) fclose(output);
        return;
    }
    fclose(output);
    m_address = line;
    while (!m_address.empty() && (m_address.back() == '\n' || m_address.back() == '\r')) m_address.pop_back();

    const char* saved = getenv("DBUS_SYSTEM_BUS_ADDRESS");
    m_hadAddress = saved != nullptr;
    if (saved) m_savedAddress = saved;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);

    if (!StartTemplate("logind", "org.freedesktop.login1", "/org/freedesktop/login1",
                       "org.freedesktop.login1.Manager", "ListInhibitors"))
        return;
    if (peers == Peers::LogindOnly) return;
    if (!StartTemplate("upower", "org.freedesktop.UPower", "/org/freedesktop/UPower",
                       "org.freedesktop.UPower", "EnumerateDevices"))
        return;
    m_failure = SetBattery(onBattery, percent);
}

PrivateSystemBus::~PrivateSystemBus() {
    for (pid_t peer : m_peers) End(peer);
    End(m_daemon);
    if (m_hadAddress)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", m_savedAddress.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

bool PrivateSystemBus::StartTemplate(const std::string& name, const char* service, const char* path,
                                     const char* interface, const char* probe) {
    // Debian's python3-dbusmock is for the system's Python, whatever else is first on PATH.
    m_peers.push_back(Spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", name}));
    const auto end = std::chrono::steady_clock::now() + kStartLimit;
    std::string error = name + " did not start";
    while (std::chrono::steady_clock::now() < end) {
        if (GVariant* reply = Call(service, path, interface, probe, nullptr, nullptr, error)) {
            g_variant_unref(reply);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_failure = "python3-dbusmock's " + name + " did not answer: " + error;
    return false;
}

std::string PrivateSystemBus::SetBattery(bool onBattery, double percent) {
    std::string error;
    GVariant* reply = Call("org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.DBus.Properties", "Set",
                           g_variant_new("(ssv)", "org.freedesktop.UPower", "OnBattery", g_variant_new_boolean(onBattery)),
                           nullptr, error);
    if (!reply) return "python3-dbusmock's UPower did not take OnBattery: " + error;
    g_variant_unref(reply);
    reply = Call("org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.DBus.Mock", "SetupDisplayDevice",
                 g_variant_new("(uuddddxxbsu)", kBatteryType, kDischarging, percent, percent / 2, 50.0, 10.0,
                               gint64{3600}, gint64{0}, TRUE, "battery", 1u),
                 nullptr, error);
    if (!reply) return "python3-dbusmock's UPower took no battery: " + error;
    g_variant_unref(reply);
    return "";
}

std::string PrivateSystemBus::RefuseTheLidLock() {
    // A lock taken is a pipe's read end, its write end kept by the mock for as long as it runs.
    const char* code =
        "if 'handle-lid-switch' in args[0]:\n"
        "    raise dbus.exceptions.DBusException('Permission denied', name='org.freedesktop.DBus.Error.AccessDenied')\n"
        "import os\n"
        "r, w = os.pipe()\n"
        "self.kept_lock_ends = getattr(self, 'kept_lock_ends', []) + [w]\n"
        "ret = dbus.types.UnixFd(r)\n";
    std::string error;
    GVariant* reply = Call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                           "AddMethod",
                           g_variant_new("(sssss)", "org.freedesktop.login1.Manager", "Inhibit", "ssss", "h", code),
                           nullptr, error);
    if (!reply) return "python3-dbusmock's logind took no new Inhibit: " + error;
    g_variant_unref(reply);
    return "";
}

std::vector<std::string> PrivateSystemBus::InhibitCalls() {
    std::vector<std::string> whats;
    std::string error;
    GVariant* reply = Call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                           "GetMethodCalls", g_variant_new("(s)", "Inhibit"), G_VARIANT_TYPE("(a(tav))"), error);
    if (!reply) {
        m_failure = error;
        return whats;
    }
    GVariantIter* calls = nullptr;
    g_variant_get(reply, "(a(tav))", &calls);
    guint64 when = 0;
    GVariantIter* arguments = nullptr;
    while (g_variant_iter_next(calls, "(tav)", &when, &arguments)) {
        GVariant* first = nullptr;
        if (g_variant_iter_next(arguments, "v", &first)) {
            if (g_variant_is_of_type(first, G_VARIANT_TYPE_STRING)) whats.push_back(g_variant_get_string(first, nullptr));
            g_variant_unref(first);
        }
        g_variant_iter_free(arguments);
    }
    g_variant_iter_free(calls);
    g_variant_unref(reply);
    return whats;
}

std::vector<Inhibitor> PrivateSystemBus::ListInhibitors() {
    std::vector<Inhibitor> inhibitors;
    std::string error;
    GVariant* reply = Call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "ListInhibitors", nullptr, G_VARIANT_TYPE("(a(ssssuu))"), error);
    if (!reply) {
        m_failure = error;
        return inhibitors;
    }
    GVariantIter* list = nullptr;
    g_variant_get(reply, "(a(ssssuu))", &list);
    const gchar *what, *who, *why, *mode;
    guint32 user, pid;
    while (g_variant_iter_next(list, "(&s&s&s&suu)", &what, &who, &why, &mode, &user, &pid))
        inhibitors.push_back({what, who, why, mode});
    g_variant_iter_free(list);
    g_variant_unref(reply);
    return inhibitors;
}

GVariant* PrivateSystemBus::Call(const char* service, const char* path, const char* interface, const char* method,
                                 GVariant* args, const GVariantType* replyType, std::string& error) {
    GError* failure = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        m_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure);
    GVariant* reply = nullptr;
    if (bus)
        reply = g_dbus_connection_call_sync(bus, service, path, interface, method, args, replyType,
                                            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
    else if (args)
        g_variant_unref(g_variant_ref_sink(args));
    if (!reply) error = failure ? failure->message : "no answer";
    g_clear_error(&failure);
    if (bus) {
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    return reply;
}
