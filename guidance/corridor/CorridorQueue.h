// The objects found near the road segments of a corridor walk, one
// candidate per object, ordered by where along the walk they lie; the best
// one is checked and given its driving distance, bearing and road path
// once nothing further along the walk can beat it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/Geometry.h"
#include "guidance/corridor/CorridorAtlas.h"
#include "map/formats/SearchRequest.h"

namespace map {
class FoundObject;
}

namespace guidance {

// What a corridor search hands out: the object with its distance set to the
// driving distance, and what the walk adds to it.
struct CorridorResult {
    map::FoundObject* object = nullptr;
    // Metres along the route; a long route holds places far beyond 65 km.
    std::uint32_t routeDistance = 0;
    std::int16_t bearing = 0;
    // From the origin along the roads to the object's position.
    std::vector<os::Point> path;
};

class CorridorQueue final : public CorridorObjectSink {
public:
    // Records are allocated this many at a time, never moved.
    static constexpr std::uint32_t kChunkRecords = 34;
    static constexpr std::uint32_t kHeapPage = 512;

    // Map lengths of the rules: the road margin, the farthest accepted
    // distance of an object from its road, and the squared enumeration
    // threshold.
    static std::int32_t roadMargin();
    static std::int64_t roadMarginSquared();
    static std::uint64_t enumerationThresholdSquared();

    CorridorQueue(CorridorAtlas& atlas, const app::RouteOptions& options, const map::SearchRequest& request,
                  const os::Rect& area, os::Point origin, std::int32_t originElement);
    ~CorridorQueue() override;
    CorridorQueue(const CorridorQueue&) = delete;
    CorridorQueue& operator=(const CorridorQueue&) = delete;

    // Collects the objects near the segment; remaining receives the metres
    // to the nearest object beyond it (0 within 20 km, -1 for none).
    // True when the atlas gave results and nothing lies beyond.
    bool setSegment(const CorridorSegment& segment, std::int32_t& remaining);
    void onObject(std::uint32_t key, std::uint32_t index, CorridorObjectSource& source, bool filter) override;
    // True when the best candidate is now final and complete; limit -1
    // takes it without waiting for the walk.
    bool popReady(CorridorWalker* walker, const CorridorSegment& current, std::int32_t limit);

    bool empty() const { return heapSize_ == 0; }
    const CorridorResult* top() const;
    void pop();
    // Every candidate dropped; rejected objects stay rejected.
    void discardAll();
    // The heap key of the top candidate, for the tests.
    std::uint32_t topKey() const;
    std::uint32_t candidateCount() const { return used_; }

private:
    struct Record {
        std::int32_t id = -1;
        CorridorResult result;
        // The object's float distance field, where corrections go that the
        // route distance does not take.
        float distanceField = 0;
        os::Point objectPoint;
        os::Point roadPoint;
        std::int32_t piece = 0;
        CorridorSegment segment;
        std::int64_t squared = 0;
        std::int32_t number = 0;
        std::int32_t accessRaw = 0;
        std::int32_t accessState = 0;
        std::uint32_t key[2] = {0, 0};
        std::uint32_t heapPos = 0;
    };
    struct HeapPair {
        std::int32_t number = 0;
        std::uint32_t key = 0;
    };
    struct KeyHash {
        std::size_t operator()(std::uint64_t k) const { return static_cast<std::size_t>(k ^ (k >> 29)); }
    };

    Record& record(std::int32_t number);
    HeapPair& heapAt(std::uint32_t pos);
    const HeapPair& heapAt(std::uint32_t pos) const;
    Record* allocate();
    void heapPush(std::int32_t number, std::uint32_t key);
    void heapRemoveTop();
    void siftUp(std::uint32_t pos);
    void siftDown(std::uint32_t pos);
    void place(std::uint32_t pos, const HeapPair& pair);
    // Nearest points of an object against the current segment; answers the
    // squared distance and the key.
    std::int64_t nearest(const std::vector<os::Point>& shape, os::Point position, os::Point& objectPoint,
                         os::Point& roadPoint, std::int32_t& piece, std::uint32_t& key) const;
    bool accessible(Record& r);
    void completePath(Record& r, CorridorWalker* walker);

    CorridorAtlas& atlas_;
    map::SearchRequest request_;
    app::RouteOptions options_;
    os::Rect area_;
    std::vector<std::unique_ptr<Record[]>> chunks_;
    std::uint32_t used_ = 0;
    std::vector<std::unique_ptr<HeapPair[]>> pages_;
    std::uint32_t heapSize_ = 0;
    std::unordered_map<std::uint64_t, std::int32_t, KeyHash> candidates_;
    CorridorElement element_;
    bool elementRead_ = false;
    std::int32_t originElement_;
    os::Point origin_;
    std::vector<std::uint32_t> results_;
    CorridorSegment segment_;
};

}  // namespace guidance
