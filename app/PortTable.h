#pragma once
// The last state each brain port reported, and the questions the window asks of it: how
// many devices of a kind there are, how many need an update, which ports to update.

#include <map>
#include <vector>

#include "app/DeviceCatalog.h"
#include "app/EngineEvents.h"

class PortTable {
public:
    // Replaces what was known of the record's port.
    void Store(const PortState& state) { m_ports[state.port] = state; }
    // The device type last reported on the port; 0 when the port never reported.
    DeviceType TypeOfPort(int port) const;
    // What the port last reported; a cleared state when it never reported.
    PortState StateOf(int port) const;

    // Entries of the type, whatever their present flag, and those of them asking for an update.
    int ConnectedCount(int type) const;
    int NeedingCount(int type) const;

    // In ascending port order: ports with a present device of the type...
    std::vector<int> PresentPorts(int type) const;
    // ...and those of them whose device asks for an update.
    std::vector<int> PortsNeedingUpdate(int type) const;

private:
    std::map<int, PortState> m_ports;
};
