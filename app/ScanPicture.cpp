#include "app/ScanPicture.h"

ScanPicture::ScanPicture() {
    for (int port = 1; port <= kPortCount; ++port) ports[port - 1] = PortState::Cleared(port);
}

ScanPicture::Stored ScanPicture::StoredFor(int type) const {
    const auto found = stored.find(type);
    // A type without an entry counts as known with nothing stored, which rules out an update for
    // the brain and the controller but not for a port device.
    return found == stored.end() ? Stored{} : found->second;
}

ScanPicture::Device ScanPicture::DeviceAt(int type, int port) const {
    if (type == BRAIN) return brain;
    if (type == CONTROLLER) return controller;
    // Port() indexes without a check, so port 0 would read before the array.
    if (!IsValidPort(port)) return {};
    const PortState& state = Port(port);
    // The version is filled in even when the type does not match; callers must test present first.
    return {state.present && state.type == type, state.version};
}

DeviceType ScanPicture::TypeOfPort(int port) const {
    return IsValidPort(port) ? static_cast<DeviceType>(Port(port).type) : DEVICE_NONE;
}

int ReportedCount(const ScanPicture& picture, int type) {
    int count = 0;
    for (const PortState& state : picture.ports) count += state.type == type;
    return count;
}

std::vector<int> PresentPorts(const ScanPicture& picture, int type) {
    std::vector<int> ports;
    for (int port = 1; port <= kPortCount; ++port)
        if (picture.DeviceAt(type, port).present) ports.push_back(port);
    return ports;
}

std::vector<int> PortsNeedingUpdate(const ScanPicture& picture, int type) {
    std::vector<int> ports;
    for (int port : PresentPorts(picture, type))
        if (NeedsUpdate(picture, type, port)) ports.push_back(port);
    return ports;
}

bool NeedsUpdate(const ScanPicture& picture, int type, int port) {
    const ScanPicture::Stored stored = picture.StoredFor(type);
    if (!stored.known) return false;
    if (IsPortDevice(type))
        return IsValidPort(port) && picture.Port(port).present && picture.Port(port).type == type &&
               picture.Port(port).updateNeeded;
    if (type != BRAIN && type != CONTROLLER) return false;
    const ScanPicture::Device device = picture.DeviceAt(type, 0);
    if (!device.present || stored.version.empty()) return false;
    // Versions are compared as text for difference, not for age: a device on 1.2.0 with 1.1.0
    // stored needs an update.
    return (type == BRAIN && picture.brainInBootLoader) || device.version != stored.version;
}

std::vector<PlannedUpdate> UpdateAllPlan(const ScanPicture& picture) {
    std::vector<PlannedUpdate> plan;
    const auto stored = [&](DeviceType type) { return !picture.StoredFor(type).version.empty(); };
    for (DeviceType type : {BRAIN, CONTROLLER})
        if (NeedsUpdate(picture, type)) plan.push_back({type, 0, stored(type)});
    for (DeviceType type : kPortDeviceTypes)
        for (int port = 1; port <= kPortCount; ++port)
            if (NeedsUpdate(picture, type, port)) plan.push_back({type, port, stored(type)});
    return plan;
}

void ScanAssembly::Device(int type, bool present, const std::string& version, bool inBootLoader) {
    if (type != BRAIN && type != CONTROLLER) return;
    std::lock_guard<std::mutex> hold(m_lock);
    ScanPicture::Device& device = type == BRAIN ? m_picture.brain : m_picture.controller;
    device = {present, present ? version : ""};
    if (type == BRAIN) m_picture.brainInBootLoader = present && inBootLoader;
    // An identity belongs to the brain it was read from.
    if (type == BRAIN && !present) m_picture.serialNumber.clear();
    if (type == BRAIN && !present) m_picture.portPath.clear();
}

void ScanAssembly::Port(const PortState& state) {
    if (!IsValidPort(state.port)) return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_picture.ports[state.port - 1] = state;
}

void ScanAssembly::Identity(const BrainIdentity& identity) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_picture.serialNumber = identity.serialNumber;
    m_picture.portPath = identity.portPath;
    m_picture.brainNotUnderstood = false;
}

void ScanAssembly::NotUnderstood() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_picture.brainNotUnderstood = true;
}

ScanPicture ScanAssembly::Picture(const std::map<int, ScanPicture::Stored>& stored) const {
    std::lock_guard<std::mutex> hold(m_lock);
    // Copied under the lock, so the caller reads it without one. The stored versions go into the
    // copy only.
    ScanPicture picture = m_picture;
    picture.stored = stored;
    return picture;
}
