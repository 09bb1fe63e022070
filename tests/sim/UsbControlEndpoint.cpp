#include "tests/sim/UsbControlEndpoint.h"

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <stdexcept>

#include "tests/sim/TestbedLock.h"
#include "tests/sim/UsbTestbed.h"

struct UsbControlEndpoint::Urbs {
    std::mutex lock;
    std::deque<UMockdevIoctlData*> done;  // completed URBs waiting to be reaped
    UMockdevIoctlData* held = nullptr;    // a URB the device does not answer
    bool disconnected = false;

    ~Urbs() {
        for (UMockdevIoctlData* urb : done) umockdev_ioctl_data_unref(urb);
        if (held) umockdev_ioctl_data_unref(held);
    }
    void Disconnect() {
        std::lock_guard<std::mutex> hold(lock);
        disconnected = true;
        if (!held) return;
        auto* urb = reinterpret_cast<usbdevfs_urb*>(held->data);
        urb->status = -ENODEV;
        urb->actual_length = 0;
        done.push_back(held);
        held = nullptr;
    }
    // Answers a reap: the next completed URB, or EAGAIN while the device is there and ENODEV
    // once it has left.
    void Reap(UMockdevIoctlClient* client) {
        UMockdevIoctlData* urbData = nullptr;
        bool gone = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            gone = disconnected;
            if (!done.empty()) {
                urbData = done.front();
                done.pop_front();
            }
        }
        if (!urbData) {
            umockdev_ioctl_client_complete(client, -1, gone ? ENODEV : EAGAIN);
            return;
        }
        UMockdevIoctlData* slot =
            umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*), nullptr);
        umockdev_ioctl_data_set_ptr(slot, 0, urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        umockdev_ioctl_data_unref(slot);
        umockdev_ioctl_data_unref(urbData);
    }
    static void Free(void* urbs, GClosure*) { delete static_cast<Urbs*>(urbs); }
};

namespace {
bool Reaping(unsigned long request) { return request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY; }
}  // namespace

UsbControlEndpoint::UsbControlEndpoint(UsbTestbed& testbed, const std::string& deviceNode, Model model)
    : m_testbed(testbed), m_node(deviceNode), m_model(std::move(model)), m_handler(umockdev_ioctl_base_new()),
      m_urbs(new Urbs) {
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&UsbControlEndpoint::OnIoctl), this);
    GError* error = nullptr;
    std::lock_guard<std::mutex> hold(TestbedLock());
    if (!umockdev_testbed_attach_ioctl(testbed.Get(), m_node.c_str(), m_handler, &error)) {
        const std::string message = error ? error->message : "unknown";
        if (error) g_error_free(error);
        g_object_unref(m_handler);
        throw std::runtime_error("cannot attach the USB ioctl handler: " + message);
    }
}

UsbControlEndpoint::~UsbControlEndpoint() {
    {
        std::lock_guard<std::mutex> hold(TestbedLock());
        umockdev_testbed_detach_ioctl(m_testbed.Get(), m_node.c_str(), nullptr);
    }
    // Detaching waits for the test bed's thread to finish with this node, through GLib's
    // futex-based locks that ThreadSanitizer cannot see. The handlers take this lock, so
    // taking it here shows their last use as ordered before the endpoint goes.
    { std::lock_guard<std::mutex> hold(m_lock); }
    // A program may still hold the node open, and umockdev keeps serving it through this
    // handler: without an answer there it would reply ENOTTY, which libusb cannot take for a
    // device that left, and the URBs it still waits for would never come back.
    m_urbs->Disconnect();
    g_signal_connect_data(m_handler, "handle-ioctl", G_CALLBACK(&UsbControlEndpoint::OnIoctlAfterUnplug), m_urbs,
                          &Urbs::Free, GConnectFlags(0));
    g_signal_handlers_disconnect_by_data(m_handler, this);
    g_object_unref(m_handler);
}

// A refusal lasts as long as the endpoint; a second call for the same request replaces its errno.
// A refused request reaches neither the model nor the URB queue.
void UsbControlEndpoint::Refuse(unsigned long request, int error) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_refused[request] = error;
}

void UsbControlEndpoint::Disconnect() { m_urbs->Disconnect(); }

int UsbControlEndpoint::OnIoctlAfterUnplug(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* urbs) {
    if (Reaping(umockdev_ioctl_client_get_request(client)))
        static_cast<Urbs*>(urbs)->Reap(client);
    else
        umockdev_ioctl_client_complete(client, -1, ENODEV);
    return TRUE;
}

int UsbControlEndpoint::OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self) {
    auto* endpoint = static_cast<UsbControlEndpoint*>(self);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    bool gone = false;
    {
        std::lock_guard<std::mutex> hold(endpoint->m_urbs->lock);
        gone = endpoint->m_urbs->disconnected;
    }
    if (gone) return OnIoctlAfterUnplug(handler, client, endpoint->m_urbs);
    {
        std::lock_guard<std::mutex> hold(endpoint->m_lock);
        const auto refused = endpoint->m_refused.find(request);
        if (refused != endpoint->m_refused.end()) {
            umockdev_ioctl_client_complete(client, -1, refused->second);
            return TRUE;
        }
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
        const uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        std::memcpy(caps->data, &value, sizeof(value));
        umockdev_ioctl_client_complete(client, 0, 0);
        umockdev_ioctl_data_unref(caps);
        return TRUE;
    }
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
    case USBDEVFS_CLEAR_HALT:
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_SETINTERFACE:
        endpoint->SetInterface(client);
        return TRUE;
    case USBDEVFS_SUBMITURB:
        endpoint->SubmitUrb(client);
        return TRUE;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        endpoint->m_urbs->Reap(client);
        return TRUE;
    case USBDEVFS_DISCARDURB:
        endpoint->DiscardUrb(client);
        return TRUE;
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
}

// libusb selects an alternate setting with its own call, not a control URB: the model
// answers it as the standard SET_INTERFACE request.
void UsbControlEndpoint::SetInterface(UMockdevIoctlClient* client) {
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                          sizeof(usbdevfs_setinterface), nullptr);
    usbdevfs_setinterface setting;
    std::memcpy(&setting, data->data, sizeof setting);
    umockdev_ioctl_data_unref(data);
    const SetupPacket setup{0x01, 11, static_cast<uint16_t>(setting.altsetting),
                            static_cast<uint16_t>(setting.interface), 0};
    const ControlAnswer answer = m_model(setup, nullptr);
    if (answer.outcome == ControlOutcome::Gone) Disconnect();
    if (answer.outcome == ControlOutcome::Answered)
        umockdev_ioctl_client_complete(client, 0, 0);
    else
        umockdev_ioctl_client_complete(client, -1, answer.outcome == ControlOutcome::Gone ? ENODEV : EINVAL);
}

void UsbControlEndpoint::SubmitUrb(UMockdevIoctlClient* client) {
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                             sizeof(usbdevfs_urb), nullptr);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < 8) {
        umockdev_ioctl_data_unref(urbData);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                            urb->buffer_length, nullptr);
    const uint8_t* raw = buffer->data;
    const SetupPacket setup{raw[0], raw[1], static_cast<uint16_t>(raw[2] | raw[3] << 8),
                            static_cast<uint16_t>(raw[4] | raw[5] << 8), static_cast<uint16_t>(raw[6] | raw[7] << 8)};
    const ControlAnswer answer = m_model(setup, buffer->data + 8);
    umockdev_ioctl_data_unref(buffer);
    if (answer.outcome == ControlOutcome::Gone) {
        Disconnect();
        umockdev_ioctl_data_unref(urbData);
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    urb->status = answer.outcome == ControlOutcome::Stall ? -EPIPE : 0;
    urb->actual_length = answer.outcome == ControlOutcome::Answered ? answer.moved : 0;
    {
        std::lock_guard<std::mutex> hold(m_urbs->lock);
        if (answer.outcome == ControlOutcome::Silent)
            m_urbs->held = urbData;
        else
            m_urbs->done.push_back(urbData);
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

void UsbControlEndpoint::DiscardUrb(UMockdevIoctlClient* client) {
    std::lock_guard<std::mutex> hold(m_urbs->lock);
    if (!m_urbs->held) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    // A cancelled URB is reaped with status -ENOENT, which libusb reports as a time-out.
    reinterpret_cast<usbdevfs_urb*>(m_urbs->held->data)->status = -ENOENT;
    m_urbs->done.push_back(m_urbs->held);
    m_urbs->held = nullptr;
    umockdev_ioctl_client_complete(client, 0, 0);
}
