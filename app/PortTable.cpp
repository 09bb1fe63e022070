/*
 * Answers come straight from the map of last reported states: a lookup for one port, a full pass
 * for a count or a list. Nothing is cached, so Store has no totals to keep in step.
 */
#include "app/PortTable.h"

#include "app/DeviceCatalog.h"

DeviceType PortTable::TypeOfPort(int port) const {
    // find, unlike operator[], adds no entry for an unknown port.
    const auto found = m_ports.find(port);
    return found == m_ports.end() ? DEVICE_NONE : static_cast<DeviceType>(found->second.type);
}

PortState PortTable::StateOf(int port) const {
    const auto found = m_ports.find(port);
    return found == m_ports.end() ? PortState::Cleared(port) : found->second;
}

int PortTable::ConnectedCount(int type) const {
    int count = 0;
    // A true comparison adds 1. Entries that are not present count too, so this can exceed the
    // size of PresentPorts.
    for (const auto& [port, state] : m_ports) count += state.type == type;
    return count;
}

int PortTable::NeedingCount(int type) const {
    int count = 0;
    for (const auto& [port, state] : m_ports) count += state.type == type && state.updateNeeded;
    return count;
}

std::vector<int> PortTable::PresentPorts(int type) const {
    std::vector<int> ports;
    // The map iterates by key, so the list needs no sort.
    for (const auto& [port, state] : m_ports)
        if (state.present && state.type == type) ports.push_back(port);
    return ports;
}

std::vector<int> PortTable::PortsNeedingUpdate(int type) const {
    std::vector<int> ports;
    for (const auto& [port, state] : m_ports)
        if (state.present && state.type == type && state.updateNeeded) ports.push_back(port);
    return ports;
}
