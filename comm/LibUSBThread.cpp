#include "comm/LibUSBThread.h"

#include <wx/log.h>

#include "app/BrainLink.h"
#include "app/LogFile.h"

LibUSBThread::LibUSBThread(BrainLink& worker) : wxThread(wxTHREAD_JOINABLE), m_worker(worker) {}

LibUSBThread::~LibUSBThread() {
    if (!m_running) return;
    m_stopping = true;
    // Wakes libusb's event handling so the loop sees the request.
    libusb_interrupt_event_handler(nullptr);
    Wait();
    if (m_registered) libusb_hotplug_deregister_callback(nullptr, m_callback);
    libusb_exit(nullptr);
}

void LibUSBThread::Init() {
    // Without libusb the thread would have nothing to wait for: none is made.
    const int rc = libusb_init(nullptr);
    if (rc != 0) {
        wxLogError("USB hot-plug notices are not available: %s", libusb_error_name(rc));
        return;
    }
    // The context and the registration are in place before the thread runs, so no notice
    // is lost in between and the destructor always has a context to interrupt.
    // Devices already attached are not reported: the worker's start-up scan finds them.
    m_registered = libusb_hotplug_register_callback(
                       nullptr, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                       LIBUSB_HOTPLUG_NO_FLAGS, kRobotVendorId, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                       &LibUSBThread::HotplugCallback, &m_worker, &m_callback) == LIBUSB_SUCCESS;
    m_running = Create() == wxTHREAD_NO_ERROR && Run() == wxTHREAD_NO_ERROR;
    if (m_running) return;
    wxLogError("Error creating LibUSB thread");
    if (m_registered) libusb_hotplug_deregister_callback(nullptr, m_callback);
    libusb_exit(nullptr);
}

wxThread::ExitCode LibUSBThread::Entry() {
    LogFile::WriteFromThisThread();
    wxLogMessage("LibUSB thread running");
    while (!m_stopping) libusb_handle_events_completed(nullptr, nullptr);
    return nullptr;
}

int LIBUSB_CALL LibUSBThread::HotplugCallback(libusb_context*, libusb_device*, libusb_hotplug_event, void* user) {
    wxLogMessage("Device change detected");
    static_cast<BrainLink*>(user)->RequestRescan();
    return 0;
}
