// Builds NMEA-0183 sentences for the tests: the checksum is the XOR of the
// payload's bytes, written as two upper-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gps::testing {

std::uint8_t nmeaChecksum(std::string_view payload);

// "$" + payload + "*HH" + CR LF (or LF alone).
std::string nmeaSentence(std::string_view payload, bool crlf = true);

}  // namespace gps::testing
