#pragma once
// A umockdev test bed is changed by one thread at a time: several simulated robots on one
// test bed plug and unplug their devices, each from its own thread.

#include <mutex>

std::mutex& TestbedLock();
