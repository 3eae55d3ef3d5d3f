#include "gps/testing/NmeaSentences.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gps::testing {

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

}  // namespace gps::testing
