#pragma once
// A private D-Bus daemon standing in for the system bus (DBUS_SYSTEM_BUS_ADDRESS points at it
// while the object lives), with python3-dbusmock's systemd-logind template on it: the real
// peer for the program's inhibitor locks. Both processes end with the object.

#include <string>
#include <vector>

#include <sys/types.h>

struct Inhibitor {
    std::string what;
    std::string who;
    std::string why;
    std::string mode;
};

class PrivateLogind {
public:
    PrivateLogind();
    ~PrivateLogind();
    PrivateLogind(const PrivateLogind&) = delete;
    PrivateLogind& operator=(const PrivateLogind&) = delete;

    // "" when the bus and logind answer; else what failed.
    const std::string& Failure() const { return m_failure; }
    // What logind's ListInhibitors answers now.
    std::vector<Inhibitor> ListInhibitors();

private:
    bool Call(std::vector<Inhibitor>* inhibitors, std::string& error);

    pid_t m_daemon = -1;
    pid_t m_logind = -1;
    std::string m_address;
    std::string m_failure;
    std::string m_savedAddress;
    bool m_hadAddress = false;
};
