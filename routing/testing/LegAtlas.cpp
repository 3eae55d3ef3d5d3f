#include "routing/testing/LegAtlas.h"

#include <utility>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/AtlasRouteState.h"

namespace routing::testing {

LegTestAtlas::LegTestAtlas(std::vector<LegTestMap> maps, std::vector<LegTestJunction> junctions,
                           std::vector<multimap::AtlasMapDescription> descriptions) {
    FakeAtlasDescription atlas;
    atlas.descriptions = std::move(descriptions);
    for (const LegTestMap& m : maps) {
        FakeRoadGraphDescription graph;
        for (const os::Point& p : m.nodes) {
            FakeRoadNode node;
            node.point = p;
            graph.nodes.push_back(node);
        }
        FakeAtlasMap fakeMap;
        fakeMap.nodes = m.nodes;
        fakeMap.borderNodes = m.borderNodes;
        fakeMap.filePath = m.filePath;
        fakeMap.priority = m.priority;
        for (const LegTestRoad& r : m.roads) {
            const std::uint32_t length = r.length != 0 ? r.length : r.cost;
            FakeRoadEdge edge;
            edge.from = r.from;
            edge.to = r.to;
            edge.cost = r.cost;
            edge.length = length;
            edge.along = r.along;
            edge.against = r.against;
            graph.edges.push_back(edge);
            FakeAtlasEdge atlasEdge;
            atlasEdge.from = r.from;
            atlasEdge.to = r.to;
            atlasEdge.cost = r.cost;
            atlasEdge.backCost = r.cost;
            atlasEdge.length = length;
            atlasEdge.along = r.along;
            atlasEdge.against = r.against;
            fakeMap.edges.push_back(atlasEdge);
        }
        roads_.push_back(std::make_unique<FakeMapRoadGraph>(std::move(graph)));
        // The road graph orders its edges by end node: the atlas's map names
        // them alike.
        for (std::uint32_t i = 0; i < m.roads.size(); ++i) fakeMap.edgeIds.push_back(roads_.back()->edgeIndex(i));
        atlas.maps.push_back(std::move(fakeMap));
    }
    for (const LegTestJunction& j : junctions) {
        FakeJunction junction;
        for (const auto& [map, node] : j.members) {
            junction.members.push_back(app::RoutingGraph::makeElementId(static_cast<std::int32_t>(map), node));
            junction.point = maps[map].nodes[node];
        }
        atlas.junctions.push_back(std::move(junction));
    }
    fake_ = std::make_unique<FakeAtlas>(std::move(atlas));
    for (std::uint32_t n = 0; n < roads_.size(); ++n) fake_->setRoadGraph(n, roads_[n].get());
    state_ = std::make_unique<multimap::AtlasRouteState>(*fake_);
}

LegTestAtlas::~LegTestAtlas() = default;

std::uint32_t LegTestAtlas::road(std::uint32_t map, std::uint32_t i) const {
    return app::RoutingGraph::makeElementId(static_cast<std::int32_t>(map), localRoad(map, i));
}

std::uint32_t LegTestAtlas::node(std::uint32_t map, std::uint32_t i) const {
    return app::RoutingGraph::makeElementId(static_cast<std::int32_t>(map), i);
}

std::unique_ptr<LegTestAtlas> LegTestAtlas::row(std::uint32_t maps, const std::vector<std::uint32_t>& costs,
                                                std::int32_t spacing) {
    const auto roads = static_cast<std::uint32_t>(costs.size());
    std::vector<LegTestMap> list;
    std::vector<LegTestJunction> junctions;
    for (std::uint32_t k = 0; k < maps; ++k) {
        LegTestMap m;
        for (std::uint32_t i = 0; i <= roads; ++i)
            m.nodes.push_back(os::Point{static_cast<std::int32_t>(k * roads + i) * spacing, 0});
        for (std::uint32_t i = 0; i < roads; ++i) m.roads.push_back(LegTestRoad{i, i + 1, costs[i]});
        if (k > 0) m.borderNodes.push_back(0);
        if (k + 1 < maps) {
            m.borderNodes.push_back(roads);
            junctions.push_back(LegTestJunction{{{k, roads}, {k + 1, 0}}});
        }
        list.push_back(std::move(m));
    }
    return std::make_unique<LegTestAtlas>(std::move(list), std::move(junctions));
}

}  // namespace routing::testing
