/*
 * Runs a thread that sleeps until udev announces a tty or usb event, and asks the worker for a
 * rescan when a device was added or removed. Start sets up the monitor and the stop event before
 * the thread that uses both. Stop wakes and joins that thread before it releases them.
 */
#include "comm/DeviceChangeWatcher.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

#include <wx/log.h>

#include "app/BrainLink.h"
#include "app/LogFile.h"

DeviceChangeWatcher::DeviceChangeWatcher(BrainLink& worker) : m_worker(worker) {}

DeviceChangeWatcher::~DeviceChangeWatcher() { Stop(); }

bool DeviceChangeWatcher::Start() {
    m_udev = udev_new();
    if (m_udev) m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    const bool listening =
        m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) >= 0 &&
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", nullptr) >= 0 &&
        udev_monitor_enable_receiving(m_monitor) >= 0;
    m_stopEvent = eventfd(0, EFD_CLOEXEC);
    if (!listening || m_stopEvent < 0) {
        wxLogError("Device changes cannot be watched: %s", std::strerror(errno));
        Stop();
        return false;
    }
    m_thread = std::thread(&DeviceChangeWatcher::Run, this);
    return true;
}

void DeviceChangeWatcher::Run() {
    LogFile::WriteFromThisThread();
    pollfd waits[2] = {{udev_monitor_get_fd(m_monitor), POLLIN, 0}, {m_stopEvent, POLLIN, 0}};
    for (;;) {
        // The wait has no time limit, so the thread ends only through the stop event or a poll
        // error. A signal merely interrupts it.
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            wxLogError("Device change watch ended: %s", std::strerror(errno));
            return;
        }
        if (waits[1].revents) return;
        udev_device* device = udev_monitor_receive_device(m_monitor);
        if (!device) continue;
        const char* action = udev_device_get_action(device);
        const bool cameOrWent = action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0);
        udev_device_unref(device);
        if (cameOrWent) {
            wxLogMessage("Device change detected");
            m_worker.RequestRescan();
        }
    }
}

// Also cleans up after a Start that failed halfway: no thread means no join, and libudev accepts
// null in its unref calls.
void DeviceChangeWatcher::Stop() {
    if (m_thread.joinable()) {
        const uint64_t wake = 1;
        if (write(m_stopEvent, &wake, sizeof wake) != sizeof wake) wxLogError("Device change watch cannot be stopped");
        m_thread.join();
    }
    if (m_stopEvent >= 0) close(m_stopEvent);
    m_stopEvent = -1;
    udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    udev_unref(m_udev);
    m_udev = nullptr;
}
