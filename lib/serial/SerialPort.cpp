#include "lib/serial/SerialPort.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

const char kTtyClass[] = "/sys/class/tty";
const char kDeviceFolder[] = "/dev/";
// A sysfs attribute is at most a page.
const size_t kAttributeSize = 4096;

// A sysfs attribute without the line end sysfs adds; "" when it cannot be read.
std::string ReadAttributeValue(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string value(kAttributeSize, '\0');
    const ssize_t got = ::read(fd, value.data(), value.size());
    ::close(fd);
    if (got <= 0) return "";
    value.resize(static_cast<size_t>(got));
    if (value.back() == '\n') value.pop_back();
    return value;
}

// The first line of a sysfs attribute, "" when it cannot be read.
std::string ReadAttribute(const std::string& path) {
    const std::string value = ReadAttributeValue(path);
    return value.substr(0, value.find_first_of("\r\n"));
}

std::string TtyOf(const std::string& name) { return name.substr(name.rfind('/') + 1); }

// A CDC ACM tty hangs below its USB interface, whose parent is the USB device carrying
// the vendor and product numbers. A tty of any other kind has no such attributes there.
bool IsBrainTty(const std::string& tty) {
    const std::string usbDevice = std::string(kTtyClass) + "/" + tty + "/device/../";
    return strcasecmp(ReadAttribute(usbDevice + "idVendor").c_str(), kBrainVendorId) == 0 &&
           strcasecmp(ReadAttribute(usbDevice + "idProduct").c_str(), kBrainProductId) == 0;
}

// When a transfer of n bytes must be over, starting now.
std::chrono::steady_clock::time_point TransferDeadline(int totalMs, int perByteMs, size_t n) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs + perByteMs * static_cast<long>(n));
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for events or the time is up; false on time-out, hang-up or error.
bool WaitReady(int fd, short events, int timeoutMs) {
    pollfd watch{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&watch, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (watch.revents & events);
    }
}

bool ConfigureRaw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return false;
    // Raw: the brain's binary replies pass without translation, echo or line buffering.
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // With O_NONBLOCK this makes an empty read fail with EAGAIN, so a read of 0 bytes
    // means a hang-up; poll does the waiting.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

Error OpenFailure(const std::string& name, int error) {
    const std::string detail = "Error opening serial port " + name + ": " + std::to_string(error);
    switch (error) {
        case EACCES:
        case EPERM:
            return Error(ErrorCode::AccessDenied,
                         detail + ". Permission to use " + name +
                             " was denied: the udev rule that gives users access to the Robot Brain is not "
                             "installed, or (without a seat: over SSH, as a service) the user is not in the group "
                             "plugdev. Reinstall the program or add the user to plugdev, then unplug the brain "
                             "and plug it back in.",
                         static_cast<unsigned long>(error));
        case EWOULDBLOCK:
        case EBUSY:
            return Error(ErrorCode::PortInUse, detail + ", another program holds it", static_cast<unsigned long>(error));
        default:
            return Error(ErrorCode::PortNotOpened, detail + ", " + std::strerror(error), static_cast<unsigned long>(error));
    }
}

Error NotOpen() { return Error(ErrorCode::InvalidArgument, "the serial port is not open"); }

// The brain ports' tty names in name order; false when the tty devices cannot be read.
bool BrainTtys(std::vector<std::string>& brains) {
    DIR* folder = ::opendir(kTtyClass);
    // A system without any tty device has no tty class folder: that is no port, not an error.
    if (!folder) return errno == ENOENT;
    std::vector<std::string> ttys;
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') ttys.emplace_back(entry->d_name);
    ::closedir(folder);
    std::sort(ttys.begin(), ttys.end());
    for (const std::string& tty : ttys)
        if (IsBrainTty(tty)) brains.push_back(tty);
    return true;
}

}  // namespace

SerialPort::~SerialPort() { Close(); }

int SerialPort::CountPorts(std::string* name, const std::string& portPath) {
    std::vector<std::string> ttys;
    if (!BrainTtys(ttys)) return kSerialClassUnreadable;
    int count = 0;
    for (const std::string& tty : ttys) {
        if (!portPath.empty() && UsbPortPath(kDeviceFolder + tty) != portPath) continue;
        if (count == 0 && name) *name = kDeviceFolder + tty;
        ++count;
    }
    return count;
}

std::vector<std::string> SerialPort::BrainPortPaths() {
    std::vector<std::string> ttys, paths;
    BrainTtys(ttys);
    for (const std::string& tty : ttys) paths.push_back(UsbPortPath(kDeviceFolder + tty));
    return paths;
}

Error SerialPort::Find(std::string* name, const std::string& portPath) {
    const int count = CountPorts(name, portPath);
    if (count == 1) return Error();
    if (name) name->clear();
    if (count > 1) return Error(ErrorCode::SeveralBrains, std::to_string(count) + " Robot Brain ports");
    if (count == 0) return Error(ErrorCode::DeviceNotFound, "no Robot Brain port");
    return Error(ErrorCode::UsbUnavailable, "Error finding USB device: " + std::to_string(count));
}

std::string SerialPort::UsbSerialNumber(const std::string& name) {
    // Whatever bytes the device sent: what shows it makes them readable.
    return ReadAttributeValue(std::string(kTtyClass) + "/" + TtyOf(name) + "/device/../serial");
}

std::string SerialPort::UsbPortPath(const std::string& name) {
    // The tty's device is its USB interface, named after the USB device: "1-2.3:1.0".
    char link[kAttributeSize];
    const std::string device = std::string(kTtyClass) + "/" + TtyOf(name) + "/device";
    const ssize_t got = ::readlink(device.c_str(), link, sizeof link - 1);
    if (got <= 0) return "";
    const std::string target(link, static_cast<size_t>(got));
    const std::string interface = target.substr(target.rfind('/') + 1);
    const size_t colon = interface.find(':');
    return colon == std::string::npos ? "" : interface.substr(0, colon);
}

Error SerialPort::Open(const std::string& name) {
    Close();
    // Non-blocking, so neither the open nor a read can hang on a missing carrier.
    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenFailure(name, errno);
    // flock keeps out every program that asks first (another instance of ours included);
    // TIOCEXCL also keeps out those that do not ask. Not every tty driver offers TIOCEXCL,
    // so its refusal is no reason to give up the port.
    int error = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !ConfigureRaw(fd)) error = errno;
    if (error != 0) {
        ::close(fd);
        return OpenFailure(name, error);
    }
    ::ioctl(fd, TIOCEXCL);
    m_fd = fd;
    return Error();
}

Error SerialPort::Close() {
    if (m_fd < 0) return NotOpen();
    ::close(m_fd);
    m_fd = -1;
    return Error();
}

Error SerialPort::Purge() {
    if (m_fd < 0) return NotOpen();
    ::tcflush(m_fd, TCIFLUSH);
    return Error();
}

size_t SerialPort::Read(uint8_t* buffer, size_t n) {
    if (m_fd < 0) return 0;
    const std::chrono::steady_clock::time_point total = TransferDeadline(m_timeouts.readTotalMs, m_timeouts.readPerByteMs, n);
    std::chrono::steady_clock::time_point deadline = total;
    size_t got = 0;
    while (got < n) {
        const ssize_t moved = ::read(m_fd, buffer + got, n - got);
        if (moved > 0) {
            got += static_cast<size_t>(moved);
            deadline = std::min(total, std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeouts.readIntervalMs));
            continue;
        }
        if (moved == 0) break;  // hang-up: the brain is gone
        if (errno == EINTR) continue;
        if (errno != EAGAIN) break;
        const int left = RemainingMs(deadline);
        if (left == 0 || !WaitReady(m_fd, POLLIN, left)) break;
    }
    return got;
}

size_t SerialPort::Write(const uint8_t* bytes, size_t n) {
    if (m_fd < 0) return 0;
    const std::chrono::steady_clock::time_point deadline = TransferDeadline(m_timeouts.writeTotalMs, m_timeouts.writePerByteMs, n);
    size_t sent = 0;
    while (sent < n) {
        const ssize_t moved = ::write(m_fd, bytes + sent, n - sent);
        if (moved > 0) {
            sent += static_cast<size_t>(moved);
            continue;
        }
        if (moved < 0 && errno == EINTR) continue;
        if (moved == 0 || errno != EAGAIN) break;
        const int left = RemainingMs(deadline);
        if (left == 0 || !WaitReady(m_fd, POLLOUT, left)) break;
    }
    return sent;
}
