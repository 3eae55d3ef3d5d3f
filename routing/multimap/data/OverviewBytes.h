// How the overview readers take their bytes: whole or not at all, and
// 32-bit words little-endian.
#pragma once

#include <cstdint>

#include "base/streams/Stream.h"

namespace routing::multimap {

// Reads length bytes into out, asking the stream again while bytes remain;
// false when the stream ends first (a read that gives nothing).
inline bool readOverviewBytes(os::InputStream& stream, std::uint8_t* out, std::uint32_t length) {
    std::uint32_t got = 0;
    while (got < length) {
        const std::uint32_t n = stream.read(out + got, length - got);
        if (n == 0) return false;
        got += n;
    }
    return true;
}

inline std::uint32_t overviewWordAt(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

}  // namespace routing::multimap
