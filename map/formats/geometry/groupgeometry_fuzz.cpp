// The geometry of group-section objects comes from map files: any bytes must
// decode or end in the data error, never write past the point or index
// buffers, loop without end or allocate without bound.
//
// Input: a header of kHeader bytes, the coders' table block, then the data.
//   byte 0  bit 0 heights, bit 1 the first part absolute, bit 2 refinements
//           appended (else inserted), bits 3-7 the shift
//   byte 1  bits 0-2 refinements per part, bits 3-7 where the second part
//           takes the first part's shared edge (31: none)
//   bytes 2-3 the table block's length (u16)
//
// The data is read as one object would be: a triangulated first part with
// its refinements, a second part that takes its shared edge, the same part
// measured, a thick segment decoded and anchored, and two trailer records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/system/Exception.h"
#include "map/formats/geometry/GroupGeometry.h"
#include "map/testing/GeometryCoderSet.h"

namespace {

constexpr std::size_t kHeader = 4;
constexpr std::uint16_t kCapacity = 96;

void guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const os::IOException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const bool heights = data[0] & 1;
    const bool absolute = data[0] & 2;
    const bool append = data[0] & 4;
    const std::uint8_t shift = data[0] >> 3;
    const std::uint16_t refinements = data[1] & 7;
    const std::int16_t insertAt = (data[1] >> 3) == 31 ? -1 : static_cast<std::int16_t>(data[1] >> 3);
    const std::size_t tableBytes = std::min<std::size_t>(data[2] | (data[3] << 8), size - kHeader);
    map::testing::BitInput tables({data + kHeader, data + kHeader + tableBytes});
    map::testing::BitInput input({data + kHeader + tableBytes, data + size});
    map::testing::GeometryCoderSet set;
    try {
        set.load(*tables.bits, heights);
    } catch (const os::IOException&) {
        return 0;
    }
    set.coders.trailerValueWidth = static_cast<std::uint8_t>(1 + (data[1] & 31));
    const map::GeometryCoders& coders = set.coders;
    os::BitReader& bits = *input.bits;

    std::vector<std::int32_t> points(std::size_t(kCapacity) * 3);
    std::vector<std::uint16_t> batch(3u * kCapacity);
    map::SectionDrawState cell{};
    map::MapDecodeContext ctx;
    ctx.shift = shift;
    ctx.points = points.data();
    ctx.capacity = kCapacity;
    ctx.cell = &cell;
    ctx.nextEdge = 1;

    std::uint16_t v = 0;
    guarded([&] {
        v = map::decodePart(ctx, coders, bits, {absolute, heights});
        std::uint32_t count = map::readTriangulation(ctx, coders, bits, v, append);
        if (append) {
            std::copy(ctx.indices.data(), ctx.indices.data() + count, batch.begin());
            std::uint16_t vertices = v;
            map::appendRefinements(ctx, coders, bits, 0, v, 0, refinements, heights, batch.data(),
                                   std::uint32_t(batch.size()), count, vertices);
        } else {
            map::insertRefinements(ctx, coders, bits, 0, v, refinements, heights, true);
        }
    });
    guarded([&] {
        ctx.partIndex = 1;
        ctx.insertAt = insertAt;
        ctx.nextEdge = -1;
        const std::uint16_t n = map::decodePart(ctx, coders, bits, {false, heights});
        map::skipTriangulation(coders, bits, n);
        map::skipRefinements(coders, bits, refinements, true);
    });
    guarded([&] {
        os::Point3 anchor;
        map::measurePart(ctx, coders, bits,
                         {static_cast<std::uint16_t>(refinements + 1), false, true, 0, false}, anchor);
    });
    guarded([&] {
        ctx.insertAt = -1;
        map::decodeThickSegment(ctx, coders, bits, absolute, heights, kCapacity - 4);
        (void)map::thickSegmentAnchor(ctx, coders, bits, false, true);
    });
    guarded([&] {
        for (int r = 0; r < 2; ++r) {
            map::TrailerRecord record;
            map::readTrailerRecord(coders, bits, {r == 1, 1, 2}, record);
            map::skipTrailerEntries(coders, bits, record.entryCount);
        }
    });
    return 0;
}
