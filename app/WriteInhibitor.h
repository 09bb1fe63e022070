#pragma once
// Keeps the desktop from cutting a firmware write: while held, a systemd-logind inhibitor lock
// ("sleep:shutdown:idle:handle-lid-switch", mode "block"; without the lid where logind refuses
// that) on the system bus, and where the desktop has a GNOME session manager, its inhibition of
// logout, suspend and idle on the session bus. Without a bus, logind or a session manager one
// line is logged and the update goes on. Any thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GError GError;

class WriteInhibitor {
public:
    WriteInhibitor() = default;
    ~WriteInhibitor();
    WriteInhibitor(const WriteInhibitor&) = delete;
    WriteInhibitor& operator=(const WriteInhibitor&) = delete;

    // Takes the locks, why saying what is written; locks held before are let go only once
    // the new ones are taken, so there is no gap between two devices.
    void Hold(const std::string& why);
    // Lets every lock go.
    void Release();

private:
    // A file descriptor that blocks while open; -1 without logind.
    int TakeLogindLock(const std::string& why);
    // One Inhibit call for what; -1 with error set when logind refused or did not answer.
    static int Inhibit(GDBusConnection* system, const char* what, const std::string& why, GError*& error);
    // The session manager's cookie (0: none); connection receives the private connection
    // that keeps it, which ends the inhibition when closed.
    uint32_t TakeSessionLock(const std::string& why, GDBusConnection*& connection);
    // Puts the given locks in place of those held, and lets those go.
    void Replace(int logindLock, uint32_t cookie, GDBusConnection* connection);
    void LetGo(int logindLock, uint32_t cookie, GDBusConnection* connection);
    // Logs what failed, once per kind of lock and program run.
    void Unavailable(bool& told, const char* what, const std::string& reason);

    std::mutex m_lock;
    int m_logindLock = -1;
    uint32_t m_sessionCookie = 0;
    GDBusConnection* m_sessionConnection = nullptr;
    bool m_toldNoLogind = false;
    bool m_toldNoSessionManager = false;
    std::atomic<bool> m_toldNoLidLock{false};
};
