#include "screens/gauges/SunCalculation.h"

#include <cmath>

#include "base/datetime/DateTime.h"

namespace screens {

namespace {

// The almanac's own constants: its degree and radian factors are rounded as
// it publishes them, and the results are compared with its tables, so they
// stay as they are rather than being made exact.
constexpr double kDegToRad = 0.0174533;
constexpr double kDoubleDegToRad = 0.0349066;
constexpr double kRadToDeg = 57.29578;
constexpr double kZenith = 1.5853408;  // 90.83333 degrees

// One step each way, as the almanac folds: an angle of exactly 360 stays.
float foldDegrees(float angle) {
    if (angle < 0.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return angle;
}

}  // namespace

float sunEventUtcHours(const os::DateTime& when, float longitude, float latitude, bool sunrise) {
    // Written so that a NaN fails too.
    if (!(std::fabs(longitude) <= 180.0f) || !(std::fabs(latitude) <= 90.0f)) return kNoSunEvent;

    const float lngHour = longitude / 15.0f;
    const float t = static_cast<float>(when.dayOfYear) + ((sunrise ? 6.0f : 18.0f) - lngHour) / 24.0f;
    const float m = static_cast<float>(0.9856 * t - 3.289);

    const float l = foldDegrees(static_cast<float>(m + 1.916 * std::sin(m * kDegToRad) +
                                                   0.020 * std::sin(m * kDoubleDegToRad) + 282.634));

    float ra = foldDegrees(static_cast<float>(std::atan(0.91764 * std::tan(l * kDegToRad)) * kRadToDeg));
    // The right ascension goes into the quadrant of the longitude.
    const float lQuadrant = std::trunc(l / 90.0f);
    const float raQuadrant = std::trunc(ra / 90.0f);
    ra = (ra + (lQuadrant - raQuadrant) * 90.0f) / 15.0f;

    const float sinDec = static_cast<float>(0.39782 * std::sin(l * kDegToRad));
    const double cosDec = std::cos(std::asin(static_cast<double>(sinDec)));

    const double latRad = latitude * kDegToRad;
    const float cosH =
        static_cast<float>((std::cos(kZenith) - sinDec * std::sin(latRad)) / (cosDec * std::cos(latRad)));
    // Outside [-1, 1] the sun stays up (or down) all day; a rising at
    // exactly 1 would be the lowest point of the midnight sun.
    if (!(cosH >= -1.0f && cosH <= 1.0f) || (sunrise && cosH == 1.0f)) return kNoSunEvent;

    float h = static_cast<float>(std::acos(static_cast<double>(cosH)) * kRadToDeg);
    if (sunrise) h = 360.0f - h;
    h /= 15.0f;

    const double localMean = static_cast<double>(h) + ra - 0.06571 * t - 6.622;
    float ut = static_cast<float>(localMean - lngHour);
    if (ut < 0.0f) ut += 24.0f;
    if (ut > 24.0f) ut -= 24.0f;
    return ut;
}

float AlmanacSunTimes::sunTime(const os::DateTime& date, float longitude, float latitude, bool rising) {
    return sunEventUtcHours(date, longitude, latitude, rising);
}

void installSunTimes() {
    static AlmanacSunTimes times;
    ui::SunTimes::install(&times);
}

}  // namespace screens
