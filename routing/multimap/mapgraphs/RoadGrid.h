// Where the roads of a road graph lie: the bounding box of every road's
// polyline, sorted into a grid of square cells.  Made once per map (the
// search graph set keeps it between builds, also when the map makes its
// road graph again), so that placing a point on the roads looks at the
// roads near the point instead of decoding every road's polyline for every
// end of every route.
#pragma once

#include <cstdint>
#include <vector>

namespace routing::multimap {

class MapRoadGraph;

class RoadGrid {
public:
    // A road whose box spans more cells than this is kept aside and looked
    // at by every query rather than listed in each of its cells.
    static constexpr std::uint32_t kWideCells = 16;

    // Reads the polyline of every road of graph once.
    explicit RoadGrid(MapRoadGraph& graph);

    // The roads whose box meets the rectangle (bounds included), in id order
    // and each once; roads without a polyline are never listed.
    void roadsIn(std::int64_t minX, std::int64_t minY, std::int64_t maxX, std::int64_t maxY,
                 std::vector<std::uint32_t>& out) const;

    // The number of roads the grid was made over.
    std::uint32_t roadCount() const { return static_cast<std::uint32_t>(boxes_.size()); }
    std::uint32_t cellCount() const { return columns_ * rows_; }
    std::uint32_t wideCount() const { return static_cast<std::uint32_t>(wide_.size()); }

private:
    struct Box {
        std::int32_t minX = 0;
        std::int32_t minY = 0;
        std::int32_t maxX = 0;
        std::int32_t maxY = 0;
        bool present = false;
    };

    bool meets(const Box& box, std::int64_t minX, std::int64_t minY, std::int64_t maxX,
               std::int64_t maxY) const;
    std::uint32_t column(std::int64_t x) const;
    std::uint32_t row(std::int64_t y) const;

    std::vector<Box> boxes_;
    std::int64_t originX_ = 0;
    std::int64_t originY_ = 0;
    std::int64_t cellSide_ = 1;
    std::uint32_t columns_ = 0;
    std::uint32_t rows_ = 0;
    // The roads of cell c are entries_[starts_[c]] to entries_[starts_[c + 1]],
    // in id order.
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> entries_;
    std::vector<std::uint32_t> wide_;
};

}  // namespace routing::multimap
