/*
 * Turns live jam data, vehicle restrictions, heading and hierarchy position into the costs,
 * penalties and radii a route search works with. Both JamCostAdjuster and SeedCostModel pass edge
 * costs through jamAdjustedCost, so roads are slowed or closed by one rule; each reads its
 * threshold from the jam data once, at construction. SeedCostModel also builds a vehicle profile
 * at that time and judges road access with it when it weighs starting edges. The radius and
 * level-distance functions at the end are stateless.
 */
#include "routing/multimap/mapgraphs/CostAdjusters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "routing/multimap/data/JamTables.h"
#include "routing/multimap/mapgraphs/MapRoadGraph.h"

namespace routing::multimap {

namespace {

// cost x numerator / denominator in 64 bits.  A factor that makes no sense
// (a zero or negative part) leaves the cost as it is, and a result too large
// for a cost stays just below closed: slowing a road never closes it.
std::uint32_t scaleJamCost(std::uint32_t cost, std::int32_t numerator, std::int32_t denominator) {
    if (numerator <= 0 || denominator <= 0) return cost;
    // A 32-bit cost times a positive 32-bit numerator cannot overflow 64 bits, so multiplying
    // first is exact and only the division truncates: cost 101 with factor 3/2 gives 151.
    const std::uint64_t scaled =
        std::uint64_t{cost} * static_cast<std::uint32_t>(numerator) / static_cast<std::uint32_t>(denominator);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(scaled, kClosedCost - 1));
}

// The cost of an edge under jam data.  Closed comes first, before the
// threshold is looked at: a closed road is never usable, for seeding
// neither.  A jam whose denominator is above the threshold changes nothing.
std::uint32_t jamAdjustedCost(RoutingJamData* data, std::uint32_t threshold, std::uint32_t direction,
                              std::uint32_t edge, std::uint32_t cost) {
    if (cost == kClosedCost || !data) return cost;
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    // Jam data is keyed per edge and direction, two slots to an edge: edge 7 in direction 1 asks
    // for slot 15.
    const std::int32_t kind = data->jamFactor(edge * 2 + direction, numerator, denominator);
    if (kind == kJamKindClosed) return kClosedCost;
    if (kind == kJamKindNone) return cost;
    // Both sides are widened so that the signed denominator keeps its sign beside the unsigned
    // threshold. Zero or negative denominators pass this test and are then ignored by
    // scaleJamCost.
    if (std::int64_t{denominator} > std::int64_t{threshold}) return cost;
    return scaleJamCost(cost, numerator, denominator);
}

// Bit counts of 2^n - 1 by the top five bits of its product with the de
// Bruijn constant.
constexpr std::uint32_t kDeBruijnConstant = 0x07C4ACDDu;
constexpr std::array<std::uint8_t, 32> kSignificantBits = {1,  10, 2,  11, 14, 22, 3,  30, 12, 15, 17,
                                                           19, 23, 26, 4,  31, 9,  13, 21, 29, 16, 18,
                                                           25, 8,  20, 28, 24, 7,  27, 6,  5,  32};

using LevelTable = std::array<std::int8_t, 32>;

// Rounds the bit count up to whole groups of divisor bits: 3 significant bits with divisor 2 give
// (3 - 1) / 2 + 1 = 2. The divisor must not be zero.
constexpr LevelTable levelTableFor(std::uint32_t divisor) {
    LevelTable table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::int8_t>((kSignificantBits[i] - 1) / divisor + 1);
    return table;
}

constexpr std::array<LevelTable, 4> kLevelTables = {levelTableFor(1), levelTableFor(2), levelTableFor(3),
                                                    levelTableFor(4)};

// Smears the highest set bit downwards, so values with the same top bit share one index: 5 becomes
// 7, whose product yields index 6, and kSignificantBits[6] is 3. Zero would land on index 0, the
// slot for 1, so callers must rule it out first.
std::uint32_t deBruijnIndex(std::uint32_t v) {
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return (v * kDeBruijnConstant) >> 27;
}

}  // namespace

// A level outside the factor table yields 1, which lets only jams with a denominator of 1 or less
// past the threshold test.
std::uint32_t jamThresholdOfLevel(std::uint32_t level) {
    return level < kJamFactorLevels ? static_cast<std::uint32_t>(kJamSpeedFactors[level]) : 1;
}

// --- Profiles and access ------------------------------------------------------

EffectiveRoutingProfile EffectiveRoutingProfile::make(std::uint32_t featureMask,
                                                      const map::RoutingProfile& record) {
    // The sixteen option combinations sit in bits 10 to 25, combination n at
    // bit 10 + n; options 0 and 1 are the combination's two lowest bits.
    constexpr std::uint32_t kOption0Clear = 0x1555400u;  // bits 10, 12, ... 24
    constexpr std::uint32_t kOption0Set = 0x2AAA800u;    // bits 11, 13, ... 25
    EffectiveRoutingProfile out;
    out.featureMask = featureMask;
    out.profile = record;
    // Several combinations may be enabled at once, so both flags can be set together. Bit 10 alone
    // is combination 0 and gives 1; bit 13 alone is combination 3 and gives 2.
    out.optionFlags =
        ((featureMask & kOption0Clear) != 0 ? 1u : 0u) | ((featureMask & kOption0Set) != 0 ? 2u : 0u);
    out.vehicleKind = 0;
    // The lowest set bit among the first eight wins: a mask of 0x0C gives kind 2. With none set
    // the kind stays 0, the same as for bit 0.
    for (std::uint32_t k = 0; k < 8; ++k) {
        if ((featureMask >> k) & 1u) {
            out.vehicleKind = k;
            break;
        }
    }
    return out;
}

std::uint32_t vehicleFeatureMask(const app::RouteOptions& options) { return options.featureMask(); }

// Returns 0 for a usable road, 5 when the road class rules it out and 2 when the access byte lacks
// a needed bit. The class tests run first, so 5 takes precedence over 2.
std::uint32_t roadAccessClass(const EffectiveRoutingProfile& profile, std::uint8_t accessByte,
                              std::uint16_t classField, bool allowSpecial) {
    const std::uint32_t roadClass = classField & 0x7Fu;
    if ((profile.featureMask & 3u) == 0 && roadClass == 0x16) return 5;
    if (!allowSpecial && (roadClass == 0x43 || roadClass == 0x1A || roadClass == 0x1B)) return 5;
    const std::uint32_t needed = profile.featureMask & 0xFFu;
    // Every needed bit must be present, not just one: access 0x05 satisfies 0x04 but not 0x06. A
    // profile that needs no bits passes here.
    return (accessByte & needed) == needed ? 0 : 2;
}

// --- JamCostAdjuster ----------------------------------------------------------

JamCostAdjuster::JamCostAdjuster(std::int32_t mapNumber, RoutingJamsSource* source)
    : JamCostAdjuster(mapNumber, source ? source->jamData(mapNumber) : nullptr) {}

JamCostAdjuster::JamCostAdjuster(std::int32_t mapNumber, std::unique_ptr<RoutingJamData> data)
    : data_(std::move(data)), mapNumber_(mapNumber) {
    // Without data the object stays valid and neutral: queries answer 0 and costs pass through
    // unchanged.
    if (!data_) return;
    data_->stamp(stamp_);
    std::uint32_t level = 0;
    if (data_->thresholdLevel(level)) threshold_ = jamThresholdOfLevel(level);
}

std::int32_t JamCostAdjuster::query(std::int32_t a, std::int32_t b) { return data_ ? data_->query(a, b) : 0; }

std::int32_t JamCostAdjuster::queryForMap(std::int32_t a, std::int32_t b, std::int32_t c) {
    return data_ ? data_->queryForMap(mapNumber_, a, b, c) : 0;
}

std::uint32_t JamCostAdjuster::adjustEdgeCost(std::uint32_t direction, std::uint32_t edge,
                                              std::uint32_t cost) {
    return jamAdjustedCost(data_.get(), threshold_, direction, edge, cost);
}

// Returns c, shifted by the offset of b only when a has a level of its own. minimumLevel is only
// ever lowered, so the caller sets it beforehand and can carry it over several calls; found is
// reset on each call.
std::int32_t JamCostAdjuster::levelAlong(std::uint32_t ignored, std::uint32_t a, std::uint32_t b,
                                         std::int32_t c, std::uint32_t& minimumLevel, std::uint32_t& found) {
    (void)ignored;
    found = 0;
    if (!data_) return c;
    std::uint32_t level = 0;
    if (!data_->elementLevel(a, level, 0)) return c;
    found = 1;
    minimumLevel = std::min(minimumLevel, level);
    std::int8_t offset = 0;
    if (data_->levelOffset(b, offset)) return c + offset;
    return c;
}

// --- SeedCostModel ------------------------------------------------------------

SeedCostModel::SeedCostModel(MapRoadGraph& graph, const app::RouteOptions& options, RoutingJamData* jams)
    : graph_(graph), options_(options), jams_(jams) {
    std::uint32_t level = 0;
    // The closed level leaves the threshold at its initial value instead of being looked up in the
    // factor table.
    if (jams_ && jams_->thresholdLevel(level) && level != kJamLevelClosed)
        threshold_ = jamThresholdOfLevel(level);
    profile_ = EffectiveRoutingProfile::make(vehicleFeatureMask(options_), graph_.profileRecord());
}

float SeedCostModel::restrictedRoadPenalty() {
    return static_cast<float>(os::geo::metresToUnits(kRestrictedRoadPenaltyMetres));
}

std::uint32_t SeedCostModel::adjustEdgeCost(std::uint32_t direction, std::uint32_t edge, std::uint32_t cost) {
    return jamAdjustedCost(jams_, threshold_, direction, edge, cost);
}

// A restricted road is made less attractive rather than excluded: either nonzero access class adds
// the same fixed penalty. An edge without road data keeps its distance.
float SeedCostModel::seedPenalty(std::uint32_t edge, float distance, bool allowSpecial) {
    std::vector<RoadDataRecord> data;
    graph_.roadData(edge, edge + 1, data);
    if (data.empty()) return distance;
    if (roadAccessClass(profile_, data.front().access, data.front().classField, allowSpecial) != 0)
        distance += restrictedRoadPenalty();
    return distance;
}

std::uint32_t SeedCostModel::headingPenalty(std::uint32_t edge, std::uint32_t side) {
    // Rejecting sides above 1 also keeps the shift below within bits 26 and 27.
    if (!options_.headingKnown || side > 1) return 0;
    EdgeRecord record;
    if (!graph_.edgeRecord(edge, record)) return 0;
    if (((record.passage() >> (26 + side)) & 1u) == 0) return 0;
    std::vector<os::Point3> points;
    graph_.polyline(edge, points);
    if (points.size() < 2) return 0;
    const os::Point first{points.front().x, points.front().y};
    const os::Point last{points.back().x, points.back().y};
    // Side 1 is travelled from first to last point and side 0 the other way, so the end points
    // swap. Only they count; the shape between them is ignored.
    const std::int32_t relation =
        side == 1 ? options_.headingClass(first, last) : options_.headingClass(last, first);
    return relation == 2 ? kHeadingPenalty : 0;
}

// --- Search radius ------------------------------------------------------------

std::int32_t SearchRadiusLimits::minimumDistance() { return os::geo::metresToUnits(20.0f); }
std::int32_t SearchRadiusLimits::smallest() { return os::geo::metresToUnits(1000.0f); }
std::int32_t SearchRadiusLimits::largest() { return os::geo::metresToUnits(50000.0f); }

std::int32_t searchRadius(const os::Rect& rectangle, const os::Point& point,
                          const std::vector<os::Point>& targets, std::int32_t* distance) {
    // Summed in 64 bits because two large 32-bit coordinates could overflow.
    const std::int32_t middle =
        static_cast<std::int32_t>((std::int64_t{rectangle.y0} + std::int64_t{rectangle.y1}) / 2);
    // The fixed-point value has 30 fractional bits. Scaling the squared x difference by it
    // corrects for latitude: at a squared cosine of 0.25, 4000 units in x count as 2000.
    const float cosSquared = static_cast<float>(os::fixedCosSquared(middle)) * 0x1p-30f;
    float farthest = 0.0f;
    for (const os::Point& t : targets) {
        const float dx = static_cast<float>(std::int64_t{t.x} - point.x);
        const float dy = static_cast<float>(std::int64_t{t.y} - point.y);
        farthest = std::max(farthest, dx * dx * cosSquared + dy * dy);
    }
    const std::int32_t d = static_cast<std::int32_t>(std::sqrt(farthest) + 0.5f);
    // Targets that are all too close, or an empty list, give -1 and leave the distance output
    // untouched.
    if (d < SearchRadiusLimits::minimumDistance()) return -1;
    if (distance) *distance = d;
    // A third of the farthest distance, kept within limits: about 6000 metres gives 2000, while
    // 300 metres is raised to 1000.
    return std::clamp(d / 3, SearchRadiusLimits::smallest(), SearchRadiusLimits::largest());
}

// --- Hierarchy distance -------------------------------------------------------

std::int8_t levelDistance(std::uint32_t a, std::uint32_t b, std::uint32_t divisor) {
    // Equal values must leave here, since their XOR is zero and has no highest bit.
    if (a == b) return 0;
    divisor = std::max<std::uint32_t>(divisor, 1);
    // The highest differing bit decides the distance: 8 and 13 differ by 5, three bits, which is 2
    // levels at divisor 2.
    const std::uint32_t index = deBruijnIndex(a ^ b);
    if (divisor <= kLevelTables.size()) return kLevelTables[divisor - 1][index];
    return static_cast<std::int8_t>((kSignificantBits[index] - 1) / divisor + 1);
}

std::int8_t nearestLevelDistance(const std::pair<std::uint32_t, std::uint32_t>& pair, std::uint32_t divisor,
                                 std::uint32_t a) {
    const std::int8_t first = levelDistance(a, pair.first, divisor);
    // A pair of equal values stands for a single position, so the second lookup is skipped.
    if (pair.first == pair.second) return first;
    return std::min(first, levelDistance(a, pair.second, divisor));
}

}  // namespace routing::multimap
