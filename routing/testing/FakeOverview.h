// The overview of a fake atlas, written as an atlas file below format 70
// holds it: the routing data directory at byte 16, one overview tile per
// map behind it (made from the map's road graph: its junction members,
// what crossing the map between two of them costs with turns paid, and
// which members each road element reaches), then one node group per
// junction of the atlas.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/testing/BorrowedSource.h"
#include "mapwriter/OverviewTileWriter.h"
#include "routing/multimap/data/OverviewGraphData.h"

namespace routing::multimap {
class AtlasRouteState;
}

namespace routing::testing {

class FakeAtlas;

class FakeOverviewFiles final : public multimap::OverviewFiles {
public:
    static constexpr std::uint32_t kDirectory = 16;

    explicit FakeOverviewFiles(std::vector<std::uint8_t> bytes, const multimap::OverviewLocation& location);
    os::StreamSource& atlasFile() override { return source_; }
    std::unique_ptr<os::StreamSource> mapFile(std::int32_t, std::uint64_t&) override { return nullptr; }

    const multimap::OverviewLocation location;

private:
    std::vector<std::uint8_t> bytes_;
    map::testing::BorrowedSource source_;
};

// The tile plan of map n of the atlas, from the road graph set for it (no
// members without one).
map::writer::OverviewTilePlan fakeOverviewPlan(FakeAtlas& atlas, std::uint32_t n);

std::unique_ptr<FakeOverviewFiles> writeFakeOverview(FakeAtlas& atlas);

// Writes the atlas's overview and installs it in the state.
void installFakeOverview(FakeAtlas& atlas, multimap::AtlasRouteState& state);

}  // namespace routing::testing
