#include "map/testing/TestStreetGrid.h"

#include <memory>
#include <utility>

#include "base/streams/Stream.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoadSpatialIndex.h"

namespace map::testing {

namespace {

TestStreetGrid* g_grid = nullptr;

class Reader : public StreetGridReader {
public:
    explicit Reader(std::unique_ptr<os::InputStream> stream) : stream_(std::move(stream)) {}
    void query(const os::Point& point, std::int32_t cosine, std::vector<std::uint64_t>& out) override {
        g_grid->queries.push_back({point, cosine});
        out.insert(out.end(), g_grid->offsets.begin(), g_grid->offsets.end());
    }

private:
    std::unique_ptr<os::InputStream> stream_;
};

std::unique_ptr<StreetGridReader> make(RoadGraphData&, std::unique_ptr<os::InputStream> stream) {
    ++g_grid->created;
    return std::make_unique<Reader>(std::move(stream));
}

}  // namespace

TestStreetGrid::TestStreetGrid(std::vector<std::uint64_t> o) : offsets(std::move(o)) {
    g_grid = this;
    StreetGridReader::setFactory(&make);
}

TestStreetGrid::~TestStreetGrid() {
    StreetGridReader::setFactory(nullptr);
    g_grid = nullptr;
}

std::vector<std::uint64_t> TestStreetGrid::everyEdge(MapGraphSection& section) {
    std::vector<std::uint64_t> out;
    EdgeRecord edge;
    for (std::uint32_t e = 0; e < section.edgeCount(); ++e)
        out.push_back(section.edgeGeometryOffset(section.readEdge(e, edge)));
    return out;
}

}  // namespace map::testing
