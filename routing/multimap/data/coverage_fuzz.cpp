// Coverage polygons come from atlas indexes: whatever a map entry and the
// index bytes hold, reading a map's polygons and asking whether they cover
// a point and how far they are must end within the data, never crash, walk
// without end or allocate more points than the data has bits.
//
// Input: an 88-byte map entry as the index stores it (its outline fields
// give the polygons), then the index bytes the outline position points
// into.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/AtlasMapTable.h"
#include "routing/multimap/data/AtlasRouting.h"

namespace {

using routing::multimap::MapViewRecord;

// A source whose only data is the fuzzed bytes.
class CoverageFuzzSource final : public routing::multimap::AtlasRoutingSource {
public:
    CoverageFuzzSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint32_t mapCount() override { return 0; }
    MapViewRecord viewRecord(std::uint32_t) override { return {}; }
    std::uint32_t featureValue(std::uint32_t, const app::RouteOptions&) override { return 0; }
    routing::multimap::RoutingMapOperations* openMap(std::uint32_t, std::uint32_t, std::uint32_t,
                                                     std::uint32_t) override {
        return nullptr;
    }
    std::uint32_t routingFlags() override { return 0; }
    std::uint32_t routingValue() override { return 0; }
    std::uint32_t junctionTablePosition() override { return 0; }
    std::unique_ptr<map::JunctionTable> createJunctionTable() override { return nullptr; }
    std::unique_ptr<os::InputStream> openCoverageData() override {
        return std::make_unique<os::CMemoryInputStream>(data_, static_cast<std::uint32_t>(size_));
    }
    void releaseOpenFlags(std::uint32_t) override {}
    void mapDescriptions(std::vector<routing::multimap::AtlasMapDescription>&) override {}
    os::String mapFilePath(std::uint32_t) override { return {}; }
    std::uint32_t indexVersion() override { return 0; }
    void overviewLocation(routing::multimap::OverviewLocation&) override {}
    routing::multimap::OverviewFiles* overviewFiles() override { return nullptr; }
    map::TGraph* graphFile() override { return nullptr; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kEntry = map::AtlasIndexEntry::kSize;
    if (size < kEntry) return 0;
    const map::AtlasIndexEntry entry = map::AtlasIndexEntry::decode(data, kEntry);
    const std::uint8_t* bytes = data + kEntry;
    const std::size_t length = size - kEntry;

    map::AtlasMapState state;
    state.fill(entry);
    MapViewRecord record = routing::multimap::viewRecordOf(state);
    // Whatever the flags say: the walk is what is fuzzed.
    record.routing = true;

    os::CMemoryInputStream stream(bytes, static_cast<std::uint32_t>(length));
    routing::multimap::CoveragePolygonReader reader(stream, record);
    std::vector<os::Point> points;
    std::uint64_t total = 0;
    std::uint32_t polygons = 0;
    os::Point inside{record.bounds.x0, record.bounds.y0};
    while (reader.next(points)) {
        total += points.size();
        if (++polygons > record.coverage.count) std::abort();
        if (!points.empty()) inside = points.front();
    }
    // Every point was paid for by at least one bit of the data.
    if (total > std::uint64_t{length} * 8) std::abort();

    CoverageFuzzSource source(bytes, length);
    routing::multimap::AtlasRouting routing(source);
    std::uint32_t polygon = 0;
    std::uint64_t crossing = 0;
    const os::Point middle{static_cast<std::int32_t>((std::int64_t{record.bounds.x0} + record.bounds.x1) / 2),
                           static_cast<std::int32_t>((std::int64_t{record.bounds.y0} + record.bounds.y1) /
                                                     2)};
    for (const os::Point& p : {inside, middle}) {
        if (routing.coverageHasPoint(record, p, &polygon, &crossing) && polygon >= record.coverage.count &&
            record.coverage.present())
            std::abort();
        (void)routing.coverageDistance(record, p, 500.0f);
    }
    return 0;
}
