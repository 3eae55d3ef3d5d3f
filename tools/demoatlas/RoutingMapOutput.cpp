#include "tools/demoatlas/RoutingMapOutput.h"

#include <algorithm>
#include <bit>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "mapwriter/GraphTablesWriter.h"
#include "mapwriter/RoutingMapWriter.h"
#include "tools/demoatlas/TownLanes.h"

namespace map::demo {

namespace w = map::writer;

namespace {

constexpr std::uint32_t kGraphVersion = 31;
constexpr std::uint32_t kMapVersion = 21;
// The atlas draws routing maps of this precision and finer only, and merges
// the routing features of those finer than 25 bits.
constexpr std::uint8_t kFinestRoutingBits = 26;
constexpr std::uint32_t kRoadKinds = 8;
// Lengths are coded in 4, 7, 10, 13, 16, 20 or 26 bits: the clear bits of
// the graph's length mask.
constexpr std::uint32_t kLengthMask =
    ~((1u << 4) | (1u << 7) | (1u << 10) | (1u << 13) | (1u << 16) | (1u << 20) | (1u << 26));
// Restriction flag 8 + i is bit i; the flag of vehicle kind v is
// 13, 14, 10, 12, 11, 8, 9, 15 for v = 0 to 7.
constexpr std::uint32_t kNoPedestrians = 1u << 5;
constexpr std::uint32_t kNoBicycles = 1u << 6;
constexpr std::uint32_t kNoMotorVehicles = 0x9Fu;
// The road category that closes a road to every motor vehicle.
constexpr std::uint32_t kFootwayCategory = 22;
constexpr std::uint32_t kRoadCategory = 4;
// Profiles whose kind word is this or above go by class value C.
constexpr std::int32_t kOptionStateKind = 26;

w::RoutingProfileRecord baseProfile() {
    w::RoutingProfileRecord p;
    p.tagged = true;
    p.recordVersion = 4;
    // Speed factor 10 is the speed as given.
    p.tableI = std::vector<std::int32_t>(8, 10);
    p.tableH = std::vector<std::int32_t>(8, 10);
    p.kindWord = 1;
    p.speeds.assign(std::begin(kCarSpeeds), std::end(kCarSpeeds));
    p.turnCosts = {0, 80, 480, 960, -1, 128, 720};
    p.tableF = {32, 224, 192, 16, 128, 112, 96, 16};
    p.tableG = {1, 10, 10, 1, 10, 10, 10, 2};
    return p;
}

w::RoadClassRecord roadClass(RoadKind kind) {
    w::RoadClassRecord c;
    c.classValueA = static_cast<std::uint32_t>(kind);
    c.category = kind == RoadKind::Footway ? kFootwayCategory : kRoadCategory;
    const bool motorway = kind == RoadKind::Motorway || kind == RoadKind::MotorwayLink;
    c.classValueC = motorway ? 0 : 3;
    c.restrictions = motorway                    ? kNoPedestrians | kNoBicycles
                     : kind == RoadKind::Footway ? kNoMotorVehicles
                                                 : 0;
    // Open to every route type.
    c.flag25 = true;
    c.flag26 = true;
    c.flag30 = true;
    c.flag31 = true;
    return c;
}

struct EdgeTexts {
    TownTexts texts;
    // Per edge, its text id or -1.
    std::vector<std::int32_t> edgeNames;
};

EdgeTexts namesOf(const Model& model, const RoadGraph& graph, std::uint32_t town) {
    if (town >= graph.towns.size() || town >= model.towns.size())
        throw std::invalid_argument("demo routing map: no town " + std::to_string(town));
    EdgeTexts out;
    std::map<std::pair<std::u16string, std::u16string>, std::int32_t> ids;
    const auto add = [&out, &ids](const demo::Names& name) {
        const std::u16string de = name.de.empty() ? name.en : name.de;
        const std::u16string en = name.en.empty() ? name.de : name.en;
        const auto [at, added] =
            ids.try_emplace({de, en}, static_cast<std::int32_t>(out.texts.german.size()));
        if (added) {
            out.texts.german.push_back(de);
            out.texts.english.push_back(en);
        }
        return at->second;
    };
    // The reader needs one text at least; the town's name comes first.
    add(model.towns[town].name);
    for (const GraphEdge& e : graph.towns[town].edges) {
        const demo::Names& name = model.roads[e.road].name;
        out.edgeNames.push_back(name.empty() ? -1 : add(name));
    }
    return out;
}

std::int32_t gridOf(std::int32_t units, std::uint8_t bits) { return units >> (31 - bits); }

w::RoadNetwork networkOf(const Model& model, const RoadGraph& graph, std::uint32_t town,
                         const EdgeTexts& names) {
    const TownGraph& g = graph.towns[town];
    const std::uint8_t bits = routingMapBits(model);
    w::RoadNetwork n;
    w::RoadGraphDescription& d = n.graph;
    d.version = kGraphVersion;
    d.language = kGerman;
    d.coordinateBits = bits;
    d.viaTables = true;
    d.descriptorLevel = 2;
    d.classIndexWidth = 3;
    d.maskA = kLengthMask;
    d.profile0 = baseProfile();
    d.profileBlock2 = routingProfiles();
    // The graph's second capability byte: its routes come with alternatives
    // when asked, so the route planner offers a choice of routes.
    d.storedByte51 = 1;
    for (std::uint32_t k = 0; k < kRoadKinds; ++k) d.classes.push_back(roadClass(static_cast<RoadKind>(k)));

    // Nodes share the tables of junctions of one shape.
    std::map<std::vector<std::uint32_t>, std::uint32_t> tables;
    std::uint32_t mostEnds = 0;
    for (std::uint32_t node = 0; node < g.modelNodes.size(); ++node) {
        const Node& at = model.nodes[g.modelNodes[node]];
        const NodeTurns& turns = g.turns[node];
        std::vector<std::uint32_t> codes(turns.codes.begin(), turns.codes.end());
        const auto size = static_cast<std::uint32_t>(turns.ends.size());
        mostEnds = std::max(mostEnds, size);
        std::vector<std::uint32_t> key{size};
        key.insert(key.end(), codes.begin(), codes.end());
        const auto [found, added] = tables.try_emplace(key, static_cast<std::uint32_t>(tables.size()));
        if (added) d.dictionary.tables.push_back({size, size, codes, {}});
        w::RoadNetworkNode record;
        record.x = gridOf(at.x, bits);
        record.y = gridOf(at.y, bits);
        record.turnTable = found->second;
        n.nodes.push_back(record);
        if (g.border[node]) d.borderNodes.push_back(node);
    }
    for (std::uint32_t slot = 0; slot <= mostEnds; ++slot) d.dictionary.slotValues.push_back(slot);

    for (std::uint32_t id = 0; id < g.edges.size(); ++id) {
        const GraphEdge& e = g.edges[id];
        w::RoadNetworkEdge record;
        record.from = e.from;
        record.to = e.to;
        record.roadClass = static_cast<std::uint32_t>(model.roads[e.road].kind);
        record.forward = e.forward;
        record.backward = e.backward;
        record.length = e.length;
        record.slots = {e.slots[0], e.slots[1]};
        for (std::size_t i = 1; i + 1 < e.points.size(); ++i) {
            const Node& p = model.nodes[e.points[i]];
            record.shape.push_back({gridOf(p.x, bits), gridOf(p.y, bits)});
        }
        record.nameA = names.edgeNames[id];
        n.edges.push_back(std::move(record));
    }
    const auto textCount = static_cast<std::uint32_t>(names.texts.german.size());
    n.textIdWidth = static_cast<std::uint32_t>(std::bit_width(textCount - 1));
    return n;
}

// FNV-1a over the graph's bytes, then the town's number; it goes into
// header word 12 once the map is written.
std::uint32_t stampOf(const std::vector<std::uint8_t>& bytes, std::uint32_t town) {
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    for (std::uint8_t b : bytes) mix(b);
    for (int i = 0; i < 4; ++i) mix(static_cast<std::uint8_t>(town >> (8 * i)));
    return hash == 0 ? 1 : hash;
}

// The turns with lanes as junction records: one signpost group without
// texts whose lane items are the turn's lane connection and the two roads'
// lane counts, as the reader takes them (its lane connection and lane count
// kinds, two masks or counts in a value's two bytes).
constexpr std::uint32_t kLaneConnectionKind = 1;
constexpr std::uint32_t kLaneCountKind = 2;

w::GraphTables laneTables(const Model& model, const RoadGraph& graph, std::uint32_t town) {
    w::GraphTables t;
    for (const TurnLaneRecord& r : townTurnLanes(model, graph, town)) {
        w::JunctionRecord j;
        j.fromEdge = r.fromEdge;
        j.fromDirection = r.fromAlong;
        j.toEdge = r.toEdge;
        j.toDirection = r.toAlong;
        w::JunctionSignpostRecord group;
        group.lanes.push_back(
            {std::nullopt, kLaneConnectionKind, static_cast<std::uint32_t>(r.fromLanes | r.toLanes << 8), 0});
        group.lanes.push_back(
            {std::nullopt, kLaneCountKind, static_cast<std::uint32_t>(r.fromCount | r.toCount << 8), 0});
        j.groups.push_back(std::move(group));
        t.junctions.push_back(std::move(j));
    }
    return t;
}

std::int32_t headerUnits(std::int64_t mapUnits) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(mapUnits * 2, INT32_MIN, INT32_MAX));
}

}  // namespace

std::uint8_t routingMapBits(const Model& model) {
    return std::max<std::uint8_t>(model.coordinateBits, kFinestRoutingBits);
}

bool carsMayUse(RoadKind kind) { return roadClass(kind).category != kFootwayCategory; }

w::RoutingProfileRecord shortestRouteProfile() {
    w::RoutingProfileRecord p = baseProfile();
    p.turnCosts = {0, 0, 0, 0, -1, 0, 0};
    return p;
}

std::vector<w::RoutingProfileRecord> routingProfiles() {
    std::vector<w::RoutingProfileRecord> profiles;
    for (std::int32_t vehicle = 0; vehicle < 8; ++vehicle) {
        for (std::int32_t routeType = 0; routeType < 4; ++routeType) {
            w::RoutingProfileRecord p = routeType == kShortestRoute ? shortestRouteProfile() : baseProfile();
            if (vehicle == kPedestrian || vehicle == kBicycle) {
                p = shortestRouteProfile();
                p.kindWord = kOptionStateKind;
            }
            profiles.push_back(p);
        }
    }
    return profiles;
}

TownTexts townTexts(const Model& model, const RoadGraph& graph, std::uint32_t town) {
    return namesOf(model, graph, town).texts;
}

w::RoadNetwork townRoadNetwork(const Model& model, const RoadGraph& graph, std::uint32_t town) {
    return networkOf(model, graph, town, namesOf(model, graph, town));
}

std::vector<std::uint8_t> writeTownRoutingMap(const Model& model, const RoadGraph& graph, std::uint32_t town,
                                              bool roadIndex, bool searchedAsOne) {
    const EdgeTexts names = namesOf(model, graph, town);
    w::RoutingMapDescription d;
    d.network = networkOf(model, graph, town, names);
    d.network->spatialIndex = roadIndex;
    d.texts = names.texts.german;
    d.furtherTexts = {{kEnglish, names.texts.english}};
    d.tables = laneTables(model, graph, town);

    w::MapHeader& h = d.header;
    h.version = kMapVersion;
    h.year = kReleaseYear;
    h.month = kReleaseMonth;
    h.day = kReleaseDay;
    h.language = kGerman;
    // The atlas takes word 36 as the top of the view levels the map is drawn
    // at: the model's, as the town's other maps have it, so that the atlas
    // gives them one priority and keeps them all.  The graph has its own
    // coordinate bits.
    h.level = model.coordinateBits;
    h.flags = 1u << 21;  // a routing map
    if (searchedAsOne) h.flags |= 1u << 25;
    // The town's bounds, widened to every node of its graph.
    const Town& t = model.towns[town];
    std::int64_t minX = t.min.x, minY = t.min.y, maxX = t.max.x, maxY = t.max.y;
    for (std::uint32_t node : graph.towns[town].modelNodes) {
        const Node& p = model.nodes[node];
        minX = std::min<std::int64_t>(minX, p.x);
        minY = std::min<std::int64_t>(minY, p.y);
        maxX = std::max<std::int64_t>(maxX, p.x);
        maxY = std::max<std::int64_t>(maxY, p.y);
    }
    // The header counts 2^32 units to a full turn.
    h.minX = headerUnits(minX);
    h.minY = headerUnits(minY);
    h.maxX = headerUnits(maxX);
    h.maxY = headerUnits(maxY);
    // The outline the atlas keeps of the map: that box, in grid units.
    const int shift = 31 - routingMapBits(model);
    w::RoutingMapOutline outline;
    outline.baseX = static_cast<std::int32_t>(minX >> shift);
    outline.baseY = static_cast<std::int32_t>(minY >> shift);
    const auto width = static_cast<std::uint32_t>((maxX >> shift) - outline.baseX);
    const auto height = static_cast<std::uint32_t>((maxY >> shift) - outline.baseY);
    outline.xWidth = static_cast<std::uint8_t>(std::max(1, static_cast<int>(std::bit_width(width))));
    outline.yWidth = static_cast<std::uint8_t>(std::max(1, static_cast<int>(std::bit_width(height))));
    outline.countWidth = 3;
    outline.rings = {{{0, 0}, {width, 0}, {width, height}, {0, height}}};
    d.outlineRings = outline;
    w::WrittenRoutingMap written = w::writeRoutingMap(d);
    const std::uint32_t stamp = stampOf(written.graph.bytes, town);
    for (int i = 0; i < 4; ++i) written.bytes[12 + i] = static_cast<std::uint8_t>(stamp >> (8 * i));
    return std::move(written.bytes);
}

Model regionAsOneTown(const Model& model) {
    Model one;
    one.coordinateBits = model.coordinateBits;
    one.nodes = model.nodes;
    one.roads = model.roads;
    for (Road& road : one.roads) road.town = 0;
    one.restrictions = model.restrictions;
    one.country = model.country;
    one.region = model.region;
    Town all;
    all.name =
        model.region.empty() ? (model.towns.empty() ? Names{} : model.towns.front().name) : model.region;
    for (std::size_t t = 0; t < model.towns.size(); ++t) {
        const Town& town = model.towns[t];
        if (t == 0) {
            all.min = town.min;
            all.max = town.max;
        }
        all.min.x = std::min(all.min.x, town.min.x);
        all.min.y = std::min(all.min.y, town.min.y);
        all.max.x = std::max(all.max.x, town.max.x);
        all.max.y = std::max(all.max.y, town.max.y);
    }
    all.centre = {static_cast<std::int32_t>((std::int64_t{all.min.x} + all.max.x) / 2),
                  static_cast<std::int32_t>((std::int64_t{all.min.y} + all.max.y) / 2)};
    one.towns.push_back(all);
    return one;
}

std::vector<std::uint8_t> writeRegionRoutingMap(const Model& model) {
    const Model one = regionAsOneTown(model);
    return writeTownRoutingMap(one, buildRoadGraph(one), 0, true);
}

}  // namespace map::demo
