#include "services/testing/RdsGroupEncoder.h"

#include <cstdio>
#include <stdexcept>

namespace services::testing {

namespace {

// Block B: group type in bits 15-12, version B in bit 11, then the traffic
// programme flag and the programme type, which a TMC receiver ignores; the
// encoder sets them so that tests see that it does.
constexpr std::uint16_t kTrafficProgramme = 0x0400;
constexpr std::uint16_t kProgrammeType = 10 << 5;

std::uint16_t blockB(std::uint32_t type, std::uint32_t low5) {
    return std::uint16_t(type << 12 | kTrafficProgramme | kProgrammeType | (low5 & 0x1F));
}

std::uint32_t widthOfLabel(std::uint32_t label) {
    if (label <= 1) return 3;
    if (label <= 4) return 5;
    if (label <= 8) return 8;
    if (label == 9) return 11;
    if (label <= 13) return 16;
    return 0;
}

// Bits in sending order, most significant first.
class BitString {
public:
    void put(std::uint32_t value, std::uint32_t width) {
        for (std::uint32_t i = width; i-- > 0;) bits_.push_back(((value >> i) & 1) != 0);
    }
    std::size_t size() const { return bits_.size(); }
    std::uint32_t take(std::size_t from, std::uint32_t width) const {
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < width; ++i) {
            const std::size_t at = from + i;
            v = v << 1 | (at < bits_.size() && bits_[at] ? 1u : 0u);
        }
        return v;
    }

private:
    std::vector<bool> bits_;
};

}  // namespace

RdsGroup RdsGroupEncoder::extendedCountryCode(std::uint8_t ecc) const {
    // Variant 0 in bits 14-12, no paging, the code in the low byte.
    return RdsGroup{pi_, blockB(1, 0), ecc, 0};
}

RdsGroup RdsGroupEncoder::systemGroup(std::uint32_t variant, std::uint32_t value,
                                      std::uint16_t applicationId) const {
    // The application group type of the user messages: 8A.
    const std::uint16_t b = blockB(3, 8 << 1);
    // The low bits (alternative frequency, mode, scope, gap) are not what
    // the decoder reads; give them a value anyway.
    const std::uint16_t c = std::uint16_t((variant & 1) << 14 | (value & 0x3F) << 6 | 0x0013);
    return RdsGroup{pi_, b, c, applicationId};
}

std::vector<RdsGroup> RdsGroupEncoder::service(std::uint32_t tableNumber, std::uint32_t serviceId) const {
    return {systemGroup(0, tableNumber), systemGroup(1, serviceId)};
}

RdsGroup RdsGroupEncoder::singleGroup(const TmcUserMessage& m) const {
    const std::uint16_t b = blockB(8, 0x08 | (m.duration & 7));
    const std::uint16_t c = std::uint16_t((m.diversion ? 0x8000 : 0) | (m.direction ? 0x4000 : 0) |
                                          (m.extent & 7) << 11 | (m.event & 0x7FF));
    return RdsGroup{pi_, b, c, std::uint16_t(m.location)};
}

std::vector<RdsGroup> RdsGroupEncoder::multiGroup(const TmcUserMessage& m, std::uint32_t ci) const {
    BitString bits;
    for (const TmcField& f : m.fields) {
        bits.put(f.label, 4);
        bits.put(f.value, widthOfLabel(f.label));
    }
    std::size_t count = (bits.size() + 27) / 28;
    if (count == 0) count = 1;
    if (count > 4) throw std::invalid_argument("the fields need more than four subsequent groups");
    std::vector<RdsGroup> groups;
    const std::uint16_t b = blockB(8, ci & 7);
    groups.push_back(RdsGroup{pi_, b,
                              std::uint16_t(0x8000 | (m.direction ? 0x4000 : 0) | (m.extent & 7) << 11 |
                                            (m.event & 0x7FF)),
                              std::uint16_t(m.location)});
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t gsi = std::uint32_t(count - 1 - i);
        const std::uint32_t high = bits.take(i * 28, 12);
        const std::uint32_t low = bits.take(i * 28 + 12, 16);
        const std::uint16_t c = std::uint16_t((i == 0 ? 0x4000 : 0) | gsi << 12 | high);
        groups.push_back(RdsGroup{pi_, b, c, std::uint16_t(low)});
    }
    return groups;
}

RdsGroup RdsGroupEncoder::tuningGroup(std::uint16_t c, std::uint16_t d) const {
    return RdsGroup{pi_, blockB(8, 0x10), c, d};
}

std::string rdsReplayText(const std::vector<RdsGroup>& groups) {
    std::string text = "# RDS groups: blocks A B C D\n";
    char line[32];
    for (const RdsGroup& g : groups) {
        std::snprintf(line, sizeof line, "%04X %04X %04X %04X\n", g.a, g.b, g.c, g.d);
        text += line;
    }
    return text;
}

}  // namespace services::testing
