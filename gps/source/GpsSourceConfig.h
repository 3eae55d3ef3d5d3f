// One GPS source configuration: which kind of position source to use and,
// for a serial receiver, its port, bit rate, protocol and port search method.
// The autodetect search fills lists of them.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace gps {

struct GpsSourceConfig {
    static constexpr std::uint32_t kProtocolKeySize = 32;
    static constexpr std::uint32_t kProtocolNameSize = 64;

    GpsSourceConfig() = default;
    // The defaults, the name and the kind the name stands for (0 when it
    // names no known kind).
    explicit GpsSourceConfig(const os::String& name);

    // Port search of a serial receiver: 1 aggressive, 0 passive.
    std::uint8_t aggressive = 1;
    std::int32_t kind = 0;
    std::int32_t port = -1;
    std::int32_t bitRate = -1;  // bits per second
    char16_t protocolKey[kProtocolKeySize] = {};
    char16_t protocolName[kProtocolNameSize] = {};
    // The name of the source that made the entry.
    os::String sourceName;
};

using GpsSourceConfigList = os::Vector<GpsSourceConfig>;

}  // namespace gps
