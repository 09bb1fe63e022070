#include "tests/sim/SimulatedDfuDevice.h"

#include <algorithm>
#include <cstring>

#include "tests/sim/UsbTestbed.h"

namespace {
// DFU states and statuses as the device speaks them.
enum : uint8_t {
    // These numbers go to the host unchanged as byte 4 of the GETSTATUS reply, so they must keep
    // their DFU values.
    kAppIdle = 0, kAppDetach = 1, kIdle = 2, kDnloadSync = 3, kDnBusy = 4, kDnloadIdle = 5,
    kManifestSync = 6, kUploadIdle = 9, kError = 10,
};
enum : uint8_t {
    kOk = 0, kErrTarget = 1, kErrCheckErased = 5, kErrProg = 6, kErrAddress = 8,
    kErrStalledPacket = 15,
};
enum : uint8_t { kDetach = 0, kDnload = 1, kUpload = 2, kGetStatus = 3, kClrStatus = 4, kAbort = 6, kExtensionQuery = 0x42 };
enum : uint8_t { kProgram = 1, kRead = 2, kCheck = 3, kErase = 4, kInfo = 5, kBinary = 6, kReset = 7 };
// Unit of the 16-bit block numbers in command blocks: block number 16 means address 16384.
const uint32_t kBlock = 1024;

uint16_t Le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t Le32(const uint8_t* at) { return Le16(at) | static_cast<uint32_t>(Le16(at + 2)) << 16; }
void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
ControlAnswer Moved(size_t count) { return {ControlOutcome::Answered, static_cast<uint16_t>(count)}; }
ControlAnswer Stall() { return {ControlOutcome::Stall, 0}; }
}  // namespace

// Protocol 2 means the device is already in DFU mode and starts idle; otherwise it starts as an
// application, where a DNLOAD stalls. m_state reads the member m_description, as the parameter has
// been moved from by then; this needs m_description to be declared before m_state.
SimulatedDfuDevice::SimulatedDfuDevice(UsbTestbed& testbed, FlashModel& flash, int port,
                                       DfuDeviceDescription description, DfuFaults faults)
    : m_testbed(testbed), m_flash(flash), m_description(std::move(description)), m_faults(faults),
      m_state(m_description.protocol == 2 ? kIdle : kAppIdle) {
    // The handler is in place before the device appears, so libusb never meets a node
    // that does not answer.
    m_endpoint = std::make_unique<UsbControlEndpoint>(
        testbed, UsbTestbed::DeviceNode(port),
        [this](const SetupPacket& setup, uint8_t* data) { return Control(setup, data); });
    m_sysfsPath = "/sys" + testbed.Plug(port, SysfsDescriptors(m_description));
}

SimulatedDfuDevice::~SimulatedDfuDevice() {
    // The path is empty after an explicit Unplug, so the device is not removed twice. A device
    // that left by itself still has its path and is taken off the testbed here.
    if (!m_sysfsPath.empty()) m_testbed.Unplug(m_sysfsPath);
}

void SimulatedDfuDevice::Unplug() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_gone = true;
    }
    m_endpoint->Disconnect();
    m_testbed.Unplug(m_sysfsPath);
    m_sysfsPath.clear();
}

bool SimulatedDfuDevice::Gone() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_gone;
}

// Replaces the whole set, so fields the caller leaves out go back to their defaults. The data
// block count goes on, so block numbers still refer to the last program command.
void SimulatedDfuDevice::SetFaults(const DfuFaults& faults) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_faults = faults;
}

// The override lasts for one GETSTATUS. ForceState(4, 0, 50) reports busy with a wait of 50 ms;
// the poll after that moves on to state 5, unless stuckBusy holds it.
void SimulatedDfuDevice::ForceState(uint8_t state, uint8_t status, uint32_t pollTimeoutMs) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_state = state;
    m_status = status;
    m_afterBusy = kDnloadIdle;
    m_forced = true;
    m_forcedPoll = pollTimeoutMs;
}

std::vector<RecordedRequest> SimulatedDfuDevice::Requests() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

void SimulatedDfuDevice::ClearRequests() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_requests.clear();
}

int SimulatedDfuDevice::CountRequests(uint8_t request) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(), [request](const RecordedRequest& r) {
        // Bits 5 and 6 tell class requests from standard ones, whose numbers overlap: standard
        // request 1 is CLEAR_FEATURE, class request 1 is DNLOAD.
        return (r.setup.requestType & 0x60) == 0x20 && r.setup.request == request;
    }));
}

// A block counts as a command by its length of exactly 8 bytes; a program command that carries
// data in the same block is longer and is left out.
std::vector<std::vector<uint8_t>> SimulatedDfuDevice::Commands() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::vector<uint8_t>> commands;
    for (const RecordedRequest& r : m_requests)
        if (r.setup.requestType == 0x21 && r.setup.request == kDnload && r.data.size() == 8) commands.push_back(r.data);
    return commands;
}

int SimulatedDfuDevice::Resets() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_resets;
}

int SimulatedDfuDevice::EarlyPolls() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_earlyPolls;
}

uint64_t SimulatedDfuDevice::RequestedWaitMs() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requestedWaitMs;
}

ControlAnswer SimulatedDfuDevice::Control(const SetupPacket& setup, uint8_t* data) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_gone) return {ControlOutcome::Gone, 0};
    RecordedRequest record{setup, {}};
    if (!setup.DeviceToHost()) record.data.assign(data, data + setup.length);
    m_requests.push_back(record);
    if ((setup.requestType & 0x60) == 0) return StandardRequest(setup, data);
    if (setup.request == m_faults.stallRequest) return Stall();
    if (m_hung && setup.request != kGetStatus) return Stall();
    switch (setup.request) {
    case kDetach:
        if (m_state != kAppIdle) return StallInError();
        m_state = kAppDetach;
        return Moved(0);
    case kDnload:
        return Download(setup, data);
    case kUpload:
        return Upload(setup, data);
    case kGetStatus:
        return Status(data);
    case kClrStatus:
        if (m_state == kError) {
            m_state = kIdle;
            m_status = kOk;
            m_programming = false;
        }
        return Moved(0);
    case kAbort:
        if (m_state != kAppIdle && m_state != kAppDetach) m_state = kIdle;
        m_programming = false;
        return Moved(0);
    case kExtensionQuery: {
        if (m_faults.extensionVersion == 0 || setup.value != 0x23 || setup.length < 4) return Stall();
        const uint8_t reply[4] = {0x4D, 0x4C, static_cast<uint8_t>(m_faults.extensionVersion),
                                  static_cast<uint8_t>(m_faults.extensionVersion >> 8)};
        std::memcpy(data, reply, 4);
        return Moved(4);
    }
    default:
        return Stall();
    }
}

ControlAnswer SimulatedDfuDevice::StandardRequest(const SetupPacket& setup, uint8_t* data) {
    const uint8_t kGetDescriptor = 6;
    const uint8_t kSetInterface = 11;
    // The DFU interface has alternate setting 0 only; every DFU host selects it.
    if (setup.requestType == 0x01 && setup.request == kSetInterface)
        return setup.value == 0 && setup.index == 0 ? Moved(0) : Stall();
    if (setup.requestType != 0x80 || setup.request != kGetDescriptor) return Stall();
    std::vector<uint8_t> descriptor;
    // The high byte of the value is the descriptor type and the low byte its index: 0x0302 asks
    // for string 2.
    switch (setup.value >> 8) {
    case 1: descriptor = DeviceDescriptor(m_description); break;
    case 2: descriptor = ConfigurationDescriptor(m_description); break;
    case 3: descriptor = StringDescriptor(m_description, static_cast<uint8_t>(setup.value)); break;
    default: break;
    }
    if (descriptor.empty()) return Stall();
    // A host may ask for just the front of a descriptor, such as the first 9 bytes of a
    // configuration, to learn its full length.
    const size_t count = std::min<size_t>(descriptor.size(), setup.length);
    std::memcpy(data, descriptor.data(), count);
    return Moved(count);
}

bool SimulatedDfuDevice::TooLong(const SetupPacket& setup) const {
    return m_description.functionalDescriptor && setup.length > m_description.transferSize;
}

// Refuses a request that does not fit the state. The device then stays in the error state, and
// DNLOAD and UPLOAD keep stalling, until the host clears the status or aborts.
ControlAnswer SimulatedDfuDevice::StallInError() {
    m_state = kError;
    m_status = kErrStalledPacket;
    return Stall();
}

ControlAnswer SimulatedDfuDevice::Download(const SetupPacket& setup, const uint8_t* data) {
    if (setup.length == 0) {
        if (m_state != kDnloadIdle) return StallInError();
        m_state = kManifestSync;
        m_programming = false;
        return Moved(0);
    }
    if (m_state != kIdle && m_state != kDnloadIdle && m_state != kUploadIdle) return StallInError();
    if (TooLong(setup)) return StallInError();
    if (m_programming && m_dataBlock == m_faults.unplugAtDataBlock) {
        m_gone = true;
        return {ControlOutcome::Gone, 0};
    }
    if (m_programming && m_dataBlock == m_faults.silentAtDataBlock) {
        ++m_dataBlock;  // lost on the way: the device never saw it
        return {ControlOutcome::Silent, 0};
    }
    m_pending.assign(data, data + setup.length);
    m_state = kDnloadSync;
    return Moved(setup.length);
}

ControlAnswer SimulatedDfuDevice::Upload(const SetupPacket& setup, uint8_t* data) {
    const bool continuing = m_state == kUploadIdle;
    if (m_faults.extensionVersion == 0 || (!continuing && m_state != kIdle && m_state != kDnloadIdle))
        return StallInError();
    if (TooLong(setup)) return StallInError();
    if (!continuing) {
        m_uploadPosition = 0;
        if (m_uploadCommand == kRead) {
            m_upload = m_bareUploads ? std::vector<uint8_t>() : m_readHeader;
            const std::vector<uint8_t> flash = m_flash.Read(m_readAddress, m_readLength);
            m_upload.insert(m_upload.end(), flash.begin(), flash.end());
        }
    }
    const size_t asked =
        m_uploadCommand == kRead && m_faults.shortReadBack && setup.length > 0 ? setup.length - 1u : setup.length;
    const size_t count = std::min<size_t>(asked, m_upload.size() - m_uploadPosition);
    std::memcpy(data, m_upload.data() + m_uploadPosition, count);
    m_uploadPosition += count;
    m_state = count < setup.length ? kIdle : kUploadIdle;
    return Moved(count);
}

ControlAnswer SimulatedDfuDevice::Status(uint8_t* data) {
    const auto now = std::chrono::steady_clock::now();
    if (now < m_pollAllowedAt) ++m_earlyPolls;
    m_pollAllowedAt = now;
    uint32_t poll = 0;
    if (m_forced) {
        m_forced = false;
        poll = m_forcedPoll;
    } else if (m_state == kDnloadSync) {
        const uint8_t status = ProcessBlock();
        m_afterBusy = status == kOk ? kDnloadIdle : kError;
        m_status = status;
        m_state = kDnBusy;
        poll = m_faults.pollTimeoutMs;
    } else if (m_state == kDnBusy) {
        if (m_hung) {
            poll = m_faults.hungPollTimeoutMs;
        } else if (m_faults.stuckBusy) {
            poll = m_faults.pollTimeoutMs;
        } else {
            m_state = m_afterBusy;
        }
    } else if (m_state == kManifestSync) {
        m_state = kIdle;  // manifestation tolerant: back to IDLE at once
    }
    // A busy device reports success until the block is done.
    const uint8_t status = m_state == kDnBusy ? uint8_t{kOk} : m_status;
    const uint8_t reply[6] = {status, static_cast<uint8_t>(poll), static_cast<uint8_t>(poll >> 8),
                              static_cast<uint8_t>(poll >> 16), m_state, 0};
    const size_t length = std::min(sizeof(reply), m_faults.statusLength);
    std::memcpy(data, reply, length);
    m_pollAllowedAt = now + std::chrono::milliseconds(poll);
    m_requestedWaitMs += poll;
    if (m_resetPending && m_state == kDnloadIdle) {
        // The boot loader restarts into the application and leaves the bus as a DFU device.
        m_resetPending = false;
        ++m_resets;
        m_gone = true;
    }
    return Moved(length);
}

uint8_t SimulatedDfuDevice::ProcessBlock() {
    const std::vector<uint8_t> block = std::move(m_pending);
    m_pending.clear();
    if (m_faults.extensionVersion == 0) return kOk;  // a plain DFU device takes the data as it is
    if (m_programming) {
        m_hung = m_hung || m_dataBlock == m_faults.hangAtDataBlock;
        return ProcessData(block.data(), block.size());
    }
    m_hung = m_hung || (m_faults.hangAtCommand != 0 && !block.empty() && block[0] == m_faults.hangAtCommand);
    return ProcessCommand(block.data(), block.size());
}

// Byte 0 is the command, bytes 2-3 the block number and bytes 4-7 the length, low byte first. 01
// 00 10 00 00 08 00 00 programs 2048 bytes at 16384.
uint8_t SimulatedDfuDevice::ProcessCommand(const uint8_t* block, size_t size) {
    if (size < 8) return kErrTarget;
    const uint8_t command = block[0];
    const uint32_t address = Le16(block + 2) * kBlock;
    const uint32_t length = Le32(block + 4);
    // Decided before the command acts, so a failed one changes nothing: after a failed program
    // command the next block is not taken as data.
    if (command == m_faults.failCommand) return m_faults.commandStatus;
    switch (command) {
    case kProgram:
        if (!m_flash.InApplicationArea(address, length)) return kErrAddress;
        m_programming = true;
        m_programAddress = address;
        m_programRemaining = length;
        m_dataBlock = 0;
        // A DFU image file's prefix is this command, with the data in the same block.
        return size > 8 ? ProcessData(block + 8, size - 8) : uint8_t{kOk};
    case kRead:
        // Added in 64 bits, as a 32-bit sum could wrap: address 1024 with length 0xFFFFFFFF would
        // become 1023 and pass.
        if (uint64_t{address} + length > m_flash.Top()) return kErrAddress;
        m_uploadCommand = kRead;
        m_readAddress = address;
        m_readLength = length;
        m_readHeader.assign(block, block + 8);
        return kOk;
    case kCheck:
        if (uint64_t{address} + length > m_flash.Top()) return kErrAddress;
        return m_flash.IsBlank(address, length) ? kOk : kErrCheckErased;
    case kErase:
        // Here bytes 4-5 count blocks, not bytes: a 2 erases 2048 bytes.
        return m_flash.Erase(address, Le16(block + 4) * kBlock) ? kOk : kErrAddress;
    case kInfo: {
        m_uploadCommand = kInfo;
        m_upload.assign(20, 0);
        m_upload[0] = static_cast<uint8_t>(m_flash.BlockSize());
        m_upload[1] = static_cast<uint8_t>(m_flash.BlockSize() >> 8);
        const uint32_t blocks = m_flash.Top() / m_flash.BlockSize();
        m_upload[2] = static_cast<uint8_t>(blocks);
        m_upload[3] = static_cast<uint8_t>(blocks >> 8);
        // The shift puts the part code into byte 6 of the reply, so 0x41 is sent as 00 00 41 00.
        Put32(&m_upload[4], static_cast<uint32_t>(m_faults.partCode) << 16);
        Put32(&m_upload[8], m_faults.revision);
        Put32(&m_upload[12], m_flash.Top());
        Put32(&m_upload[16], m_flash.AppStart());
        return kOk;
    }
    case kBinary:
        // Holds for all later reads until another such command changes it.
        m_bareUploads = block[1] == 1;
        return kOk;
    case kReset:
        m_resetPending = true;
        return kOk;
    default:
        return kErrTarget;
    }
}

uint8_t SimulatedDfuDevice::ProcessData(const uint8_t* data, size_t size) {
    // Counted before any check, so a block that fails still uses up its number.
    const int block = m_dataBlock++;
    if (block == m_faults.failDataBlock) return m_faults.dataStatus;
    if (size > m_programRemaining) return kErrAddress;
    std::vector<uint8_t> bytes(data, data + size);
    // Offset of the byte to spoil within this block: 16400 with the block at 16384 gives 16. A
    // negative offset, as the default -1 gives, or one past the end leaves the block alone.
    const int64_t corrupt = m_faults.corruptAddress - m_programAddress;
    if (corrupt >= 0 && corrupt < static_cast<int64_t>(size) && m_faults.corruptTimes != 0) {
        bytes[corrupt] = static_cast<uint8_t>(~bytes[corrupt]);
        // A count of -1 is never lowered, so the fault then repeats on every pass.
        if (m_faults.corruptTimes > 0) --m_faults.corruptTimes;
    }
    if (!m_flash.Program(m_programAddress, bytes.data(), static_cast<uint32_t>(size))) return kErrProg;
    m_programAddress += static_cast<uint32_t>(size);
    m_programRemaining -= static_cast<uint32_t>(size);
    return kOk;
}
