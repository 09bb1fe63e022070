/*
 * Starts a dbus-daemon and a mock logind as child processes, and asks that logind for its
 * inhibitor locks. The constructor reads the bus address from the daemon's output, points
 * DBUS_SYSTEM_BUS_ADDRESS at it and only then starts the mock, which inherits the variable through
 * environ. Call serves both as the constructor's readiness probe and as the query behind
 * ListInhibitors.
 */
#include "tests/support/PrivateLogind.h"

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

// Takes the words by value because argv needs writable pointers that stay valid until the spawn
// returns. The result is -1 when the program cannot be started.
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

// The guard matters: kill with 0 or -1 would signal the whole process group or every process it
// may reach. waitpid then reaps the child, so no zombie is left.
void End(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace

PrivateLogind::PrivateLogind() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        m_failure = "no pipe";
        return;
    }
    m_daemon = Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, pipeEnds[1]);
    // With this copy of the write end open, fgets would never see the end of the output if the
    // daemon died before printing its address.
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
    // Kept apart from the saved text, since a variable set to "" differs from one that is not set.
    m_hadAddress = saved != nullptr;
    if (saved) m_savedAddress = saved;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
    // Debian's python3-dbusmock is for the system's Python, whatever else is first on PATH.
    m_logind = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"});
    // A started process does not answer at once, so it is asked every 50 ms. The limit is checked
    // only between calls, and the last error goes into m_failure.
    const auto end = std::chrono::steady_clock::now() + kStartLimit;
    std::string error = "logind did not start";
    while (std::chrono::steady_clock::now() < end) {
        if (Call(nullptr, error)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_failure = "python3-dbusmock's logind did not answer: " + error;
}

PrivateLogind::~PrivateLogind() {
    // The mock goes first, while its bus is still running.
    End(m_logind);
    End(m_daemon);
    if (m_hadAddress)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", m_savedAddress.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

std::vector<Inhibitor> PrivateLogind::ListInhibitors() {
    std::vector<Inhibitor> inhibitors;
    std::string error;
    // An empty list can also mean a failed call; Failure() tells the two apart.
    if (!Call(&inhibitors, error)) m_failure = error;
    return inhibitors;
}

bool PrivateLogind::Call(std::vector<Inhibitor>* inhibitors, std::string& error) {
    GError* failure = nullptr;
    // A connection of its own for each call, not GLib's shared system bus connection, which could
    // belong to another address.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        m_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure);
    GVariant* reply = nullptr;
    if (bus)
        reply = g_dbus_connection_call_sync(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                            "org.freedesktop.login1.Manager", "ListInhibitors", nullptr,
                                            G_VARIANT_TYPE("(a(ssssuu))"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                            &failure);
    if (reply) {
        GVariantIter* list = nullptr;
        g_variant_get(reply, "(a(ssssuu))", &list);
        const gchar *what, *who, *why, *mode;
        guint32 user, pid;
        // "&s" lends pointers into the reply, so the texts are copied into the Inhibitor before
        // the reply is released.
        while (g_variant_iter_next(list, "(&s&s&s&suu)", &what, &who, &why, &mode, &user, &pid))
            if (inhibitors) inhibitors->push_back({what, who, why, mode});
        g_variant_iter_free(list);
        g_variant_unref(reply);
    } else {
        error = failure ? failure->message : "no answer";
    }
    g_clear_error(&failure);
    if (bus) {
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    // The reply is already released here; only whether there was one still counts.
    return reply != nullptr;
}
