// The field coders of group-section geometry loaded from the table block the
// geometry writer makes: a presence bit per field, then its tables.  Tests
// and the fuzz target decode writer streams with it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/formats/geometry/GroupGeometry.h"

namespace map::testing {

class GeometryCoderSet {
public:
    // Reads the block; damage throws as the coders do.
    void load(os::BitReader& bits, bool heights) {
        for (auto& c : points_) {
            c.setTwoTables(!heights);
            if (bits.read(1)) c.readTables(bits, 2);
        }
        for (auto& c : values_)
            if (bits.read(1)) c.readTables(bits, 2);
        for (auto& t : trailer_)
            if (bits.read(1)) t.read(bits, 2);
        coders.firstAbsolute = &points_[0];
        coders.firstRelative = &points_[1];
        coders.delta = &points_[2];
        coders.pointCount = &values_[0];
        coders.stripLength = &values_[1];
        coders.width = &values_[2];
        coders.indexDelta = &values_[3];
        coders.refinementEdge = &values_[4];
        coders.refinementCount = &values_[5];
        coders.refinementSplit = &values_[6];
        for (int i = 0; i < 6; ++i) coders.trailer[i] = &trailer_[i];
    }

    GeometryCoders coders;

private:
    std::array<TripleCoder, 3> points_;
    std::array<Int16Coder, 7> values_;
    std::array<PrefixCodeTable, 6> trailer_;
};

// Bytes with room behind them, a memory stream and a reader at bit 0.
struct BitInput {
    explicit BitInput(std::vector<std::uint8_t> data) : bytes(std::move(data)) {
        bytes.resize(bytes.size() + 8);
        // The reader may look one word ahead; the stream keeps the real size.
        input = std::make_unique<os::CMemoryInputStream>(bytes.data(),
                                                         static_cast<std::uint32_t>(bytes.size() - 8));
        bits = std::make_unique<os::BitReader>(os::BitReader::BitReaderAt(*input, 0, 0));
    }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<os::CMemoryInputStream> input;
    std::unique_ptr<os::BitReader> bits;
};

}  // namespace map::testing
