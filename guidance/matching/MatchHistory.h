// The road matcher's memory: the recent accepted fixes (newest first), each
// with the road elements it may lie on, and one shared record per element
// that caches where the road graph leads from it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"

namespace app {
struct GpsFix;
}

namespace guidance {

struct RoadHit;

// An element reached from a road: the node it was entered towards and the
// length of the path in metres.
struct ReachedElement {
    std::uint32_t element = 0;
    std::uint32_t node = 0;
    std::uint32_t distance = 0;
};

// One road element that candidates of the history lie on.
struct MatchRoad {
    std::uint32_t elementId = 0;
    std::uint32_t oppositeId = 0;
    std::uint16_t useCount = 0;
    // When 0 the reachable set grows from the opposite direction as well.
    std::uint8_t oneWay = 0;
    os::HashMap<std::uint32_t, ReachedElement> reached{16};
    // The shortest path length of an element reached beyond the last limit;
    // 0 for none.
    std::uint32_t overflow = 0;
};

// Hands out road records in chunks that double from 32 up to 256 records.
class MatchRoadPool {
public:
    MatchRoadPool() = default;
    ~MatchRoadPool() { clear(); }
    MatchRoadPool(const MatchRoadPool&) = delete;
    MatchRoadPool& operator=(const MatchRoadPool&) = delete;

    MatchRoad* allocate();
    // Destroys every record handed out and frees the chunks.
    void clear();
    std::size_t chunkCount() const { return chunks_.size(); }
    std::uint32_t chunkCapacity(std::size_t chunk) const { return chunks_[chunk].capacity; }

private:
    struct Chunk {
        std::unique_ptr<unsigned char[]> storage;
        std::uint32_t capacity = 0;
        std::uint32_t used = 0;
    };
    static constexpr std::uint32_t kFirstChunkSize = 16;
    static constexpr std::uint32_t kLargestChunkSize = 256;

    std::vector<Chunk> chunks_;
    std::uint32_t chunkSize_ = kFirstChunkSize;
};

// A road element one accepted fix may lie on.
struct MatchCandidate {
    static constexpr float kInvalidScore = -1.0f;

    MatchRoad* road = nullptr;
    // The point of the element closest to the fix.
    os::Point projected;
    float headingScore = 0.0f;
    // Metres from the fix to projected.
    float distance = 0.0f;
    float cost2 = 0.0f;
    // (2 x minimum radius + cost) squared.
    float widened2 = 0.0f;
    // The candidate of the older node this one continues.
    MatchCandidate* link = nullptr;
    // Root mean squares of cost2 and widened2 along the chain of links.
    float score = kInvalidScore;
    float widenedScore = kInvalidScore;
    std::uint32_t segment = 0;
    os::Point segmentStart;
    os::Point segmentEnd;

    std::uint32_t elementId() const { return road != nullptr ? road->elementId : 0; }
};

// One accepted fix.
struct MatchNode {
    static constexpr std::uint8_t kHeadingValid = 0x1;
    // Fixes without position or speed were dropped before this one.
    static constexpr std::uint8_t kAfterGap = 0x2;
    // Linked to the older neighbour (once, or never as the oldest node).
    static constexpr std::uint8_t kLinked = 0x4;

    os::DateTime time;
    // Map units.
    os::Point position;
    // Metres of uncertainty.
    float radius = 0.0f;
    // km/h.
    float speed = 0.0f;
    float heading = 0.0f;
    // Degrees, 0..180.
    float headingError = 0.0f;
    std::uint8_t flags = 0;
    std::vector<MatchCandidate> candidates;
    MatchNode* older = nullptr;
    MatchNode* newer = nullptr;

    bool hasHeading() const { return (flags & kHeadingValid) != 0; }
};

// |a - b| folded into 0..180 degrees.
float headingDifference(float a, float b);

class MatchHistory {
public:
    float keepDistance = 300.0f;
    float cutDistance = 750.0f;
    // Seconds.
    std::int64_t keepAge = 10;
    std::int64_t cutAge = 90;

    // Nodes that lie closer than this to the newest add nothing.
    static constexpr float kMinimumMove = 2.0f;
    // How many older nodes the smallest radius looks back over.
    static constexpr int kRadiusLookBack = 10;

    MatchHistory() = default;
    ~MatchHistory() { clear(); }
    MatchHistory(const MatchHistory&) = delete;
    MatchHistory& operator=(const MatchHistory&) = delete;

    // The newest node made from the fix, or null when the fix adds none.
    MatchNode* add(const app::GpsFix& fix);
    // Every node, road record and pooled block goes; the gap flag too.
    void clear();

    MatchRoad* internRoad(const RoadHit& hit);
    void releaseRoad(MatchCandidate& candidate);

    MatchNode* newest() const { return newest_; }
    MatchNode* oldest() const { return oldest_; }
    bool gap() const { return gap_; }
    std::uint32_t roadCount() const { return roads_.count(); }
    std::size_t nodeCount() const;
    const MatchRoadPool& pool() const { return pool_; }
    std::size_t freeRoadCount() const { return freeRoads_.size(); }

    // The smallest radius of the node and up to ten older ones.
    static float minimumRadius(const MatchNode& node);

private:
    float radiusFor(const app::GpsFix& fix, const os::Point& position) const;
    void setHeading(MatchNode& node, const app::GpsFix& fix) const;
    void trim();
    void freeNode(MatchNode* node);

    bool gap_ = false;
    MatchNode* newest_ = nullptr;
    MatchNode* oldest_ = nullptr;
    std::unique_ptr<MatchNode> spare_;
    os::HashMap<std::uint32_t, MatchRoad*> roads_{16};
    std::vector<MatchRoad*> freeRoads_;
    MatchRoadPool pool_;
};

}  // namespace guidance
