/*
 * Checks edge costs under traffic jams, the penalties for seeding a route's start and destination,
 * the access class of roads, the search radius and the hierarchy distance. Jam factors sit in a
 * table keyed by directed edge; JamCostAdjuster takes ownership of that table or gets it from a
 * source, while SeedCostModel borrows it by raw pointer. SeedRoadGraph stands in for a map and
 * feeds the seed model its edge records, polylines and road data. The remaining tests call free
 * functions on plain numbers. Most tests run a table of cases, so a new rule usually means a new
 * row.
 */
#include "routing/multimap/mapgraphs/CostAdjusters.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "base/geometry/MapUnits.h"
#include "map/sections/AttributeDictionary.h"
#include "routing/multimap/mapgraphs/MapRoadGraph.h"
#include "routing/testing/TableJamData.h"

namespace routing::multimap {
namespace {

using AdjusterFactor = routing::testing::TableJamFactor;
using routing::testing::TableJamData;

// Builds jam data with one factor on one directed edge. The default key is 3 * 2 + 1 = 7, edge 3
// in direction 1. The threshold argument is a level, not the threshold itself: level 16 stands for
// a threshold of 64. An empty optional means that the data gives no level.
std::unique_ptr<TableJamData> jamDataWith(AdjusterFactor factor, std::optional<std::uint32_t> threshold,
                                          std::uint32_t directedEdge = 3 * 2 + 1) {
    auto data = std::make_unique<TableJamData>();
    data->factors[directedEdge] = factor;
    data->threshold = threshold;
    return data;
}

// The order of the checks matters here. A closed factor wins before the threshold is looked at, so
// level 40 (threshold 1) still closes the edge although its denominator 2 is above 1. A plain jam
// scales the cost, 100 * 3 / 2 = 150, only while its denominator is not above the threshold: 64
// against 64 gives 200, 65 against 64 leaves 100. Doubling 0xF0000000 would not fit 32 bits, so
// the result stops one below kClosedCost and the road stays usable.
TEST(JamCostAdjuster, CostsFollowTheJamFactorUpToTheThreshold) {
    const std::optional<std::uint32_t> none;
    const struct {
        const char* what;
        AdjusterFactor factor;
        std::optional<std::uint32_t> thresholdLevel;
        std::uint32_t cost;
        std::uint32_t expected;
    } cases[] = {
        {"jam without threshold", {6, 3, 2}, none, 100, 150},
        {"threshold 1 (level above 32)", {6, 3, 2}, 40, 100, 100},
        {"closed below threshold 1", {kJamKindClosed, 3, 2}, 40, 100, kClosedCost},
        {"closed without threshold", {kJamKindClosed, 0, 0}, none, 100, kClosedCost},
        {"no jam", {kJamKindNone, 3, 2}, none, 100, 100},
        {"denominator at the threshold F[16] = 64", {6, 128, 64}, 16, 100, 200},
        {"denominator above the threshold", {6, 128, 65}, 16, 100, 100},
        {"closed stays closed", {6, 3, 2}, none, kClosedCost, kClosedCost},
        {"a slowed road is never closed by it", {6, 2, 1}, none, 0xF0000000u, kClosedCost - 1},
        {"a zero denominator changes nothing", {6, 3, 0}, none, 100, 100},
    };
    for (const auto& c : cases) {
        JamCostAdjuster adjuster(4, jamDataWith(c.factor, c.thresholdLevel));
        // The direction comes before the edge in the argument list; swapped, (1, 3) would ask for
        // directed edge 3 * 1 + 3 and miss the factor or hit another edge's.
        EXPECT_EQ(adjuster.adjustEdgeCost(1, 3, c.cost), c.expected) << c.what;
        // The factor belongs to edge 3 against its direction only.
        EXPECT_EQ(adjuster.adjustEdgeCost(0, 3, 100), 100u) << c.what;
    }
}

// A map without jam data must behave like one with no jams at all. The starting values 9 and 5
// differ on purpose: found has to be overwritten with 0, while minimum has to keep what the caller
// put in.
TEST(JamCostAdjuster, WithoutJamDataCostsStayAndQueriesAnswerZero) {
    JamCostAdjuster adjuster(4, std::unique_ptr<RoutingJamData>());
    EXPECT_EQ(adjuster.adjustEdgeCost(0, 1, 77), 77u);
    EXPECT_EQ(adjuster.threshold(), static_cast<std::uint32_t>(INT_MAX));
    EXPECT_EQ(adjuster.query(1, 2), 0);
    EXPECT_EQ(adjuster.queryForMap(1, 2, 3), 0);
    std::uint32_t minimum = 9;
    std::uint32_t found = 5;
    EXPECT_EQ(adjuster.levelAlong(0, 1, 2, 30, minimum, found), 30);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(minimum, 9u);
}

// Has data for map 4 alone and hands out a new object on each call, as the interface demands. It
// notes the map numbers asked for, so a test can see that the adjuster passes on its own number.
class OneMapJamsSource final : public RoutingJamsSource {
public:
    void open(bool) override {}
    std::unique_ptr<RoutingJamData> jamData(std::int32_t map) override {
        asked.push_back(map);
        if (map != 4) return nullptr;
        auto data = std::make_unique<TableJamData>();
        data->stampValue = 0xABCD;
        data->threshold = 8;
        return data;
    }
    std::uint8_t levelByte() override { return 255; }
    std::vector<std::int32_t> asked;
};

TEST(JamCostAdjuster, TakesStampThresholdAndQueriesFromTheMapsData) {
    OneMapJamsSource source;
    JamCostAdjuster adjuster(4, &source);
    // The constructor asks once and keeps the answer; the accessors and queries below work from
    // the kept data.
    EXPECT_EQ(source.asked, std::vector<std::int32_t>{4});
    ASSERT_NE(adjuster.jamData(), nullptr);
    EXPECT_EQ(adjuster.stamp(), 0xABCDu);
    EXPECT_EQ(adjuster.threshold(), 32u);  // F[8]
    // The expected numbers spell out the arguments in order, 304 for 3 and 4, so swapped arguments
    // would show up.
    EXPECT_EQ(adjuster.query(3, 4), 304);
    // The map number goes in front.
    EXPECT_EQ(adjuster.queryForMap(1, 2, 3), 4123);

    JamCostAdjuster other(5, &source);
    EXPECT_EQ(other.jamData(), nullptr);
    // The cast states that the constructor taking a source is meant, not the one taking the data
    // itself.
    JamCostAdjuster unsourced(5, static_cast<RoutingJamsSource*>(nullptr));
    EXPECT_EQ(unsourced.jamData(), nullptr);
}

// The level is looked up by a and the offset by b. In the last row 50 does have an offset, yet the
// value stays 30, because the offset counts only once a level for a was found. With a known level
// the offset applies even if that level does not lower the minimum, as the row for 11 shows: 30 -
// 3 = 27.
TEST(JamCostAdjuster, LevelAlongTakesTheSmallerLevelAndTheOffset) {
    auto data = std::make_unique<TableJamData>();
    data->levels = {{10, 7}, {11, 20}};
    data->offsets = {{50, -3}};
    JamCostAdjuster adjuster(1, std::move(data));
    const struct {
        std::uint32_t a;
        std::uint32_t b;
        std::uint32_t minimumBefore;
        std::int32_t result;
        std::uint32_t found;
        std::uint32_t minimumAfter;
    } cases[] = {
        {10, 50, 12, 27, 1, 7},   // level 7 is smaller; offset -3
        {11, 50, 12, 27, 1, 12},  // level 20 is not
        {10, 51, 12, 30, 1, 7},   // no offset for 51
        {12, 50, 12, 30, 0, 12},  // no level for 12: nothing changes
    };
    for (const auto& c : cases) {
        std::uint32_t minimum = c.minimumBefore;
        // Neither 0 nor 1, so a call that forgets to write found fails in every row.
        std::uint32_t found = 9;
        EXPECT_EQ(adjuster.levelAlong(0, c.a, c.b, 30, minimum, found), c.result) << c.a << " " << c.b;
        EXPECT_EQ(found, c.found) << c.a;
        EXPECT_EQ(minimum, c.minimumAfter) << c.a;
    }
}

// --- Seeding ------------------------------------------------------------------

// A road graph of a few straight edges, each with its road data and a
// passage word; the rest of the graph is not asked for by the seed model.
class SeedRoadGraph final : public MapRoadGraph {
public:
    // An edge's number is its index in the edges vector. The passage word holds the bits that say
    // on which sides the edge can be left.
    struct Edge {
        RoadDataRecord road;
        std::uint32_t passage = 0;
        std::vector<os::Point3> points;
    };

    std::uint32_t nodeCount() const override { return 0; }
    std::uint32_t edgeCount() const override { return static_cast<std::uint32_t>(edges.size()); }
    // Fails for a number past the last edge. The record is reset first, so that apart from the
    // edge number and the passage word nothing is left over from an earlier call.
    bool edgeRecord(std::uint32_t edge, RoadGraphWork*, EdgeRecord& out) override {
        if (edge >= edges.size()) return false;
        out = EdgeRecord{};
        out.words[0] = edge;
        out.words[20] = edges[edge].passage;
        return true;
    }
    bool nodeRecord(std::uint32_t, RoadGraphWork*, NodeRecord&) override { return false; }
    void extraEdges(std::uint32_t, const NodeRecord&, std::vector<std::uint32_t>& out) override {
        out.clear();
    }
    bool classRecord(std::uint32_t, ClassRecord&) override { return false; }
    os::Point nodePoint(std::uint32_t) override { return {}; }
    bool turnTable(std::uint32_t, RoadGraphWork*, map::TurnTable&) override { return false; }
    std::uint32_t turnEntryCost(std::uint32_t) override { return 0; }
    std::uint32_t nodeAt(const EdgeRecord&, std::uint32_t) override { return 0; }
    void compoundElements(const EdgeRecord&, std::vector<std::uint32_t>& out) override { out.clear(); }
    void polyline(std::uint32_t edge, std::vector<os::Point3>& out) override {
        out = edge < edges.size() ? edges[edge].points : std::vector<os::Point3>{};
    }
    // Covers the half-open range from first to end and stops at the last edge. A range outside the
    // graph therefore gives an empty list, which the seed penalty test uses with edge 9.
    void roadData(std::uint32_t first, std::uint32_t end, std::vector<RoadDataRecord>& out) override {
        out.clear();
        for (std::uint32_t e = first; e < end && e < edges.size(); ++e) out.push_back(edges[e].road);
    }
    void adjacencyItems(const NodeRecord&, const std::vector<std::uint32_t>&,
                        std::vector<AdjacencyItem>& out) override {
        out.clear();
    }
    std::uint8_t hierarchyDivisor() const override { return 1; }
    std::uint8_t headerClassByte() const override { return 0; }
    std::uint32_t headerVersion() const override { return 29; }
    const map::RoutingProfile& profileRecord() const override { return profile; }

    std::vector<Edge> edges;
    map::RoutingProfile profile;
};

// Heading is off by default here, so a test of the heading penalty has to switch it on itself.
app::RouteOptions seedOptions() {
    app::RouteOptions options;
    options.vehicleClass = 2;  // mask bit 2
    options.optimization = 0;
    options.headingKnown = false;
    return options;
}

// The factor sits on directed edge 2 * 2 + 0 = 4. Level 255 means no threshold for seeding: 100 *
// 300 / 100 = 300. Were it read as an ordinary level above 32, the threshold would be 1 and the
// cost would stay 100.
TEST(SeedCostModel, AClosedEdgeIsNeverUsableForSeeding) {
    SeedRoadGraph graph;
    const struct {
        const char* what;
        AdjusterFactor factor;
        std::optional<std::uint32_t> thresholdLevel;
        std::uint32_t expected;
    } cases[] = {
        {"closed, denominator above the threshold", {kJamKindClosed, 1, 500}, 1, kClosedCost},
        {"closed, denominator below it", {kJamKindClosed, 1, 1}, std::nullopt, kClosedCost},
        {"jam above the threshold", {6, 3, 100}, 16, 100},
        {"jam within it", {6, 3, 2}, 16, 150},
        {"level 255 sets no threshold", {6, 300, 100}, 255, 300},
        {"no jam", {kJamKindNone, 3, 2}, std::nullopt, 100},
    };
    for (const auto& c : cases) {
        auto data = jamDataWith(c.factor, c.thresholdLevel, 2 * 2 + 0);
        // The model keeps the bare pointer, so data has to outlive it; being declared first, it is
        // destroyed last.
        SeedCostModel model(graph, seedOptions(), data.get());
        EXPECT_EQ(model.adjustEdgeCost(0, 2, 100), c.expected) << c.what;
        EXPECT_EQ(model.adjustEdgeCost(0, 2, kClosedCost), kClosedCost) << c.what;
    }
    SeedCostModel unjammed(graph, seedOptions(), nullptr);
    EXPECT_EQ(unjammed.adjustEdgeCost(1, 2, 100), 100u);
}

TEST(SeedCostModel, RestrictedRoadsAddTheSeedPenalty) {
    SeedRoadGraph graph;
    // Each road starts with its access byte and class field. Under mask bit 2, access 0x04 opens
    // edge 0 and access 0x00 restricts edge 1, while edge 2 is held back by its special class 0x43
    // although all its access bits are set.
    graph.edges = {{{0x04, 0x05}, 0, {}}, {{0x00, 0x05}, 0, {}}, {{0xFF, 0x43}, 0, {}}};
    // Set before the model is built, because the model's profile holds its own copy of the record.
    graph.profile.parameterA = 2;
    SeedCostModel model(graph, seedOptions(), nullptr);
    // The profile is the graph's record under the request's features.
    EXPECT_EQ(model.profile().featureMask, seedOptions().featureMask());
    EXPECT_EQ(model.profile().modeWord(), 2);
    EXPECT_EQ(model.profile().vehicleKind, 2u);
    const float penalty = static_cast<float>(os::geo::metresToUnits(500.0f));
    EXPECT_FLOAT_EQ(SeedCostModel::restrictedRoadPenalty(), penalty);
    EXPECT_FLOAT_EQ(model.seedPenalty(0, 1000.0f, false), 1000.0f);            // class 0
    // Access classes 2 and 5 cost the same; the penalty depends on the class being other than 0,
    // not on its size.
    EXPECT_FLOAT_EQ(model.seedPenalty(1, 1000.0f, false), 1000.0f + penalty);  // class 2
    EXPECT_FLOAT_EQ(model.seedPenalty(2, 1000.0f, false), 1000.0f + penalty);  // class 5
    EXPECT_FLOAT_EQ(model.seedPenalty(2, 1000.0f, true), 1000.0f);
    EXPECT_FLOAT_EQ(model.seedPenalty(9, 1000.0f, false), 1000.0f);  // no road data
}

// A penalty needs three things together: a known heading, the passage bit of the side, and a
// polyline that leaves against the heading. Each is taken away in turn below.
TEST(SeedCostModel, LeavingAgainstTheHeadingCostsThePenalty) {
    SeedRoadGraph graph;
    constexpr std::uint32_t kSide0 = 1u << 26;
    constexpr std::uint32_t kSide1 = 1u << 27;
    // Both edges run from north to south, first point to last.
    const std::vector<os::Point3> southward = {{0, 100000, 0}, {5, 50000, 0}, {0, 0, 0}};
    graph.edges = {{{}, kSide0 | kSide1, southward}, {{}, kSide0, southward}};
    app::RouteOptions options = seedOptions();
    options.headingKnown = true;
    options.heading = 0.0f;  // heading north
    SeedCostModel model(graph, options, nullptr);
    // Side 1 leaves from first to last: south, against the heading.
    EXPECT_EQ(model.headingPenalty(0, 1), kHeadingPenalty);
    // Side 0 from last to first: north, along it.
    EXPECT_EQ(model.headingPenalty(0, 0), 0u);
    // Without the passage bit of side 1 there is no penalty.
    EXPECT_EQ(model.headingPenalty(1, 1), 0u);
    // Side 2 is no side of an edge and has to give 0 rather than be taken for one of the two.
    EXPECT_EQ(model.headingPenalty(0, 2), 0u);

    options.heading = 180.0f;
    // The options are copied into the model, so a changed heading takes effect only in a newly
    // built one.
    SeedCostModel south(graph, options, nullptr);
    EXPECT_EQ(south.headingPenalty(0, 1), 0u);
    EXPECT_EQ(south.headingPenalty(0, 0), kHeadingPenalty);

    options.headingKnown = false;
    SeedCostModel unknown(graph, options, nullptr);
    EXPECT_EQ(unknown.headingPenalty(0, 1), 0u);
}

// Allowing special classes does not open class 0x16: with neither vehicle bit 0 nor 1 it stays 5
// even with every access bit set. With one of those bits it goes on to the ordinary access check,
// giving 0 or 2. Before comparing, the class is cut to 7 bits: 0xFF43 becomes 0x43, 0xFF80 becomes
// 0.
TEST(RoadAccessClass, ByMaskAccessAndRoadClass) {
    const struct {
        const char* what;
        std::uint32_t mask;
        std::uint8_t access;
        std::uint16_t classField;
        bool allowSpecial;
        std::uint32_t expected;
    } cases[] = {
        {"access bit of the vehicle set", 0x04, 0x04, 0x05, false, 0},
        {"access bit missing", 0x04, 0xFB, 0x05, false, 2},
        {"every needed bit set", 0x404, 0x0C, 0x05, false, 0},
        {"class 0x16 without vehicle bits 0 and 1", 0x04, 0xFF, 0x16, true, 5},
        {"class 0x16 for vehicle 0", 0x01, 0x01, 0x16, false, 0},
        {"class 0x16 for vehicle 1 without access", 0x02, 0x00, 0x16, false, 2},
        {"class 0x43", 0x04, 0xFF, 0x43, false, 5},
        {"class 0x1A", 0x04, 0xFF, 0x1A, false, 5},
        {"class 0x1B", 0x04, 0xFF, 0x1B, false, 5},
        {"special class allowed", 0x04, 0xFF, 0x1B, true, 0},
        {"only the low 7 bits are the class", 0x04, 0xFF, 0xFF43, false, 5},
        {"high class bits alone", 0x04, 0x04, 0xFF80, false, 0},
    };
    for (const auto& c : cases) {
        const EffectiveRoutingProfile profile = EffectiveRoutingProfile::make(c.mask, map::RoutingProfile());
        EXPECT_EQ(roadAccessClass(profile, c.access, c.classField, c.allowSpecial), c.expected) << c.what;
    }
}

// The two option flags are independent, so bits 24 and 25 together give 3. Vehicle kind 0 is
// ambiguous: it stands both for mask bit 0 and for no vehicle bit at all.
TEST(EffectiveRoutingProfile, OptionFlagsAndVehicleKindFromTheMask) {
    const struct {
        std::uint32_t mask;
        std::uint32_t optionFlags;
        std::uint32_t vehicleKind;
    } cases[] = {
        {0, 0, 0},
        {1u << 10, 1, 0},            // combination 0: option 0 clear
        {1u << 11 | 1u << 5, 2, 5},  // combination 1: option 0 set
        {1u << 24 | 1u << 25, 3, 0},
        {0x80 | 0x40, 0, 6},         // the lowest vehicle bit
        {1u << 8 | 1u << 26, 0, 0},  // bits outside both ranges
    };
    map::RoutingProfile record;
    record.parameterA = 2;
    for (const auto& c : cases) {
        const EffectiveRoutingProfile p = EffectiveRoutingProfile::make(c.mask, record);
        EXPECT_EQ(p.featureMask, c.mask);
        EXPECT_EQ(p.optionFlags, c.optionFlags) << std::hex << c.mask;
        EXPECT_EQ(p.vehicleKind, c.vehicleKind) << std::hex << c.mask;
        EXPECT_EQ(p.modeWord(), 2);
    }
}

// --- Search radius and hierarchy distance -------------------------------------

std::int32_t unitsOf(float metres) { return os::geo::metresToUnits(metres); }

// Near the equator the cosine is about 1, so distances count in full: 30000 m gives 10000 m, 600 m
// gives 200 m raised to 1000 m, and 300000 m gives 100000 m cut to 50000 m.
TEST(SearchRadius, AThirdOfTheFarthestTargetWithinTheLimits) {
    const os::Rect equator(-1000, -1000, 1000, 1000);
    const os::Point at{0, 0};
    std::int32_t distance = -5;
    EXPECT_EQ(searchRadius(equator, at, {{unitsOf(10.0f), 0}, {0, -unitsOf(8.0f)}}, &distance), -1);
    // When all targets are near, the output parameter is left as it was, so callers must look at
    // the -1 before using the distance.
    EXPECT_EQ(distance, -5);
    EXPECT_EQ(searchRadius(equator, at, {}, nullptr), -1);

    // The far target stands between two near ones, so neither taking the first nor the last would
    // pass. The distance reported is the full one, not the clamped radius.
    const std::vector<os::Point> oneFar = {{unitsOf(5.0f), 0}, {0, unitsOf(300000.0f)}, {unitsOf(9.0f), 0}};
    EXPECT_EQ(searchRadius(equator, at, oneFar, &distance), unitsOf(50000.0f));
    EXPECT_NEAR(distance, unitsOf(300000.0f), 2);

    EXPECT_EQ(searchRadius(equator, at, {{0, unitsOf(600.0f)}}, nullptr), unitsOf(1000.0f));
    EXPECT_NEAR(searchRadius(equator, at, {{0, unitsOf(30000.0f)}}, nullptr), unitsOf(10000.0f), 1);

    // At 60 degrees north an east-west offset counts half.
    const std::int32_t north60 = 0x20000000 / 90 * 60;
    // The scale comes from the rectangle's middle latitude, not from the point, so the rectangle
    // is centred on 60 degrees.
    const os::Rect high(0, north60 - 10, 10, north60 + 10);
    const os::Point there{0, north60};
    // The 60000 m offset shrinks to 30000 m, and a third of that is 10000 m.
    EXPECT_NEAR(searchRadius(high, there, {{unitsOf(60000.0f), north60}}, &distance), unitsOf(10000.0f), 600);
    EXPECT_NEAR(distance, unitsOf(30000.0f), 1800);
}

// For 0 and 6 the XOR has 3 significant bits, so divisor 2 gives (3 - 1) / 2 + 1 = 2. For 32 bits
// and divisor 7 it is 31 / 7 + 1 = 5 in integer division. Divisor 0 acts as 1, so 7 against 0
// gives 3.
TEST(LevelDistance, TheGivenCases) {
    const struct {
        std::uint32_t a;
        std::uint32_t b;
        std::uint32_t divisor;
        std::int8_t expected;
    } cases[] = {{5, 5, 1, 0}, {0, 1, 1, 1}, {0, 0x80000000u, 1, 32}, {0, 0x80000000u, 4, 8},
                 {0, 6, 2, 2}, {7, 0, 0, 3}, {0xFFFFFFFFu, 0, 7, 5},  {0x1000, 0x1001, 3, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(levelDistance(c.a, c.b, c.divisor), c.expected)
            << std::hex << c.a << " " << c.b << " " << c.divisor;
}

TEST(LevelDistance, MatchesABitCountForEveryWidthAndDivisor) {
    std::mt19937 random(63);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    // For each width n + 1 one pair differs in the top bit alone and the other in all bits below
    // it too; both must give the same distance, since only the highest differing bit counts.
    for (std::uint32_t n = 0; n < 32; ++n) {
        pairs.emplace_back(0, 1u << n);
        pairs.emplace_back(1u << n, (1u << n) - 1);
    }
    for (int i = 0; i < 20000; ++i) pairs.emplace_back(random(), random() >> (random() % 32));
    for (const auto& [a, b] : pairs) {
        const std::uint32_t x = a ^ b;
        std::uint32_t bits = 0;
        for (std::uint32_t v = x; v != 0; v >>= 1) ++bits;
        for (std::uint32_t divisor = 1; divisor <= 9; ++divisor) {
            // Equal ids are handled apart, because bits - 1 would wrap around when bits is 0.
            const std::int32_t expected = x == 0 ? 0 : static_cast<std::int32_t>((bits - 1) / divisor + 1);
            ASSERT_EQ(levelDistance(a, b, divisor), expected) << std::hex << a << " " << b << " " << divisor;
        }
    }
}

// 0x100 and 0x1 differ in 9 bits' width, 0x3 and 0x1 in 2, so 2 wins in either position of the
// pair. With divisor 2 the width of 9 becomes 8 / 2 + 1 = 5.
TEST(LevelDistance, TheNearerOfAPair) {
    EXPECT_EQ(nearestLevelDistance({0x100, 0x3}, 1, 0x1), 2);
    EXPECT_EQ(nearestLevelDistance({0x3, 0x100}, 1, 0x1), 2);
    EXPECT_EQ(nearestLevelDistance({0x100, 0x100}, 2, 0x1), 5);
    EXPECT_EQ(nearestLevelDistance({0x100, 0x1}, 1, 0x1), 0);
}

}  // namespace
}  // namespace routing::multimap
