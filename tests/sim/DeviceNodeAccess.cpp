/*
 * Makes file permission checks bite in tests, even for root. One guard switches off the
 * capabilities that bypass those checks and switches them on again at the end; the other sets a
 * node's mode to 0 and later restores it. For root the first is needed for the second to have an
 * effect.
 */
#include "tests/sim/DeviceNodeAccess.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/sim/BrainTestbed.h"

namespace {

const unsigned kFileAccessOverrides = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;

// Clears or sets capabilities in the calling thread's effective set (they stay permitted,
// so they can be taken back); *before gets those of them that were effective.
bool SetEffective(unsigned capabilities, bool effective, unsigned* before = nullptr) {
    // Pid 0 means the calling thread. Version 3 takes two 32-bit data blocks; both capabilities
    // used here have low numbers and lie in data[0].
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    // The destructor restores just these, so a thread that had neither capability gains none.
    if (before) *before = data[0].effective & capabilities;
    if (effective)
        data[0].effective |= capabilities & data[0].permitted;
    else
        data[0].effective &= ~capabilities;
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

WithoutFileAccessOverride::WithoutFileAccessOverride() {
    if (!SetEffective(kFileAccessOverrides, false, &m_dropped))
        throw std::runtime_error("cannot give up the file access override");
}

WithoutFileAccessOverride::~WithoutFileAccessOverride() { SetEffective(m_dropped, true); }

DeniedDeviceNode::DeniedDeviceNode(UMockdevTestbed* testbed, const std::string& node) : m_path(TestbedRoot(testbed) + node) {
    struct stat status;
    if (::stat(m_path.c_str(), &status) != 0) throw std::runtime_error("no device node " + m_path);
    // Keeps the permission and special bits and drops the file type, which chmod does not take.
    m_mode = status.st_mode & 07777;
    if (::chmod(m_path.c_str(), 0) != 0) throw std::runtime_error("cannot change the mode of " + m_path);
    m_denied = true;
}

void DeniedDeviceNode::Allow() {
    if (m_denied) ::chmod(m_path.c_str(), m_mode);
    m_denied = false;
}
