#pragma once
// The brain's DFU boot loader as libusb sees it through umockdev: real descriptors, the
// DFU 1.1 state machine with its poll time-outs, the chip maker's extension query, and
// command blocks acting on a flash model. Faults can be injected; every control request
// is recorded for the test to inspect. The flash model belongs to the caller, so one
// flash can outlive a plug and survive a change of personality.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/sim/DfuDescriptors.h"
#include "tests/sim/FlashModel.h"
#include "tests/sim/UsbControlEndpoint.h"

class UsbTestbed;

struct DfuFaults {
    uint16_t extensionVersion = 1;  // 0: the extension query stalls
    uint32_t pollTimeoutMs = 0;     // bwPollTimeout of every busy block
    uint8_t partCode = 0x41;
    uint16_t revision = 0x0102;     // major 1, minor 2
    // The command with this code ends with the status (0: none).
    uint8_t failCommand = 0;
    uint8_t commandStatus = 0;
    // Data block n (from 0, counted from the last CMD_PROGRAM) ends with the status.
    int failDataBlock = -1;
    uint8_t dataStatus = 0;
    int unplugAtDataBlock = -1;  // the device leaves the bus at this data block's DNLOAD
    int silentAtDataBlock = -1;  // this data block's DNLOAD is never answered
    bool stuckBusy = false;      // once busy, it never leaves DNBUSY
    // A hung boot loader: from the block of this command on (0: none), or from this data
    // block on, it answers every status request with DNBUSY and stalls every other request.
    uint8_t hangAtCommand = 0;
    int hangAtDataBlock = -1;
    uint32_t hungPollTimeoutMs = 1000;  // the bwPollTimeout it asks for while hung
    size_t statusLength = 6;     // every GETSTATUS answer carries this many bytes
    bool shortReadBack = false;  // every upload of flash read back carries one byte less than asked
    int stallRequest = -1;       // every class request with this bRequest stalls
    int64_t corruptAddress = -1; // this flash byte is programmed inverted
    int corruptTimes = -1;       // ... this many times (-1: every time)
};

struct RecordedRequest {
    SetupPacket setup;
    std::vector<uint8_t> data;  // OUT data
};

class SimulatedDfuDevice {
public:
    // Plugs the device in at port 1-<port>.
    SimulatedDfuDevice(UsbTestbed& testbed, FlashModel& flash, int port, DfuDeviceDescription description = {},
                       DfuFaults faults = {});
    ~SimulatedDfuDevice();

    void Unplug();  // takes the device off the bus, as a pulled cable does
    // True once the device has left the bus by itself (restarted after a reset, or a fault).
    bool Gone() const;
    // Changes the faults from the next request on, e.g. once the device has been opened.
    void SetFaults(const DfuFaults& faults);
    // The next GETSTATUS answers exactly this; the device is then in that state.
    void ForceState(uint8_t state, uint8_t status = 0, uint32_t pollTimeoutMs = 0);

    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();
    int CountRequests(uint8_t request) const;
    // The command blocks received, in order.
    std::vector<std::vector<uint8_t>> Commands() const;
    int Resets() const;
    // Status requests that came before the poll time-out the device asked for had passed.
    int EarlyPolls() const;
    // The sum of every poll time-out the device asked for.
    uint64_t RequestedWaitMs() const;
    UsbControlEndpoint& Endpoint() { return *m_endpoint; }

private:
    ControlAnswer Control(const SetupPacket& setup, uint8_t* data);
    ControlAnswer StandardRequest(const SetupPacket& setup, uint8_t* data);
    ControlAnswer Download(const SetupPacket& setup, const uint8_t* data);
    ControlAnswer Upload(const SetupPacket& setup, uint8_t* data);
    ControlAnswer Status(uint8_t* data);
    // Acts on a received block once the host asks for its status; returns the status.
    uint8_t ProcessBlock();
    uint8_t ProcessCommand(const uint8_t* block, size_t size);
    uint8_t ProcessData(const uint8_t* data, size_t size);
    ControlAnswer StallInError();
    // A block longer than the functional descriptor's wTransferSize.
    bool TooLong(const SetupPacket& setup) const;

    UsbTestbed& m_testbed;
    FlashModel& m_flash;
    const DfuDeviceDescription m_description;
    DfuFaults m_faults;
    std::string m_sysfsPath;
    bool m_gone = false;

    mutable std::mutex m_lock;
    std::vector<RecordedRequest> m_requests;
    uint8_t m_state;
    uint8_t m_status = 0;
    uint8_t m_afterBusy = 0;
    bool m_hung = false;
    bool m_forced = false;
    uint32_t m_forcedPoll = 0;
    std::vector<uint8_t> m_pending;  // the DNLOAD block awaiting its status request
    std::chrono::steady_clock::time_point m_pollAllowedAt;
    int m_earlyPolls = 0;
    uint64_t m_requestedWaitMs = 0;
    int m_resets = 0;
    bool m_resetPending = false;
    // Programming: where the next data block goes and how much is still announced.
    bool m_programming = false;
    uint32_t m_programAddress = 0;
    uint32_t m_programRemaining = 0;
    int m_dataBlock = 0;
    // Uploads: what the last command prepared, built at the first UPLOAD.
    bool m_bareUploads = false;
    uint8_t m_uploadCommand = 0;
    uint32_t m_readAddress = 0, m_readLength = 0;
    std::vector<uint8_t> m_readHeader;
    std::vector<uint8_t> m_upload;
    size_t m_uploadPosition = 0;

    std::unique_ptr<UsbControlEndpoint> m_endpoint;
};
