#pragma once
// Whether the computer's power allows a firmware write: a computer that turns off in the middle
// of one can leave the device without working firmware. On battery below kLowestBatteryPercent
// nothing is written unless the user chose to write anyway; above it, the user is warned.

#include <string>

#include "app/PowerSupply.h"

inline constexpr double kLowestBatteryPercent = 15;

struct PowerVerdict {
    enum Kind { Write, Warn, Refuse };
    Kind kind = Write;
    // For Warn and Refuse: what the user is told, made with MadeSentence.
    std::string sentence;
};

// writeOnLowBattery: the user chose to write even on a low battery (then a low battery warns).
PowerVerdict JudgePower(const PowerReading& reading, bool writeOnLowBattery);
