#pragma once
// Device nodes the user may not open, as on a system without the program's udev rule.
// Root passes every file permission check, so a test that takes a node's mode away also
// gives up that override for its thread before it starts the program's threads (they
// inherit it); an ordinary user has no override to give up.

#include <sys/types.h>

#include <string>

typedef struct _UMockdevTestbed UMockdevTestbed;

// While this lives, the calling thread and the threads it starts meet file permissions as
// their owner would.
class WithoutFileAccessOverride {
public:
    WithoutFileAccessOverride();
    ~WithoutFileAccessOverride();
    WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
    WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

private:
    unsigned m_dropped = 0;
};

// Takes every permission away from a node inside the umockdev test bed while this lives.
class DeniedDeviceNode {
public:
    // node as the program names it, e.g. "/dev/ttyACM0" or "/dev/bus/usb/001/010".
    DeniedDeviceNode(UMockdevTestbed* testbed, const std::string& node);
    ~DeniedDeviceNode() { Allow(); }
    DeniedDeviceNode(const DeniedDeviceNode&) = delete;
    DeniedDeviceNode& operator=(const DeniedDeviceNode&) = delete;

    // Gives the node its mode back now, as installing the rule and plugging in again would.
    void Allow();

private:
    std::string m_path;
    mode_t m_mode = 0;
    bool m_denied = false;
};
