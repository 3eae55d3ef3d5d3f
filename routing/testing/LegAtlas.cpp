/*
 * Turns plain lists of nodes and roads, or the maps of a union atlas, into a fake atlas with one
 * road graph per routing map. The road graphs are made first, because the atlas's maps need the
 * edge indices those graphs assign. The atlas then gets plain pointers to graphs this object owns,
 * and the route state is built last, over the finished atlas. Global ids pair a map number with a
 * local index, and the same pairing names junction members.
 */
#include "routing/testing/LegAtlas.h"

#include <algorithm>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/building/AtlasRouteState.h"

namespace routing::testing {

namespace {

// The fake atlas's form of a road: the same way both ways at one cost.
FakeAtlasEdge legTestAtlasEdge(const FakeRoadEdge& road) {
    FakeAtlasEdge edge;
    edge.from = road.from;
    edge.to = road.to;
    edge.cost = road.cost;
    edge.backCost = road.cost;
    edge.length = road.length;
    edge.along = road.along;
    edge.against = road.against;
    return edge;
}

}  // namespace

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
        fakeMap.routing = m.routing;
        fakeMap.alternatives = m.alternatives;
        // Every road has its own slot at each of its nodes, so that the
        // searches tell apart the ways a node is reached (no turn tables:
        // turns cost nothing).
        std::vector<std::uint8_t> slots(m.nodes.size(), 0);
        for (const LegTestRoad& r : m.roads) {
            const std::uint32_t length = r.length != 0 ? r.length : r.cost;
            FakeRoadEdge edge;
            // Slots count from 1 at each node: with roads 0-1 and 1-2, node 1 has slot 1 for the
            // first and slot 2 for the second. The counter is one byte, so a node can take 255
            // road ends before it wraps.
            edge.slotAtStart = ++slots[r.from];
            edge.slotAtEnd = ++slots[r.to];
            edge.from = r.from;
            edge.to = r.to;
            edge.cost = r.cost;
            edge.length = length;
            edge.along = r.along;
            edge.against = r.against;
            graph.edges.push_back(edge);
            fakeMap.edges.push_back(legTestAtlasEdge(edge));
        }
        // The graph is moved away here, so the atlas's copies of its edges are taken in the loop
        // above.
        roads_.push_back(std::make_unique<FakeMapRoadGraph>(std::move(graph)));
        // The road graph orders its edges by end node: the atlas's map names
        // them alike.
        for (std::uint32_t i = 0; i < m.roads.size(); ++i)
            fakeMap.edgeIds.push_back(roads_.back()->edgeIndex(i));
        atlas.maps.push_back(std::move(fakeMap));
    }
    for (const LegTestJunction& j : junctions) {
        FakeJunction junction;
        for (const auto& [map, node] : j.members) {
            junction.members.push_back(
                app::RoutingGraph::makeElementId(static_cast<std::int32_t>(map), node));
            // Each member overwrites the point, so the junction lies at its last member's node. It
            // is read from the argument because the fake maps have already been moved into the
            // atlas.
            junction.point = maps[map].nodes[node];
        }
        atlas.junctions.push_back(std::move(junction));
    }
    fake_ = std::make_unique<FakeAtlas>(std::move(atlas));
    for (std::uint32_t n = 0; n < roads_.size(); ++n) fake_->setRoadGraph(n, roads_[n].get());
    state_ = std::make_unique<multimap::AtlasRouteState>(*fake_);
}

LegTestAtlas::LegTestAtlas(const UnionAtlas& atlas) {
    // Maps are indexed by their own number, so the table reaches up to the highest: numbers 0 and
    // 2 give three entries. Entry 1 then has no routing and null graphs, and road(1) must not be
    // called.
    std::int32_t count = 0;
    for (const UnionAtlasMap& m : atlas.maps) count = std::max(count, m.number + 1);
    FakeAtlasDescription description;
    description.maps.resize(static_cast<std::size_t>(count));
    for (FakeAtlasMap& m : description.maps) m.routing = false;
    roads_.resize(description.maps.size());
    forbidding_.resize(description.maps.size());
    for (const UnionAtlasMap& m : atlas.maps) {
        const auto n = static_cast<std::size_t>(m.number);
        roads_[n] = std::make_unique<FakeMapRoadGraph>(m.graph);
        // The wrapper refers to the graph in roads_[n], which therefore has to exist first. The
        // atlas gets the wrapper, while road() hands out the graph beneath it.
        forbidding_[n] = std::make_unique<ForbiddingRoadGraph>(*roads_[n]);
        FakeAtlasMap& fakeMap = description.maps[n];
        fakeMap.routing = true;
        for (const FakeRoadNode& node : m.graph.nodes) fakeMap.nodes.push_back(node.point);
        for (std::uint32_t i = 0; i < m.graph.edges.size(); ++i) {
            fakeMap.edges.push_back(legTestAtlasEdge(m.graph.edges[i]));
            fakeMap.edgeIds.push_back(roads_[n]->edgeIndex(i));
        }
        for (const FakeJunction& j : atlas.junctions) {
            for (const std::uint32_t member : j.members) {
                // Junction members are global ids, so each is split into map number and local
                // node, and only the nodes of this map become its border nodes.
                std::int32_t map = -1;
                const std::uint32_t local = app::RoutingGraph::decodeElementId(member, map);
                if (map == m.number) fakeMap.borderNodes.push_back(local);
            }
        }
    }
    description.junctions = atlas.junctions;
    fake_ = std::make_unique<FakeAtlas>(std::move(description));
    for (std::uint32_t n = 0; n < forbidding_.size(); ++n) {
        // Numbers without a map have no graph to set.
        if (forbidding_[n] != nullptr) fake_->setRoadGraph(n, forbidding_[n].get());
    }
    state_ = std::make_unique<multimap::AtlasRouteState>(*fake_);
}

// Defined here because the header only declares AtlasRouteState, and deleting it needs the full
// type. Members are destroyed in reverse order, so the state goes before the atlas, and the atlas
// before the graphs it points to.
LegTestAtlas::~LegTestAtlas() = default;

std::uint32_t LegTestAtlas::road(std::uint32_t map, std::uint32_t i) const {
    // Here i is the road's place in the given list, which localRoad translates into the graph's
    // own edge index. Nodes keep their given order, so node() uses i as it is.
    return app::RoutingGraph::makeElementId(static_cast<std::int32_t>(map), localRoad(map, i));
}

std::uint32_t LegTestAtlas::node(std::uint32_t map, std::uint32_t i) const {
    return app::RoutingGraph::makeElementId(static_cast<std::int32_t>(map), i);
}

LegTestRow LegTestAtlas::rowMaps(std::uint32_t maps, const std::vector<std::uint32_t>& costs,
                                 std::int32_t spacing) {
    const auto roads = static_cast<std::uint32_t>(costs.size());
    LegTestRow row;
    for (std::uint32_t k = 0; k < maps; ++k) {
        LegTestMap m;
        for (std::uint32_t i = 0; i <= roads; ++i)
            m.nodes.push_back(os::Point{static_cast<std::int32_t>(k * roads + i) * spacing, 0});
        for (std::uint32_t i = 0; i < roads; ++i) m.roads.push_back(LegTestRoad{i, i + 1, costs[i]});
        if (k > 0) m.borderNodes.push_back(0);
        if (k + 1 < maps) {
            m.borderNodes.push_back(roads);
            row.junctions.push_back(LegTestJunction{{{k, roads}, {k + 1, 0}}});
        }
        row.maps.push_back(std::move(m));
    }
    return row;
}

std::unique_ptr<LegTestAtlas> LegTestAtlas::row(std::uint32_t maps, const std::vector<std::uint32_t>& costs,
                                                std::int32_t spacing) {
    LegTestRow r = rowMaps(maps, costs, spacing);
    return std::make_unique<LegTestAtlas>(std::move(r.maps), std::move(r.junctions));
}

}  // namespace routing::testing
