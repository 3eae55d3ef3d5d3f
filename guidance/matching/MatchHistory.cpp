/*
 * Turns accepted fixes into a doubly linked list of nodes and keeps that list short. A fix enters
 * through add, which judges its uncertainty and heading against the nodes already held, links it
 * in as the newest and then trims the old end. Road records are shared by element id through a map
 * and counted by the candidates that use them; at zero a record moves to a free list, not back to
 * the pool. Nodes, links and road pointers are raw, so whatever drops a node or record must also
 * clear what points at it.
 */
#include "guidance/matching/MatchHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "app/fixdispatch/GpsFix.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "guidance/matching/RoadQueries.h"

namespace guidance {

namespace {

// Metres; also the fallback when the computed radius is negative or not a number.
constexpr float kUnknownRadius = 50.0f;
// An HDOP of 2 gives 12 m, and the cap of 20 holds the estimate to 120 m.
constexpr float kHdopMetres = 6.0f;
constexpr float kLargestHdop = 20.0f;
// A node further back than this predicts nothing for the dead reckoning.
constexpr double kPredictionSeconds = 5.0;
// Added to each measured deviation, so even a heading that agrees exactly counts as 15 degrees
// uncertain.
constexpr float kHeadingErrorMargin = 15.0f;
constexpr float kNoHeadingError = 180.0f;
constexpr double kFarthestPrediction = 1.0e7;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// A coordinate moved by metres, kept within the range of map units.
std::int32_t movedBy(std::int32_t units, double metres) {
    // Added in 64 bits, so a position near the edge of the 32-bit range is clamped there and does
    // not wrap round.
    const std::int64_t moved =
        static_cast<std::int64_t>(units) + os::geo::metresToUnits(static_cast<float>(metres));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, INT32_MIN, INT32_MAX));
}

}  // namespace

// 350 and 10 differ by 340, which folds to 20. The test is negated so that NaN takes the folding
// path as well; an unusable heading ends as the worst difference, 180.
float headingDifference(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    if (!(d <= 180.0f)) d = 360.0f - d;
    return std::isfinite(d) ? d : 180.0f;
}

// The size doubles before it is used, so the first chunk holds 32 records although it starts at
// 16. Records never move: growing the vector moves only the pointers to the storage.
MatchRoad* MatchRoadPool::allocate() {
    if (chunks_.empty() || chunks_.back().used == chunks_.back().capacity) {
        chunkSize_ = std::min(chunkSize_ * 2, kLargestChunkSize);
        Chunk chunk;
        chunk.storage.reset(new unsigned char[sizeof(MatchRoad) * chunkSize_]);
        chunk.capacity = chunkSize_;
        chunks_.push_back(std::move(chunk));
    }
    Chunk& chunk = chunks_.back();
    void* place = chunk.storage.get() + sizeof(MatchRoad) * chunk.used;
    auto* road = new (place) MatchRoad();
    ++chunk.used;
    return road;
}

// The storage is plain bytes, so the records need explicit destructor calls. All pointers handed
// out dangle afterwards.
void MatchRoadPool::clear() {
    for (Chunk& chunk : chunks_) {
        auto* roads = reinterpret_cast<MatchRoad*>(chunk.storage.get());
        for (std::uint32_t i = 0; i < chunk.used; ++i) roads[i].~MatchRoad();
    }
    chunks_.clear();
    chunkSize_ = kFirstChunkSize;
}

// A new record comes back with a use count of 0; the caller that stores it in a candidate must
// raise the count. A known element keeps its record unchanged, direction and reachable set
// included.
MatchRoad* MatchHistory::internRoad(const RoadHit& hit) {
    if (MatchRoad** found = roads_.find(hit.element)) return *found;
    MatchRoad* road = nullptr;
    if (!freeRoads_.empty()) {
        road = freeRoads_.back();
        freeRoads_.pop_back();
    } else {
        road = pool_.allocate();
    }
    road->elementId = hit.element;
    road->oneWay = hit.oneWay ? 1 : 0;
    road->oppositeId = hit.oppositeId;
    road->useCount = 0;
    road->overflow = 0;
    // A recycled record still holds the reachable set of its former element; an empty one forces a
    // new walk in RoadMatcher::expandReach.
    road->reached.clear(false);
    if (roads_.insert(hit.element, road) == nullptr) {
        // The update that asked ends; the record waits for the next one.
        freeRoads_.push_back(road);
        throw os::Exception(u"No memory for a matched road");
    }
    return road;
}

// The candidate's pointer is cleared first, so a second release of the same candidate does
// nothing.
void MatchHistory::releaseRoad(MatchCandidate& candidate) {
    MatchRoad* road = candidate.road;
    candidate.road = nullptr;
    if (road == nullptr) return;
    if (road->useCount > 0) --road->useCount;
    if (road->useCount == 0) {
        roads_.erase(road->elementId);
        freeRoads_.push_back(road);
    }
}

std::size_t MatchHistory::nodeCount() const {
    std::size_t n = 0;
    for (const MatchNode* node = newest_; node != nullptr; node = node->older) ++n;
    return n;
}

float MatchHistory::minimumRadius(const MatchNode& node) {
    float smallest = node.radius;
    const MatchNode* n = node.older;
    for (int i = 0; i < kRadiusLookBack && n != nullptr; ++i, n = n->older)
        smallest = std::min(smallest, n->radius);
    return smallest;
}

// Adds to the receiver's own error estimate the distance between the fix and where dead reckoning
// expected it. At 36 km/h, 1 s predicts 10 m; a fix 40 m ahead with an error of 5 m gets a radius
// of 35 m. It reads newest_ as the previous node, so it must run before the new node is linked in.
float MatchHistory::radiusFor(const app::GpsFix& fix, const os::Point& position) const {
    float radius = kUnknownRadius;
    if (fix.has(app::GpsFix::FIX_HORIZONTAL_ERROR)) {
        radius = fix.horizontalError;
    } else if (fix.has(app::GpsFix::FIX_HDOP)) {
        radius = kHdopMetres * std::min(fix.hdop, kLargestHdop);
    }
    const MatchNode* before = newest_;
    if (before != nullptr && before->hasHeading()) {
        const double seconds = static_cast<double>(os::TimeStamp::diffMs(fix.time, before->time)) * 0.001;
        if (seconds >= 0.0 && seconds < kPredictionSeconds) {
            const double metres = static_cast<double>(before->speed) * seconds / 3.6;
            const double heading = static_cast<double>(before->heading) * kDegreesToRadians;
            const double latitude = os::geo::unitsToDegrees(before->position.y) * kDegreesToRadians;
            double north = metres * std::cos(heading);
            double east = metres * std::sin(heading);
            const double cosLatitude = std::cos(latitude);
            // Away from the equator a metre east spans more longitude units, twice as many at 60
            // degrees. Close to a pole the divisor vanishes, so the division is left out.
            if (cosLatitude > 1e-6) east /= cosLatitude;
            // A receiver's speed is not trusted to stay on the map: no
            // prediction from a value that is not a number, and none beyond
            // what map units can hold.
            if (std::isfinite(north) && std::isfinite(east)) {
                north = std::clamp(north, -kFarthestPrediction, kFarthestPrediction);
                east = std::clamp(east, -kFarthestPrediction, kFarthestPrediction);
                const os::Point predicted{movedBy(before->position.x, east),
                                          movedBy(before->position.y, north)};
                const float error = os::geo::distance(predicted, position);
                radius = radius < 0.0f ? error : radius + error;
            }
        }
    }
    if (!(radius >= 0.0f)) radius = kUnknownRadius;
    return radius;
}

void MatchHistory::setHeading(MatchNode& node, const app::GpsFix& fix) const {
    node.flags &= static_cast<std::uint8_t>(~MatchNode::kHeadingValid);
    node.heading = 0.0f;
    node.headingError = kNoHeadingError;
    if (fix.has(app::GpsFix::FIX_HEADING) && std::isfinite(fix.heading)) {
        node.heading = fix.heading;
        node.flags |= MatchNode::kHeadingValid;
    } else {
        for (const MatchNode* n = newest_; n != nullptr; n = n->older) {
            // Two equal positions have no bearing, so the search goes on to the latest node that
            // lies elsewhere.
            if (n->position != node.position) {
                node.heading = os::geo::bearing(n->position, node.position);
                node.flags |= MatchNode::kHeadingValid;
                break;
            }
        }
    }
    if (!node.hasHeading()) return;
    float walked = 0.0f;
    os::Point from = node.position;
    for (const MatchNode* n = newest_; n != nullptr; n = n->older) {
        walked += os::geo::distance(from, n->position);
        from = n->position;
        // The track must be long compared with both radii before its bearing says anything. With 5
        // m each, the first node more than 20 m back along the track decides; a bearing 10 degrees
        // off the heading gives an error of 25. A shorter track leaves the error at 180.
        if (walked > 2.0f * (n->radius + node.radius)) {
            const float off = headingDifference(os::geo::bearing(n->position, node.position), node.heading);
            node.headingError = std::min(off + kHeadingErrorMargin, kNoHeadingError);
            return;
        }
    }
}

MatchNode* MatchHistory::add(const app::GpsFix& fix) {
    if (!fix.has(app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED)) {
        gap_ = true;
        return nullptr;
    }
    const os::Point position{os::geo::degreesToUnits(fix.longitude), os::geo::degreesToUnits(fix.latitude)};
    // A pending gap stays pending here and marks the next fix that does become a node.
    if (newest_ != nullptr && os::geo::distance(newest_->position, position) < kMinimumMove) return nullptr;

    // The spare still carries its former values, so each field has to be set again below.
    std::unique_ptr<MatchNode> node = spare_ != nullptr ? std::move(spare_) : std::make_unique<MatchNode>();
    node->time = fix.time;
    node->position = position;
    node->radius = radiusFor(fix, position);
    node->speed = fix.speed;
    node->flags = 0;
    setHeading(*node, fix);
    if (gap_) node->flags |= MatchNode::kAfterGap;
    gap_ = false;
    node->candidates.clear();
    node->older = newest_;
    node->newer = nullptr;
    MatchNode* added = node.release();
    if (newest_ != nullptr) newest_->newer = added;
    newest_ = added;
    if (oldest_ == nullptr) oldest_ = added;
    trim();
    return added;
}

// A node is a cutting point only when it is both old enough and far enough away, and then exceeds
// either limit. It stays as the oldest node; those behind it go.
void MatchHistory::trim() {
    float distanceLimit = cutDistance;
    std::int64_t ageLimitMs = cutAge * 1000;
    const MatchNode* head = newest_;
    for (MatchNode* n = newest_; n != nullptr; n = n->older) {
        if ((n->flags & MatchNode::kAfterGap) != 0 && n->older != nullptr) {
            // A gap widens both limits by its own size, so it does not use up the history: one of
            // 400 m and 30.5 s raises 750 m to 1150 m and 90 s to 120 s.
            distanceLimit += os::geo::distance(n->position, n->older->position);
            ageLimitMs += os::TimeStamp::diffMs(n->time, n->older->time) / 1000 * 1000;
        }
        const std::int64_t ageMs = os::TimeStamp::diffMs(head->time, n->time);
        const float away = os::geo::distance(head->position, n->position);
        if (ageMs < keepAge * 1000 || away < keepDistance) continue;
        if (away >= distanceLimit || ageMs > ageLimitMs) {
            MatchNode* freed = n->older;
            n->older = nullptr;
            oldest_ = n;
            // These links point into candidates of the node freed next; scoreChains would follow
            // them.
            for (MatchCandidate& c : n->candidates) c.link = nullptr;
            n->flags |= MatchNode::kLinked;
            while (freed != nullptr) {
                MatchNode* next = freed->older;
                freeNode(freed);
                freed = next;
            }
            return;
        }
    }
}

// Roads are released before the candidates go, or their use counts would never reach zero. One
// node is kept for add to reuse.
void MatchHistory::freeNode(MatchNode* node) {
    for (MatchCandidate& c : node->candidates) releaseRoad(c);
    node->candidates.clear();
    node->older = nullptr;
    node->newer = nullptr;
    if (spare_ == nullptr) {
        spare_.reset(node);
    } else {
        delete node;
    }
}

// Roads are not released one by one, since the pool destroys all records at once. The free list
// and the map point into the pool and must be emptied with it.
void MatchHistory::clear() {
    MatchNode* n = newest_;
    newest_ = nullptr;
    oldest_ = nullptr;
    while (n != nullptr) {
        MatchNode* next = n->older;
        delete n;
        n = next;
    }
    spare_.reset();
    gap_ = false;
    freeRoads_.clear();
    pool_.clear();
    roads_.clear(true);
}

}  // namespace guidance
