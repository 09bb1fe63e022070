#pragma once
// The Robot Brain's USB CDC serial port: finding it among the system's ttys, opening it
// for our exclusive use, and moving bytes within the time-outs it was given. Only the
// brain link worker's thread uses a SerialPort; it takes no locks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/error/Error.h"

// The brain's serial personality on USB.
inline constexpr const char* kBrainVendorId = "6b3d";
inline constexpr const char* kBrainProductId = "0002";

// Time-outs of every read and write, in milliseconds. A read of n bytes ends when n bytes
// came, when readTotalMs + readPerByteMs * n passed in all, or when more than
// readIntervalMs pass between two bytes; a write of n bytes gets writeTotalMs +
// writePerByteMs * n.
struct SerialTimeouts {
    int readIntervalMs;
    int readPerByteMs;
    int readTotalMs;
    int writePerByteMs;
    int writeTotalMs;
};

// The brain link's time-outs, as the program uses them.
inline constexpr SerialTimeouts kBrainLinkTimeouts{
    500,  // readIntervalMs
    50,   // readPerByteMs
    500,  // readTotalMs
    50,   // writePerByteMs
    500,  // writeTotalMs
};

// CountPorts: the folder of tty devices could not be read.
inline constexpr int kSerialClassUnreadable = -1;

class SerialPort {
public:
    explicit SerialPort(const SerialTimeouts& timeouts = kBrainLinkTimeouts) : m_timeouts(timeouts) {}
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Number of brain ports present (0, 1, 2 ...) or kSerialClassUnreadable; with a USB port
    // path ("1-2.3") only those of the device plugged in there count. When name is given it
    // receives the device path of the first match ("/dev/ttyACM0"), ports taken in name order.
    static int CountPorts(std::string* name = nullptr, const std::string& portPath = "");
    // Ok with exactly one brain port (its path stored in name), else DeviceNotFound,
    // SeveralBrains, or UsbUnavailable when the tty devices cannot be read; on a failure the
    // name is emptied. With a port path, brains plugged in elsewhere are not looked at.
    static Error Find(std::string* name = nullptr, const std::string& portPath = "");
    // The serial number string of the USB device behind the port name Find gave, byte for
    // byte as the device reports it; "" when the device has none.
    static std::string UsbSerialNumber(const std::string& name);
    // The USB port path of that device ("1-2.3": bus 1, port 2 of the root hub, port 3 of the
    // hub there); "" when the port is not on USB.
    static std::string UsbPortPath(const std::string& name);

    // The USB port paths of every brain port present, in name order; none when the tty
    // devices cannot be read.
    static std::vector<std::string> BrainPortPaths();

    // Ok, or with the port left closed: AccessDenied (the user may not open it), PortInUse
    // (another program holds it) or PortNotOpened, the errno value as the number reported.
    Error Open(const std::string& name);
    bool IsOpen() const { return m_fd >= 0; }
    // Ok, or InvalidArgument when the port is not open.
    Error Close();
    // Discards what was received and not yet read; bytes waiting to be sent stay. Ok, or
    // InvalidArgument when the port is not open.
    Error Purge();
    // Bytes read (0 ... n) within the read time-outs; 0 when the port is closed.
    size_t Read(uint8_t* buffer, size_t n);
    // Bytes written (0 ... n) within the write time-out; 0 when the port is closed.
    size_t Write(const uint8_t* bytes, size_t n);

private:
    SerialTimeouts m_timeouts;
    int m_fd = -1;
};
