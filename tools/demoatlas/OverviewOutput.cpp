/*
 * Turns a town's road graph into a routing tile between its border nodes and places such tiles in
 * an atlas. Two stages run at different times: appendOverviewTile extends a routing map's bytes
 * and returns the tile's offset and border nodes, and appendOverviewData later extends the
 * finished index file. Between them the border nodes need their map numbers, because
 * overviewNodeGroups builds element ids from them. The stages share no state beyond the values the
 * caller passes on.
 */
#include "tools/demoatlas/OverviewOutput.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <stdexcept>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "mapwriter/OverviewDataWriter.h"
#include "mapwriter/OverviewTileWriter.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RegionRoutes.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace map::demo {

namespace {

constexpr std::uint32_t kNoTile = 0xFFFFFFFFu;
// As the largest value it loses each comparison in the search, so the first way found to a node
// replaces it.
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();

// A car's way out of a node inside the town: the node reached and its
// length.
struct OverviewStep {
    std::uint32_t to = 0;
    std::uint32_t length = 0;
};

// Indexed by the town's own node numbers. A one-way road gives one step and a two-way road gives
// one at each end; roads closed to cars give none, so searches over the result cannot use them.
std::vector<std::vector<OverviewStep>> carSteps(const Model& model, const TownGraph& town) {
    std::vector<std::vector<OverviewStep>> out(town.modelNodes.size());
    for (const GraphEdge& e : town.edges) {
        if (!carsMayUse(model.roads[e.road].kind)) continue;
        if (e.forward) out[e.from].push_back({e.to, e.length});
        if (e.backward) out[e.to].push_back({e.from, e.length});
    }
    return out;
}

// The least length of the steps from node start to every node.
std::vector<std::uint32_t> leastLengthFrom(const std::vector<std::vector<OverviewStep>>& steps,
                                           std::uint32_t start) {
    std::vector<std::uint32_t> best(steps.size(), kUnreached);
    using Entry = std::pair<std::uint32_t, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    best[start] = 0;
    open.push({0, start});
    while (!open.empty()) {
        const auto [cost, node] = open.top();
        open.pop();
        // The queue has no decrease-key, so outdated entries stay in it. A node pushed at 9 and
        // then at 7 is expanded at 7; when the 9 comes up it no longer equals best and is dropped.
        if (cost != best[node]) continue;
        for (const OverviewStep& s : steps[node]) {
            const std::uint32_t reached = cost + s.length;
            // Equal lengths are dropped too, so a push happens only on a strict gain and steps of
            // length 0 cannot keep the loop going.
            if (reached >= best[s.to]) continue;
            best[s.to] = reached;
            open.push({reached, s.to});
        }
    }
    return best;
}

void putOverviewWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Low byte first whatever the host's byte order: 40 becomes 28 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void padToWord(std::vector<std::uint8_t>& bytes) {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
}

// The same steps taken backward: from a node to the nodes it is reached
// from.
std::vector<std::vector<OverviewStep>> reversedSteps(const std::vector<std::vector<OverviewStep>>& steps) {
    // Searching these steps from a border node yields the length from every node to it in one run,
    // instead of one run per starting node.
    std::vector<std::vector<OverviewStep>> out(steps.size());
    for (std::uint32_t n = 0; n < steps.size(); ++n)
        for (const OverviewStep& s : steps[n]) out[s.to].push_back({n, s.length});
    return out;
}

}  // namespace

MapBorderNodes townBorderNodes(const TownGraph& town, std::int32_t mapNumber) {
    MapBorderNodes out;
    out.mapNumber = mapNumber;
    // The local id is the index in town.border, so the ids come out ascending, and localIds[i] and
    // atlasNodes[i] describe the same node.
    for (std::uint32_t n = 0; n < town.border.size(); ++n) {
        if (!town.border[n]) continue;
        out.localIds.push_back(n);
        out.atlasNodes.push_back(town.atlasNodes[n]);
    }
    return out;
}

map::writer::RoutingTileDescription townOverviewTile(const Model& model, const RoadGraph& graph,
                                                     const EdgeLists& carLists, std::uint32_t town) {
    if (town >= graph.towns.size()) throw std::invalid_argument("townOverviewTile: no such town");
    const TownGraph& g = graph.towns[town];
    const std::vector<std::uint32_t> border = townBorderNodes(g, -1).localIds;
    const std::vector<std::vector<OverviewStep>> steps = carSteps(model, g);
    // This graph is addressed by atlas node numbers, while steps and back use the town's own,
    // hence the lookups through g.atlasNodes below.
    const UnionStateGraph inTown(townEdgeLists(carLists, town));
    const std::vector<std::vector<OverviewStep>> back = reversedSteps(steps);
    map::writer::OverviewTilePlan plan;
    plan.members = border;
    // Per border node: the least lengths to the nodes it reaches and from
    // those that reach it; one search each way.
    std::vector<std::vector<std::uint32_t>> from;
    // toward[i][n] is the length from node n to border node i; from[i][n] is the opposite
    // direction.
    std::vector<std::vector<std::uint32_t>> toward;
    for (std::uint32_t i = 0; i < border.size(); ++i) {
        from.push_back(leastLengthFrom(steps, border[i]));
        toward.push_back(leastLengthFrom(back, border[i]));
        const std::vector<std::uint32_t> times = inTown.costsFrom(g.atlasNodes[border[i]]);
        for (std::uint32_t j = 0; j < border.size(); ++j) {
            const std::uint32_t time = times[g.atlasNodes[border[j]]];
            if (j == i || time == UnionStateGraph::kNoRoute) continue;
            // i and j are positions in border, not local ids. Length and time come from separate
            // searches, so they may belong to different ways: the shortest one and the fastest
            // one.
            plan.crossings.push_back({i, j, from[i][border[j]], time});
        }
    }
    for (std::uint32_t e = 0; e < g.edges.size(); ++e) {
        const GraphEdge& edge = g.edges[e];
        if (!carsMayUse(model.roads[edge.road].kind)) continue;
        map::writer::OverviewTilePlan::Element element;
        element.element = e;
        for (std::uint32_t i = 0; i < border.size(); ++i) {
            // One connected end is enough. For a one-way road from A to B, a border node reachable
            // from B alone still counts as reached.
            const auto touches = [&](const std::vector<std::uint32_t>& best) {
                return best[edge.from] != kUnreached || best[edge.to] != kUnreached;
            };
            if (touches(toward[i])) element.reached.push_back(i);
            if (touches(from[i])) element.reaching.push_back(i);
        }
        plan.elements.push_back(std::move(element));
    }
    return map::writer::overviewTileDescription(plan);
}

std::vector<std::vector<std::uint32_t>> overviewNodeGroups(const std::vector<MapBorderNodes>& maps) {
    // The ordered map makes the groups ascend by atlas node. If maps 0 and 1 both hold atlas node
    // 17, their two element ids form one group; a node held by a single map forms a group of one.
    std::map<std::uint32_t, std::vector<std::uint32_t>> byAtlasNode;
    for (const MapBorderNodes& m : maps)
        for (std::size_t i = 0; i < m.localIds.size() && i < m.atlasNodes.size(); ++i)
            byAtlasNode[m.atlasNodes[i]].push_back(
                app::RoutingGraph::makeElementId(m.mapNumber, m.localIds[i]));
    std::vector<std::vector<std::uint32_t>> out;
    for (auto& [node, members] : byAtlasNode) out.push_back(std::move(members));
    return out;
}

MapOverviewPart appendOverviewTile(const Model& model, const RoadGraph& graph, const EdgeLists& carLists,
                                   std::uint32_t town, std::vector<std::uint8_t>& routingMap) {
    // Built before routingMap is touched: a bad town number throws here, leaving the bytes
    // unchanged and never reaching the towns[town] lookup below.
    const map::writer::WrittenRoutingTile tile =
        map::writer::writeRoutingTile(townOverviewTile(model, graph, carLists, town));
    // Must precede reading the size, so that the offset counts the padding: 150 bytes give offset
    // 152. The map's own bytes must already be present, since overviewIndexBytes takes offset 0 to
    // mean no tile.
    padToWord(routingMap);
    MapOverviewPart part;
    part.tileOffset = static_cast<std::uint32_t>(routingMap.size());
    routingMap.insert(routingMap.end(), tile.bytes.begin(), tile.bytes.end());
    part.border = townBorderNodes(graph.towns[town], -1);
    return part;
}

std::vector<std::uint8_t> overviewIndexBytes(const AtlasOverviewData& data, std::uint32_t indexSize,
                                             std::uint16_t formatVersion, OverviewPlacement& placement) {
    // mapCount sizes the directory and tileOffsets supplies the words behind it; unequal counts
    // would shift the node groups away from the computed layout.
    if (data.tileOffsets.size() != data.mapCount)
        throw std::invalid_argument("overviewIndexBytes: one tile offset per map");
    // The outer remainder turns 4 into 0 for an aligned size: 150 needs 2 bytes, 152 needs none.
    std::vector<std::uint8_t> out(static_cast<std::size_t>((4 - indexSize % 4) % 4), 0);
    const std::uint32_t directory = indexSize + static_cast<std::uint32_t>(out.size());
    // Skips the base word and 8 bytes per map. With the directory at 152 and two maps, the tile
    // words start at 152 + 4 + 16 = 172, and the entries point to 172 and 176.
    const std::uint32_t words = directory + 4 + 8 * data.mapCount;
    map::writer::RoutingDirectoryDescription d;
    // Any base will do; one that is not 0 shows that the reader takes it.
    d.base = 0x10;
    for (std::uint32_t n = 0; n < data.mapCount; ++n) d.positions.push_back(words + 4 * n);
    const std::vector<std::uint8_t> written = map::writer::writeRoutingDirectory(d, directory);
    out.insert(out.end(), written.begin(), written.end());
    for (const std::uint32_t offset : data.tileOffsets) putOverviewWord(out, offset == 0 ? kNoTile : offset);
    map::writer::OverviewNodeDescription nodes;
    for (const std::vector<std::uint32_t>& g : data.groups) nodes.groups.push_back({g, std::nullopt});
    // The version is only handed back in the placement; it does not enter the bytes.
    placement.formatVersion = formatVersion;
    placement.directoryPosition = directory;
    // Taken before the groups are appended, so it marks their first byte: 172 plus two tile words
    // gives 180.
    placement.nodePosition = indexSize + static_cast<std::uint32_t>(out.size());
    const std::vector<std::uint8_t> groups = map::writer::writeOverviewNodes(nodes);
    out.insert(out.end(), groups.begin(), groups.end());
    return out;
}

OverviewPlacement appendOverviewData(const AtlasOverviewData& data, std::uint16_t formatVersion,
                                     const std::string& indexPath) {
    // Opening with both in and out keeps the existing contents and fails if the file is absent;
    // ate puts the position at the end, so tellp gives the size.
    std::fstream index(indexPath, std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
    if (!index) throw std::runtime_error("cannot open " + indexPath);
    const std::streamoff size = index.tellp();
    // At least 72 bytes are needed for both header words to lie inside the old index. The upper
    // bound keeps the cast to 32 bits exact. Either refusal comes before any write.
    if (size < std::streamoff{kOverviewNodesWord + 4} || size > std::streamoff{0x7FFFFFFF})
        throw std::runtime_error("cannot append the overview to " + indexPath);
    OverviewPlacement placement;
    const std::vector<std::uint8_t> bytes =
        overviewIndexBytes(data, static_cast<std::uint32_t>(size), formatVersion, placement);
    index.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::vector<std::uint8_t> words;
    putOverviewWord(words, placement.directoryPosition);
    putOverviewWord(words, placement.nodePosition);
    // The two words are adjacent, so one write of 8 bytes at 64 fills both and leaves the bytes
    // from 72 on alone.
    index.seekp(kOverviewDirectoryWord);
    index.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size()));
    // Closing flushes buffered data, and stream errors persist, so the single check afterwards
    // covers both writes, the seek and the flush.
    index.close();
    if (!index) throw std::runtime_error("cannot write " + indexPath);
    return placement;
}

}  // namespace map::demo
