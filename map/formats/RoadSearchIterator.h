// The nearest-road search of the routing maps: candidates kept in a tree by
// distance, rings of the road spatial index walked outward from a point
// only as far as the next nearest road can lie, and the iterator through
// which the search of the search screens receives the roads one by one,
// nearest first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "map/formats/LeftLeaningTree.h"
#include "map/formats/objects/FoundObject.h"

namespace map {

class MapGraphSection;
class RoadRingWalker;
class RoutingVectorMap;

// The details' class word: the road class value (0: no road to find) and a
// flag for further names; part mask 3 reads it with the edge list.
inline constexpr std::uint32_t kRoadClassValueMask = 0x3FFFFFFFu;
inline constexpr std::uint32_t kRoadFurtherNamesFlag = 1u << 30;
inline constexpr std::uint32_t kRoadDetailsPartMask = 3;

// A road found near the reference point.
struct RoadCandidate {
    // Stored edge id.
    std::uint32_t edge = 0;
    // Metres from the reference point to the projected point.
    float distance = 0.0f;
    os::Point projected;
    std::uint64_t detailsOffset = 0;
    // Bit 30 of the details' class word: the details carry further names.
    bool detailsFlag = false;
};

// The candidates nearest first: by distance, then by edge id.  The same
// road found again from another cell is not added a second time.
struct RoadCandidateOrder {
    bool operator()(const RoadCandidate& a, const RoadCandidate& b) const {
        if (a.distance < b.distance) return true;
        if (b.distance < a.distance) return false;
        return a.edge < b.edge;
    }
};
using RoadCandidateTree = LeftLeaningTree<RoadCandidate, RoadCandidateOrder>;

// What the road queries read of a stored edge: the edge attributes of its
// stored direction with the road category, the polyline and the names.
struct RoadGeometry {
    std::uint16_t category = 0;
    std::vector<os::Point> polyline;
    os::LocalizedNames names;
};

// False when the map cannot give the edge's attributes.
bool readRoadGeometry(RoutingVectorMap& map, std::uint32_t edge, RoadGeometry& out);

// The point of the polyline nearest to reference, with longitudes scaled by
// cosine (Q15, the cosine of the reference's latitude); returns the squared
// distance in map units so scaled.  No points: the reference itself and 0.
std::uint64_t nearestPointOnPolyline(const os::Point* points, std::uint32_t count, const os::Point& reference,
                                     std::int32_t cosine, os::Point& out);

// The roads around a point, nearest first: a candidate is handed out only
// once no road of the rings not yet searched can be nearer.  Holds the map
// and its section by plain pointers: it must not outlive the map.
class RoadSearchIterator final : public FoundObjectIterator {
public:
    // classes: bit c - 1 accepts road class c; null accepts every class.
    // maxDistance: metres, negative for none.
    RoadSearchIterator(os::BitSet classes, float maxDistance, const os::Point& center, RoutingVectorMap& map,
                       MapGraphSection& section);
    ~RoadSearchIterator() override;

    FoundObject* current() override { return current_; }
    FoundObject* next() override;

    // Whether a ring walker could be built over the map's index; without
    // one nothing is ever found.
    bool hasWalker() const { return walker_ != nullptr; }
    float maxDistance() const { return maxDistance_; }

    // --- the search's steps, each as the iterator runs it ---
    // Reads the next ring (the first one with first) into the tree; false
    // once the walker has nothing left.
    bool step(bool first);
    // Whether the search must go on to the next ring before the nearest
    // candidate may be handed out.
    bool mustGoOn();
    // Steps until a candidate may be handed out or the walker is done;
    // false when the tree is still empty then.
    bool drive(bool first);
    // A new found object for the candidate; the caller owns it.
    FoundObject* result(const RoadCandidate& candidate);

    const RoadCandidateTree& candidates() const { return tree_; }
    float foundDistance() const { return foundDistance_; }
    float nextRadius() const { return nextRadius_; }

private:
    void setCurrent(FoundObject* object);

    os::BitSet classes_;
    float maxDistance_;
    os::Point center_;
    std::int32_t cosine_;
    RoutingVectorMap& map_;
    MapGraphSection& section_;
    std::unique_ptr<RoadRingWalker> walker_;
    std::vector<std::uint64_t> ring_;
    float foundDistance_ = -1.0f;
    float nextRadius_ = 0.0f;
    FoundObject* current_ = nullptr;
    RoadCandidateTree tree_;
};

}  // namespace map
