/*
 * Builds in memory the description of a two-slot routing graph in which every number is fixed but
 * one profile key. Small helpers make the node records and pack edge words, and
 * restrictedGraphFile then fills the tables those records point into. The links go by position or
 * number, from node to turn table and cost class and from edge to rule list, so nodes and tables
 * must change together.
 */
#include "routing/testing/RestrictedGraphFile.h"

#include <utility>
#include <vector>

namespace routing::testing {

namespace w = map::writer;

namespace {

constexpr std::uint32_t kRestrictedGraphB20 = 1u << 20;
constexpr std::uint32_t kRestrictedGraphB21 = 1u << 21;
constexpr std::uint32_t kRestrictedGraphB22 = 1u << 22;
constexpr std::uint32_t kRestrictedGraphClosed = 0xFFFFFFFFu;

w::RoutingGraphNodeRecord restrictedGraphNode(std::uint32_t costClass, std::uint32_t turnTable,
                                              std::vector<w::RoutingGraphEdge> edges,
                                              std::vector<std::uint32_t> costs) {
    w::RoutingGraphNodeRecord n;
    n.costClass = costClass;
    n.turnTable = turnTable;
    n.edges = std::move(edges);
    n.costs = std::move(costs);
    return n;
}

// The list number sits above the low 18 bits, so value must stay below 262144 or the two would
// mix. Value 6 with list 1 gives 6 + 262144 = 262150.
std::uint32_t restrictedGraphEdgeValue(std::uint32_t value, std::uint32_t list) { return value | list << 18; }

}  // namespace

w::RoutingGraphFileDescription restrictedGraphFile(std::uint32_t requestKey) {
    w::RoutingGraphFileDescription d;
    d.slots.resize(2);
    d.slots[0].push_back(
        restrictedGraphNode(0, 0, {{20, 9 | kRestrictedGraphB20 | kRestrictedGraphB21 | 7u << 23}}, {50}));
    // Costs pair with edges by position, so an edge that is added or moved needs its cost at the
    // same place. The edge of value 10 is closed by its cost alone.
    d.slots[0].push_back(restrictedGraphNode(
        0, 1,
        {
            {restrictedGraphEdgeValue(5, 0),
             1 | kRestrictedGraphB20 | kRestrictedGraphB21 | 2u << 23 | 3u << 27},
            {restrictedGraphEdgeValue(6, kEdgePenalty), 2 | kRestrictedGraphB20 | kRestrictedGraphB21},
            {restrictedGraphEdgeValue(7, kEdgePenalty),
             3 | kRestrictedGraphB20 | kRestrictedGraphB21 | 1u << 31},
            {restrictedGraphEdgeValue(8, kEdgeForbidden), 4 | kRestrictedGraphB20 | kRestrictedGraphB21},
            {restrictedGraphEdgeValue(9, 0), 5 | kRestrictedGraphB20},
            {restrictedGraphEdgeValue(10, 0), 6 | kRestrictedGraphB20 | kRestrictedGraphB21},
            {restrictedGraphEdgeValue(11, kTimedClosed),
             7 | kRestrictedGraphB20 | kRestrictedGraphB21 | kRestrictedGraphB22},
            {restrictedGraphEdgeValue(12, kTimedOpen), 8 | kRestrictedGraphB20 | kRestrictedGraphB21},
            {restrictedGraphEdgeValue(13, kOtherVehicles), 9 | kRestrictedGraphB20 | kRestrictedGraphB21},
        },
        {100, 200, 300, 400, 500, kRestrictedGraphClosed, 700, 800, 900}));
    // Two edges with four costs make two rows: 1, 2 for column 0 and 1001, 1002 for column 1, so a
    // result shows which row was read.
    d.slots[0].push_back(restrictedGraphNode(1, 0,
                                             {{30, 1 | kRestrictedGraphB20 | kRestrictedGraphB21},
                                              {31, 2 | kRestrictedGraphB20 | kRestrictedGraphB21}},
                                             {1, 2, 1001, 1002}));
    d.slots[1].push_back(
        restrictedGraphNode(0, 0, {{21, 8 | kRestrictedGraphB20 | kRestrictedGraphB21 | 5u << 23}}, {60}));
    d.sharedElementCounts[0] = 1;
    d.identities[0] = {301, 1, 1, 1000};
    d.identities[1] = {401, 1, 1, 2000};
    d.equivalences = {{w::routingGraphElementId(0, 0), 7}, {w::routingGraphElementId(1, 0), 7}};
    // Table 0: one entry; table 1: 2 x 2 with turn rules on two entries.
    d.turnTables.tables = {{1, 1, {0}, {}}, {2, 2, {1, 2, 3, 4}, {0, kTurnPenalty, kTurnForbidden, 0}}};
    auto rule = [](std::uint32_t action, std::uint32_t limit, std::uint8_t mask, std::uint32_t window) {
        return w::RoutingGraphConditionItem{action, 0, limit, 0, mask, window};
    };
    // A group's position is the list number that edges and turns use, so the order must follow
    // RestrictedGraphList, with group 0 left empty for no rule.
    d.conditionGroups = {{},
                         {rule(6, 2, 0xFF, 0)},
                         {rule(2, 0, 0xFF, 0)},
                         {rule(3, 0, 0xFF, 1)},
                         {rule(3, 0, 0xFF, 0)},
                         {rule(6, 2, 0xFF, 0)},
                         {rule(2, 0, 0xFF, 0)},
                         {rule(2, 0, 0x00, 0)}};
    // Time set 1 needs a condition the search never gives: always closed.
    d.ruleLists = {{{0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0, 0, 1}}, {{0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 1, 0, 1}}};
    // Class 0: one column; class 1: column 1 for the request's key.
    d.profileKeys = {0xDEAD, requestKey};
    // Each mask's bits stand for positions in profileKeys. requestKey is entry 1, so its bit 0b10
    // picks the second mask of class 1.
    d.costClasses = {{{0b11}}, {{0b01}, {0b10}}};
    w::RoutingProfileRecord profile;
    profile.tagged = true;
    profile.recordVersion = 4;
    profile.turnCosts = {5, 10, 20, 30, 40, 50, 60};
    d.profiles = {profile};
    return d;
}

}  // namespace routing::testing
