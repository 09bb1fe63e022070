#pragma once
// Answers the usbdevfs calls libusb makes on one emulated device node (capabilities,
// configuration, interface claims, control URBs and their reaping and discarding), and
// hands each control request to the device model. Runs on umockdev's thread. Once the
// device has left the bus, every call on a node the program still holds open fails with
// ENODEV, as the kernel's do, also after the endpoint itself is gone.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;
class UsbTestbed;

struct SetupPacket {
    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
    bool DeviceToHost() const { return requestType & 0x80; }
};

enum class ControlOutcome {
    Answered,  // data moved: the count the model returned
    Stall,     // the request is refused (libusb: pipe error)
    Silent,    // no answer at all: the host's time-out ends it
    Gone,      // the device has left the bus
};

struct ControlAnswer {
    ControlOutcome outcome = ControlOutcome::Answered;
    uint16_t moved = 0;
};

class UsbControlEndpoint {
public:
    // data holds the OUT data, or receives up to setup.length IN bytes.
    using Model = std::function<ControlAnswer(const SetupPacket& setup, uint8_t* data)>;

    UsbControlEndpoint(UsbTestbed& testbed, const std::string& deviceNode, Model model);
    ~UsbControlEndpoint();
    UsbControlEndpoint(const UsbControlEndpoint&) = delete;
    UsbControlEndpoint& operator=(const UsbControlEndpoint&) = delete;

    // From now on the usbdevfs call fails with the errno, as for a device another program holds.
    void Refuse(unsigned long request, int error);
    // The device has left the bus: the URBs it had completed, and the one it was holding
    // (ended with ENODEV), are still reaped, then every call fails with ENODEV.
    void Disconnect();

    struct Urbs;

private:
    static int OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static int OnIoctlAfterUnplug(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* urbs);
    void SetInterface(UMockdevIoctlClient* client);
    void SubmitUrb(UMockdevIoctlClient* client);
    void DiscardUrb(UMockdevIoctlClient* client);

    UsbTestbed& m_testbed;
    std::string m_node;
    Model m_model;
    UMockdevIoctlBase* m_handler;
    std::mutex m_lock;
    // The URBs outlive the endpoint when a program still holds the node open: the kernel lets
    // a program reap after the device left, and libusb waits for every URB it submitted.
    Urbs* m_urbs;
    std::map<unsigned long, int> m_refused;  // request -> errno
};
