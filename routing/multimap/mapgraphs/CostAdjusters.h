// What a search makes of the cost of an edge before it uses it: traffic jams
// slow an edge down or close it, and the edges met while seeding the start
// and the destination get penalties for restricted roads and for leaving
// against the vehicle's heading.  Also the search radius around a point and
// the hierarchy distance between two element ids.
//
// Costs are 32-bit road graph cost units; -1 (0xFFFFFFFF) means closed.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "map/sections/RoutingProfile.h"

namespace routing::multimap {

class MapRoadGraph;

inline constexpr std::uint32_t kClosedCost = 0xFFFFFFFFu;
// Jam factor kinds.
inline constexpr std::int32_t kJamKindClosed = 4;
inline constexpr std::int32_t kJamKindNone = 5;
// Added to the cost of a seed edge that leaves against the heading.
inline constexpr std::uint32_t kHeadingPenalty = 9600;

// The routing jam data of one map.
class RoutingJamData {
public:
    virtual ~RoutingJamData() = default;
    // The factor of a directed edge (edge x 2 + direction): kJamKindClosed,
    // kJamKindNone, or any other kind to scale by numerator / denominator.
    virtual std::int32_t jamFactor(std::uint32_t directedEdge, std::int32_t& numerator,
                                   std::int32_t& denominator) = 0;
    virtual void stamp(std::uint32_t& out) = 0;
    // False when the data gives no threshold level.
    virtual bool thresholdLevel(std::uint32_t& level) = 0;
    // False when the element has no jam level.
    virtual bool elementLevel(std::uint32_t element, std::uint32_t& level, std::uint32_t arg) = 0;
    // False when the data has no offset for b.
    virtual bool levelOffset(std::uint32_t b, std::int8_t& offset) = 0;
    virtual std::int32_t query(std::int32_t a, std::int32_t b) = 0;
    virtual std::int32_t queryForMap(std::int32_t mapNumber, std::int32_t a, std::int32_t b,
                                     std::int32_t c) = 0;
    // True when the data may be handed on to the overview build's maps.
    virtual bool check() = 0;
};

// Per-map routing jam data handed in by the calculation service.
class RoutingJamsSource {
public:
    virtual ~RoutingJamsSource() = default;
    virtual void open(bool opening) = 0;
    // A new object the caller owns; null when the map has none.
    virtual std::unique_ptr<RoutingJamData> jamData(std::int32_t mapNumber) = 0;
    // 255 for none.
    virtual std::uint8_t levelByte() = 0;
};

// The cost model through which a search graph lists an edge.  Besides the
// cost, a model may rewrite an edge's class value and add records of its
// own; the seed operations serve the seeding of start and destination.  The
// defaults change nothing.
class CostModel {
public:
    virtual ~CostModel() = default;
    // The cost to use for edge in direction; kClosedCost drops the edge.
    virtual std::uint32_t adjustEdgeCost(std::uint32_t direction, std::uint32_t edge, std::uint32_t cost) = 0;
    // The effective class value c of an edge as the listing sees it, with
    // found telling whether the model knows the element a (minimumLevel
    // then takes the smaller level).
    virtual std::int32_t levelAlong(std::uint32_t ignored, std::uint32_t a, std::uint32_t b, std::int32_t c,
                                    std::uint32_t& minimumLevel, std::uint32_t& found) {
        (void)ignored;
        (void)a;
        (void)b;
        (void)minimumLevel;
        found = 0;
        return c;
    }
    // The seed distance (map units) of an edge, grown by its penalties.
    virtual float seedPenalty(std::uint32_t edge, float distance, bool allowSpecial) {
        (void)edge;
        (void)allowSpecial;
        return distance;
    }
    // The cost added to a seed edge for leaving on side against the heading.
    virtual std::uint32_t headingPenalty(std::uint32_t edge, std::uint32_t side) {
        (void)edge;
        (void)side;
        return 0;
    }
    // The records the model adds to an edge list: count.
    virtual std::uint32_t extraRecords(std::uint32_t side, std::uint32_t element, std::uint32_t limit,
                                       std::uint32_t count) {
        (void)side;
        (void)element;
        (void)limit;
        return count;
    }
};

// The request's feature mask and a road graph's routing profile, with what
// the searches derive from both.
struct EffectiveRoutingProfile {
    std::uint32_t featureMask = 0;
    map::RoutingProfile profile;
    // 1: a combination with option 0 set (bits 10, 12, ... 24); 2: one with
    // option 1 (bits 11, 13, ... 25).
    std::uint32_t optionFlags = 0;
    // The lowest set bit among mask bits 0 to 7; 0 when none.
    std::uint32_t vehicleKind = 0;

    static EffectiveRoutingProfile make(std::uint32_t featureMask, const map::RoutingProfile& record);
    // The profile's mode word (its second word): how action 9 rules act.
    std::int32_t modeWord() const { return profile.parameterA; }
};

// The feature mask of the request's vehicle kind, kind value and options.
std::uint32_t vehicleFeatureMask(const app::RouteOptions& options);

// How an edge stands to the request: 0 open to it, 2 restricted, 5 not for
// it (a class 0x16 road when the mask has neither bit 0 nor bit 1, and the
// special classes 0x43, 0x1A and 0x1B unless allowed).  accessByte and
// classField are the first fields of the edge's road data.
std::uint32_t roadAccessClass(const EffectiveRoutingProfile& profile, std::uint8_t accessByte,
                              std::uint16_t classField, bool allowSpecial);

// The threshold of a jam level: F[level] up to 32, 1 above.
std::uint32_t jamThresholdOfLevel(std::uint32_t level);

// Edge costs under a map's routing jam data.
class JamCostAdjuster final : public os::RefObject, public CostModel {
public:
    // Asks the source for the map's data (none without a source) and keeps
    // it.
    JamCostAdjuster(std::int32_t mapNumber, RoutingJamsSource* source);
    // Takes data (may be null).
    JamCostAdjuster(std::int32_t mapNumber, std::unique_ptr<RoutingJamData> data);

    std::int32_t query(std::int32_t a, std::int32_t b);
    std::int32_t queryForMap(std::int32_t a, std::int32_t b, std::int32_t c);
    // Closed stays closed (also above the threshold); a jam whose
    // denominator is above the threshold leaves the cost as it is.
    std::uint32_t adjustEdgeCost(std::uint32_t direction, std::uint32_t edge, std::uint32_t cost) override;
    // found tells whether the data has a level for a; minimumLevel then
    // takes it when smaller.  The result is c moved by b's offset.
    std::int32_t levelAlong(std::uint32_t ignored, std::uint32_t a, std::uint32_t b, std::int32_t c,
                            std::uint32_t& minimumLevel, std::uint32_t& found) override;

    RoutingJamData* jamData() const { return data_.get(); }
    std::uint32_t stamp() const { return stamp_; }
    std::uint32_t threshold() const { return threshold_; }
    std::int32_t mapNumber() const { return mapNumber_; }

private:
    std::unique_ptr<RoutingJamData> data_;
    std::uint32_t stamp_ = 0;
    std::uint32_t threshold_ = INT_MAX;
    std::int32_t mapNumber_ = 0;
};

// The cost model of seeding a map's start or destination.
class SeedCostModel final : public os::RefObject, public CostModel {
public:
    // Metres of the restricted-road seed penalty.
    static constexpr float kRestrictedRoadPenaltyMetres = 500.0f;

    // jams: the map's jam data, null for none; its threshold level counts
    // unless it is 255.
    SeedCostModel(MapRoadGraph& graph, const app::RouteOptions& options, RoutingJamData* jams);

    // A closed edge is closed whatever the threshold says: seeding must not
    // start on a road the searches would never use.
    std::uint32_t adjustEdgeCost(std::uint32_t direction, std::uint32_t edge, std::uint32_t cost) override;
    // The distance plus the restricted-road penalty (map units) when the
    // edge's road access class is not 0.
    float seedPenalty(std::uint32_t edge, float distance, bool allowSpecial) override;
    // kHeadingPenalty when the heading option is on, the edge can be left on
    // side and its polyline leaves against the heading; else 0.
    std::uint32_t headingPenalty(std::uint32_t edge, std::uint32_t side) override;

    const EffectiveRoutingProfile& profile() const { return profile_; }
    std::uint32_t threshold() const { return threshold_; }
    // The penalty in map units.
    static float restrictedRoadPenalty();

private:
    MapRoadGraph& graph_;
    app::RouteOptions options_;
    RoutingJamData* jams_;
    std::uint32_t threshold_ = INT_MAX;
    EffectiveRoutingProfile profile_;
};

// Map-unit forms of the search radius limits.
struct SearchRadiusLimits {
    static std::int32_t minimumDistance();  // 20 m
    static std::int32_t smallest();         // 1000 m
    static std::int32_t largest();          // 50000 m
};

// The radius in which to look for the route ends around point: a third of
// the distance to the farthest target (scaled by the squared cosine of the
// rectangle's middle latitude), clamped to [1000 m, 50000 m] in map units;
// -1 when every target lies within 20 m.  distance, when given, gets the
// farthest distance.
std::int32_t searchRadius(const os::Rect& rectangle, const os::Point& point,
                          const std::vector<os::Point>& targets, std::int32_t* distance);

// 0 for equal ids; else (n - 1) / divisor + 1 with n the significant bits of
// a XOR b.  A divisor below 1 counts as 1.
std::int8_t levelDistance(std::uint32_t a, std::uint32_t b, std::uint32_t divisor);
// The smaller levelDistance from a to either id of the pair, with the road
// graph's hierarchy divisor.
std::int8_t nearestLevelDistance(const std::pair<std::uint32_t, std::uint32_t>& pair, std::uint32_t divisor,
                                 std::uint32_t a);

}  // namespace routing::multimap
