#include "map/sections/RoutingProfileSection.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/streams/Stream.h"
#include "map/sections/RoadGraphData.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "mapwriter/GraphRecordWriter.h"
#include "mapwriter/RoadGraphWriter.h"

namespace map {
namespace {

namespace w = writer;

constexpr std::uint32_t bit(int n) { return 1u << n; }
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Record version 4: tables I and H, then kind word 1 (so parameter E is D).
w::RoutingProfileRecord taggedProfile() {
    w::RoutingProfileRecord p;
    p.tagged = true;
    p.recordVersion = 4;
    p.tableI = {5, 7, 8, 10, 12, 1, 1, 1};
    p.tableH = {9, 9, 9, 9, 9, 9, 9, 9};
    p.kindWord = 1;
    p.parameterB = 10;
    p.parameterC = 5000;
    p.parameterD = 100;
    return p;
}

// Graph data with just a header: enough to weigh edges by its profiles.
struct Graph {
    explicit Graph(const w::RoadGraphDescription& d)
        : written(w::writeRoadGraph(d)), source(written.bytes.data(), written.bytes.size()) {
        std::unique_ptr<os::InputStream> header(source.openStream(written.headerOffset, 0));
        data = std::make_unique<RoadGraphData>(*header, source, written.headerOffset, false);
        data->ensureTables(source);
    }
    // Every one of the 32 profiles is profile: which of them a request
    // takes does not matter.
    static w::RoadGraphDescription description(const w::RoutingProfileRecord& profile,
                                               std::uint32_t version = 27) {
        w::RoadGraphDescription d;
        d.version = version;
        d.profile0 = profile;
        d.profileBlock1 = std::vector<w::RoutingProfileRecord>(32, profile);
        return d;
    }

    w::WrittenRoadGraph written;
    testing::BorrowedSource source;
    std::unique_ptr<RoadGraphData> data;
};

app::RouteOptions request(std::int32_t vehicle, std::int32_t routeType,
                          std::array<std::int32_t, 4> options = {}) {
    app::RouteOptions params;
    params.vehicleClass = vehicle;
    params.optimization = routeType;
    // The avoid flags in the order the feature mask counts them.
    params.avoidTollRoads = options[0] != 0;
    params.avoidHighways = options[1] != 0;
    params.avoidUnpavedRoads = options[2] != 0;
    params.avoidFerries = options[3] != 0;
    return params;
}

std::array<std::uint32_t, 4> words(std::uint32_t w, std::uint32_t c1 = 0) { return {w, c1, 0, 0}; }

// W: speed class in bits 0-2 (class value A), factor index in bits 3-5,
// category in bits 16-22.
constexpr std::uint32_t classW(std::uint32_t speedClass, std::uint32_t factor, std::uint32_t category = 4) {
    return speedClass | factor << 3 | category << 16;
}

constexpr std::uint32_t kAllVehicles = 0xFF;
constexpr std::uint32_t kRouteTypes = bit(8) | bit(9) | bit(28) | bit(29);
constexpr std::uint32_t kAllCombinations = 0x03FFFC00u;
constexpr std::uint32_t kOpen = kAllVehicles | kRouteTypes | kAllCombinations;

TEST(RoutingProfileStateTest, AccessClassesFollowTheRequestAndTheRoad) {
    Graph graph(Graph::description(taggedProfile()));
    RoutingProfileState state(*graph.data);
    const std::uint32_t plain = classW(3, 2);

    const struct Case {
        const char* what;
        app::RouteOptions params;
        std::uint32_t access;
        std::uint32_t w;
        std::uint32_t expected;
    } cases[] = {
        {"open", request(2, 0), kOpen, plain, kAccessOpen},
        {"route type not served", request(2, 0), kOpen & ~bit(8), plain, kAccessProhibited},
        {"shortest not served", request(2, 1), kOpen & ~bit(9), plain, kAccessProhibited},
        {"route type 3 not served", request(2, 3), kOpen & ~bit(29), plain, kAccessProhibited},
        {"no class word, all bits", request(2, 0), bit(2) | bit(8) | bit(10), 0, kAccessOpen},
        {"no class word, a bit missing", request(2, 0), bit(2) | bit(8), 0, kAccessProhibited},
        {"category 22 by car", request(2, 0), kOpen, classW(3, 2, 22), kAccessProhibited},
        {"category 22 on foot", request(0, 0), kOpen, classW(3, 2, 22), kAccessOpen},
        {"category 22 by bicycle", request(1, 0), kOpen, classW(3, 2, 22), kAccessOpen},
        {"closed to the vehicle", request(2, 0), kOpen & ~bit(2), plain, kAccessNoVehicle},
        {"closed to others", request(2, 0), kOpen & ~bit(3), plain, kAccessOpen},
        {"restricted", request(2, 0), kOpen, plain | kRestrictedBit, kAccessRestricted},
        {"vehicle before restriction", request(2, 0), kOpen & ~bit(2), plain | kRestrictedBit,
         kAccessNoVehicle},
        {"option 3 avoided", request(2, 0, {0, 0, 0, 1}), kOpen & ~optionCombinationMask(3), plain,
         kAccessOptionPenalty},
        {"option 0 avoided", request(2, 0, {1, 0, 0, 0}), kOpen & ~optionCombinationMask(0), plain,
         kAccessOptionPenalty},
        {"option 0 avoided, none asked", request(2, 0), kOpen & ~optionCombinationMask(0), plain,
         kAccessOpen},
    };
    for (const Case& c : cases) {
        state.apply(c.params);
        EXPECT_EQ(state.accessClass(c.access, words(c.w)), c.expected) << c.what;
    }
}

// From kind word 26 on, class value C lists the option states (1 without
// option 0, 2 with it) in which a road may be used at all.
TEST(RoutingProfileStateTest, NewerProfilesCloseRoadsToOptionStatesTheirClassLacks) {
    w::RoutingProfileRecord profile = taggedProfile();
    profile.kindWord = 26;
    Graph graph(Graph::description(profile));
    RoutingProfileState state(*graph.data);
    const struct Case {
        std::uint32_t classValueC;
        std::int32_t option0;
        std::uint32_t expected;
    } cases[] = {
        {0, 0, kAccessProhibited}, {0, 1, kAccessProhibited}, {1, 0, kAccessOpen}, {1, 1, kAccessProhibited},
        {2, 0, kAccessProhibited}, {2, 1, kAccessOpen},       {3, 0, kAccessOpen}, {3, 1, kAccessOpen},
    };
    for (const Case& c : cases) {
        state.apply(request(2, 0, {c.option0, 0, 0, 0}));
        EXPECT_EQ(state.accessClass(kOpen, words(classW(3, 2) | c.classValueC << 23)), c.expected)
            << c.classValueC << " " << c.option0;
    }
}

TEST(RoutingProfileStateTest, TravelTimeTakesSpeedAndFactorOfTheClass) {
    // Record version 4: L × 576 / (f × s).  Speed class 3 is 60 km/h, the
    // class's factor index 2 gives I[2] = 8, H[2] = 9; vehicle kind 2 reads
    // C1 bits 6-8.
    Graph graph(Graph::description(taggedProfile()));
    RoutingProfileState state(*graph.data);
    state.apply(request(2, 0));
    EXPECT_EQ(state.travelTime(1000, classW(3, 2), 0), 1200);
    EXPECT_EQ(state.travelTime(1000, classW(3, 2) | bit(27), 0), 1066);
    EXPECT_EQ(state.travelTime(1000, classW(3, 2), 5u << 6), 800);        // I[4] = 12
    EXPECT_EQ(state.travelTime(1000, classW(3, 2), 5u << 9), 1200);       // another vehicle's field
    EXPECT_EQ(state.travelTime(1000, classW(3, 2) | 1u << 28, 0), 2400);  // speed class 11: 30 km/h
    EXPECT_EQ(state.travelTime(0, classW(3, 2), 0), 1);
    EXPECT_EQ(state.travelTime(1, classW(3, 2), 0), 1);
    // On foot or by bicycle the time is the length.
    state.apply(request(0, 0));
    EXPECT_EQ(state.travelTime(1000, classW(3, 2), 0), 1000);
    state.apply(request(1, 0));
    EXPECT_EQ(state.travelTime(77, classW(3, 2), 0), 77);

    // Record version 1: (L × F / G) × 36 / (s × 10); F[2] = 192, G[2] = 10.
    w::RoutingProfileRecord old;
    old.kindWord = 1;
    Graph oldGraph(Graph::description(old));
    RoutingProfileState oldState(*oldGraph.data);
    oldState.apply(request(2, 0));
    EXPECT_EQ(oldState.activeProfile().profile.recordVersion, 1);
    EXPECT_EQ(oldState.travelTime(1000, classW(3, 2), 0), 1152);
    // The per-vehicle factor field counts from record version 3 only.
    EXPECT_EQ(oldState.travelTime(1000, classW(3, 2), 5u << 6), 1152);
    EXPECT_EQ(oldState.travelTime(0, classW(3, 2), 0), 1);
}

// Zero speeds and factors count as 1; stored values that would make a road
// pay back time give the least time there is.
TEST(RoutingProfileStateTest, BrokenSpeedsAndFactorsStillGiveATime) {
    w::RoutingProfileRecord profile = taggedProfile();
    profile.speeds = {0, -50, 60};
    profile.tableI = {0, 8, 8};
    Graph graph(Graph::description(profile));
    RoutingProfileState state(*graph.data);
    state.apply(request(2, 0));
    EXPECT_EQ(state.travelTime(1000, classW(0, 1), 0), 576000);  // speed 0
    EXPECT_EQ(state.travelTime(1000, classW(2, 0), 0), 576000);  // factor 0
    EXPECT_EQ(state.travelTime(1000, classW(1, 1), 0), 1);       // speed -50
}

TEST(RoutingProfileStateTest, CostsScaleTheTimeByAccessClass) {
    w::RoutingProfileRecord profile = taggedProfile();
    profile.parameterD = 70;
    Graph graph(Graph::description(profile));
    RoutingProfileState state(*graph.data);
    const std::uint32_t plain = classW(3, 2);  // 1200 for 1000 m

    const struct Case {
        const char* what;
        app::RouteOptions params;
        std::uint32_t access;
        std::uint32_t w;
        std::int32_t cost;
    } cases[] = {
        {"open", request(2, 0), kOpen, plain, 1200},
        {"shortest: the length", request(2, 1), kOpen, plain, 1000},
        {"shortest, restricted", request(2, 1), kOpen, plain | kRestrictedBit, 70000},
        {"on foot: the length", request(0, 0), kOpen, plain, 1000},
        {"option penalty: × B", request(2, 0, {0, 0, 0, 1}), kOpen & ~optionCombinationMask(3), plain, 12000},
        {"category 26 with option 3: + C", request(2, 0, {0, 0, 0, 1}), kOpen & ~optionCombinationMask(3),
         classW(3, 2, 26), 6200},
        {"category 27 with option 3: + C", request(2, 0, {0, 1, 0, 1}), kOpen & ~optionCombinationMask(3),
         classW(3, 2, 27), 6200},
        {"category 26 avoided by option 1: × B", request(2, 0, {0, 1, 0, 0}),
         kOpen & ~optionCombinationMask(1), classW(3, 2, 26), 12000},
        {"no access: × D", request(2, 0), kOpen & ~bit(2), plain, 84000},
        {"restricted: × E, here D", request(2, 0), kOpen, plain | kRestrictedBit, 84000},
        {"prohibited", request(2, 0), kOpen & ~bit(8), plain, -1},
    };
    for (const Case& c : cases) {
        state.apply(c.params);
        EXPECT_EQ(state.edgeCost(1000, c.access, words(c.w)), c.cost) << c.what;
    }
}

TEST(RoutingProfileStateTest, CostsStayWithinTheirWord) {
    w::RoutingProfileRecord profile = taggedProfile();
    profile.kindWord = 27;  // parameter E = 1
    profile.parameterB = 1 << 30;
    profile.parameterC = kMax;
    profile.parameterD = -5;
    Graph graph(Graph::description(profile));
    RoutingProfileState state(*graph.data);
    const std::uint32_t plain = classW(3, 2) | 3u << 23;
    state.apply(request(2, 0, {0, 0, 0, 1}));
    EXPECT_EQ(state.edgeCost(1000, kOpen & ~optionCombinationMask(3), words(plain)), kMax);
    EXPECT_EQ(state.edgeCost(1000, kOpen & ~optionCombinationMask(3), words(classW(3, 2, 26) | 3u << 23)),
              kMax);
    EXPECT_EQ(state.edgeCost(1000, kOpen, words(plain | kRestrictedBit)), 1200);
    // A negative factor cannot make a cost that reads as "impassable".
    EXPECT_EQ(state.edgeCost(1000, kOpen & ~bit(2), words(plain)), 0);
}

TEST(RoutingProfileStateTest, ARequestPicksItsProfileByRouteTypeAndVehicle) {
    // Record version 4 in profile 0: profile = route type index + 4 × kind.
    w::RoadGraphDescription d = Graph::description(taggedProfile());
    std::vector<w::RoutingProfileRecord> block;
    for (std::int32_t i = 0; i < 32; ++i) {
        w::RoutingProfileRecord p = taggedProfile();
        p.parameterB = 1000 + i;
        block.push_back(p);
    }
    d.profileBlock1 = block;
    Graph graph(d);
    RoutingProfileState state(*graph.data);
    EXPECT_EQ(state.activeProfile().profile.kindWord, 31);
    EXPECT_EQ(state.activeProfile().optionState, -1);

    const struct Case {
        app::RouteOptions params;
        std::int32_t parameterB;
    } cases[] = {
        {request(0, 0), 1000},
        {request(0, 1), 1001},
        {request(2, 0), 1008},
        {request(2, 1), 1009},
        {request(1, 2), 1006},
        {request(7, 3), 1031},
        // No route type bit: route type index 0; no vehicle bit: kind 0.
        {request(2, 6), 1008},
        {request(40, 1), 1001},
    };
    for (const Case& c : cases) {
        state.apply(c.params);
        EXPECT_EQ(state.activeProfile().profile.parameterB, c.parameterB)
            << c.params.vehicleClass << " " << c.params.optimization;
        EXPECT_EQ(state.activeProfile().mask, c.params.featureMask());
        EXPECT_EQ(state.requestMask(), c.params.featureMask());
    }

    // Below record version 3 the vehicle does not count.
    w::RoadGraphDescription oldD = d;
    oldD.profile0 = w::RoutingProfileRecord{};
    std::vector<w::RoutingProfileRecord> oldBlock = block;
    for (w::RoutingProfileRecord& p : oldBlock) p.recordVersion = 2;
    oldD.profileBlock1 = oldBlock;
    Graph oldGraph(oldD);
    RoutingProfileState oldState(*oldGraph.data);
    oldState.apply(request(2, 1));
    EXPECT_EQ(oldState.activeProfile().profile.parameterB, 1001);
}

TEST(RoutingProfileStateTest, TheProfileIndexIsTheMasksPlaceAmongTheGraphsMasks) {
    const std::uint32_t car = app::RouteOptions::featureMask(2, 0, 0, 0, 0, 0);
    const std::uint32_t walk = app::RouteOptions::featureMask(0, 1, 0, 0, 0, 0);
    w::RoadGraphDescription d = Graph::description(taggedProfile(), 29);
    d.classMasks = {0x100u, car, walk};
    d.classMaskWidth = 1;
    d.classMaskValues = {1, 2, 3};
    Graph graph(d);
    RoutingProfileState state(*graph.data);
    state.apply(request(2, 0));
    EXPECT_EQ(state.profileIndex(), 1u);
    state.apply(request(0, 1));
    EXPECT_EQ(state.profileIndex(), 2u);
    state.apply(request(3, 0));
    EXPECT_EQ(state.profileIndex(), 0u);

    // Before version 29 the index is always 0.
    w::RoadGraphDescription old = Graph::description(taggedProfile(), 28);
    old.classMasks = {car, walk};
    old.classMaskCount = 2;
    Graph oldGraph(old);
    RoutingProfileState oldState(*oldGraph.data);
    oldState.apply(request(2, 0));
    EXPECT_EQ(oldState.profileIndex(), 0u);
}

// What was evaluated for one request must go when the mask or the vehicle
// conditions change, and only then.
TEST(RoutingProfileStateTest, ApplyingTellsWhenTheRequestChanged) {
    Graph graph(Graph::description(taggedProfile()));
    RoutingProfileState state(*graph.data);
    app::RouteOptions params = request(2, 0);
    EXPECT_TRUE(state.apply(params));
    EXPECT_FALSE(state.apply(params));
    params.time = os::DateTime::fromFields(2030, 1, 2, 3, 4, 5, 0, false);
    EXPECT_FALSE(state.apply(params));
    EXPECT_EQ(state.dateTime().year, 2030);
    params.optimization = 1;
    EXPECT_TRUE(state.apply(params));
    params.height = 400;
    EXPECT_TRUE(state.apply(params));
    EXPECT_EQ(state.conditions().measures[3], 400u);
    EXPECT_FALSE(state.apply(params));
    params.permits = os::String(u"X");
    EXPECT_TRUE(state.apply(params));
    params.loadFlags = 2;
    params.vehicleClass = 3;
    EXPECT_TRUE(state.apply(params));
    EXPECT_FALSE(state.apply(params));
}

// Four nodes: e0 0→1 an ordinary road, e1 1→2 a road with rules, e2 2→3
// of category 22, e3 3→0 a slow one-way road, e4 3→1 a slow road of length
// 0.  Class entry group 1: a prohibition from 7:00 to 9:00, then a penalty
// of 5.  Turn table 0 (node 1), arriving by slot 1 or 2, leaving by 1 or 2:
// codes 1, 1 with group 1 in its extra, forbidden, 3.
w::RoadNetwork ruledNetwork(std::uint32_t version) {
    w::RoadNetwork n;
    n.graph = testing::routingGraph(version);
    n.graph.newerClassEntryLayout = true;
    n.graph.conditions =
        std::vector<w::TimeRuleRecord>{{{0, 0, 7, 0}, {0, 0, 9, 0}, 127, false, false, true}};
    const w::ClassEntryRecord prohibitInTheMorning{2, 0, 0, 0, 0xFF, true, 1};
    const w::ClassEntryRecord penalty{6, 0, 5, 0, 0xFF, false, 0};
    n.graph.classEntryGroups =
        std::vector<std::vector<w::ClassEntryRecord>>{{}, {prohibitInTheMorning, penalty}};
    n.graph.dictionary.tables = {{2, 2, {1, 1, 4, 3}, {0, 1, 0, 0}}, {1, 1, {0}, {}}};
    n.nodes = {{0, 0, 0, 1}, {100, 0, 0, 0}, {200, 0, 0, 1}, {200, 100, 0, 1}};
    const auto edge = [](std::uint32_t from, std::uint32_t to, std::uint32_t roadClass,
                         std::uint32_t length) {
        w::RoadNetworkEdge e;
        e.from = from;
        e.to = to;
        e.roadClass = roadClass;
        e.length = length;
        return e;
    };
    n.edges = {edge(0, 1, testing::kPlainRoad, 100), edge(1, 2, testing::kRuledRoad, 50),
               edge(2, 3, testing::kCategory22Road, 30), edge(3, 0, testing::kSlowRoad, 60),
               edge(3, 1, testing::kSlowRoad, 0)};
    n.edges[1].conditional = true;
    n.edges[3].backward = false;
    return n;
}

using RuledMap = testing::GraphSectionMap<RoadGraphSection>;

os::DateTime at(int hour) { return os::DateTime::fromFields(2024, 5, 7, hour, 30, 0, 0, false); }
os::DateTime eightThirty() { return at(8); }

constexpr std::uint32_t kBoth = EdgeRecord::kForward | EdgeRecord::kBackward;

struct Evaluated {
    std::int32_t cost;
    std::uint32_t directions;
};

Evaluated evaluated(MapGraphSection& section, std::uint32_t edge) {
    EdgeRecord record;
    section.readEdge(edge, record);
    return {record.cost, record.flags & kBoth};
}

TEST(RoadGraphSectionTest, EdgesAreWeighedForTheRequest) {
    RuledMap map(w::writeRoutingGraph(ruledNetwork(29)));
    RoadGraphSection& section = map.section();
    const struct Case {
        const char* what;
        app::RouteOptions params;
        std::uint32_t edge;
        std::int32_t cost;
        std::uint32_t directions;
    } cases[] = {
        {"fastest: the travel time", request(2, 0), 3, 576, EdgeRecord::kForward},
        {"shortest: the length", request(2, 1), 3, 60, EdgeRecord::kForward},
        {"shortest, a plain road", request(2, 1), 0, 100, kBoth},
        {"a travel time of 0 is 1", request(2, 0), 4, 1, kBoth},
        {"category 22 by car", request(2, 0), 2, -1, 0},
        {"category 22 by lorry", request(5, 1), 2, -1, 0},
        {"category 22 on foot", request(0, 0), 2, 30, kBoth},
        {"category 22 by bicycle", request(1, 0), 2, 30, kBoth},
        // On foot one-way roads go both ways.
        {"one-way on foot", request(0, 0), 3, 60, kBoth},
    };
    for (const Case& c : cases) {
        app::RouteOptions params = c.params;
        params.time = at(12);
        section.apply(&params);
        const Evaluated e = evaluated(section, c.edge);
        EXPECT_EQ(e.cost, c.cost) << c.what;
        EXPECT_EQ(e.directions, c.directions) << c.what;
    }
}

// The rules of a class hold at the request's time: from 7:00 to 9:00 the
// road is closed, otherwise its penalty of 5 adds 5 × 960.
TEST(RoadGraphSectionTest, ARuleHoldsOnlyWithinItsHours) {
    RuledMap map(w::writeRoutingGraph(ruledNetwork(29)));
    RoadGraphSection& section = map.section();
    app::RouteOptions params = request(2, 0);
    params.time = at(12);
    section.apply(&params);
    Evaluated e = evaluated(section, 1);
    EXPECT_EQ(e.cost, 50 + 5 * 960);
    EXPECT_EQ(e.directions, kBoth);

    // The same request at another time keeps the caches and reads anew.
    params.time = at(8);
    section.apply(&params);
    e = evaluated(section, 1);
    EXPECT_EQ(e.directions, 0u);
    EXPECT_EQ(e.cost, 50);

    // A request made now takes its time from the clock.
    const app::RouteOptions::Clock previous = app::RouteOptions::setClock(&eightThirty);
    app::RouteOptions now = request(2, 0);
    app::RouteOptions::setClock(previous);
    section.apply(&params);
    section.apply(&now);
    EXPECT_EQ(evaluated(section, 1).directions, 0u);

    // The rule is for vehicles of the mask 0xFF; rules read with conditions
    // switched off do nothing.
    section.profileState().conditionsEnabled = false;
    e = evaluated(section, 1);
    EXPECT_EQ(e.cost, 50);
    EXPECT_EQ(e.directions, kBoth);
}

TEST(RoadGraphSectionTest, RawReadsAreTheDecodedRecords) {
    RuledMap map(w::writeRoutingGraph(ruledNetwork(29)));
    RoadGraphSection& section = map.section();
    std::uint32_t mask = 77;
    EXPECT_EQ(*section.defaultValue(&mask), 0u);
    app::RouteOptions params = request(2, 0);
    applyRouteOptions(&section, &params);
    EXPECT_EQ(*section.defaultValue(&mask), params.featureMask());
    // Without parameters, or without a section, nothing changes.
    applyRouteOptions(&section, nullptr);
    applyRouteOptions<CachedGraphSection>(nullptr, &params);
    EXPECT_EQ(*section.defaultValue(&mask), params.featureMask());

    EdgeRecord raw;
    section.setRawMode(true);
    section.readEdge(2, raw);
    EXPECT_TRUE(section.isRawMode());
    EXPECT_EQ(raw.flags & kBoth, kBoth);
    EdgeDetails details;
    section.readEdgeDetails(section.edgeGeometryOffset(raw), details, 0);
    EXPECT_TRUE(section.isRawMode());
    section.setRawMode(false);
    section.readEdgeDetails(section.edgeGeometryOffset(raw), details, 0);
    EXPECT_FALSE(section.isRawMode());
    EdgeRecord cooked;
    section.readEdge(2, cooked);
    EXPECT_EQ(cooked.flags & kBoth, 0u);
    EXPECT_EQ(cooked.cost, -1);
    // Reads through the interface are evaluated as well.
    EdgeRecord buffer;
    EXPECT_EQ(section.readEdgeVirtual(2, buffer, nullptr).cost, -1);
}

// A node whose every outgoing edge is closed to the request gives none;
// others give those open to it, evaluated.
TEST(RoadGraphSectionTest, OutgoingEdgesLeaveOutThoseClosedToTheRequest) {
    RuledMap map(w::writeRoutingGraph(ruledNetwork(29)));
    RoadGraphSection& section = map.section();
    const struct Case {
        app::RouteOptions params;
        std::uint32_t node;
        std::vector<std::uint32_t> edges;
    } cases[] = {
        {request(2, 0), 2, {}},
        {request(0, 0), 2, {2}},
        {request(2, 0), 3, {3, 4}},
        {request(2, 0), 0, {0}},
    };
    for (const Case& c : cases) {
        app::RouteOptions params = c.params;
        params.time = at(12);
        section.apply(&params);
        NodeRecord node;
        section.readNode(c.node, node);
        std::vector<EdgeRecord> out;
        EXPECT_EQ(section.outgoingEdges(node, out), c.edges.size()) << c.node;
        std::vector<std::uint32_t> ids;
        for (const EdgeRecord& e : out) {
            ids.push_back(e.edgeId);
            EXPECT_NE(e.cost, -1);
        }
        EXPECT_EQ(ids, c.edges) << c.node;
    }
}

// Turn costs come from the request's profile; from version 31 on the turn
// code's class entry group adds its rules.
TEST(RoadGraphSectionTest, TurnsCostWhatTheProfileAndTheirRulesSay) {
    const struct Case {
        std::uint32_t version;
        std::int32_t routeType;
        std::int32_t vehicle;
        int hour;
        std::array<std::int32_t, 4> costs;  // (1,1), (1,2), (2,1), (2,2)
    } cases[] = {
        {31, 0, 2, 12, {80, 160, -1, 960}},
        {31, 0, 2, 8, {80, -1, -1, 960}},
        {30, 0, 2, 8, {80, 80, -1, 960}},
        {30, 0, 2, 12, {80, 80, -1, 960}},
        // The shortest route pays no turn of the profile, but forbidden
        // turns stay so; the rules of a turn still hold.
        {31, 1, 2, 12, {0, 80, -1, 0}},
        {31, 1, 2, 8, {0, -1, -1, 0}},
        // On foot every turn of the profile is free.
        {31, 0, 0, 12, {0, 80, 0, 0}},
        {30, 0, 0, 12, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RuledMap map(w::writeRoutingGraph(ruledNetwork(c.version)));
        RoadGraphSection& section = map.section();
        app::RouteOptions params = request(c.vehicle, c.routeType);
        params.time = at(c.hour);
        section.apply(&params);
        std::array<std::int32_t, 4> costs{};
        for (std::uint32_t from = 1; from <= 2; ++from) {
            for (std::uint32_t to = 1; to <= 2; ++to) {
                os::Point3 turn;
                section.turnCost(0, from, to, turn);
                costs[(from - 1) * 2 + (to - 1)] = turn.z;
                if (turn.z == -1) {
                    EXPECT_EQ(turn.x & 0xFF, 4) << from << to;
                }
            }
        }
        EXPECT_EQ(costs, c.costs) << c.version << " " << c.routeType << " " << c.vehicle << " " << c.hour;

        std::vector<os::Point3> row;
        section.turnCosts(0, 2, false, row);
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[1].z, c.costs[2]);
        EXPECT_EQ(row[2].z, c.costs[3]);
        if (c.routeType == 0 && c.vehicle == 2) {
            EXPECT_EQ(section.profileValue(3), 960);
            EXPECT_EQ(section.profileValue(4), -1);
            EXPECT_EQ(section.profileValue(9), 0);
        }
    }
}

// Before version 29 an edge's rules are the class entries of its details.
// Code 0 of the older layout: prohibited when the first vehicle measure
// exceeds the stored value, here 30, within condition group 1 (7:00 to
// 9:00).
TEST(RoutingProfileSectionTest, RulesFromEdgeDetailsTestTheVehicleAtTheRequestsTime) {
    w::RoadNetwork n = ruledNetwork(27);
    n.graph.classEntryGroups.reset();
    n.graph.newerClassEntryLayout = false;
    n.edges[1].classEntriesWithExtras = {w::ClassEntryRecord{0, 0, 30, 0, 0xFF, true, 1}};
    testing::GraphSectionMap<RoutingProfileSection> map(w::writeRoutingGraph(n));
    RoutingProfileSection& section = map.section();
    const struct Case {
        std::uint32_t measure;
        int hour;
        std::int32_t vehicle;
        std::uint32_t directions;
    } cases[] = {
        {40, 8, 2, 0},       // heavier than allowed, within the hours
        {40, 12, 2, kBoth},  // outside them
        {30, 8, 2, kBoth},   // not heavier
        {40, 8, 0, kBoth},   // on foot rules are not read
    };
    for (const Case& c : cases) {
        app::RouteOptions params = request(c.vehicle, 0);
        params.totalWeight = c.measure;
        params.time = at(c.hour);
        section.apply(&params);
        EXPECT_EQ(evaluated(section, 1).directions, c.directions)
            << c.measure << " " << c.hour << " " << c.vehicle;
        EXPECT_FALSE(section.isRawMode());
    }
}

// The first edge's details are the first in their table; its rules hold as
// any other edge's do.
TEST(RoutingProfileSectionTest, TheFirstEdgesRulesAreReadAsAnyOthers) {
    w::RoadNetwork n = ruledNetwork(27);
    n.graph.classEntryGroups.reset();
    n.graph.newerClassEntryLayout = false;
    n.edges[1].conditional = false;
    n.edges[0].conditional = true;
    n.edges[0].classEntriesWithExtras = {w::ClassEntryRecord{0, 0, 30, 0, 0xFF, true, 1}};
    testing::GraphSectionMap<RoutingProfileSection> map(w::writeRoutingGraph(n));
    RoutingProfileSection& section = map.section();
    app::RouteOptions params = request(2, 0);
    params.totalWeight = 40;
    params.time = at(8);
    section.apply(&params);
    EXPECT_EQ(evaluated(section, 0).directions, 0u);
    params.time = at(12);
    section.apply(&params);
    EXPECT_EQ(evaluated(section, 0).directions, kBoth);
}

// Evaluated records of composite edges depend on the request; they are
// dropped when the mask or the vehicle conditions change, and only then.
TEST(RoadGraphSectionTest, ANewRequestDropsWhatDependsOnIt) {
    w::RoadNetwork n = ruledNetwork(29);
    w::RoadNetworkEdge composite;
    composite.from = 3;
    composite.to = 2;
    composite.parts = {3, 0};
    n.edges.push_back(composite);
    RuledMap map(w::writeRoutingGraph(n));
    RoadGraphSection& section = map.section();
    const std::uint32_t compositeId = 5;
    // Plain edges go to the decoded store, composite ones to the record
    // cache.
    const auto cached = [&](std::uint32_t key) {
        CachedGraphSection::SectionLock lock(section);
        return section.caches().edges.find(key) != nullptr || section.caches().decoded.hasEdge(key / 2);
    };
    app::RouteOptions params = request(2, 0);
    section.apply(&params);
    EdgeRecord record;
    section.readEdge(compositeId, record);
    section.readEdge(0, record);
    ASSERT_TRUE(record.cost > 0);
    ASSERT_TRUE(cached(compositeId * 2));
    ASSERT_TRUE(cached(0));

    params.time = at(3);
    section.apply(&params);
    EXPECT_TRUE(cached(compositeId * 2));
    params.optimization = 1;
    section.apply(&params);
    EXPECT_FALSE(cached(compositeId * 2));
    EXPECT_TRUE(cached(0));

    section.readEdge(compositeId, record);
    params.environmentalZone = 2;
    section.apply(&params);
    EXPECT_FALSE(cached(compositeId * 2));
}

// One rule after the other, on an edge of cost 100 open both ways; group 1
// holds from 7:00 to 9:00, the profile's parameter A is 2.
TEST(RoutingProfileSectionTest, RulesActInTurnUntilTheEdgeIsClosed) {
    w::RoadNetwork n = ruledNetwork(29);
    w::RoutingProfileRecord profile = testing::lengthTimedProfile();
    profile.parameterA = 2;
    n.graph.profileBlock2 = std::vector<w::RoutingProfileRecord>(32, profile);
    testing::GraphSectionMap<RoutingProfileSection> map(w::writeRoutingGraph(n));
    RoutingProfileSection& section = map.section();
    using Rule = RoadRule;
    const Rule restrict {3, 0, 0, 0, 0xFF, 0};
    const Rule restrictInTheMorning{3, 0, 0, 0, 0xFF, 1};
    const Rule prohibitInTheMorning{2, 0, 0, 0, 0xFF, 1};
    const Rule penalty{6, 0, 2, 0, 0xFF, 0};
    const Rule permit{9, 0, 7, 0, 0xFF, 0};  // no condition record 7
    const Rule lorriesOnly{2, 0, 0, 0, 1u << 5, 0};

    const struct Case {
        const char* what;
        std::vector<Rule> rules;
        int hour;
        bool restrictedBefore;
        std::int32_t costBefore;
        bool restricted;
        std::int32_t cost;
        std::uint32_t directions;
    } cases[] = {
        {"restrict", {restrict}, 12, false, 100, true, 100, kBoth},
        {"restrict off its hours clears", {restrictInTheMorning}, 12, true, 100, false, 100, kBoth},
        {"restrict within its hours", {restrictInTheMorning}, 8, false, 100, true, 100, kBoth},
        {"prohibit off its hours", {prohibitInTheMorning}, 12, false, 100, false, 100, kBoth},
        {"penalty", {penalty, penalty}, 12, false, 100, false, 100 + 2 * 2 * 960, kBoth},
        {"no penalty on a closed cost", {penalty}, 12, false, -1, false, -1, kBoth},
        {"a permit nobody holds", {permit}, 12, false, 100, true, 100, kBoth},
        {"the walk ends when closed",
         {prohibitInTheMorning, penalty, restrict},
         8,
         false,
         100,
         false,
         100,
         0},
        {"another vehicle's rule", {lorriesOnly, penalty}, 12, false, 100, false, 2020, kBoth},
    };
    for (const Case& c : cases) {
        app::RouteOptions params = request(2, 0);
        params.time = at(c.hour);
        section.apply(&params);
        EdgeRecord edge;
        edge.classWords[0] = 4u << 16 | (c.restrictedBefore ? kRestrictedBit : 0);
        edge.cost = c.costBefore;
        edge.flags = kBoth | 100;
        section.profileState().applyRules(section, c.rules, edge);
        EXPECT_EQ((edge.classWords[0] & kRestrictedBit) != 0, c.restricted) << c.what;
        EXPECT_EQ(edge.cost, c.cost) << c.what;
        EXPECT_EQ(edge.flags & kBoth, c.directions) << c.what;
    }
}

// Evaluation of a decoded edge of length 100, speed class 0 (time 100),
// category 4, before its cost is taken: the per-vehicle restriction byte,
// the exemption byte, the graph's option word and the slow vehicle kinds.
TEST(RoutingProfileSectionTest, EvaluationAdjustsTheRoadForTheVehicle) {
    constexpr std::uint32_t kCategory4 = 4u << 16;
    constexpr std::uint32_t kOpenAccess = kAllVehicles | bit(8) | bit(28) | bit(29) | bit(10 + 15);
    const struct Case {
        const char* what;
        std::uint32_t optionWord;
        app::RouteOptions params;
        std::uint32_t access;
        std::array<std::uint32_t, 4> words;
        std::uint32_t directions;
        std::int32_t cost;
        std::uint32_t w;
        std::uint32_t accessAfter;
    } cases[] = {
        {"open",
         0,
         request(2, 0),
         kOpenAccess,
         {kCategory4, 0, 0, 0},
         EdgeRecord::kForward,
         100,
         kCategory4,
         kOpenAccess},
        {"restricted for this vehicle",
         0,
         request(2, 0),
         kOpenAccess,
         {kCategory4, bit(24 + 2), 0, 0},
         kBoth,
         100 * 100,
         kCategory4 | kRestrictedBit,
         kOpenAccess},
        {"restricted for another vehicle",
         0,
         request(2, 0),
         kOpenAccess,
         {kCategory4, bit(24 + 3), 0, 0},
         kBoth,
         100,
         kCategory4,
         kOpenAccess},
        // Exempt: the option field becomes the one combination of the
        // options it had, without option 0 (15 → 14), so option 0 avoids
        // the road.
        {"exempt",
         0,
         request(2, 0, {1, 0, 0, 0}),
         kOpenAccess,
         {kCategory4, 0, bit(2), 0},
         kBoth,
         100 * 10,
         kCategory4,
         (kOpenAccess & ~bit(25)) | bit(24)},
        {"exempt, flag 7 set",
         0,
         request(2, 0, {1, 0, 0, 0}),
         kOpenAccess,
         {kCategory4 | bit(7), 0, bit(2), 0},
         kBoth,
         100,
         kCategory4 | bit(7),
         kOpenAccess},
        // Bit 9 of the graph's option word opens every road to the
        // shortest route.
        {"shortest, not served",
         0,
         request(2, 1),
         kOpenAccess,
         {kCategory4, 0, 0, 0},
         kBoth,
         -1,
         kCategory4,
         kOpenAccess},
        {"shortest, the graph serves it",
         bit(9),
         request(2, 1),
         kOpenAccess,
         {kCategory4, 0, 0, 0},
         kBoth,
         100,
         kCategory4 | bit(31),
         kOpenAccess | bit(9)},
        // On foot: no restriction, category 12 is dropped, both ways open.
        {"on foot",
         0,
         request(0, 0),
         kOpenAccess,
         {12u << 16 | kRestrictedBit | 1u << 3, bit(24), 0, 0},
         EdgeRecord::kForward,
         100,
         1u << 3,
         kOpenAccess},
    };
    for (const Case& c : cases) {
        w::RoadNetwork n = ruledNetwork(29);
        n.graph.optionalValue = c.optionWord;
        testing::GraphSectionMap<RoutingProfileSection> map(w::writeRoutingGraph(n));
        RoutingProfileSection& section = map.section();
        app::RouteOptions params = c.params;
        section.apply(&params);
        EdgeRecord edge;
        edge.accessMask = c.access;
        edge.classWords = c.words;
        edge.flags = c.directions | 100;
        section.profileState().evaluate(section, edge);
        EXPECT_EQ(edge.cost, c.cost) << c.what;
        EXPECT_EQ(edge.classWords[0], c.w) << c.what;
        EXPECT_EQ(edge.accessMask, c.accessAfter) << c.what;
        const std::uint32_t directions =
            c.cost == -1 ? 0u : ((params.featureMask() & 3u) != 0 ? kBoth : c.directions);
        EXPECT_EQ(edge.flags & kBoth, directions) << c.what;
    }
}

// Composite edges keep the costs their lanes gave them; one of the older
// layout closed to the request is closed both ways.
TEST(RoutingProfileSectionTest, CompositeEdgesKeepTheirCostsUnlessClosed) {
    testing::GraphSectionMap<RoutingProfileSection> map(w::writeRoutingGraph(ruledNetwork(29)));
    RoutingProfileSection& section = map.section();
    app::RouteOptions params = request(2, 0);
    section.apply(&params);
    const struct Case {
        const char* what;
        std::uint32_t nodeWord;
        std::uint32_t flags;
        std::uint32_t access;
        std::int32_t costBefore;
        std::int32_t cost;
        std::uint32_t directions;
    } cases[] = {
        {"older, open", 0, EdgeRecord::kOlderComposite | kBoth, 0x03FFFFFFu, 7, 7, kBoth},
        {"older, closed", 0, EdgeRecord::kOlderComposite | kBoth, 0x03FFFFFFu & ~bit(8), 7, -1, 0},
        {"older, no cost", 0, EdgeRecord::kOlderComposite | kBoth, 0x03FFFFFFu, -1, -1, 0},
        {"newer", EdgeRecord::kNewerComposite, kBoth | 1, 0, 7, 7, kBoth},
    };
    for (const Case& c : cases) {
        EdgeRecord edge;
        edge.nodeWord = c.nodeWord;
        edge.flags = c.flags;
        edge.accessMask = c.access;
        edge.classWords[0] = 4u << 16 | 3u << 23;
        edge.cost = c.costBefore;
        section.profileState().evaluate(section, edge);
        EXPECT_EQ(edge.cost, c.cost) << c.what;
        EXPECT_EQ(edge.flags & kBoth, c.directions) << c.what;
    }
}

}  // namespace
}  // namespace map
