// Bit-level reading, and what is made of the bits read, shared by both road
// graph record layouts.  Positions,
// widths and counts come from a map file that may be hostile: every reader
// is placed inside its stream, every field is taken only when the stream
// still holds its bits, and a code no table covers is damage of the map.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/RoadGraphData.h"

namespace map::graphbits {

inline std::uint32_t bitLength(std::uint64_t v) { return static_cast<std::uint32_t>(std::bit_width(v)); }

// A reader at bit `bit` of a table that starts at byte `table` of the
// stream; record positions are index x record bits, so they are 64-bit.
inline os::BitReader readerAt(os::InputStream& stream, std::uint64_t table, std::uint64_t bit) {
    const std::uint64_t byte = table + bit / 8;
    if (byte < table || byte >= stream.size() || byte > 0xFFFFFFFFu) throwMapFormat();
    return os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(byte),
                                      static_cast<std::uint32_t>(bit % 8));
}

// The next n bits; a field running past the end of the stream is damage.
inline std::uint32_t take(os::BitReader& bits, std::uint32_t n) {
    if (n > 32 || bitsLeft(bits) < n) throwMapFormat();
    return bits.read(n);
}

inline bool takeBit(os::BitReader& bits) { return take(bits, 1) != 0; }

inline void skip(os::BitReader& bits, std::uint64_t n) {
    if (bitsLeft(bits) < n) throwMapFormat();
    while (n > 0) {
        const auto step = static_cast<std::uint32_t>(n > 0x40000000u ? 0x40000000u : n);
        bits.skip(step);
        n -= step;
    }
}

// One value of a decoding table; a missing table or a code it does not
// cover is damage.
inline std::uint32_t decode(const PrefixCodeTable* table, os::BitReader& bits) {
    if (table == nullptr || bitsLeft(bits) == 0) throwMapFormat();
    try {
        return table->decode(bits);
    } catch (const os::IOException&) {
        throwMapFormat();
    }
}

inline std::uint32_t decode(const RoadGraphData& data, RoadGraphData::Table which, os::BitReader& bits) {
    return decode(data.table(which), bits);
}

// A value coded through an index table: an index of byte-32 bits, then the
// value in as many bits as the indexed byte says.  Unused slots hold 255,
// which no field can be.
inline std::uint32_t takeIndexCoded(os::BitReader& bits, const RoadGraphData::IndexTable& table) {
    const std::uint32_t index = take(bits, table[32]);
    if (index >= 32) throwMapFormat();
    return take(bits, table[index]);
}

// The shape at the start of an edge's details: a count, then as many pairs
// of deltas.  A count the rest of the stream cannot hold is damage, found
// before the loop.
inline std::uint32_t skipShape(const RoadGraphData& data, os::BitReader& bits) {
    const std::uint32_t count = decode(data, RoadGraphData::ShapePointCount, bits);
    if (count > bitsLeft(bits)) throwMapFormat();
    for (std::uint32_t i = 0; i < count; ++i) {
        decode(data, RoadGraphData::XDelta, bits);
        decode(data, RoadGraphData::YDelta, bits);
    }
    return count;
}

// The same shape's points, appended to out, relative to reference, in map
// units: each stored delta is biased by 0x7FFF and counts in units of the
// coordinate grid of an edge of coordinateBits (0-31) bits.
template <class Point>
std::uint32_t readShape(const RoadGraphData& data, os::BitReader& bits, std::uint32_t coordinateBits,
                        const os::Point& reference, std::vector<Point>& out) {
    constexpr std::uint32_t kBias = 0x7FFF;
    const std::uint32_t count = decode(data, RoadGraphData::ShapePointCount, bits);
    if (count > bitsLeft(bits)) throwMapFormat();
    const std::uint32_t shift = 31 - coordinateBits;
    const std::uint32_t low = (1u << shift) - 1;
    auto x = static_cast<std::uint32_t>(reference.x) & ~low;
    auto y = static_cast<std::uint32_t>(reference.y) & ~low;
    out.reserve(out.size() + std::min<std::uint32_t>(count, 1024));
    for (std::uint32_t i = 0; i < count; ++i) {
        x += (decode(data, RoadGraphData::XDelta, bits) - kBias) << shift;
        y += (decode(data, RoadGraphData::YDelta, bits) - kBias) << shift;
        Point p{};
        p.x = static_cast<std::int32_t>(x);
        p.y = static_cast<std::int32_t>(y);
        out.push_back(p);
    }
    return count;
}

// An edge details' list of extra values, each behind a set bit and width
// bits wide; kept in keep unless it is null.  True where the list has any.
inline bool readExtraEdgeList(os::BitReader& bits, std::uint32_t width, std::vector<std::uint32_t>* keep) {
    bool any = false;
    while (takeBit(bits)) {
        const std::uint32_t value = take(bits, width);
        any = true;
        if (keep != nullptr) keep->push_back(value);
    }
    return any;
}

// The info of edge from its details read with texts (the class value is
// the layout's to give).  The junction values swap for an edge stored
// against its direction; bit 0 tells whether the edge heads its details'
// edge list.
inline void edgeInfoOfDetails(const EdgeRecord& edge, EdgeDetails& details, EdgeInfo& out) {
    out.attribute = details.attribute;
    const std::uint32_t p = details.packed;
    std::uint32_t ahead = (p >> 5) & 31u;
    std::uint32_t behind = (p >> 10) & 31u;
    if (edge.isReversed()) std::swap(ahead, behind);
    const bool firstListed = !details.edges.empty() && details.edges.front() == edge.edgeId;
    out.packed = static_cast<std::uint16_t>((ahead << 6) | (behind << 11) | (((p >> 1) & 15u) << 2) |
                                            ((p & 1u) << 1) | (firstListed ? 1u : 0u));
    out.nameB = details.nameB;
    out.nameA = details.nameA;
    out.nameBText = std::move(details.nameBText);
    out.nameAText = std::move(details.nameAText);
}

}  // namespace map::graphbits
