#pragma once
// Asks the brain link worker for a scan whenever a serial or USB device comes or goes, so
// a brain plugged in while the program runs shows up at once instead of at the next
// periodic check. It listens to udev's own events rather than the kernel's: those come
// after udev has applied its rules, so the new node already carries its access rights.

#include <thread>

struct udev;
struct udev_monitor;
class BrainLink;

class DeviceChangeWatcher {
public:
    explicit DeviceChangeWatcher(BrainLink& worker);
    ~DeviceChangeWatcher();  // stops and joins the thread
    DeviceChangeWatcher(const DeviceChangeWatcher&) = delete;
    DeviceChangeWatcher& operator=(const DeviceChangeWatcher&) = delete;

    // Starts listening; false (and a log line) when udev cannot be reached.
    bool Start();

private:
    void Run();
    void Stop();

    BrainLink& m_worker;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_stopEvent = -1;  // an eventfd that wakes the thread when it must end
    std::thread m_thread;
};
