#include "app/PowerRule.h"

#include <cmath>

#include <wx/translation.h>

#include "app/ShownText.h"

namespace {

const char kLowBatteryText[] = wxTRANSLATE(
    "Connect the charger: the battery is at %1$d %%. A computer that turns off while firmware is written can leave "
    "the robot without working firmware.");
const char kOnBatteryText[] = wxTRANSLATE(
    "The computer runs on its battery (%1$d %%). Keep it switched on until the update has finished; connect the "
    "charger if you can.");

}  // namespace

PowerVerdict JudgePower(const PowerReading& reading, bool writeOnLowBattery) {
    if (!reading.known || !reading.onBattery) return {};
    // Shown rounded down: 14.6 % is below the limit and must not read as 15 %.
    const int shown = static_cast<int>(std::floor(reading.percent));
    if (reading.percent < kLowestBatteryPercent && !writeOnLowBattery)
        return {PowerVerdict::Refuse, MadeSentence(kLowBatteryText, shown)};
    return {PowerVerdict::Warn, MadeSentence(kOnBatteryText, shown)};
}
