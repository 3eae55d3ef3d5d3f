// The spatial index of a road graph comes from a map file: whatever its
// header and tree hold, the area query and the nearest search (start and
// every following batch, with and without a limit) must end in answers or
// the map format error, never a crash, an endless walk or an unbounded
// allocation.
//
// Input: 8 bytes of query (x and y of the point, little-endian int16 each,
// the rectangle's half size as uint16, the limit in metres as uint16, 0 for
// none), then the index section.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "routing/graph/RoadSpatialIndexFile.h"

namespace {

constexpr std::size_t kQueryBytes = 8;
// Batches asked of one nearest search: more than any seed holds.
constexpr int kBatches = 4096;

std::int32_t int16At(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void search(const std::uint8_t* data, std::size_t size) {
    const os::Point point{int16At(data), int16At(data + 2)};
    const std::int32_t half = static_cast<std::uint16_t>(data[4] | (data[5] << 8));
    const float limit = static_cast<float>(data[6] | (data[7] << 8));
    os::CMemoryInputStream stream(data + kQueryBytes, static_cast<std::uint32_t>(size - kQueryBytes));
    routing::SpatialIndex index(stream);
    std::vector<std::uint32_t> ids;
    routing::SpatialQuery rect(os::Rect(point.x - half, point.y - half, point.x + half, point.y + half));
    index.queryArea(stream, rect, ids);
    ids.clear();
    index.nearestStart(stream, point, 0x8000, ids);
    for (int i = 0; i < kBatches && index.topKey() < 4294967296.0f; ++i) {
        ids.clear();
        index.nearestNext(stream, limit, ids);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kQueryBytes) return 0;
    try {
        search(data, size);
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
