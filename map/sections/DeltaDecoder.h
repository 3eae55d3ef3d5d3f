// Delta-coded id lists of the traffic packets: a table of bit widths, then
// for each further id a width from the table and a delta of that many bits.
// The packets arrive from the network, so nothing is read past the end of
// the stream.
#pragma once

#include <cstdint>

#include "map/formats/decoding/PrefixCodeTable.h"

namespace os {
class BitReader;
}

namespace map {

class DeltaDecoder {
public:
    // Reads from bits, which must outlive the decoder.
    explicit DeltaDecoder(os::BitReader& bits) : bits_(bits) {}

    // The width table (encoding 1); false when it cannot be read.
    bool readTable();
    // The next delta.  A width no code covers, a width over 32 (the low 16
    // bits of the table's value) or one beyond the bits left throws
    // routing::jams::JamFormatException.
    std::uint32_t readDelta();
    // The fewest bits one delta can take (its code and its width), over the
    // widths a delta may have; kNoDelta when the table allows none.  0 when
    // a code of no bits gives width 0, which repeats the previous id.
    std::uint64_t fewestDeltaBits() const { return fewestDeltaBits_; }

    static constexpr std::uint64_t kNoDelta = ~std::uint64_t{0};

private:
    os::BitReader& bits_;
    PrefixCodeTable widths_;
    std::uint64_t fewestDeltaBits_ = kNoDelta;
};

}  // namespace map
