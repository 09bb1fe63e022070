#pragma once
// A private D-Bus daemon standing in for the system bus (DBUS_SYSTEM_BUS_ADDRESS points at it
// while the object lives), with python3-dbusmock's templates on it as the real peers: logind
// for the program's inhibitor locks, UPower for the computer's power. Every process ends with
// the object.

#include <string>
#include <vector>

#include <sys/types.h>

typedef struct _GVariant GVariant;
typedef struct _GVariantType GVariantType;

struct Inhibitor {
    std::string what;
    std::string who;
    std::string why;
    std::string mode;
};

class PrivateSystemBus {
public:
    enum class Peers { LogindOnly, LogindAndUPower };
    // With UPower, the computer runs on its battery at percent, or on mains (onBattery false).
    explicit PrivateSystemBus(Peers peers = Peers::LogindOnly, bool onBattery = false, double percent = 0);
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    // "" when the bus and its peers answer; else what failed.
    const std::string& Failure() const { return m_failure; }
    // With UPower: the computer now runs on its battery at percent, or on mains. "" when UPower
    // took it; else what failed.
    std::string SetBattery(bool onBattery, double percent);
    // From now on logind refuses every lock that includes the lid switch, as polkit does for a
    // user away from the seat, and takes the others. "" when logind took the change.
    std::string RefuseTheLidLock();
    // The "what" of every Inhibit call logind received so far, in order.
    std::vector<std::string> InhibitCalls();
    // What logind's ListInhibitors answers now.
    std::vector<Inhibitor> ListInhibitors();

private:
    // Starts python3-dbusmock's template, and waits until probe answers.
    bool StartTemplate(const std::string& name, const char* service, const char* path, const char* interface,
                       const char* probe);
    // The reply (to be unreffed), or null with error set; args is consumed.
    GVariant* Call(const char* service, const char* path, const char* interface, const char* method,
                   GVariant* args, const GVariantType* replyType, std::string& error);

    pid_t m_daemon = -1;
    std::vector<pid_t> m_peers;
    std::string m_address;
    std::string m_failure;
    std::string m_savedAddress;
    bool m_hadAddress = false;
};
