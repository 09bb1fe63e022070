#pragma once
// The serial time-outs of every test that talks to a simulated brain, in place of the
// program's 500 ms ones. A simulated brain answers the moment it has read a command, so an
// answer that comes arrives well inside these limits; what they shorten is the wait for
// one that never comes (a silent bootloader is asked many times). They are not lower
// because the sanitizer builds run several times slower, on two cores shared with other
// work: an answer that does come must not miss its limit there.

#include <cstddef>

#include "lib/serial/SerialPort.h"

inline constexpr SerialTimeouts kSimulatedLinkTimeouts{
    150,  // readIntervalMs
    5,    // readPerByteMs
    150,  // readTotalMs
    5,    // writePerByteMs
    150,  // writeTotalMs
};

// How long a read of count bytes waits for a brain that stays silent.
constexpr long SilentReadMs(size_t count) {
    return kSimulatedLinkTimeouts.readTotalMs + kSimulatedLinkTimeouts.readPerByteMs * static_cast<long>(count);
}
