/*
 * Converts km/h to the user's unit and rounds values to a step; the speed functions share one
 * conversion, so float and integer results agree.
 */
#include "base/text/SpeedUnits.h"

#include "base/text/Units.h"

namespace os::Units {

namespace {

float roundedSpeed(float kmh, const UnitPreferences& preferences) {
    float factor;
    switch (preferences.distanceUnit) {
    case 0:
        factor = 1.0f;
        break;
    case 1:
        factor = 0.5399568f;
        break;
    case 2:
        factor = 0.6213882f;
        break;
    default:
        return kmh;
    }
    // 100 km/h in the imperial system is 62.138 + 0.5 = 62.638, cut to 62.
    return static_cast<float>(static_cast<std::int32_t>(kmh * factor + 0.5f));
}

}  // namespace

float speedToUserFloat(float kmh, const UnitPreferences& preferences) {
    return roundedSpeed(kmh, preferences);
}

std::int32_t speedToUser(std::int32_t kmh, const UnitPreferences& preferences) {
    return static_cast<std::int32_t>(roundedSpeed(static_cast<float>(kmh), preferences));
}

std::int16_t speedToUser16(std::int32_t kmh, const UnitPreferences& preferences) {
    return static_cast<std::int16_t>(speedToUser(kmh, preferences));
}

std::int32_t roundToMultiple(std::int32_t value, std::int32_t step) {
    if (step == 0) return value;
    // An integer division would drop the fraction that decides the rounding: 33 / 5 has to be 6.6
    // here, not 6.
    const float quotient = static_cast<float>(value) / static_cast<float>(step) + 0.5f;
    return step * static_cast<std::int32_t>(quotient);
}

}  // namespace os::Units
