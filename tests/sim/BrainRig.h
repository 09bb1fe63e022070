#pragma once
// The usual set-up of a brain link test: a test bed with one simulated brain plugged in
// as /dev/ttyACM0.

#include <string>

#include "tests/sim/BrainTestbed.h"
#include "tests/sim/SimulatedBrain.h"

struct BrainRig {
    BrainTestbed testbed;
    std::string path = testbed.AddUsbSerial("ttyACM0");
    SimulatedBrain brain{testbed.TakeLine("ttyACM0")};
};
