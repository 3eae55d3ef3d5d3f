// A ring walker for tests over the edges of a routing map: each edge's
// details sit in the index cells that the bounds of its polyline cover, a
// cell being map units shifted right by 31 - the graph's coordinate bits.
// Ring k holds the cells at k cells (in the larger of the two axes) from the
// center's cell; the radius is the last ring walked.  Once a ring lies
// beyond every entry the walk is over and the span counts as a single cell.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/sections/RoadSpatialIndex.h"

namespace map {
class RoutingVectorMap;
}

namespace map::testing {

class TestRingWalker final : public RoadRingWalker {
public:
    struct Entry {
        std::uint64_t detailsOffset = 0;
        // Inclusive, in cells.
        os::Rect cells;
    };

    TestRingWalker(std::vector<Entry> entries, const os::Point& center, std::uint32_t coordinateBits);
    ~TestRingWalker() override;

    // A ring's entries come in the order of the entry list.
    void nextRing(bool first, std::vector<std::uint64_t>& offsets) override;
    float radius() const override;
    bool isUnitSpan() const override;

    // Rings handed out, the empty ones included.
    std::uint32_t rings() const { return rings_; }

    // One entry per stored edge of the map, by edge id.
    static std::vector<Entry> entriesOf(RoutingVectorMap& map);

private:
    std::vector<Entry> entries_;
    os::Point centerCell_;
    std::int64_t lastRing_ = -1;
    std::int64_t farthest_ = 0;
    std::uint32_t rings_ = 0;
    bool over_ = false;
};

// Installs a factory that walks entries for every walker made while it
// lives, and puts back the factory it found.  The last walker made stays
// reachable for the test.
class ScopedTestRingWalker {
public:
    explicit ScopedTestRingWalker(std::vector<TestRingWalker::Entry> entries);
    ~ScopedTestRingWalker();
    ScopedTestRingWalker(const ScopedTestRingWalker&) = delete;
    ScopedTestRingWalker& operator=(const ScopedTestRingWalker&) = delete;

    // Null before the first walker, or once it is gone.
    static TestRingWalker* lastWalker();
    static std::uint32_t walkersMade();

private:
    RoadRingWalker::Factory previous_;
};

}  // namespace map::testing
