// How far a route search has come, for the progress line: the nodes each
// side settles are counted, and every 1000th one's cost is compared with the
// cost expected for the whole route (from the straight-line distance).  The
// reported percentage is smoothed and never goes down.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "routing/multimap/globalsearch/NodeStores.h"

namespace os {
class ProgressBase;
}

namespace routing::multimap {

// Hands a search's progress to the route calculation's progress object.
class ProgressForwarder {
public:
    // Null forwards nothing and never stops.
    explicit ProgressForwarder(os::ProgressBase* progress) : progress_(progress) {}
    virtual ~ProgressForwarder() = default;
    ProgressForwarder(const ProgressForwarder&) = delete;
    ProgressForwarder& operator=(const ProgressForwarder&) = delete;

    virtual void report(std::uint32_t percent);
    // Non-zero when the calculation was cancelled (the arguments are not
    // used).
    virtual int shouldStop(std::uint32_t direction, std::uint32_t node);

private:
    os::ProgressBase* progress_;
};

class SearchProgress {
public:
    static constexpr std::uint32_t kVisitsPerReport = 1000;

    // start and destination: the points of the route's first and last
    // elements (the search graph's node points).  The stores are the two
    // sides' labels, direction 0 and 1; word 0 of a label is its cost.
    SearchProgress(const os::Point& start, const os::Point& destination, ProgressForwarder& callback,
                   const SearchLabelStore& forward, const SearchLabelStore& backward);

    // The same with the points taken from the search graph: its
    // nodePoint(element id) gives an os::Point (GlobalSearchGraph does).
    template <class Graph>
    SearchProgress(Graph& graph, std::uint32_t startElement, std::uint32_t destinationElement,
                   ProgressForwarder& callback, const SearchLabelStore& forward,
                   const SearchLabelStore& backward)
        : SearchProgress(graph.nodePoint(startElement), graph.nodePoint(destinationElement), callback,
                         forward, backward) {}

    // The cost of the whole route expected for a straight-line distance in
    // metres: (round(d * 0.045) / 2) * 16 + 1.
    static std::uint32_t expectedTotal(float metres);

    // False when the search is to stop (the visit is then not counted).
    bool onVisit(std::uint32_t direction, std::uint32_t node);
    // The node's cost on that side is at most the expected total.
    bool withinTotal(std::uint32_t direction, std::uint32_t node) const;

    std::uint32_t total() const { return total_; }
    float smoothed() const { return smoothed_; }
    std::uint32_t visits(std::uint32_t direction) const { return counter_[direction & 1]; }

private:
    const SearchLabelStore& store(std::uint32_t direction) const {
        return direction == 0 ? forward_ : backward_;
    }

    const SearchLabelStore& forward_;
    const SearchLabelStore& backward_;
    std::uint32_t total_;
    float smoothed_ = 0;
    std::uint32_t counter_[2] = {0, 0};
    ProgressForwarder& callback_;
};

}  // namespace routing::multimap
