#pragma once
// What the engine asks of the brain link worker. The real worker (comm/CDC) drives the
// brain over its serial link and USB DFU; the engine only knows this interface, so it can
// be built and tested without hardware.
//
// Contract: every operation returns at once; outcomes come back through the engine's
// report operations, from the worker's own thread. The job-start operations copy any
// image they are given and return Ok when the job was accepted, or WorkerBusyError() while
// another job is pending. Destroying the object stops its threads before it returns.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/DeviceCatalog.h"
#include "app/ShownText.h"
#include "lib/error/Error.h"

// What a job-start operation answers while another job is pending.
inline Error WorkerBusyError() { return Error(ErrorCode::WorkerBusy, "another job is pending"); }

// What the worker needs of the user's settings: the engine reads them and gives them at start.
struct WorkerSettings {
    bool verifyBrainWrites = true;   // read the brain's flash back after its write
    bool logCommunications = false;  // log every byte of the brain link
    // The USB port path of the one brain this worker looks at, its DFU boot loader included
    // ("1-2.3"); brains elsewhere are another worker's. Empty: whichever brain is connected.
    std::string portPath;
};

class BrainLink {
public:
    virtual ~BrainLink() = default;

    // Ok, or WorkerNotStarted when the worker thread could not be created (not logged).
    virtual Error Init(const WorkerSettings& settings) = 0;
    virtual void RequestRescan() = 0;
    virtual Error StartBrainUpdate(const uint8_t* image, size_t size) = 0;
    virtual Error StartControllerUpdate(const uint8_t* image, size_t size) = 0;
    virtual Error StartDeviceUpdate(const uint8_t* image, size_t size, int port) = 0;
    virtual Error StartForcePortUpdate(int port) = 0;
    virtual Error StartSetSerialNumber(int number) = 0;
    virtual Error StartEraseCatalog() = 0;
    virtual Error StartEraseEeprom() = 0;
    virtual Error StartWriteDefaultEeprom() = 0;
    // Whether every byte of the brain link is logged, from the next transfer on.
    virtual void SetLogCommunications(bool on) = 0;
    // Why the worker would refuse image for a device of type before touching the device,
    // or "" when it would write it. Any thread; the worker checks again itself.
    virtual std::string ImageProblem(int /*type*/, const uint8_t* /*image*/, size_t /*size*/) const { return ""; }
};

// What the user reads when an image is refused before it reaches the device.
inline std::string RefusedImageText(int type, const std::string& problem) {
    // TRANSLATORS: %1$s and %3$s name the same device, %2$s says what is wrong with the image.
    return MadeSentence(wxTRANSLATE("The firmware for the %1$s is not a valid firmware image: %2$s.\n"
                                    "Nothing was written to the %3$s."),
                        GetDeviceDisplayName(type), problem, GetDeviceDisplayName(type));
}
