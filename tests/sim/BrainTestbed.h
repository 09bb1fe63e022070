#pragma once
// A umockdev test bed with serial devices as the program finds them in sysfs: the brain's
// USB CDC port, another vendor's USB serial port, a tty with no USB parent. Each emulated
// tty is a pty whose other end (the "line") belongs to the test. The process must run with
// LD_PRELOAD=libumockdev-preload.so.0, and the test bed must exist before any code looks
// at /sys or /dev.

#include <map>
#include <string>

typedef struct _UMockdevTestbed UMockdevTestbed;

inline constexpr const char* kSimBrainVendor = "6b3d";
inline constexpr const char* kSimBrainProduct = "0002";

// The folder that holds a test bed's sys and dev trees; it goes with the test bed.
std::string TestbedRoot(UMockdevTestbed* testbed);

class BrainTestbed {
public:
    BrainTestbed();
    ~BrainTestbed();
    BrainTestbed(const BrainTestbed&) = delete;
    BrainTestbed& operator=(const BrainTestbed&) = delete;

    // A USB device vendor:product whose first interface carries the tty; returns the
    // device path ("/dev/ttyACM0"). A tty name can be used once per test bed. The device
    // has a serial number string (any bytes) when serial is not empty. It is plugged into
    // port usbPort of bus 1 (port path "1-N"), or a port of its own when usbPort is 0.
    std::string AddUsbSerial(const std::string& tty, const std::string& vendor = kSimBrainVendor,
                             const std::string& product = kSimBrainProduct, const std::string& serial = "",
                             int usbPort = 0);
    // A tty on a platform device, with no USB device above it.
    std::string AddPlainSerial(const std::string& tty);
    // The test's end of the tty's pty; the caller owns it from now on.
    int TakeLine(const std::string& tty);
    // Unplugs the tty's device: "remove" events, then its nodes leave sysfs and /dev.
    // The line is not touched: close it to hang up the program.
    void Unplug(const std::string& tty);

    UMockdevTestbed* Handle() { return m_testbed; }

private:
    void Add(const std::string& description);

    struct Device {
        std::string ttyPath;     // sysfs paths, innermost first
        std::string parentPaths[2];
        int line = -1;
        // umockdev maps each pty to its device number and keeps that map after the
        // device is removed: holding the pty open keeps its number from being reused by a
        // tty added later.
        int reserved = -1;
    };
    UMockdevTestbed* m_testbed;
    std::map<std::string, Device> m_devices;
    int m_nextDevice = 1;
};
