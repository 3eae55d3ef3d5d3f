/*
 * Walks an in-memory list of cell rectangles outward from a center, ring by ring, in place of a
 * stored index. The scoped installer fills the shared entry list and registers the factory
 * function; each walker made through it copies that list, so it can go on after the scope has
 * ended. The last walker and the count of walkers made are shared state too, which the scope's
 * static methods read.
 */
#include "map/testing/TestRingWalker.h"

#include <algorithm>
#include <utility>

#include "base/streams/Stream.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoutingProfileSection.h"

namespace map::testing {

namespace {

std::vector<TestRingWalker::Entry> g_entries;
TestRingWalker* g_last = nullptr;
std::uint32_t g_made = 0;

// Coordinate bits 24 give a shift of 7, so a cell is 128 map units wide; 31 or more give 0, which
// keeps the unsigned subtraction from wrapping.
std::int32_t shiftOf(std::uint32_t coordinateBits) {
    return coordinateBits >= 31 ? 0 : static_cast<std::int32_t>(31 - coordinateBits);
}

// Zero when the center lies inside the inclusive rectangle. For cells x 10..12, y 5..5 and center
// (7, 9), dx is 3 and dy is 4, so the ring is 4. The 64-bit sums keep far-apart coordinates from
// overflowing.
std::int64_t ringOf(const os::Rect& cells, const os::Point& center) {
    const std::int64_t dx =
        std::max<std::int64_t>({std::int64_t{cells.x0} - center.x, 0, std::int64_t{center.x} - cells.x1});
    const std::int64_t dy =
        std::max<std::int64_t>({std::int64_t{cells.y0} - center.y, 0, std::int64_t{center.y} - cells.y1});
    return std::max(dx, dy);
}

std::unique_ptr<RoadRingWalker> makeWalker(RoadGraphData& data, std::unique_ptr<os::InputStream>,
                                           const os::Point& center) {
    auto walker = std::make_unique<TestRingWalker>(g_entries, center, data.header().coordinateBits);
    g_last = walker.get();
    ++g_made;
    return walker;
}

}  // namespace

TestRingWalker::TestRingWalker(std::vector<Entry> entries, const os::Point& center,
                               std::uint32_t coordinateBits)
    : entries_(std::move(entries)) {
    const std::int32_t shift = shiftOf(coordinateBits);
    centerCell_ = os::Point{center.x >> shift, center.y >> shift};
    // Reads the member, since the parameter has been moved from. With no entries farthest_ stays
    // 0, so the walk still has one empty ring.
    for (const Entry& e : entries_) farthest_ = std::max(farthest_, ringOf(e.cells, centerCell_));
}

TestRingWalker::~TestRingWalker() {
    // An older walker that dies must not clear the pointer to a newer one.
    if (g_last == this) g_last = nullptr;
}

// Appends to offsets without clearing them. With farthest_ 2, four calls walk rings 0, 1 and 2 and
// then end the walk, leaving rings_ at 3. A restart resets the position but not rings_, which
// counts on over all walks.
void TestRingWalker::nextRing(bool first, std::vector<std::uint64_t>& offsets) {
    if (first) {
        lastRing_ = -1;
        over_ = false;
    }
    if (over_) return;
    ++lastRing_;
    if (lastRing_ > farthest_) {
        over_ = true;
        return;
    }
    ++rings_;
    for (const Entry& e : entries_)
        if (ringOf(e.cells, centerCell_) == lastRing_) offsets.push_back(e.detailsOffset);
}

float TestRingWalker::radius() const {
    if (over_) return 4294967296.0f;
    return static_cast<float>(std::max<std::int64_t>(lastRing_, 0));
}

bool TestRingWalker::isUnitSpan() const { return over_; }

std::vector<TestRingWalker::Entry> TestRingWalker::entriesOf(RoutingVectorMap& map) {
    std::vector<Entry> out;
    MapGraphSection* section = map.roadSection();
    if (section == nullptr || map.graph() == nullptr) return out;
    const std::int32_t shift = shiftOf(map.graph()->header().coordinateBits);
    ScopedRawMode raw(*section);
    std::vector<os::Point> line;
    for (std::uint32_t e = 0; e < section->edgeCount(); ++e) {
        EdgeRecord edge;
        section->readEdge(e, edge);
        line.clear();
        section->edgePolyline(edge, line);
        // An edge without a polyline gets no entry, so a position in the list need not equal the
        // edge id.
        if (line.empty()) continue;
        os::Rect bounds;
        os::Rect::boundsOfPoints(bounds, line.data(), static_cast<std::uint32_t>(line.size()));
        out.push_back(
            Entry{section->edgeGeometryOffset(edge),
                  os::Rect(bounds.x0 >> shift, bounds.y0 >> shift, bounds.x1 >> shift, bounds.y1 >> shift)});
    }
    return out;
}

ScopedTestRingWalker::ScopedTestRingWalker(std::vector<TestRingWalker::Entry> entries)
    : previous_(RoadRingWalker::factory()) {
    // The entries have to be in place before the factory is, because makeWalker copies them for
    // each walker.
    g_entries = std::move(entries);
    g_made = 0;
    RoadRingWalker::setFactory(&makeWalker);
}

ScopedTestRingWalker::~ScopedTestRingWalker() {
    RoadRingWalker::setFactory(previous_);
    g_entries.clear();
}

TestRingWalker* ScopedTestRingWalker::lastWalker() { return g_last; }

std::uint32_t ScopedTestRingWalker::walkersMade() { return g_made; }

}  // namespace map::testing
