// The engine route drawn into the polyline store for a view: pieces counted
// and their points written once per cell at two zoom levels, splits by jam
// status and by slope, short elements smoothed, the passed part flagged,
// and the part ahead starting at the current position inside a shortcut.
// The drawing of the pieces is saved in look/.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/EngineRouteDrawing.h"
#include "routing/route/RoutePieces.h"
#include "routing/testing/FakeRouteSection.h"

namespace routing {
namespace {

using testing::FakeJamSource;
using testing::FakeRouteSection;

// Roads in a row east from the view's centre, each a run of points.
class DrawnRoute {
public:
    // The section's bounds reach far beyond the roads built here, because without coverage from
    // the jam source they become the clip outside which no status is asked.
    explicit DrawnRoute(const os::Point& origin) : origin_(origin) {
        // Jam statuses are asked inside the section's bounds.
        section->sectionBounds =
            os::Rect(origin.x - 100000000, origin.y - 1000000, origin.x + 100000000, origin.y + 1000000);
    }

    // A road of that many points step map units apart, rising by rise
    // from its first point to its last; answers its id.
    std::int32_t road(std::uint32_t points, std::int32_t step, std::uint32_t metres, std::int32_t rise = 0) {
        std::vector<os::Point3> shape;
        for (std::uint32_t i = 0; i < points; ++i) {
            // Heights are spread evenly over the points, with the product taken in 64 bits. Four
            // points rising by 30 from 0 get 0, 10, 20 and 30. A road needs at least two points,
            // or the divisor would be zero.
            const std::int32_t z = height_ + static_cast<std::int32_t>(rise * static_cast<std::int64_t>(i) /
                                                                       static_cast<std::int32_t>(points - 1));
            shape.push_back({origin_.x + x_ + static_cast<std::int32_t>(i) * step, origin_.y, z});
        }
        // One step fewer than there are points, so the next road begins exactly on this one's last
        // point, at the height and node where it ended.
        x_ += static_cast<std::int32_t>(points - 1) * step;
        height_ += rise;
        const std::int32_t id = section->addElement(node_, node_ + 1, shape, metres, metres * 10);
        ++node_;
        return id;
    }

    // Takes ids in driving order and needs at least one, since the route's ends are read from the
    // first and last shapes.
    std::unique_ptr<EngineRoute> route(const std::vector<std::int32_t>& elements) {
        std::vector<RouteElementRef> path;
        for (std::int32_t id : elements) path.push_back({1, id});
        RouteEnds ends;
        ends.startNode.id = 0;
        ends.targetNode.id = node_;
        ends.start.query = section->at(elements.front()).shape.front().xy();
        ends.target.query = section->at(elements.back()).shape.back().xy();
        ends.weight = 1000;
        // The route refers to the same section the fixture keeps, so tests can compare drawn
        // points with the shapes stored there.
        return EngineRoute::create(os::RefPtr<RouteSection>(section.get()), ends, path, 0, nullptr, false);
    }

    os::RefPtr<FakeRouteSection> section = os::RefPtr<FakeRouteSection>::adopt(new FakeRouteSection);

private:
    os::Point origin_;
    // Where the next road starts, east of the origin; height_ and node_ keep its starting height
    // and node in the same way.
    std::int32_t x_ = 0;
    std::int32_t height_ = 0;
    std::uint32_t node_ = 0;
};

// A plain copy of one drawn piece, so that checks need not go through the record pool.
struct Piece {
    std::vector<os::Point3> points;
    std::uint8_t status;
    bool passed;
};

class EngineRouteDrawingTest : public ::testing::Test {
protected:
    // Pieces live in the shared record pool, so every test runs inside its own frame and must read
    // its handles before TearDown ends it.
    void SetUp() override { render::PolylineRecordPool::instance().beginFrame(); }
    void TearDown() override { render::PolylineRecordPool::instance().endFrame(); }

    static std::vector<Piece> piecesOf(const os::Vector<render::PolylineHandle>& handles) {
        std::vector<Piece> out;
        for (const render::PolylineHandle& h : handles) {
            const render::PolylineRecord& r = render::PolylineRecordPool::instance().record(h.record);
            // The builder's traffic level and flag bits are unpacked here into the two fields the
            // tests compare.
            Piece p{{}, r.trafficLevel, (r.flags & kPassedPiece) != 0};
            for (std::int32_t i = 0; i < r.count; ++i) p.points.push_back(h.point(i));
            out.push_back(p);
        }
        return out;
    }

    // The cell of the view's dedupe rule.
    static os::Point cellOf(const os::Point3& p, std::uint32_t shift) {
        // Dropping the low bits groups coordinates into squares. With a shift of 4, x values 35
        // and 47 both fall in cell 2, while 48 starts cell 3.
        return os::Point{p.x >> shift, p.y >> shift};
    }

    render::MapViewport view = render::testing::calibratedView();
    os::Vector<render::PolylineHandle> handles;
    os::Point from;
    os::Point to;
    std::int32_t status = -1;
};

TEST_F(EngineRouteDrawingTest, PointsAreWrittenOncePerCellAtEachZoom) {
    DrawnRoute drawn(view.center);
    const std::int32_t a = drawn.road(40, 150, 400);
    const std::int32_t b = drawn.road(40, 150, 400);
    std::unique_ptr<EngineRoute> route = drawn.route({a, b});

    render::MapViewport region = view;
    const render::testing::FixedUnits metric;
    // The same route is drawn again at another scale, where several of its points, 150 units
    // apart, share a cell.
    region.setScale(render::testing::kScreen, metric, nullptr, 12.0f);
    struct Zoom {
        const render::MapViewport* view;
        const char* name;
    };
    for (const Zoom& zoom : {Zoom{&view, "street"}, Zoom{&region, "region"}}) {
        SCOPED_TRACE(zoom.name);
        // Cleared for the second round, so that pieces of the first cannot be counted again.
        handles.resize(0);
        ASSERT_EQ(route->remainingPart(*zoom.view, from, to, handles, status, nullptr), 1);
        EXPECT_EQ(status, kNoJamStatus);
        const std::vector<Piece> pieces = piecesOf(handles);
        // The shift is taken from the same scale rule the drawing uses, so the expected cells
        // follow each view.
        const std::uint32_t shift = RouteDrawingScale::of(*zoom.view).dedupeShift;
        // Every cell the route passes through, in order, once.
        std::vector<os::Point> cells;
        for (const os::Point3& p : drawn.section->at(a).shape) cells.push_back(cellOf(p, shift));
        for (const os::Point3& p : drawn.section->at(b).shape) cells.push_back(cellOf(p, shift));
        // Removing equal neighbours leaves one entry for each cell in route order. It also merges
        // the joint, which appears at the end of one shape and the start of the other.
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        std::vector<os::Point> drawnCells;
        for (const os::Point3& p : pieces[0].points) drawnCells.push_back(cellOf(p, shift));
        EXPECT_EQ(drawnCells, cells);
        // The first point is kept exactly as stored, not moved to its cell's corner.
        EXPECT_EQ(pieces[0].points.front(), drawn.section->at(a).shape.front());
        EXPECT_EQ(pieces[0].status, kNoJamStatus);
        EXPECT_FALSE(pieces[0].passed);
        if (zoom.view == &view) {
            // Fine enough for every point of the two roads (their shared one once).
            EXPECT_EQ(pieces[0].points.size(), 79u);
        } else {
            // Integer division makes the bound 39, so at least half of the points must have been
            // dropped.
            EXPECT_LT(pieces[0].points.size(), 79u / 2);
        }
        EXPECT_EQ(from, drawn.section->at(a).shape.front().xy());
        EXPECT_EQ(to, drawn.section->at(b).shape.back().xy());
    }
}

TEST_F(EngineRouteDrawingTest, ARouteOutsideTheViewHasNoPiecesButItsEnds) {
    // The whole route lies 40,000,000 units east of the view's centre, so the bounds test ends the
    // drawing before any walk begins.
    DrawnRoute drawn(os::Point{view.center.x + 40000000, view.center.y});
    const std::int32_t a = drawn.road(5, 1000, 50);
    std::unique_ptr<EngineRoute> route = drawn.route({a});
    EXPECT_EQ(route->remainingPart(view, from, to, handles, status, nullptr), 0);
    EXPECT_EQ(handles.size(), 0u);
    // Both ends are still reported, because they are filled in before that test.
    EXPECT_EQ(from, drawn.section->at(a).shape.front().xy());
    EXPECT_EQ(to, drawn.section->at(a).shape.back().xy());
}

TEST_F(EngineRouteDrawingTest, JamStatusesSplitThePiecesWhichStayJoined) {
    DrawnRoute drawn(view.center);
    const std::int32_t a = drawn.road(6, 800, 1000);
    const std::int32_t b = drawn.road(6, 800, 1000);
    const std::int32_t c = drawn.road(6, 800, 1000);
    std::unique_ptr<EngineRoute> route = drawn.route({a, b, c});
    FakeJamSource jams;
    // Entries are keyed by twice the element's id in these tests.
    jams.entries[static_cast<std::uint32_t>(a * 2)].status = 1;
    jams.entries[static_cast<std::uint32_t>(b * 2)].status = 1;
    jams.entries[static_cast<std::uint32_t>(c * 2)].status = 3;
    // The first two roads share a status and the third differs, so three roads give two pieces.
    ASSERT_EQ(route->remainingPart(view, from, to, handles, status, &jams), 2);
    const std::vector<Piece> pieces = piecesOf(handles);
    EXPECT_EQ(pieces[0].status, 1);
    EXPECT_EQ(pieces[1].status, 3);
    // Two joined roads of six points: 6 + 5 = 11, with their joint written once.
    EXPECT_EQ(pieces[0].points.size(), 11u);
    // The split point belongs to both pieces, so no gap shows where the colour changes.
    EXPECT_EQ(pieces[0].points.back(), pieces[1].points.front());
    EXPECT_EQ(pieces[1].points.back(), drawn.section->at(c).shape.back());
    // Nothing passed yet: no status at the current position.
    EXPECT_EQ(status, kNoJamStatus);

    std::uint32_t passed = 0;
    // Two points on, the position is still on the first road, and with points passed the status
    // under it is now asked for.
    route->advance(2, passed, nullptr);
    handles.resize(0);
    route->remainingPart(view, from, to, handles, status, &jams);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(piecesOf(handles)[0].points.front().xy(), from);
}

TEST_F(EngineRouteDrawingTest, ShortElementsTakeTheStatusOfMostOfTheirStretch) {
    // A view whose smoothing stretch is about 100 m.
    const render::testing::FixedUnits metric;
    view.setScale(render::testing::kScreen, metric, nullptr, 8.0f);
    // Half the smoothing distance, worked out just as the drawing does it, so the road lengths
    // below fit whatever the view yields.
    const auto threshold = static_cast<std::uint32_t>(view.pixelsToMetres(smoothingPixels(view))) / 2;
    // Keeps the percentages meaningful in whole metres: at 21, the shortest road still gets 21 *
    // 10 / 100 = 2 m.
    ASSERT_GT(threshold, 20u);
    DrawnRoute drawn(view.center);
    // 30 %, 10 % and 25 % of the threshold, then a long one.
    const std::int32_t a = drawn.road(3, 2000, threshold * 30 / 100);
    // The three short roads add up to 65 % of the threshold, so the stretch is still open when the
    // long road ends it. With a threshold of 100 they are 30, 10 and 25 m: status 1 covers 55 m
    // against 10 m for status 3.
    const std::int32_t b = drawn.road(3, 2000, threshold * 10 / 100);
    const std::int32_t c = drawn.road(3, 2000, threshold * 25 / 100);
    // Three times the threshold, so this road is judged alone and keeps its own status.
    const std::int32_t d = drawn.road(3, 8000, threshold * 3);
    std::unique_ptr<EngineRoute> route = drawn.route({a, b, c, d});
    FakeJamSource jams;
    jams.entries[static_cast<std::uint32_t>(a * 2)].status = 1;
    jams.entries[static_cast<std::uint32_t>(b * 2)].status = 3;
    jams.entries[static_cast<std::uint32_t>(c * 2)].status = 1;
    jams.entries[static_cast<std::uint32_t>(d * 2)].status = 2;
    ASSERT_EQ(route->remainingPart(view, from, to, handles, status, &jams), 2);
    const std::vector<Piece> pieces = piecesOf(handles);
    EXPECT_EQ(pieces[0].status, 1);
    // Three roads of three points with two shared joints: 3 + 2 + 2 = 7. The middle road's
    // differing status has made no split.
    EXPECT_EQ(pieces[0].points.size(), 7u);
    EXPECT_EQ(pieces[1].status, 2);

    // Without jams nothing is smoothed or split.
    handles.resize(0);
    EXPECT_EQ(route->remainingPart(view, from, to, handles, status, nullptr), 1);
}

TEST_F(EngineRouteDrawingTest, TiltedViewsSplitWhereTheSlopeTurnsAndKeepHeights) {
    render::testing::RecordedScene scene;
    view.setTilt(render::testing::kScreen, 25);
    // Checked first, because a flat view would set all heights to 0 and never split by slope.
    ASSERT_TRUE(RouteDrawingScale::of(view).tilted);
    DrawnRoute drawn(view.center);
    // The heights run from 0 to 30, on to 40 and back to 0. The first two roads both rise, so only
    // the turn at 40 starts a new piece, although the first two differ in steepness.
    const std::int32_t up = drawn.road(4, 1500, 80, 30);
    const std::int32_t upAgain = drawn.road(4, 1500, 80, 10);
    const std::int32_t down = drawn.road(4, 1500, 80, -40);
    std::unique_ptr<EngineRoute> route = drawn.route({up, upAgain, down});
    ASSERT_EQ(route->remainingPart(view, from, to, handles, status, nullptr), 2);
    const std::vector<Piece> pieces = piecesOf(handles);
    // Two roads of four points sharing one joint: 4 + 3 = 7.
    EXPECT_EQ(pieces[0].points.size(), 7u);
    EXPECT_EQ(pieces[0].points.back(), drawn.section->at(down).shape.front());
    EXPECT_EQ(pieces[1].points.back().z, 0);
    EXPECT_EQ(pieces[0].points.back().z, 40);
}

TEST_F(EngineRouteDrawingTest, ThePassedPartIsFlaggedAndMeetsThePartAhead) {
    DrawnRoute drawn(view.center);
    const std::int32_t a = drawn.road(6, 1500, 300);
    const std::int32_t b = drawn.road(6, 1500, 300);
    std::unique_ptr<EngineRoute> route = drawn.route({a, b});
    const os::Point first = drawn.section->at(a).shape.front().xy();

    // Nothing passed: no pieces, both ends the first point.
    EXPECT_EQ(route->passedPart(view, from, to, handles), 0);
    EXPECT_EQ(from, first);
    EXPECT_EQ(to, first);

    std::uint32_t passed = 0;
    // Point 5 is the joint of the two roads, so seven steps from point 0 end at the second road's
    // index 2.
    route->advance(7, passed, nullptr);
    ASSERT_EQ(passed, 7u);
    ASSERT_EQ(route->passedPart(view, from, to, handles), 1);
    const std::vector<Piece> behind = piecesOf(handles);
    EXPECT_TRUE(behind[0].passed);
    EXPECT_EQ(behind[0].status, kNoJamStatus);
    // Walked back from the current position to the first point.
    ASSERT_EQ(behind[0].points.size(), 8u);
    // The points run against the direction of travel, so the piece's front is the current
    // position, while from and to still name the ends in driving order.
    EXPECT_EQ(behind[0].points.front().xy(), to);
    EXPECT_EQ(behind[0].points.back().xy(), first);
    EXPECT_EQ(from, first);
    EXPECT_EQ(to, drawn.section->at(b).shape[2].xy());

    os::Vector<render::PolylineHandle> ahead;
    os::Point aheadFrom;
    os::Point aheadTo;
    ASSERT_EQ(route->remainingPart(view, aheadFrom, aheadTo, ahead, status, nullptr), 1);
    const std::vector<Piece> rest = piecesOf(ahead);
    EXPECT_FALSE(rest[0].passed);
    EXPECT_EQ(aheadFrom, to);
    EXPECT_EQ(rest[0].points.front().xy(), to);
    // The roads have 11 distinct points, 0 to 10; points 7 to 10 are left. Point 7 is in both
    // parts, which is how they meet.
    EXPECT_EQ(rest[0].points.size(), 4u);
}

TEST_F(EngineRouteDrawingTest, ThePartAheadStartsAtTheCurrentPositionInsideAShortcut) {
    DrawnRoute drawn(view.center);
    // Two halves of 500 m, five points each, joined as one shortcut.
    const std::int32_t first = drawn.road(5, 1500, 500);
    const std::int32_t second = drawn.road(5, 1500, 500);
    // The route holds this one element, so the start must be found inside it rather than at its
    // first point.
    const std::int32_t shortcut = drawn.section->addShortcut({1, first}, {1, second});
    std::unique_ptr<EngineRoute> route = drawn.route({shortcut});
    // Seven points on: 700 m along, in the second half.
    std::uint32_t passed = 0;
    guidance::RoutePoint last;
    route->advance(7, passed, &last);
    ASSERT_EQ(passed, 7u);
    ASSERT_EQ(route->remainingPart(view, from, to, handles, status, nullptr), 1);
    const std::vector<Piece> pieces = piecesOf(handles);
    // The halves share point 4, so point 7 is index 3 of the second half.
    EXPECT_EQ(from, drawn.section->at(second).shape[3].xy());
    EXPECT_EQ(pieces[0].points.front().xy(), from);
    // Just that point and the half's last one are still ahead.
    EXPECT_EQ(pieces[0].points.size(), 2u);
    EXPECT_EQ(pieces[0].points.back(), drawn.section->at(second).shape.back());
}

TEST_F(EngineRouteDrawingTest, AShortcutThatLeavesTheViewAndComesBackIsDrawnOnce) {
    const os::Point c = view.center;
    DrawnRoute drawn(c);
    // Far enough to put the middle element wholly outside the view, while the other two each have
    // an end in it.
    const std::int32_t far = 1000000;
    // Out of the view, away from it, and back in.
    const std::int32_t out =
        drawn.section->addElement(0, 1, {{c.x, c.y, 0}, {c.x + 1000, c.y, 0}, {c.x + far, c.y, 0}}, 300, 300);
    const std::int32_t away =
        drawn.section->addElement(1, 2, {{c.x + far, c.y, 0}, {c.x + far, c.y + far, 0}}, 300, 300);
    const std::int32_t back = drawn.section->addElement(
        2, 3, {{c.x + far, c.y + far, 0}, {c.x + 2000, c.y + 3000, 0}, {c.x + 1000, c.y + 3000, 0}}, 300,
        300);
    // The shortcuts are nested, so the walk has to open two levels to tell the visible elements
    // from the one away from the view.
    const std::int32_t rest = drawn.section->addShortcut({1, away}, {1, back});
    const std::int32_t whole = drawn.section->addShortcut({1, out}, {1, rest});
    std::unique_ptr<EngineRoute> route = drawn.route({whole});
    std::uint32_t passed = 0;
    route->advance(1, passed, nullptr);
    // One piece for each visit to the view. Both visits lie in the same top element, so the second
    // must begin at its own element's start; beginning at the current position again would repeat
    // the first piece.
    ASSERT_EQ(route->remainingPart(view, from, to, handles, status, nullptr), 2);
    const std::vector<Piece> pieces = piecesOf(handles);
    // After one step the route goes on from the second point of its first element.
    EXPECT_EQ(pieces[0].points.front().xy(), (os::Point{c.x + 1000, c.y}));
    EXPECT_EQ(pieces[1].points.back().xy(), (os::Point{c.x + 1000, c.y + 3000}));
}

TEST_F(EngineRouteDrawingTest, AUsedUpRouteIsAllPassed) {
    DrawnRoute drawn(view.center);
    const std::int32_t a = drawn.road(4, 1000, 30);
    std::unique_ptr<EngineRoute> route = drawn.route({a});
    std::uint32_t passed = 0;
    // Asks for more steps than the road has points; the position ends up past the last one.
    route->advance(10, passed, nullptr);
    ASSERT_TRUE(route->atEnd());
    EXPECT_EQ(route->remainingPart(view, from, to, handles, status, nullptr), 0);
    ASSERT_EQ(route->passedPart(view, from, to, handles), 1);
    const std::vector<Piece> pieces = piecesOf(handles);
    // All four points are drawn, since the drawing steps back from that position onto the last
    // point before it starts.
    EXPECT_EQ(pieces[0].points.size(), 4u);
    EXPECT_EQ(to, drawn.section->at(a).shape.back().xy());
    EXPECT_EQ(from, drawn.section->at(a).shape.front().xy());
}

TEST_F(EngineRouteDrawingTest, PiecesDrawnForALook) {
    DrawnRoute drawn(view.center);
    std::vector<std::int32_t> roads;
    for (std::int32_t i = 0; i < 6; ++i) roads.push_back(drawn.road(8, 2500, 700));
    std::unique_ptr<EngineRoute> route = drawn.route(roads);
    FakeJamSource jams;
    for (std::int32_t i = 0; i < 6; ++i)
        jams.entries[static_cast<std::uint32_t>(roads[i] * 2)].status = i % 4;
    std::uint32_t passed = 0;
    route->advance(10, passed, nullptr);

    render::MapViewport look = view;
    const render::testing::FixedUnits metric;
    look.setScale(render::testing::kScreen, metric, nullptr, 6.0f);
    // Each road is 7 * 2500 = 17,500 units long and six make 105,000, so half of that, 52,500,
    // centres the row.
    look.setCenter(nullptr, os::Point{view.center.x + 52500, view.center.y});
    os::Vector<render::PolylineHandle> behind;
    ASSERT_GT(route->remainingPart(look, from, to, handles, status, &jams), 1);
    ASSERT_EQ(route->passedPart(look, from, to, behind), 1);

    graphics::Painter painter =
        graphics::testing::makePainter(graphics::Argb32, render::testing::kScreen.x,
                                       render::testing::kScreen.y,
                                       graphics::color::toNative(graphics::Argb32,
                                                                 graphics::color::make(242, 238, 226)));
    const graphics::Color byStatus[6] = {graphics::color::make(40, 160, 60),
                                         graphics::color::make(230, 150, 30),
                                         graphics::color::make(220, 40, 30),
                                         graphics::color::make(60, 110, 220),
                                         graphics::color::make(20, 20, 20),
                                         graphics::color::make(120, 120, 200)};
    // Shared by the calls below and emptied before each projection, so no points of an earlier
    // piece remain.
    os::Vector<os::Point> q8;
    auto draw = [&](const std::vector<Piece>& pieces) {
        for (const Piece& piece : pieces) {
            std::vector<os::Point> flat;
            for (const os::Point3& p : piece.points) flat.push_back(p.xy());
            q8.resize(0);
            const std::uint32_t n =
                look.projectPolylineQ8(flat.data(), static_cast<std::uint32_t>(flat.size()),
                                       render::ScreenPointBuffer{&q8, 0}, false, nullptr);
            // The remainder keeps the index inside the six colours for whatever value stands for
            // no status.
            const graphics::Color c =
                piece.passed ? graphics::color::make(160, 160, 160) : byStatus[piece.status % 6];
            // Projection can leave fewer than two points, which make no line to stroke.
            if (n >= 2) painter.strokePolylineFixedPx(q8.data(), n, c, piece.passed ? 3 : 5);
        }
    };
    // The driven part is painted first, so the wider part ahead covers it where they meet.
    draw(piecesOf(behind));
    draw(piecesOf(handles));
    EXPECT_FALSE(graphics::testing::saveForLooking(painter, "engine_route_pieces").empty());
}

}  // namespace
}  // namespace routing
