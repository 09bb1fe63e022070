#include "lib/dfu/DfuDevice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "lib/dfu/DfuPartTable.h"
#include "lib/dfu/LittleEndian.h"

namespace {

const uint8_t kDescriptorDevice = 1;
const uint8_t kDescriptorConfiguration = 2;
const uint8_t kDescriptorString = 3;
const uint8_t kDescriptorInterface = 4;
const uint8_t kDescriptorDfuFunctional = 0x21;
const uint8_t kClassApplicationSpecific = 0xFE;
const uint8_t kSubclassDfu = 0x01;
const uint8_t kProtocolDfuMode = 2;
const size_t kDeviceDescriptorSize = 18;
const size_t kConfigurationHeaderSize = 9;
const uint16_t kExtensionMarker = 0x4C4D;
const uint16_t kExtensionVersion = 0x0001;

// Walks the descriptors of a configuration after its 9-byte header.
class DescriptorWalk {
public:
    // Keeps a reference, and Next() hands out pointers into the same vector, so the vector must
    // outlive both and must not be resized meanwhile.
    explicit DescriptorWalk(const std::vector<uint8_t>& configuration)
        : m_data(configuration), m_offset(kConfigurationHeaderSize) {}

    // The next descriptor, or null at the end; sets malformed when one cannot be read.
    const uint8_t* Next() {
        // Two bytes, length and type, are needed to go on; a single leftover byte counts as the
        // end, not as malformed.
        if (m_data.size() < m_offset + 2) return nullptr;
        const uint8_t* descriptor = m_data.data() + m_offset;
        // A zero length would keep the walk on the same spot for ever, and a length past the end
        // would let callers read outside the vector. The offset stays put here, so further calls
        // return null too.
        if (descriptor[0] == 0 || m_offset + descriptor[0] > m_data.size()) {
            m_malformed = true;
            return nullptr;
        }
        m_offset += descriptor[0];
        return descriptor;
    }
    bool Malformed() const { return m_malformed; }

private:
    const std::vector<uint8_t>& m_data;
    size_t m_offset;
    bool m_malformed = false;
};

struct DfuInterface {
    const uint8_t* interface = nullptr;
    const uint8_t* functional = nullptr;
};

// False when the configuration is malformed or has no DFU interface.
bool FindDfuInterface(const std::vector<uint8_t>& configuration, DfuInterface* found) {
    // Byte 4 of the configuration header is the number of interfaces.
    const int interfaceCount = configuration[4];
    int passed = 0;
    DescriptorWalk walk(configuration);
    const uint8_t* descriptor;
    // The count is tested first, so once that many other interface descriptors have passed, the
    // walk is not advanced again.
    while (passed < interfaceCount && (descriptor = walk.Next())) {
        if (descriptor[1] != kDescriptorInterface) continue;
        // The length is checked before the class bytes; 9 bytes also cover the protocol and string
        // index that ReadDescriptors takes from bytes 7 and 8.
        if (descriptor[0] >= 9 && descriptor[5] == kClassApplicationSpecific && descriptor[6] == kSubclassDfu) {
            found->interface = descriptor;
            break;
        }
        ++passed;
    }
    if (!found->interface) return false;
    // The same walk continues behind the DFU interface, so a functional descriptor placed before
    // it is not considered. Finding none is no failure: functional stays null.
    while ((descriptor = walk.Next())) {
        if (descriptor[1] == kDescriptorDfuFunctional && descriptor[0] >= 7) {
            found->functional = descriptor;
            break;
        }
    }
    return !walk.Malformed();
}

// Reads twice: the 9-byte header first, to learn the total length, then the whole configuration at
// that length.
DfuError ReadConfiguration(DfuHandle* handle, std::vector<uint8_t>* configuration) {
    const uint16_t value = kDescriptorConfiguration << 8;
    uint8_t header[kConfigurationHeaderSize];
    if (ReadDescriptor(handle, value, 0, header, sizeof(header), nullptr) != DFU_OK ||
        header[0] != kConfigurationHeaderSize)
        return DFU_ERR_UNKNOWN;
    const uint16_t total = ReadLe16(header + 2);
    if (total < kConfigurationHeaderSize) return DFU_ERR_UNKNOWN;
    configuration->assign(total, 0);
    // The second read must repeat the total of the first, or the buffer was sized for something
    // else. At least one interface is required, and 11 bytes are the header plus the smallest
    // descriptor the walk can read.
    if (ReadDescriptor(handle, value, 0, configuration->data(), total, nullptr) != DFU_OK ||
        (*configuration)[0] != kConfigurationHeaderSize || ReadLe16(configuration->data() + 2) != total ||
        (*configuration)[4] == 0 || total < 11)
        return DFU_ERR_UNKNOWN;
    return DFU_OK;
}

// Steps 4-10 of an open: everything the descriptors say. DFU_ERR_UNKNOWN on any fault.
DfuError ReadDescriptors(DfuHandle* handle, DfuDeviceInfo* info, bool* dfuMode) {
    uint8_t device[kDeviceDescriptorSize];
    if (ReadDescriptor(handle, kDescriptorDevice << 8, 0, device, sizeof(device), nullptr) != DFU_OK ||
        device[0] != kDeviceDescriptorSize)
        return DFU_ERR_UNKNOWN;
    *info = DfuDeviceInfo();
    info->vendorId = handle->vendorId = ReadLe16(device + 8);
    info->productId = handle->productId = ReadLe16(device + 10);
    info->deviceRelease = handle->deviceRelease = ReadLe16(device + 12);
    info->manufacturerIndex = device[14];
    info->productIndex = device[15];
    info->serialIndex = device[16];

    std::vector<uint8_t> configuration;
    DfuInterface dfu;
    if (ReadConfiguration(handle, &configuration) != DFU_OK || !FindDfuInterface(configuration, &dfu))
        return DFU_ERR_UNKNOWN;
    handle->interfaceNumber = dfu.interface[2];
    *dfuMode = info->dfuMode = dfu.interface[7] == kProtocolDfuMode;
    info->interfaceIndex = dfu.interface[8];
    if (dfu.functional) {
        info->attributes = handle->attributes = dfu.functional[2];
        info->detachTimeout = ReadLe16(dfu.functional + 3);
        info->transferSize = ReadLe16(dfu.functional + 5);
        handle->transferSize = std::min(info->transferSize, kMaxControlTransferBytes);
    }
    return DFU_OK;
}

// Both halves must match: the reply bytes have to be 4D 4C 01 00, low byte first.
bool AnswersExtensionQuery(DfuHandle* handle) {
    uint8_t reply[4];
    return IssueRequest(handle, REQUEST_EXTENSION_QUERY, reply, sizeof(reply)) == DFU_OK &&
           ReadLe16(reply) == kExtensionMarker && ReadLe16(reply + 2) == kExtensionVersion;
}

void Identify(DfuHandle* handle, DfuDeviceInfo* info) {
    EnsureIdle(handle);  // a device left busy by an earlier session must not spoil the query
    handle->hasExtensions = info->hasExtensions = AnswersExtensionQuery(handle);
    uint8_t reply[kInfoReplySize];
    if (QueryInfo(handle, reply) == DFU_OK) {
        TakeFlashLayout(handle, reply);
        handle->partWord = ReadLe32(reply + 4);
        handle->classWord = ReadLe32(reply + 8);
    }
    if (!handle->hasExtensions) return;
    if (const DfuPart* part = FindDfuPart(static_cast<uint8_t>(handle->partWord >> 16))) {
        info->partNumber = part->number;
        std::strncpy(info->partName, part->name, sizeof(info->partName) - 1);
    }
    info->revisionMajor = static_cast<uint8_t>(handle->classWord >> 8);
    info->revisionMinor = static_cast<uint8_t>(handle->classWord);
}

// A string descriptor whole: length byte, type byte, text. False when there is none.
bool ReadString(DfuHandle* handle, uint8_t index, uint16_t languageId, std::vector<uint8_t>* descriptor) {
    const uint16_t value = static_cast<uint16_t>(kDescriptorString << 8 | index);
    uint8_t head[2];
    // Lengths 2 and 3 have no room for a whole UTF-16 unit. Refusing them guarantees callers at
    // least two text bytes at offset 2.
    if (ReadDescriptor(handle, value, languageId, head, sizeof(head), nullptr) != DFU_OK || head[0] <= 3)
        return false;
    descriptor->assign(head[0], 0);
    return ReadDescriptor(handle, value, languageId, descriptor->data(), head[0], nullptr) == DFU_OK &&
           (*descriptor)[0] == head[0];
}

}  // namespace

DfuError InitDfuLibrary() { return UsbAvailable() ? DFU_OK : DFU_ERR_NOT_FOUND; }

DfuError OpenDfuDevice(int index, DfuDeviceInfo* info, DfuHandle** handle, const DfuTiming& timing,
                       DfuOpening opening, const std::string& portPath) {
    if (!info || !handle) return DFU_ERR_INVALID_ADDR;
    UsbDeviceHandle usb = nullptr;
    const Error usbOpened = InitializeDeviceByIndex(kDfuVendorId, kDfuProductId, index, usb, portPath);
    if (usbOpened.Failed()) {
        info->accessDenied = usbOpened.Code() == ErrorCode::AccessDenied;
        if (usbOpened.Code() != ErrorCode::DeviceNotFound) info->openFailure = usbOpened.Detail();
        return DFU_ERR_NOT_FOUND;
    }
    DfuHandle* opened = new (std::nothrow) DfuHandle;
    if (!opened) {
        ReleaseDevice(usb);
        return DFU_ERR_MEMORY;
    }
    opened->usbHandle = usb;
    opened->timing = timing;
    bool dfuMode = false;
    if (ReadDescriptors(opened, info, &dfuMode) != DFU_OK) {
        ReleaseDevice(usb);
        delete opened;
        return DFU_ERR_UNKNOWN;
    }
    if (dfuMode && opening == DfuOpening::Identify) Identify(opened, info);
    *handle = opened;
    return DFU_OK;
}

DfuError CloseDfuDevice(DfuHandle* handle, bool reset, bool* restarted) {
    if (!handle) return DFU_ERR_HANDLE;
    bool sent = false;
    if (reset && handle->hasExtensions && EnsureIdle(handle) == DFU_OK) {
        // A boot loader may leave the bus before it answers the status of its reset.
        const DfuError result = SendCommand(handle, MakeCommand(CMD_RESET));
        sent = result == DFU_OK || result == DFU_ERR_DISCONNECTED;
    }
    if (restarted) *restarted = sent;
    ReleaseDevice(handle->usbHandle);
    delete handle;
    return DFU_OK;
}

DfuError DetachDfuDevice(DfuHandle* handle) {
    if (!handle) return DFU_ERR_HANDLE;
    // The result is not looked at, as the handle is given up whether or not the device took the
    // request.
    IssueRequest(handle, REQUEST_DETACH, nullptr, 0);
    ReleaseDevice(handle->usbHandle);
    delete handle;
    return DFU_OK;
}

DfuError ReadDfuStatus(DfuHandle* handle, int* status) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!status) return DFU_ERR_INVALID_ADDR;
    DfuStatusReply reply;
    const DfuError result = GetStatus(handle, &reply);
    // The caller's status is left as it was when the request fails.
    if (result == DFU_OK) *status = reply.Status();
    return result;
}

DfuError ReadStringDescriptor(DfuHandle* handle, uint8_t index, uint16_t languageId, uint8_t* buffer,
                              uint16_t* length) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!buffer || !length) return DFU_ERR_INVALID_ADDR;
    std::vector<uint8_t> descriptor;
    if (!ReadString(handle, index, languageId, &descriptor)) return DFU_ERR_NOT_FOUND;
    // The two header bytes are left out and no terminator is added: a 6-byte descriptor yields 4
    // bytes if the buffer has room.
    const uint16_t count = std::min<uint16_t>(*length, static_cast<uint16_t>(descriptor.size() - 2));
    std::memcpy(buffer, descriptor.data() + 2, count);
    *length = count;
    return DFU_OK;
}

DfuError ReadAsciiString(DfuHandle* handle, uint8_t index, char* buffer, uint16_t* length) {
    if (!handle) return DFU_ERR_HANDLE;
    if (!buffer || !length) return DFU_ERR_INVALID_ADDR;
    // Index 0 is the table of languages, not a text.
    if (index == 0) return DFU_ERR_NOT_FOUND;
    std::vector<uint8_t> languages, text;
    if (!ReadString(handle, 0, 0, &languages) || !ReadString(handle, index, ReadLe16(languages.data() + 2), &text))
        return DFU_ERR_NOT_FOUND;
    const size_t units = (text.size() - 2) / 2;
    // One place is kept for the terminator: 5 units into a buffer of 4 give 3 characters. Length 0
    // is handled apart because subtracting 1 would wrap to a huge count.
    const size_t count = *length == 0 ? 0 : std::min<size_t>(units, *length - 1u);
    // Takes the low byte of each unit, so characters above 0xFF do not survive.
    for (size_t i = 0; i < count; ++i) buffer[i] = static_cast<char>(text[2 + 2 * i]);
    if (*length > 0) buffer[count] = '\0';
    *length = static_cast<uint16_t>(count);
    return DFU_OK;
}
