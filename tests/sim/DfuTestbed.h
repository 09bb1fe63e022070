#pragma once
// One simulated brain boot loader on its own testbed: the testbed first, so it outlives
// every libusb user, then the flash, then the device on it.

#include <memory>

#include "tests/sim/FlashModel.h"
#include "tests/sim/SimulatedDfuDevice.h"
#include "tests/sim/UsbTestbed.h"

struct DfuTestbed {
    UsbTestbed usb;
    FlashModel flash;
    std::unique_ptr<SimulatedDfuDevice> device;

    SimulatedDfuDevice& Plug(DfuDeviceDescription description = {}, DfuFaults faults = {}) {
        device.reset();
        device = std::make_unique<SimulatedDfuDevice>(usb, flash, 1, std::move(description), faults);
        return *device;
    }
};
