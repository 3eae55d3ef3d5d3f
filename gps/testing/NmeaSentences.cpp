/*
 * Formats numbers, times and angles as text fields and wraps a finished payload into a checksummed
 * sentence. Padding goes through nmeaInteger, which the angle, time and date writers share.
 * Callers join the fields first and pass the result to nmeaSentence, since the checksum covers the
 * whole payload.
 */
#include "gps/testing/NmeaSentences.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/datetime/DateTime.h"

namespace gps::testing {

namespace {

// Whole degrees and minutes with the rounding carried, so that 59.999996
// minutes become the next degree rather than "60.00000".
std::string nmeaAngleFields(double degrees, int degreeDigits, char positive, char negative) {
    constexpr double kMinuteSteps = 100000.0;
    // Rounding happens once, on the whole angle in hundred-thousandths of a minute; the rest is
    // integer division. 47.99999999 gives 287999999.94, rounds to 288000000 and splits into 48
    // degrees and 0 minutes.
    const double steps = std::round(std::fabs(degrees) * 60.0 * kMinuteSteps);
    const auto whole = static_cast<std::int64_t>(steps);
    const std::int64_t perDegree = static_cast<std::int64_t>(60.0 * kMinuteSteps);
    const std::int64_t minuteSteps = whole % perDegree;
    std::string text = nmeaInteger(whole / perDegree, degreeDigits);
    text += nmeaInteger(minuteSteps / static_cast<std::int64_t>(kMinuteSteps), 2);
    text += '.';
    text += nmeaInteger(minuteSteps % static_cast<std::int64_t>(kMinuteSteps), 5);
    text += ',';
    // The sign comes from the unrounded input, so a tiny negative angle printed as zero still gets
    // the negative letter.
    text += degrees < 0 ? negative : positive;
    return text;
}

}  // namespace

std::uint8_t nmeaChecksum(std::string_view payload) {
    std::uint8_t sum = 0;
    for (const char c : payload) sum = static_cast<std::uint8_t>(sum ^ static_cast<std::uint8_t>(c));
    return sum;
}

std::string nmeaSentence(std::string_view payload, bool crlf) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::uint8_t sum = nmeaChecksum(payload);
    std::string sentence = "$";
    sentence += payload;
    sentence += '*';
    sentence += kHex[sum >> 4];
    sentence += kHex[sum & 15];
    sentence += crlf ? "\r\n" : "\n";
    return sentence;
}

std::string nmeaNumber(double value, int decimals) {
    char text[64];
    // to_chars ignores the locale and writes no terminator, so result.ptr marks the end. A text
    // longer than the buffer yields "0".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "0";
    std::string number(text, result.ptr);
    // A value that rounds to zero keeps no minus sign: "-0.0" is no number a
    // receiver writes.
    if (number[0] == '-' && number.find_first_not_of("-0.") == std::string::npos) number.erase(0, 1);
    return number;
}

std::string nmeaInteger(std::int64_t value, int width) {
    char text[32];
    // The width is a minimum and counts a minus sign: -5 at width 3 gives "-05".
    std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    return text;
}

std::string nmeaTimeField(const os::DateTime& time) {
    // Hundredths are cut, not rounded, so 999 ms gives 99 and never carries into the seconds.
    return nmeaInteger(time.hour, 2) + nmeaInteger(time.minute, 2) + nmeaInteger(time.second, 2) + "." +
           nmeaInteger(time.millisecond / 10, 2);
}

std::string nmeaDateField(const os::DateTime& time) {
    return nmeaInteger(time.day, 2) + nmeaInteger(time.month, 2) + nmeaInteger(time.year % 100, 2);
}

std::string nmeaLatitudeFields(double degrees) { return nmeaAngleFields(degrees, 2, 'N', 'S'); }

std::string nmeaLongitudeFields(double degrees) { return nmeaAngleFields(degrees, 3, 'E', 'W'); }

}  // namespace gps::testing
