// The broadcaster's side of RDS-TMC for tests, the services host and the
// end-to-end runs: builds the groups a station sends (1A with the extended
// country code, 3A with the location table and service id, single- and
// multi-group 8A user messages) and writes them as a replay file.  It is
// written from the group layout alone and shares no code with the decoder,
// so that it judges the decoder instead of repeating its mistakes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/traffic/tmc/TmcDecoder.h"

namespace services::testing {

using traffic::RdsGroup;

// One optional field of a multi-group message: a 4-bit label and its value
// (the value's width follows from the label).
struct TmcField {
    std::uint32_t label;
    std::uint32_t value;
};

// What a user message says; the optional fields are for multi-group
// messages only.
struct TmcUserMessage {
    std::uint32_t event = 0;     // 11 bits
    std::uint32_t location = 0;  // 16 bits
    std::uint32_t extent = 0;    // 3 bits
    bool direction = false;
    // Single-group messages: the duration and persistence code (3 bits)
    // and the diversion advice.
    std::uint32_t duration = 0;
    bool diversion = false;
    std::vector<TmcField> fields;
};

class RdsGroupEncoder {
public:
    explicit RdsGroupEncoder(std::uint16_t pi) : pi_(pi) {}

    std::uint16_t pi() const { return pi_; }

    // Group 1A, variant 0: the extended country code.
    RdsGroup extendedCountryCode(std::uint8_t ecc) const;
    // Group 3A with the TMC application id: variant 0 names the location
    // table number, variant 1 the service id.
    RdsGroup systemGroup(std::uint32_t variant, std::uint32_t value,
                         std::uint16_t applicationId = 0xCD46) const;
    // Both system variants, 0 first.
    std::vector<RdsGroup> service(std::uint32_t tableNumber, std::uint32_t serviceId) const;

    // A single-group 8A message.
    RdsGroup singleGroup(const TmcUserMessage& message) const;
    // The first group and as many subsequent groups as the fields need (up
    // to four; a message whose fields fill no subsequent group still gets
    // one, with padding).  The continuity index is 1-6.
    std::vector<RdsGroup> multiGroup(const TmcUserMessage& message, std::uint32_t continuityIndex) const;
    // An 8A group with the tuning bit set.
    RdsGroup tuningGroup(std::uint16_t c, std::uint16_t d) const;

private:
    std::uint16_t pi_;
};

// The replay file of the groups: one line each, four 4-digit hexadecimal
// blocks, after a comment line.
std::string rdsReplayText(const std::vector<RdsGroup>& groups);

}  // namespace services::testing
