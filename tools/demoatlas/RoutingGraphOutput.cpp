/*
 * Merges the road graphs of a model's towns into one routing graph image, so that a search can
 * pass from town to town. Each town's turn tables go into one common dictionary, its nodes become
 * records in the town's slot, and its border nodes become equivalences that tie them to their
 * twins elsewhere. After the towns, the request keys are sorted into the two cost columns that the
 * records were filled with. The stamps must come from the finished map files, where mapFileStamp
 * reads them.
 */
#include "tools/demoatlas/RoutingGraphOutput.h"

#include <stdexcept>
#include <string>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "mapwriter/RoutingGraphFileWriter.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace map::demo {

namespace w = map::writer;

namespace {

constexpr std::uint32_t kMostEnds = 31;
// Counts the tables of all towns together, since they share one dictionary.
constexpr std::uint32_t kMostTurnTables = 1u << 15;
// The requests the profile keys stand for: every vehicle kind and route type
// the profiles cover, with every combination of the four roads to avoid.
constexpr std::int32_t kVehicleKinds = 8;
constexpr std::int32_t kRouteTypes = 4;
constexpr std::uint32_t kAvoidCombinations = 16;

// True for vehicle kinds 2 to 7 on route types 0, 2 and 3: 18 of the 32 pairs, so 288 of the 512
// keys.
bool byCarTime(std::int32_t vehicle, std::int32_t routeType) {
    return vehicle >= kCar && routeType != kShortestRoute;
}

}  // namespace

// Reads the bytes lowest first, as writeTownRoutingMap stores them: 78 56 34 12 gives 0x12345678.
// A file under 16 bytes makes at() throw std::out_of_range.
std::uint32_t mapFileStamp(const std::vector<std::uint8_t>& bytes) {
    return static_cast<std::uint32_t>(bytes.at(12)) | std::uint32_t{bytes.at(13)} << 8 |
           std::uint32_t{bytes.at(14)} << 16 | std::uint32_t{bytes.at(15)} << 24;
}

std::vector<std::uint8_t> writeRoutingGraphImage(const Model& model, const RoadGraph& graph,
                                                 const std::vector<std::uint32_t>& stamps) {
    // Checked up front because stamps[t] below is read without a bounds check.
    if (stamps.size() != graph.towns.size())
        throw std::invalid_argument("demo routing graph: " + std::to_string(stamps.size()) + " stamps for " +
                                    std::to_string(graph.towns.size()) + " towns");
    if (graph.towns.size() > w::RoutingGraphFileDescription{}.identities.size())
        throw std::invalid_argument("demo routing graph: more towns than graph slots");
    w::RoutingGraphFileDescription d;
    d.slots.resize(graph.towns.size());
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        const TownGraph& town = graph.towns[t];
        const w::RoadNetwork network = townRoadNetwork(model, graph, t);
        // Table numbers in the network start at 0 for each town. If town 0 brought 3 tables, town
        // 1's table 0 becomes number 3 here.
        const auto tableBase = static_cast<std::uint32_t>(d.turnTables.tables.size());
        for (const w::TurnTableContent& table : network.graph.dictionary.tables)
            d.turnTables.tables.push_back({table.rows, table.columns, table.codes, {}});
        if (d.turnTables.tables.size() > kMostTurnTables)
            throw std::invalid_argument("demo routing graph: more turn tables than a node can name");
        d.identities[t] = {kReleaseYear, kReleaseMonth, kReleaseDay, static_cast<std::int32_t>(stamps[t])};
        std::uint32_t shared = 0;
        while (shared < town.border.size() && town.border[shared]) ++shared;
        // The slot stores just a count, so a border node after the leading run could not be
        // expressed: flags 1, 1, 0, 1 give a count of 2 and throw at node 3.
        for (std::uint32_t n = shared; n < town.border.size(); ++n)
            if (town.border[n])
                throw std::invalid_argument("demo routing graph: border node " + std::to_string(n) +
                                            " of town " + std::to_string(t) +
                                            " is not among the first nodes");
        d.sharedElementCounts[t] = shared;
        for (std::uint32_t n = 0; n < shared; ++n)
            d.equivalences.push_back(
                {app::RoutingGraph::makeElementId(static_cast<std::int32_t>(t), n), town.atlasNodes[n]});
        for (std::uint32_t n = 0; n < town.turns.size(); ++n) {
            const std::vector<EdgeEnd>& ends = town.turns[n].ends;
            if (ends.size() > kMostEnds)
                throw std::invalid_argument("demo routing graph: node " + std::to_string(n) + " of town " +
                                            std::to_string(t) + " has more than 31 edges");
            w::RoutingGraphNodeRecord record;
            record.turnTable = tableBase + network.nodes[n].turnTable;
            std::vector<std::uint32_t> times, lengths;
            for (const EdgeEnd& end : ends) {
                const GraphEdge& e = town.edges[end.edge];
                const RoadKind kind = model.roads[e.road].kind;
                // An edge closed to cars stays in the record with both direction bits clear, which
                // keeps edges and costs in step.
                const bool car = carsMayUse(kind);
                // Leaving by the `from` end runs along the edge, by the `to`
                // end against it.
                const bool leaves = car && (end.atTo ? e.backward : e.forward);
                // A one-way edge open along its stored direction gets bit 20 at its `from` end and
                // bit 21 at its `to` end.
                const bool arrives = car && (end.atTo ? e.forward : e.backward);
                const std::uint32_t other = end.atTo ? e.from : e.to;
                const std::uint32_t here = e.slots[end.atTo ? 1 : 0];
                const std::uint32_t there = e.slots[end.atTo ? 0 : 1];
                w::RoutingGraphEdge edge;
                edge.w0 = end.edge & 0x3FFFFu;
                edge.w1 = (other & 0x7FFFFu) | (leaves ? 1u << 20 : 0u) | (arrives ? 1u << 21 : 0u) |
                          (here & 0xFu) << 23 | (there & 0xFu) << 27 | 1u << 31;
                record.edges.push_back(edge);
                times.push_back(carTime(kind, e.length));
                lengths.push_back(e.length);
            }
            // The columns lie one after the other: with 3 edges, costs 0 to 2 are times and 3 to 5
            // lengths. This order must match that of the masks in costClasses.
            record.costs = times;
            record.costs.insert(record.costs.end(), lengths.begin(), lengths.end());
            d.slots[t].push_back(std::move(record));
        }
    }
    // A search looks its column up by the request's feature mask.
    constexpr std::uint32_t kKeys = kVehicleKinds * kRouteTypes * kAvoidCombinations;
    w::RoutingGraphFileDescription::KeyMask timeKeys((kKeys + 31) / 32), lengthKeys((kKeys + 31) / 32);
    for (std::int32_t vehicle = 0; vehicle < kVehicleKinds; ++vehicle)
        for (std::int32_t routeType = 0; routeType < kRouteTypes; ++routeType)
            for (std::uint32_t avoid = 0; avoid < kAvoidCombinations; ++avoid) {
                // Taken before the push, so p is this key's own index: vehicle 2, route type 1,
                // avoid 3 gives 2 * 64 + 16 + 3 = 147, which is word 4, bit 19 of lengthKeys.
                const auto p = static_cast<std::uint32_t>(d.profileKeys.size());
                d.profileKeys.push_back(app::RouteOptions::featureMask(vehicle, routeType, avoid & 1,
                                                                       avoid & 2, avoid & 4, avoid & 8));
                (byCarTime(vehicle, routeType) ? timeKeys : lengthKeys)[p / 32] |= 1u << (p % 32);
            }
    d.costClasses = {{timeKeys, lengthKeys}};
    d.profiles = routingProfiles();
    d.profileList = true;
    return w::writeRoutingGraphFile(d).bytes;
}

}  // namespace map::demo
