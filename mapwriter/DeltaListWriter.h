// Writes delta-coded id lists as the traffic packets carry them: a table of
// delta widths in encoding 1, the first id in 32 bits, then for each further
// id its width's code and the delta (32-bit wrap-around) in that width.
#pragma once

#include <cstdint>
#include <vector>

#include "mapwriter/BitSink.h"

namespace map::writer {

struct DeltaListStyle {
    // A list whose deltas share one width still codes it in one bit; without
    // this the code has no bits, and a run of equal ids costs nothing after
    // the first.
    bool oneBitCodes = true;
    // Non-zero: the table's only width, whatever the deltas need, each delta
    // written in that many bits (for widths no reader accepts).
    std::uint32_t forcedWidth = 0;
};

// Nothing for an empty list.
void writeDeltaList(BitSink& out, const std::vector<std::uint32_t>& ids, const DeltaListStyle& style = {});

}  // namespace map::writer
