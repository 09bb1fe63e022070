#pragma once
// Watches USB plugging: whenever a device of the robot vendor arrives or leaves, the
// brain link worker is asked for a rescan at once, without waiting for its own checks.
// This matters most during a brain update, when the brain leaves the bus as a serial
// device and comes back as its DFU boot loader.

#include <atomic>

#include <libusb.h>

#include <wx/thread.h>

class BrainLink;

inline constexpr int kRobotVendorId = 0x6B3D;

class LibUSBThread : public wxThread {
public:
    explicit LibUSBThread(BrainLink& worker);
    // Stops the thread and gives libusb back; returns once the thread has ended.
    ~LibUSBThread() override;

    // Registers for notices and starts the thread; without it the worker's own polling still finds devices.
    void Init();

    static int LIBUSB_CALL HotplugCallback(libusb_context* context, libusb_device* device, libusb_hotplug_event event,
                                           void* user);

protected:
    ExitCode Entry() override;

private:
    BrainLink& m_worker;
    std::atomic<bool> m_stopping{false};
    bool m_running = false;
    bool m_registered = false;
    libusb_hotplug_callback_handle m_callback = 0;
};
