/*
 * Builds an atlas file image in memory for the overview reader. Each map's road graph is searched
 * from and toward its junction members, and the results become a tile plan that the map writer
 * encodes. The tiles are laid out behind the routing directory in map order, followed by the node
 * groups, with positions counted from the start of one byte vector. The finished object owns that
 * vector and goes to the route state with the location of its parts.
 */
#include "routing/testing/FakeOverview.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "mapwriter/OverviewDataWriter.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/InMapCost.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/testing/FakeAtlas.h"

namespace routing::testing {

namespace {

// Below the tile's 24-bit cost and length fields.
constexpr std::uint32_t kFakeOverviewCostLimit = 1u << 24;

}  // namespace

// source_ is given a pointer into bytes_, so bytes_ has to be initialised first. The order of the
// two member declarations decides that, not the order of this list.
FakeOverviewFiles::FakeOverviewFiles(std::vector<std::uint8_t> bytes, const multimap::OverviewLocation& where)
    : location(where), bytes_(std::move(bytes)), source_(bytes_.data(), bytes_.size()) {}

map::writer::OverviewTilePlan fakeOverviewPlan(FakeAtlas& atlas, std::uint32_t n) {
    map::writer::OverviewTilePlan plan;
    multimap::MapRoadGraph* roads = atlas.map(n).routingGraph(nullptr);
    if (roads == nullptr) return plan;
    // The set drops repeats of a member that several junctions name and keeps the ids ascending.
    // Crossings and elements below refer to members by their position in this order, not by node
    // id.
    std::set<std::uint32_t> members;
    for (const FakeJunction& junction : atlas.description().junctions)
        for (const std::uint32_t member : junction.members)
            if (app::RoutingGraph::mapOfElementId(member) == static_cast<std::int32_t>(n))
                members.insert(app::ElementId(member).localId());
    plan.members.assign(members.begin(), members.end());

    multimap::CachedRoutingGraph cache;
    multimap::MapSearchGraph graph(*roads, static_cast<std::int32_t>(n), cache);
    const auto count = static_cast<std::uint32_t>(plan.members.size());
    // Per member: the nodes it reaches and those that reach it.
    std::vector<multimap::InMapCosts> from(count);
    std::vector<multimap::InMapCosts> toward(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::vector<multimap::InMapSource> at = {multimap::InMapSource{plan.members[i], 0}};
        multimap::inMapSearch(graph, 0, at, nullptr, from[i]);
        multimap::inMapSearch(graph, 1, at, nullptr, toward[i]);
        for (std::uint32_t j = 0; j < count; ++j) {
            const auto reached = from[i].find(plan.members[j]);
            // A member that i cannot reach gives no crossing, and neither does a cost of 16777216
            // or more. The cost fills both of the last two fields, so one check covers them.
            if (j == i || reached == from[i].end() || reached->second >= kFakeOverviewCostLimit) continue;
            plan.crossings.push_back({i, j, reached->second, reached->second});
        }
    }
    for (std::uint32_t e = 0; e < roads->edgeCount(); ++e) {
        multimap::EdgeRecord record;
        if (!graph.elementRecord(e, record)) continue;
        map::writer::OverviewTilePlan::Element element;
        element.element = e;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Either end node counts, whatever direction the element is open in. toward[i] holds
            // the nodes that get to member i, so a hit there puts i in reached; a hit in from[i]
            // puts it in reaching.
            const auto touches = [&](const multimap::InMapCosts& costs) {
                return costs.count(record.startNode()) != 0 || costs.count(record.endNode()) != 0;
            };
            if (touches(toward[i])) element.reached.push_back(i);
            if (touches(from[i])) element.reaching.push_back(i);
        }
        plan.elements.push_back(std::move(element));
    }
    return plan;
}

std::unique_ptr<FakeOverviewFiles> writeFakeOverview(FakeAtlas& atlas) {
    const std::uint32_t mapCount = atlas.mapCount();
    std::vector<std::vector<std::uint8_t>> tiles;
    for (std::uint32_t n = 0; n < mapCount; ++n)
        tiles.push_back(
            map::writer::writeRoutingTile(map::writer::overviewTileDescription(fakeOverviewPlan(atlas, n)))
                .bytes);
    map::writer::RoutingDirectoryDescription directory;
    // Any base will do; one that is not 0 shows that the reader takes it.
    directory.base = 0x40;
    // The tiles start behind the directory, counted as 4 bytes plus 8 per map. With two maps the
    // first tile is at 16 + 4 + 16 = 36, and if it is 100 bytes long the second is at 136.
    std::uint32_t at = FakeOverviewFiles::kDirectory + 4 + 8 * mapCount;
    for (const std::vector<std::uint8_t>& tile : tiles) {
        directory.positions.push_back(at);
        at += static_cast<std::uint32_t>(tile.size());
    }
    std::vector<std::uint8_t> bytes(FakeOverviewFiles::kDirectory, 0);
    const std::vector<std::uint8_t> written =
        map::writer::writeRoutingDirectory(directory, FakeOverviewFiles::kDirectory);
    bytes.insert(bytes.end(), written.begin(), written.end());
    for (const std::vector<std::uint8_t>& tile : tiles) bytes.insert(bytes.end(), tile.begin(), tile.end());
    multimap::OverviewLocation location;
    location.formatVersion = 60;
    location.directoryPosition = FakeOverviewFiles::kDirectory;
    // Taken before the groups are appended, so the size so far is where they start.
    location.nodePosition = static_cast<std::uint32_t>(bytes.size());
    map::writer::OverviewNodeDescription nodes;
    for (const FakeJunction& junction : atlas.description().junctions)
        nodes.groups.push_back({junction.members, std::nullopt});
    const std::vector<std::uint8_t> groups = map::writer::writeOverviewNodes(nodes);
    bytes.insert(bytes.end(), groups.begin(), groups.end());
    return std::make_unique<FakeOverviewFiles>(std::move(bytes), location);
}

void installFakeOverview(FakeAtlas& atlas, multimap::AtlasRouteState& state) {
    std::unique_ptr<FakeOverviewFiles> files = writeFakeOverview(atlas);
    // Copied out before files is moved from, because files is null afterwards.
    const multimap::OverviewLocation location = files->location;
    state.setOverview(std::move(files), location);
}

}  // namespace routing::testing
