/*
 * Checks the nearest search and the area queries against answers found by brute force or worked
 * out by hand. Segments plays the route searcher: it measures plain segment distances and records
 * each projection, so a test can see which elements were tried, in what order and with what search
 * box. indexOf turns its elements into index bytes through the writer, and Search holds those
 * bytes together with the object that reads them. The tests fill one Segments and search with a
 * copy, so the copy starts with an empty call record and an empty list.
 */
#include "routing/graph/NearestRoadElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/RoadSpatialIndexWriter.h"
#include "routing/graph/RoadSpatialIndexFile.h"

namespace routing {
namespace {

namespace w = map::writer;
using Ids = std::vector<std::uint32_t>;

// Straight elements in map units; the projection is the plain nearest point
// of the segment, its distance truncated.  Every call is recorded.
class Segments : public NearestElementCandidates {
public:
    // Held by value, so a recorded call outlasts the arguments it was made with.
    struct Call {
        std::uint32_t element;
        os::Point position;
        os::Rect box;
    };

    std::map<std::uint32_t, std::pair<os::Point, os::Point>> elements;
    // Distances the adjuster makes instead of the projected ones.
    std::map<std::uint32_t, float> adjusted;
    std::vector<Call> calls;
    std::vector<std::uint32_t> list;
    // Set by project and read by keepProjected, which must not run before a first projection: the
    // optional would still be empty.
    std::optional<std::uint32_t> last;

    static std::uint32_t distance(const std::pair<os::Point, os::Point>& s, const os::Point& p) {
        const double ax = s.first.x, ay = s.first.y, dx = double(s.second.x) - ax,
                     dy = double(s.second.y) - ay;
        const double l2 = dx * dx + dy * dy;
        // t is the foot of the perpendicular as a fraction of the segment, clamped to its ends. A
        // segment of no length takes t = 0, which avoids dividing by zero. From (500, 0) to the
        // segment {0, 100}, {1000, 100}, t is 0.5 and the distance 100.
        const double t = l2 > 0 ? std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
        return static_cast<std::uint32_t>(std::hypot(ax + t * dx - p.x, ay + t * dy - p.y));
    }

    bool project(std::uint32_t element, const os::Point& position, const os::Rect& box,
                 std::uint32_t& d) override {
        calls.push_back({element, position, box});
        const auto& s = elements.at(element);
        d = distance(s, position);
        last = element;
        return true;
    }
    void keepProjected() override {
        // Clearing first holds the list at one element, so count() stays 1 however often a closer
        // candidate is kept.
        list.clear();
        list.push_back(*last);
    }
    std::int32_t count() const override { return static_cast<std::int32_t>(list.size()); }
    bool adjustDistance(std::uint32_t element, float metres, std::uint8_t, float& out) override {
        const auto it = adjusted.find(element);
        // Without an entry in adjusted the projected distance stands. The check below pins that
        // the metres handed in are smaller than the replacement.
        if (it == adjusted.end()) return false;
        EXPECT_GT(it->second, metres);
        out = it->second;
        return true;
    }
};

// An index over the elements' boxes shifted right by s, one element to an
// entry.
std::vector<std::uint8_t> indexOf(const Segments& segments, std::uint32_t s, std::uint32_t leafItems = 1) {
    std::vector<w::RoadIndexItem> items;
    for (const auto& [id, seg] : segments.elements) {
        // Minimum and maximum are taken because a segment may run in either direction. The shift
        // rounds negative values down, as the snapping of positions does: with s = 7, -1 falls
        // into cell -1 and 127 into cell 0.
        items.push_back(
            {id,
             {std::min(seg.first.x, seg.second.x) >> s, std::min(seg.first.y, seg.second.y) >> s,
              std::max(seg.first.x, seg.second.x) >> s, std::max(seg.first.y, seg.second.y) >> s}});
    }
    return w::writeRoadSpatialIndex(w::layoutRoadIndex(items, leafItems, false)).bytes;
}

struct Search {
    // Members are built in declaration order and each needs the one before: source points into
    // bytes, nearest refers to source. Reordering them would hand out an unbuilt object.
    Search(std::uint8_t precision, std::vector<std::uint8_t> index)
        : bytes(std::move(index)), source(bytes.data(), bytes.size()), nearest(source, 0, 0, precision) {}
    std::vector<std::uint8_t> bytes;
    map::testing::BorrowedSource source;
    NearestRoadElements nearest;
};

TEST(NearestRoadElementsTest, FindsTheNearestOfRandomElements) {
    // A fixed seed repeats the same elements and points on each run.
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> coordinate(-400000, 400000);
    std::uniform_int_distribution<std::int32_t> step(-20000, 20000);
    Segments segments;
    for (std::uint32_t id = 0; id < 200; ++id) {
        const os::Point a{coordinate(random), coordinate(random)};
        segments.elements[id] = {a, os::Point{a.x + step(random), a.y + step(random)}};
    }
    // Precision 31 gives s = 0, a grid of single units; precision 24 gives s = 7, cells of 128
    // units.
    for (const std::uint8_t precision : {std::uint8_t{31}, std::uint8_t{24}}) {
        Search search(precision, indexOf(segments, 31 - precision));
        const std::uint32_t s = search.nearest.shift();
        for (int i = 0; i < 50; ++i) {
            Segments probe = segments;
            const os::Point p{coordinate(random), coordinate(random)};
            ASSERT_EQ(search.nearest.findNearestElement(p.x, p.y, 0, probe), 1);
            // The search projects from the snapped point, so the brute-force distance must start
            // there too: with s = 7, 300 becomes 256 and -1 becomes -128. The slack allowed below
            // is then 2 << 7 = 256 units.
            const os::Point snapped{(p.x >> s) << s, (p.y >> s) << s};
            std::uint32_t best = UINT32_MAX;
            for (const auto& [id, seg] : segments.elements)
                best = std::min(best, Segments::distance(seg, snapped));
            // The stop test compares boxes on the index grid: within a cell
            // of the best.
            EXPECT_LE(Segments::distance(segments.elements.at(probe.list[0]), snapped), best + (2u << s));
            // Far boxes are never opened once the best is known.
            EXPECT_LT(probe.calls.size(), segments.elements.size() / 2);
        }
    }
}

TEST(NearestRoadElementsTest, TiesKeepTheFirstAndAnElementUnderThePointDoesNotEndTheSearch) {
    Segments segments;
    // 7 and 3 lie 100 units from the point on either side, in one entry.
    segments.elements[7] = {{0, 100}, {1000, 100}};
    segments.elements[3] = {{0, -100}, {1000, -100}};
    segments.elements[9] = {{5000, 0}, {6000, 0}};
    {
        w::RoadIndexDescription d;
        w::RoadIndexEntry both;
        both.box = {0, -100, 1000, 100};
        // Listed against their numeric order, so that keeping 7 shows the order in the entry
        // deciding the tie and not the smaller id. The box encloses (500, 0), so both ids come out
        // in the first batch.
        both.ids = {7, 3};
        w::RoadIndexEntry far;
        far.box = {5000, 0, 6000, 0};
        far.ids = {9};
        d.root = {both, far};
        Search search(31, w::writeRoadSpatialIndex(d).bytes);
        Segments probe = segments;
        EXPECT_EQ(search.nearest.findNearestElement(500, 0, 0, probe), 1);
        EXPECT_EQ(probe.list, (Ids{7}));
    }
    // On element 7 itself: the limit becomes 0, which ends nothing, so the
    // far entry is still projected and dropped.
    segments.elements[3] = {{0, 0}, {1000, 0}};
    w::RoadIndexDescription d;
    w::RoadIndexEntry a;
    // A box without height still encloses (500, 0), since its edges count as inside.
    a.box = {0, 0, 1000, 0};
    a.ids = {3};
    w::RoadIndexEntry b;
    b.box = {5000, 0, 6000, 0};
    b.ids = {9};
    d.root = {a, b};
    Search search(31, w::writeRoadSpatialIndex(d).bytes);
    Segments probe = segments;
    EXPECT_EQ(search.nearest.findNearestElement(500, 0, 0, probe), 1);
    EXPECT_EQ(probe.list, (Ids{3}));
    ASSERT_EQ(probe.calls.size(), 2u);
    EXPECT_EQ(probe.calls[1].element, 9u);
}

TEST(NearestRoadElementsTest, SnapsToTheIndexGridAndBoundsTheSearchBox) {
    Segments segments;
    // From (77, y + 13) the box of element 2 starts 2987 units away and that of element 1 3987, so
    // 2 is projected first. Its diagonal passes 4287 units away, though, so element 1 is still
    // within reach and wins with 3987.
    segments.elements[1] = {{-3000, 4000}, {3000, 4000}};
    // Its box is nearer than element 1's, the element itself farther.
    segments.elements[2] = {{-3000, 3000}, {3000, 9000}};
    const std::int32_t y = 0x10000000;  // 22.5 degrees north
    for (auto& [id, seg] : segments.elements) {
        seg.first.y += y;
        seg.second.y += y;
    }
    struct Case {
        std::uint8_t precision;
        os::Point expectedPosition;
    };
    // Precision 27 gives s = 4: 77 snaps down to 64 and y + 13 to y, a multiple of 16. Precision
    // 40 gives s = 31, where both coordinates snap to 0.
    const Case cases[] = {{31, {77, y + 13}}, {27, {64, y}}, {40, {(77 >> 31) << 31, (y + 13) >> 31 << 31}}};
    for (const Case& c : cases) {
        Search search(c.precision, indexOf(segments, c.precision > 31 ? 31 : 31 - c.precision));
        Segments probe = segments;
        EXPECT_EQ(search.nearest.findNearestElement(77, y + 13, 0, probe), 1);
        ASSERT_FALSE(probe.calls.empty());
        EXPECT_EQ(probe.calls[0].position, c.expectedPosition) << int(c.precision);
        // The first projection has no box; later ones the box around the
        // position: t from the best distance, w scaled by the cosine of the
        // position before snapping.
        EXPECT_TRUE(probe.calls[0].box.isNull());
        // With s = 0 snapping changes nothing, so the order of calls and the exact box can be
        // compared.
        if (c.precision != 31) continue;
        ASSERT_EQ(probe.list, (Ids{1}));
        ASSERT_EQ(probe.calls.size(), 2u);
        EXPECT_EQ(probe.calls[0].element, 2u);
        const std::int64_t t = Segments::distance(segments.elements[2], c.expectedPosition);
        // The cosine is Q15, with 32768 for 1, so dividing by it widens the box in x as the
        // parallels shrink. At 22.5 degrees it is about 0.924, and t = 4287 gives a half width of
        // about 4640.
        const std::int64_t width = t * 32768 / os::fixedCos(y + 13);
        EXPECT_EQ(probe.calls[1].box,
                  os::Rect(static_cast<std::int32_t>(77 - width), static_cast<std::int32_t>(y + 13 - t),
                           static_cast<std::int32_t>(77 + width), static_cast<std::int32_t>(y + 13 + t)));
    }
}

TEST(NearestRoadElementsTest, TheWeightAdjusterCanMakeAFartherElementWin) {
    Segments segments;
    segments.elements[1] = {{0, 100}, {1000, 100}};
    segments.elements[2] = {{0, 300}, {1000, 300}};
    // By projection alone element 1 would win with 100 units against 300. At 5000 metres it loses
    // to element 2, whose 300 units are about 5.6 metres by kMetresPerUnit.
    segments.adjusted[1] = 5000.0f;
    Search search(31, indexOf(segments, 0));
    Segments probe = segments;
    EXPECT_EQ(search.nearest.findNearestElement(500, 0, 0, probe), 1);
    EXPECT_EQ(probe.list, (Ids{2}));
}

TEST(NearestRoadElementsTest, AreasAndMissingOrEmptyIndexes) {
    Segments segments;
    segments.elements[1] = {{0, 0}, {1024, 1024}};
    segments.elements[2] = {{4096, 4096}, {8192, 8192}};
    // Precision 21 shifts by 10, so the elements cover cells 0..1 and 4..8. The rectangle
    // 2048..4095 covers cells 2..3 and meets neither; ending it at 4096 reaches cell 4, which is
    // enough because boxes are inclusive.
    Search search(21, indexOf(segments, 10));
    Ids found;
    EXPECT_EQ(search.nearest.elementsInRect(os::Rect(2048, 2048, 4095, 4095), found), 0);
    EXPECT_EQ(search.nearest.elementsInRect(os::Rect(2048, 2048, 4096, 4096), found), 1);
    EXPECT_EQ(found, (Ids{2}));
    struct Twice : ElementListExpansion {
        void expand(Ids& elements) override {
            // The loop runs over a copy because push_back may reallocate elements and invalidate
            // its iterators.
            const Ids copy = elements;
            for (std::uint32_t e : copy) elements.push_back(e + 100);
        }
    } twice;
    // Results are appended, so an id left from the query above would be expanded and counted
    // again.
    found.clear();
    EXPECT_EQ(search.nearest.expandedElementsInRect(os::Rect(0, 0, 9000, 9000), found, twice), 4);
    // The ids come in the order of the tree's layout, which this test leaves open.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Ids{1, 2, 101, 102}));

    // An empty index gives no batch; no index at all neither.
    w::RoadIndexDescription empty;
    Search none(31, w::writeRoadSpatialIndex(empty).bytes);
    Segments probe = segments;
    EXPECT_EQ(none.nearest.findNearestElement(0, 0, 0, probe), 0);
    EXPECT_TRUE(probe.calls.empty());
    found.clear();
    EXPECT_EQ(none.nearest.elementsInRect(os::Rect(0, 0, 9000, 9000), found), 0);
    // Here the source has no bytes and the offset of 64 lies past its end. The list in probe is
    // still empty, so the 0 expected below is not a leftover of an earlier search.
    map::testing::BorrowedSource nothing(nullptr, 0);
    NearestRoadElements missing(nothing, 64, 0, 31);
    EXPECT_EQ(missing.findNearestElement(0, 0, 0, probe), 0);
}

}  // namespace
}  // namespace routing
