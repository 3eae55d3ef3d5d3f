/*
 * Gives the demo towns traffic message locations and writes them in the forms that need them.
 * townTmc numbers points along each town's ring road and motorway and ties road edges to them; its
 * result feeds the atlas table of neighbouring codes, a packed table for each town that is
 * appended to its routing map, and a text of RDS groups announcing a closure. All of them must be
 * made from the same TownTmc and graph, as codes and edge numbers are shared between them.
 */
#include "tools/demoatlas/TownTmc.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace map::demo {

namespace {

namespace w = map::writer;

// Four blocks of one RDS group.
struct Group {
    std::uint16_t a, b, c, d;
};

// The station: its programme identification starts with the country code.
constexpr std::uint16_t kStationPi = std::uint16_t(kTmcCountryCode << 12 | 0x3A1);
// Block B: the group type and version A in the top five bits, the traffic
// programme bit, a programme type, and five bits of the group's own.
std::uint16_t blockB(std::uint32_t type, std::uint32_t low5) {
    // The low five bits are masked so that they cannot spill into the programme type. Type 8 with
    // low bits 8 gives 0x8000 + 0x0400 + 0x0140 + 0x08 = 0x8548.
    return std::uint16_t(type << 12 | 0x0400 | 10 << 5 | (low5 & 0x1F));
}

// The edges of one set ordered along the way they run: a cycle when every
// node leads on to one edge of the set, else a path from the node no edge
// of the set reaches.  Empty when the set is neither.
std::vector<std::uint32_t> ordered(const TownGraph& g, const std::vector<std::uint32_t>& edges) {
    std::map<std::uint32_t, std::uint32_t> leaving;
    std::set<std::uint32_t> reached;
    for (std::uint32_t e : edges) {
        // Two edges leaving one node make a fork, which has no single order.
        if (!leaving.emplace(g.edges[e].from, e).second) return {};
        reached.insert(g.edges[e].to);
    }
    // The set must not be empty. In a cycle every node is reached, so this first edge's start
    // stands; in a path the loop below replaces it.
    std::uint32_t start = g.edges[edges.front()].from;
    for (std::uint32_t e : edges)
        if (reached.count(g.edges[e].from) == 0) start = g.edges[e].from;
    std::vector<std::uint32_t> out;
    std::uint32_t node = start;
    while (out.size() < edges.size()) {
        const auto next = leaving.find(node);
        if (next == leaving.end()) break;
        out.push_back(next->second);
        node = g.edges[next->second].to;
        // Back at the start the cycle is closed. If edges are left over, as with two separate
        // cycles, the size check below turns the result into an empty one.
        if (node == start) break;
    }
    if (out.size() != edges.size()) return {};
    return out;
}

// Two steps: the graph numbers its nodes by itself, and modelNodes leads from there to the model's
// node.
const Node& pointOf(const Model& model, const TownGraph& g, std::uint32_t mapNode) {
    return model.nodes[g.modelNodes[mapNode]];
}

// The ring: the street whose Primary roads close into one cycle.
std::vector<std::uint32_t> ringOf(const Model& model, const TownGraph& g, std::uint32_t town) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> byStreet;
    for (std::uint32_t e = 0; e < g.edges.size(); ++e) {
        const Road& road = model.roads[g.edges[e].road];
        // One-way roads are left out because the ring's edges serve both directions.
        if (road.kind == RoadKind::Primary && road.street && road.town == town && !road.oneWay)
            byStreet[*road.street].push_back(e);
    }
    for (const auto& [street, edges] : byStreet) {
        std::vector<std::uint32_t> cycle = ordered(g, edges);
        // An open path also comes back ordered, so the end has to be compared with the start. When
        // several streets close, the one with the lowest index wins.
        if (cycle.size() >= 3 && g.edges[cycle.back()].to == g.edges[cycle.front()].from) return cycle;
    }
    return {};
}

// nextCode moves on by the number of locations used, so the next town's ring continues where this
// one stops.
void addRing(const Model& model, const TownGraph& g, std::uint32_t town, std::uint16_t& nextCode,
             TownTmc& out) {
    const std::vector<std::uint32_t> ring = ringOf(model, g, town);
    if (ring.empty()) return;
    const auto n = static_cast<std::uint16_t>(ring.size());
    const std::uint16_t first = nextCode;
    nextCode = static_cast<std::uint16_t>(nextCode + n);
    // Wraps around the ring. With n = 4 and first = 100, code(4) is 100 again, and the one before
    // i = 0 is code(3) = 103; adding n - 1 instead of subtracting 1 keeps the unsigned index from
    // going below zero.
    auto code = [&](std::size_t i) { return static_cast<std::uint16_t>(first + i % n); };
    for (std::size_t i = 0; i < n; ++i) {
        const Node& p = pointOf(model, g, g.edges[ring[i]].from);
        // The location sits at the start of edge i. Both directions share one point, as the ring
        // has a single carriageway.
        out.locations.push_back({code(i), code(i + 1), code(i + n - 1), p, p, town});
        // The same edge counts from its start in direction 0 and from its end in direction 1, so
        // each reference names the location a driver has just passed.
        out.refs.push_back({town, ring[i], code(i), 0});
        out.refs.push_back({town, ring[i], code(i + 1), 1});
    }
}

void addMotorway(const Model& model, const TownGraph& g, std::uint32_t town, std::uint16_t& nextCode,
                 TownTmc& out) {
    std::vector<std::uint32_t> south, north;
    for (std::uint32_t e = 0; e < g.edges.size(); ++e) {
        if (model.roads[g.edges[e].road].kind != RoadKind::Motorway) continue;
        // y grows to the north, so a falling y means south. A level edge counts as northbound.
        const bool southward = pointOf(model, g, g.edges[e].to).y < pointOf(model, g, g.edges[e].from).y;
        (southward ? south : north).push_back(e);
    }
    // Checked before ordering, which needs at least one edge, and again afterwards, because an
    // unordered set comes back empty.
    if (south.empty() || north.empty()) return;
    south = ordered(g, south);
    north = ordered(g, north);
    if (south.empty() || north.empty()) return;

    // Locations where both carriageways have a node at one latitude.
    auto nodesOf = [&](const std::vector<std::uint32_t>& path) {
        // The first edge's start and every edge's end cover all nodes of the path. If two share a
        // latitude, the first one met is kept.
        std::map<std::int32_t, std::uint32_t> byY;
        byY.emplace(pointOf(model, g, g.edges[path.front()].from).y, g.edges[path.front()].from);
        for (std::uint32_t e : path) byY.emplace(pointOf(model, g, g.edges[e].to).y, g.edges[e].to);
        return byY;
    };
    const auto southNodes = nodesOf(south);
    const auto northNodes = nodesOf(north);
    std::vector<std::int32_t> levels;
    for (const auto& [y, node] : southNodes)
        if (northNodes.count(y) != 0) levels.push_back(y);
    // A single location would have no neighbour; no codes are used up in this case.
    if (levels.size() < 2) return;
    std::sort(levels.rbegin(), levels.rend());  // north first
    const auto n = static_cast<std::uint16_t>(levels.size());
    const std::uint16_t first = nextCode;
    nextCode = static_cast<std::uint16_t>(nextCode + n);
    std::map<std::int32_t, std::uint16_t> codeAt;
    for (std::uint16_t i = 0; i < n; ++i) {
        codeAt[levels[i]] = static_cast<std::uint16_t>(first + i);
        // Codes rise southwards, so direction 0 goes on to the next higher code and direction 1 to
        // the next lower. A 0 marks the end of the line.
        out.locations.push_back({static_cast<std::uint16_t>(first + i),
                                 i + 1 < n ? static_cast<std::uint16_t>(first + i + 1) : std::uint16_t{0},
                                 i > 0 ? static_cast<std::uint16_t>(first + i - 1) : std::uint16_t{0},
                                 pointOf(model, g, southNodes.at(levels[i])),
                                 pointOf(model, g, northNodes.at(levels[i])), town});
    }
    // An edge belongs to the last location passed, so current is carried over nodes that are no
    // location. Edges before the first location get no reference.
    auto walk = [&](const std::vector<std::uint32_t>& path, std::uint8_t direction) {
        std::optional<std::uint16_t> current;
        for (std::uint32_t e : path) {
            const auto at = codeAt.find(pointOf(model, g, g.edges[e].from).y);
            if (at != codeAt.end()) current = at->second;
            // Past the last location in this direction there is no next one.
            const bool last = current && (direction == 0 ? *current == first + n - 1 : *current == first);
            // With codes 200 to 202, southbound edges from 202 on and northbound edges from 200 on
            // are skipped, since their location has no next one in that direction.
            if (current && !last) out.refs.push_back({town, e, *current, direction});
        }
    };
    walk(south, 0);
    walk(north, 1);
}

// Bits needed to hold the value, but at least one: 0 gives 1, 5 gives 3, 8 gives 4.
std::uint8_t widthOf(std::uint32_t v) {
    return static_cast<std::uint8_t>(std::max(1, int(std::bit_width(v))));
}

}  // namespace

TownTmc townTmc(const Model& model, const RoadGraph& graph) {
    TownTmc out;
    // Ring and motorway codes run in two series of their own, each continued from town to town.
    std::uint16_t ringCode = kRingFirstCode;
    std::uint16_t motorwayCode = kMotorwayFirstCode;
    for (std::uint32_t t = 0; t < graph.towns.size(); ++t) {
        // A town without a ring road (an imported one) gets no codes.
        const std::size_t before = out.locations.size();
        addRing(model, graph.towns[t], t, ringCode, out);
        // More locations than before means that the ring was found.
        if (out.locations.size() != before) addMotorway(model, graph.towns[t], t, motorwayCode, out);
    }
    return out;
}

w::AtlasTmcTableDescription atlasTmcTable(const TownTmc& tmc) {
    w::AtlasTmcTableDescription d;
    // Takes in the locations of all towns, unlike the table below, which holds one town.
    for (const TownTmcLocation& l : tmc.locations)
        d.links.push_back({{kTmcCountryRow, kTmcTableNumber, l.code}, l.next0, l.next1});
    return d;
}

w::TmcTableDescription townTmcTable(const TownTmc& tmc, std::uint32_t town) {
    w::TmcTableDescription d;
    // Starting with low above high lets the check below tell a town without locations.
    std::uint32_t low = 0xFFFF, high = 0, maxElement = 0;
    // 64 bits, so that the difference of two 32-bit coordinates cannot overflow.
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const TownTmcLocation& l : tmc.locations) {
        if (l.town != town) continue;
        low = std::min<std::uint32_t>(low, l.code);
        high = std::max<std::uint32_t>(high, l.code);
        for (const Node& p : {l.point0, l.point1}) {
            minX = std::min<std::int64_t>(minX, p.x);
            minY = std::min<std::int64_t>(minY, p.y);
            maxX = std::max<std::int64_t>(maxX, p.x);
            maxY = std::max<std::int64_t>(maxY, p.y);
        }
    }
    // Must come before the subtractions below, as the bounds still hold their extreme starting
    // values for such a town.
    if (low > high) return d;
    for (const TmcElementRef& r : tmc.refs) {
        if (r.town != town) continue;
        maxElement = std::max(maxElement, r.element);
        // No reference leads: an element takes the first level any of its
        // references has.
        d.main.push_back({r.element, false, std::uint32_t(r.code) - low, r.direction != 0});
    }
    // References store codes counted from the lowest. Codes 100 to 107 give a range of 7 and a
    // width of 3 bits. The range spans ring and motorway codes alike, with any gap between them.
    d.firstCode = low;
    d.codeRange = high - low;
    d.codeWidth = widthOf(high - low);
    d.keyWidth = widthOf(maxElement);
    // Points in whole map units: scale 31 leaves them unshifted.
    d.digitWidths = {1};
    d.scale = 31;
    // A negative coordinate wraps to its 32-bit pattern, and adding an offset in 32 bits wraps
    // back: -1 is stored as 0xFFFFFFFF, and 5 more gives 4.
    d.baseX = static_cast<std::uint32_t>(minX);
    d.baseY = static_cast<std::uint32_t>(minY);
    d.xWidth = widthOf(static_cast<std::uint32_t>(maxX - minX));
    d.yWidth = widthOf(static_cast<std::uint32_t>(maxY - minY));
    for (const TownTmcLocation& l : tmc.locations) {
        if (l.town != town) continue;
        // Counted from the smallest x and y, so no offset is negative. Each code has two points,
        // the flag telling direction 1 from direction 0.
        d.points.push_back({l.code, false, static_cast<std::uint32_t>(l.point0.x - minX),
                            static_cast<std::uint32_t>(l.point0.y - minY)});
        d.points.push_back({l.code, true, static_cast<std::uint32_t>(l.point1.x - minX),
                            static_cast<std::uint32_t>(l.point1.y - minY)});
    }
    return d;
}

// The block is a header of 12 bytes, ending in the table's length, followed by the table. A town
// without locations gives an empty block.
std::vector<std::uint8_t> townTmcBlock(const TownTmc& tmc, std::uint32_t town) {
    if (std::none_of(tmc.locations.begin(), tmc.locations.end(),
                     [&](const TownTmcLocation& l) { return l.town == town; }))
        return {};
    const std::vector<std::uint8_t> table = w::writeTmcTable(townTmcTable(tmc, town));
    std::vector<std::uint8_t> out = {
        'T', 'M', 'C', 'L', kTmcCountryCode, kTmcExtendedCountryCode, kTmcTableNumber, 0};
    const auto length = static_cast<std::uint32_t>(table.size());
    // Lowest byte first: a length of 0x1234 is written as 34 12 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    out.insert(out.end(), table.begin(), table.end());
    return out;
}

void appendTownTmc(std::vector<std::uint8_t>& routingMap, const TownTmc& tmc, std::uint32_t town) {
    const std::vector<std::uint8_t> block = townTmcBlock(tmc, town);
    // The block's offset goes into bytes 112 to 115, so a map shorter than 116 bytes is left as it
    // is.
    if (block.empty() || routingMap.size() < 116) return;
    while (routingMap.size() % 4 != 0) routingMap.push_back(0);
    // Taken after the padding and before the block is added, so it is the multiple of 4 at which
    // the block starts.
    const auto at = static_cast<std::uint32_t>(routingMap.size());
    for (int i = 0; i < 4; ++i) routingMap[112 + i] = static_cast<std::uint8_t>(at >> (8 * i));
    routingMap.insert(routingMap.end(), block.begin(), block.end());
}

std::string townTmcReplay(const TownTmc& tmc) {
    if (tmc.locations.empty()) return {};
    const std::uint16_t ring = kRingFirstCode;
    std::vector<Group> groups;
    // 1A variant 0: the extended country code.
    groups.push_back({kStationPi, blockB(1, 0), kTmcExtendedCountryCode, 0});
    // 3A for user messages in 8A, with the traffic application id: variant
    // 0 the location table number, variant 1 the service id.
    const std::uint16_t b3 = blockB(3, 8 << 1);
    // The top two bits of block C choose the variant, here 0 and in the next group 1. Block D is
    // the same in both.
    groups.push_back({kStationPi, b3, std::uint16_t(0 << 14 | kTmcTableNumber << 6 | 0x13), 0xCD46});
    groups.push_back({kStationPi, b3, std::uint16_t(1 << 14 | kTmcServiceId << 6 | 0x13), 0xCD46});
    // 8A single group: event 24 (closed), extent 1, direction 0.
    const Group closure{kStationPi, blockB(8, 0x08), std::uint16_t(1 << 11 | 24), ring};
    // The same group goes out twice in a row, as TMC repeats its messages so that a receiver can
    // compare the copies.
    groups.push_back(closure);
    groups.push_back(closure);

    std::string text =
        "# The demo town's traffic broadcast: country, location table and\n"
        "# service, then the ring road closed at its first location (event 24).\n"
        "# One RDS group a line: blocks A B C D.\n";
    char line[32];
    for (const Group& g : groups) {
        // Four 16-bit values of four digits, three spaces, the line end and the closing zero take
        // 21 characters, which fit the buffer.
        std::snprintf(line, sizeof line, "%04X %04X %04X %04X\n", g.a, g.b, g.c, g.d);
        text += line;
    }
    return text;
}

}  // namespace map::demo
