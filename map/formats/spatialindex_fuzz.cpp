// Spatial indexes come from map files: any bytes must give records, nothing
// or the map format error, never a read outside the data, an endless walk or
// a huge allocation.
//
// Input: a header of kHeader bytes, then the index section.
//   byte 0     bit 0 a version byte, bit 1 default grid variant 1,
//              bits 2-7 the query level above 11 (mod 27)
//   bytes 1-4  a type range: low code (u16), length (u16, up to 0xFFF
//              counted: a longer range only costs time); length 0: no type set
//   bytes 5-12 a query rectangle as four signed 16-bit values, scaled by 2^16
//   bytes 13-14 a record filter size (u16; 0: no filter); every third id passes
//
// Each input opens the index and runs a rectangle query with a refinement, a
// visible-area query, a nearest query and two callback enumerations, then
// releases the index's memory and queries once more.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/collections/BitSet.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/SpatialIndex.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/PlainRenderContext.h"
#include "map/testing/TypeCodeRanges.h"

namespace {

constexpr std::size_t kHeader = 15;
// Bounds the records each query may deliver, so that a valid index of many
// records does not make one input slow.
constexpr std::uint32_t kRecords = 4096;

class Count : public map::SearchCallback {
public:
    std::uint32_t n = 0;
    void onRecord(std::uint32_t, std::int32_t, void*, std::uint8_t) override { ++n; }
};

void drain(map::SpatialIndex& index, bool stayInNode) {
    std::uint32_t id;
    for (std::uint32_t i = 0; i < kRecords && index.nextRecord(id, stayInNode); ++i) {
    }
}

void queries(map::SpatialIndex& index, int level, const os::Rect& rect, const os::BitSet* filter,
             map::ObjectTypeSet* types) {
    index.queryRect(rect, level, filter);
    std::uint32_t id;
    for (int i = 0; i < 8 && index.nextRecord(id, false); ++i) {
    }
    // Inside the first: a refinement.
    const std::int64_t w = (static_cast<std::int64_t>(rect.x1) - rect.x0) / 4;
    const std::int64_t h = (static_cast<std::int64_t>(rect.y1) - rect.y0) / 4;
    const os::Rect inner(static_cast<std::int32_t>(rect.x0 + w), static_cast<std::int32_t>(rect.y0 + h),
                         static_cast<std::int32_t>(rect.x1 - w), static_cast<std::int32_t>(rect.y1 - h));
    index.queryRect(inner, level, filter);
    drain(index, false);
    index.finish();

    map::testing::PlainRenderContext context;
    context.view.visible = rect;
    index.queryVisible(context, level, filter, types);
    for (int n = 0; n < 64 && index.nextNode(); ++n) {
        drain(index, true);
        if (n == 32) index.skipNode();
    }
    index.finish();

    index.queryNearest(os::Point{rect.x0 / 2 + rect.x1 / 2, rect.y0 / 2 + rect.y1 / 2}, filter, types);
    for (int n = 0; n < 64 && index.nextNode(); ++n) drain(index, true);
    index.finish();

    os::BitSet groups;
    Count count;
    index.forEachRecord(rect, level, types, groups, filter, 0, 0, nullptr, count);
    index.forEachRecord(inner, level, types, groups, filter, 0, 0, nullptr, count);
}

std::int32_t coordinate(const std::uint8_t* b) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>(b[0] | b[1] << 8)) * 65536;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::uint8_t settings = data[0];
    const int level = 11 + (settings >> 2) % 27;
    const std::uint32_t low = data[1] | data[2] << 8;
    const std::uint32_t length = (data[3] | data[4] << 8) & 0xFFF;
    map::ObjectTypeSet range = map::testing::typeCodes({{0, low, low + length}});
    map::ObjectTypeSet* types = length ? &range : nullptr;
    std::int32_t x0 = coordinate(data + 5), y0 = coordinate(data + 7);
    std::int32_t x1 = coordinate(data + 9), y1 = coordinate(data + 11);
    const os::Rect rect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    const std::uint32_t filterSize = data[13] | data[14] << 8;
    os::BitSet filter;
    if (filterSize) {
        filter = os::BitSet::create(filterSize);
        for (std::uint32_t i = 0; i < filterSize; i += 3) filter.set(i, true);
    }
    map::testing::BorrowedSource source(data, size);
    map::SpatialIndex index;
    try {
        index.open(&source, kHeader, 0, (settings & 1) != 0, (settings >> 1) & 1);
        queries(index, level, rect, filterSize ? &filter : nullptr, types);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    try {
        index.releaseMemory(0xFFFFFFFFu);
        index.queryRect(rect, level, nullptr);
        drain(index, false);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
