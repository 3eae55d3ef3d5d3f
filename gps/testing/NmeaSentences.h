// Builds NMEA-0183 sentences for the tests: the checksum is the XOR of the
// payload's bytes, written as two upper-case hexadecimal digits.  The field
// writers give a payload's numbers in the forms receivers send, whatever the
// process's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/datetime/DateTime.h"

namespace gps::testing {

std::uint8_t nmeaChecksum(std::string_view payload);

// "$" + payload + "*HH" + CR LF (or LF alone).
std::string nmeaSentence(std::string_view payload, bool crlf = true);

// value with exactly decimals digits after the point (none: no point),
// rounded to nearest.
std::string nmeaNumber(double value, int decimals);
// value as at least width digits, zero-padded.
std::string nmeaInteger(std::int64_t value, int width);

// "hhmmss.ss" of the time's fields (UTC).
std::string nmeaTimeField(const os::DateTime& time);
// "ddmmyy".
std::string nmeaDateField(const os::DateTime& time);
// "ddmm.mmmmm,N" or ",S" and "dddmm.mmmmm,E" or ",W": whole degrees and
// minutes to five decimals (under 2 cm), then the hemisphere field.
std::string nmeaLatitudeFields(double degrees);
std::string nmeaLongitudeFields(double degrees);

}  // namespace gps::testing
