// The outline of routing maps, on maps made with the map file writer: the
// reader's walk over rings and points, filling through a render context,
// clipping to a rectangle, and outline records that no file can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/MapExceptions.h"
#include "map/formats/MapOutlineReader.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/testing/CalibratedView.h"
#include "map/testing/OutlineMaps.h"
#include "map/testing/PointDrawingContext.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using testing::outlineUnits;
using Ring = std::vector<os::Point>;

// A point of the outline, by its offset from the base (1000, 2000).
os::Point at(std::int32_t x, std::int32_t y) { return {outlineUnits(1000 + x), outlineUnits(2000 + y)}; }

// The rings threeRingOutlineMap is expected to hold, in stored order. Their offsets reach 160,
// which fits the 8-bit widths the reader reports; at(10, 15) stands for the sums 1010 and 2015.
const Ring kSquare = {at(10, 15), at(30, 15), at(30, 35), at(10, 35)};
const Ring kBand = {at(20, 40), at(140, 40), at(140, 45), at(20, 45)};
const Ring kTriangle = {at(150, 150), at(160, 150), at(155, 160)};

// routing points into the object that map owns, so it is valid only while map is.
struct Opened {
    std::unique_ptr<Map> map;
    RoutingVectorMap* routing = nullptr;
};

// Writes the description to bytes and opens them as a map. routing is null when the map is of
// another class, so the tests assert on it before use.
Opened open(const w::RoutingMapDescription& d) {
    Opened o;
    o.map = testing::openRoutingMap(w::writeRoutingMap(d).bytes);
    o.routing = dynamic_cast<RoutingVectorMap*>(o.map.get());
    return o;
}

// Drains the current ring from wherever the reader stands, so points already read are missing from
// the result. A following nextRing has nothing left to skip.
std::vector<os::Point> ringPoints(GraphTableReader& reader) {
    std::vector<os::Point> points;
    os::Point p;
    while (reader.nextPoint(p)) points.push_back(p);
    return points;
}

// Records every polygon it is asked to fill, with its value.
class FillRecorder : public testing::PointDrawingContext {
public:
    void fillPolygon(const os::Point* points, std::uint32_t count, std::uint32_t colour) override {
        fills.emplace_back(Ring(points, points + count), colour);
    }
    std::vector<std::pair<Ring, std::uint32_t>> fills;
};

// An outline counts as there when count width and bit position are both nonzero, as in present().
// The ring count is not part of that, so a count of 0 still reports a table although no reader is
// made for it.
TEST(MapOutline, RecordsWithoutRingsGiveNoOutline) {
    const struct {
        const char* name;
        std::function<void(w::RoutingMapOutline&)> change;
        bool hasOutline;
    } cases[] = {
        {"count width 0", [](w::RoutingMapOutline& o) { o.countWidth = 0; }, false},
        {"bit position 0", [](w::RoutingMapOutline& o) { o.storedBitPosition = 0; }, false},
        {"ring count 0", [](w::RoutingMapOutline& o) { o.storedRingCount = 0; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoutingMapDescription d = testing::threeRingOutlineMap();
        c.change(*d.outlineRings);
        Opened o = open(d);
        ASSERT_NE(o.routing, nullptr);
        EXPECT_EQ(o.map->hasGraphTable(), c.hasOutline);
        EXPECT_EQ(std::unique_ptr<GraphTableReader>(o.map->createGraphTableReader()), nullptr);

        FillRecorder context;
        // The view spans the whole coordinate range, so an empty record cannot be put down to
        // clipping.
        context.view.visible = os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
        o.map->drawGraphTable(context, 5);
        EXPECT_TRUE(context.fills.empty());

        // The one ring is a marker: clipOutline must leave the list alone and still set area to
        // the empty rectangle.
        PolygonList rings = {Ring{at(0, 0)}};
        os::Rect area(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
        o.routing->clipOutline(area, rings);
        EXPECT_EQ(rings.size(), 1u);
        EXPECT_EQ(area, os::Rect());
    }
}

TEST(MapOutline, ReaderWalksRingsAndPoints) {
    Opened o = open(testing::threeRingOutlineMap());
    ASSERT_NE(o.routing, nullptr);
    EXPECT_TRUE(o.routing->hasOutline());
    std::unique_ptr<GraphTableReader> reader(o.map->createGraphTableReader());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->ringCount(), 3u);
    EXPECT_EQ(reader->baseX(), 1000);
    EXPECT_EQ(reader->baseY(), 2000);
    EXPECT_EQ(reader->countWidth(), 3);
    EXPECT_EQ(reader->xWidth(), 8);
    EXPECT_EQ(reader->yWidth(), 8);

    // The first ring is current from the start, without a nextRing call.
    EXPECT_EQ(reader->pointCount(), 4u);
    EXPECT_EQ(ringPoints(*reader), kSquare);
    // The marker 7, 7 shows that a failed nextPoint leaves its output as it was.
    os::Point p{7, 7};
    EXPECT_FALSE(reader->nextPoint(p));
    EXPECT_EQ(p, (os::Point{7, 7}));

    // Half of the band read: the rest is passed over.
    ASSERT_TRUE(reader->nextRing());
    EXPECT_EQ(reader->pointCount(), 4u);
    ASSERT_TRUE(reader->nextPoint(p));
    ASSERT_TRUE(reader->nextPoint(p));
    EXPECT_EQ(p, kBand[1]);
    // Two points of 8 + 8 bits are unread, so 32 bits are skipped before the triangle's count.
    ASSERT_TRUE(reader->nextRing());
    EXPECT_EQ(reader->pointCount(), 3u);
    EXPECT_EQ(ringPoints(*reader), kTriangle);
    EXPECT_FALSE(reader->nextRing());

    // A ring left before any of its points is read is skipped whole.
    std::unique_ptr<GraphTableReader> skipping(o.routing->outlineIterator());
    ASSERT_NE(skipping, nullptr);
    ASSERT_TRUE(skipping->nextRing());
    ASSERT_TRUE(skipping->nextRing());
    EXPECT_EQ(ringPoints(*skipping), kTriangle);
}

TEST(MapOutline, ClipOutlineCutsRingsToTheRectangle) {
    Opened o = open(testing::threeRingOutlineMap());
    ASSERT_NE(o.routing, nullptr);
    const struct {
        const char* name;
        os::Rect area;
        PolygonList rings;
        // What clipOutline turns area into: the bounds of the pieces it added, not the rectangle
        // asked for. The band spans x 20 to 140 and y 40 to 45; cut by x 100 to 145 and y 30 to
        // 50, it leaves x 100 to 140 and y 40 to 45.
        os::Rect bounds;
    } cases[] = {
        {"touching nothing",
         os::Rect(at(-100, -100).x, at(-100, -100).y, at(-50, -50).x, at(-50, -50).y),
         {},
         os::Rect()},
        {"everything",
         os::Rect(at(0, 0).x, at(0, 0).y, at(200, 200).x, at(200, 200).y),
         {kSquare, kBand, kTriangle},
         os::Rect(at(10, 15).x, at(10, 15).y, at(160, 160).x, at(160, 160).y)},
        {"the band's end",
         os::Rect(at(100, 30).x, at(100, 30).y, at(145, 50).x, at(145, 50).y),
         {{at(100, 40), at(140, 40), at(140, 45), at(100, 45)}},
         os::Rect(at(100, 40).x, at(100, 40).y, at(140, 45).x, at(140, 45).y)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the list held before stays in front.
        PolygonList rings = {Ring{at(1, 1)}};
        os::Rect area = c.area;
        o.routing->clipOutline(area, rings);
        // Ends the test on a wrong count, since the loop below indexes rings by the expected
        // number.
        ASSERT_EQ(rings.size(), c.rings.size() + 1);
        EXPECT_EQ(rings[0], Ring{at(1, 1)});
        for (std::size_t i = 0; i < c.rings.size(); ++i) {
            // The clip may start a ring at another corner.
            Ring got = rings[i + 1];
            Ring want = c.rings[i];
            const auto less = [](const os::Point& a, const os::Point& b) {
                return a.x != b.x ? a.x < b.x : a.y < b.y;
            };
            // Once sorted by x, then y, two rings match when they have the same corners; the order
            // round the ring is not compared here. The calibrated view test compares its rings
            // unsorted.
            std::sort(got.begin(), got.end(), less);
            std::sort(want.begin(), want.end(), less);
            EXPECT_EQ(got, want) << "ring " << i;
        }
        EXPECT_EQ(area, c.bounds);
    }
}

TEST(MapOutline, FillInTheCalibratedViewDrawsExactPolygons) {
    Opened o = open(testing::threeRingOutlineMap());
    ASSERT_NE(o.routing, nullptr);
    const testing::CalibratedView view(at(20, 25));
    FillRecorder context;
    view.setUp(context);
    o.map->drawGraphTable(context, 0x2A);

    // The square lies inside the view and is drawn as stored; the band is
    // wider than the view and is cut at its right side; the triangle lies
    // outside the view.
    const os::Rect visible = view.visible();
    ASSERT_EQ(context.fills.size(), 2u);
    EXPECT_EQ(context.fills[0].first, kSquare);
    EXPECT_EQ(context.fills[0].second, 0x2Au);
    // The two right corners move from x 140 to the view's right edge; start corner and direction
    // stay as stored.
    const Ring cut = {at(20, 40), {visible.x1, at(0, 40).y}, {visible.x1, at(0, 45).y}, at(20, 45)};
    EXPECT_EQ(context.fills[1].first, cut);
    EXPECT_EQ(context.fills[1].second, 0x2Au);

    graphics::Painter painter = graphics::testing::makePainter(graphics::Argb32, 480, 272, 0xFFFFFFFFu);
    const graphics::Color colours[] = {graphics::color::make(40, 120, 200),
                                       graphics::color::make(200, 80, 40)};
    for (std::size_t i = 0; i < context.fills.size(); ++i) {
        std::vector<os::Point> screen;
        for (const os::Point& p : context.fills[i].first) {
            const os::Point s = view.toScreen(p);
            // Whole pixels are multiplied by 256 for the painter, so pixel 10 goes in as 2560.
            screen.push_back({s.x * 256, s.y * 256});
        }
        painter.fillPolygon(screen.data(), static_cast<std::int32_t>(screen.size()), colours[i]);
    }
    // The picture is for looking at; the test checks only that saving it gave a nonempty result.
    EXPECT_FALSE(graphics::testing::saveForLooking(painter, "routing_outline").empty());
}

TEST(MapOutline, OutlinesNoFileCanHoldAreRefused) {
    const auto patchedCount = [](std::vector<std::uint8_t>& bytes) {
        // fromRecord reads the bit position at byte 80 of the record, and the record is taken to
        // start at byte 320 of the file.
        const std::uint32_t position = testing::u32At(bytes, 320 + 80);
        // Sets 24 one bits, so a 24-bit count reads as 16777215. Dividing by 8 drops odd bits, so
        // the count has to start on a byte boundary; the case using this patch sets leadingBits to
        // 0.
        for (std::size_t i = 0; i < 3; ++i) bytes[position / 8 + i] = 0xFF;
    };
    const struct {
        const char* name;
        std::function<void(w::RoutingMapOutline&)> change;
        // change edits the description before it is written; patch, where there is one, edits the
        // finished bytes.
        std::function<void(std::vector<std::uint8_t>&)> patch;
    } cases[] = {
        {"count width 25", [](w::RoutingMapOutline& o) { o.countWidth = 25; }, nullptr},
        {"x width 33", [](w::RoutingMapOutline& o) { o.xWidth = 33; }, nullptr},
        {"y width 40", [](w::RoutingMapOutline& o) { o.yWidth = 40; }, nullptr},
        // 2^24 - 1 points of no width each, in a file of a few hundred bytes.
        {"more points than the file holds",
         [](w::RoutingMapOutline& o) {
             // 24 is the widest count allowed, so the width check passes and the refusal comes
             // from readPointCount: a point without width still counts as one bit, and 16777215
             // bits are more than the file has.
             o.countWidth = 24;
             o.xWidth = 0;
             o.yWidth = 0;
             o.leadingBits = 0;
         },
         patchedCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoutingMapDescription d = testing::threeRingOutlineMap();
        c.change(*d.outlineRings);
        std::vector<std::uint8_t> bytes = w::writeRoutingMap(d).bytes;
        if (c.patch) c.patch(bytes);
        std::unique_ptr<Map> map = testing::openRoutingMap(bytes);
        auto* routing = dynamic_cast<RoutingVectorMap*>(map.get());
        ASSERT_NE(routing, nullptr);
        // Opening accepts the record; the exception comes only when the rings are to be read.
        EXPECT_TRUE(routing->hasOutline());
        EXPECT_THROW(std::unique_ptr<GraphTableReader>(routing->outlineIterator()), MapFormatException);
        FillRecorder context;
        context.view.visible = os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
        EXPECT_THROW(routing->fillOutline(context, 1), MapFormatException);
        // The throw comes before any polygon is handed over, so the context is not left with part
        // of an outline.
        EXPECT_TRUE(context.fills.empty());
        PolygonList rings;
        os::Rect area(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
        EXPECT_THROW(routing->clipOutline(area, rings), MapFormatException);
        EXPECT_TRUE(rings.empty());
    }
}

}  // namespace
}  // namespace map
