// The wide pen's walk and geometry, piece by piece: a recording set of pieces
// shows which caps, joins, corners and bodies a stroke asks for, and where.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/lines/WidePen.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::makePainter;

namespace {

std::string str(const Point& p) {
    std::ostringstream s;
    s << "(" << p.x << "," << p.y << ")";
    return s.str();
}

// Every piece as a line of text, in call order.
class Recorder final : public widepen::Pieces {
public:
    std::vector<std::string> calls;

    void thinLine(const Point& a, const Point& b) override {
        calls.push_back("thin " + str(a) + " " + str(b));
    }
    void segment(const Point& a, const Point& b, const Point& n) override {
        calls.push_back("segment " + str(a) + " " + str(b) + " pen " + str(n));
    }
    void cap(const Point& at, const Point& n, bool isStart) override {
        calls.push_back(std::string(isStart ? "start" : "end") + " cap " + str(at) + " pen " + str(n));
    }
    void join(const Point* pts, std::int32_t count, bool side, bool replaces) override {
        std::string s = std::string(replaces ? "join" : "wedge") + (side ? " right" : " left");
        for (std::int32_t i = 0; i < count; ++i) s += " " + str(pts[i]);
        calls.push_back(s);
    }
    void corner(const Point& at, const Point& v, bool side) override {
        calls.push_back("corner " + str(at) + " " + str(v) + (side ? " right" : " left"));
    }
};

struct Stroke {
    std::int32_t width = 9;
    std::int32_t border = 0;
    bool antialias = false;
    bool caps = false;
    bool closed = false;
};

std::vector<std::string> strokeOf(const std::vector<Point>& pts, const Stroke& st,
                                  const Rect* clip = nullptr) {
    Painter p = makePainter(Argb32, 100, 100, 0);
    if (clip) p.setClip(*clip);
    p.antialias = st.antialias ? 1 : 0;
    p.maskActive = st.caps ? 1 : 0;
    const widepen::StrokeSetup s = widepen::makeSetup(p, st.width, st.border, st.closed);
    Recorder r;
    widepen::stroke(s, pts.data(), static_cast<std::uint32_t>(pts.size()), st.closed, r);
    return r.calls;
}

using Calls = std::vector<std::string>;

TEST(WidePenWalk, RightAngleJoinReplacesTheOverlap) {
    // Pen vectors (0, 9) and (-9, 0), cross 1600: the 7-point join, the first
    // body cut back to (36, 0), the second starting at (40, 4).
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {40, 40}}, Stroke{}),
              (Calls{"join left (36,4) (36,-4) (40,-4) (43,-3) (44,0) (44,4) (36,4)",
                     "segment (0,0) (36,0) pen (0,9)", "segment (40,4) (40,40) pen (-9,0)"}));
}

TEST(WidePenWalk, JoinShapesByTurn) {
    // A slight turn: 4 points; the bodies meet where the inner edges cross.
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {80, 10}}, Stroke{}),
              (Calls{"join left (39,4) (39,-4) (41,-5) (39,4)", "segment (0,0) (39,0) pen (0,9)",
                     "segment (40,0) (80,10) pen (-2,9)"}));
    // Turning back: the inner edges cross beyond the pending segment's start,
    // so a wedge of five points goes round the vertex and no end moves.
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {0, 8}}, Stroke{}),
              (Calls{"wedge left (40,-4) (44,-2) (45,2) (41,5) (40,0)", "segment (0,0) (40,0) pen (0,9)",
                     "segment (40,0) (0,8) pen (-2,-9)"}));
    // The mirror image turns the other way: the inner side is the low side.
    EXPECT_EQ(strokeOf({{0, 50}, {40, 50}, {40, 10}}, Stroke{}),
              (Calls{"join right (36,46) (36,54) (40,54) (43,53) (44,50) (44,46) (36,46)",
                     "segment (0,50) (36,50) pen (0,9)", "segment (40,46) (40,10) pen (9,0)"}));
    // Straight on: no join.
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {80, 0}}, Stroke{}),
              (Calls{"segment (0,0) (40,0) pen (0,9)", "segment (40,0) (80,0) pen (0,9)"}));
}

TEST(WidePenWalk, NarrowAntialiasedPenGetsACornerPixel) {
    // Width 4 with antialias: inner width 3, both vectors on an axis.
    Stroke st;
    st.width = 4;
    st.antialias = true;
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {40, 40}}, st),
              (Calls{"corner (40,0) (-3,0) left", "segment (0,0) (40,0) pen (0,3)",
                     "segment (40,0) (40,40) pen (-3,0)"}));
    // Turning back on one axis: an end cap with the old vector at the turn.
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {10, 0}}, st),
              (Calls{"end cap (40,0) pen (0,3)", "segment (0,0) (40,0) pen (0,3)",
                     "segment (40,0) (10,0) pen (0,-3)"}));
    // Without antialias the corner pixel is not drawn.
    st.antialias = false;
    st.width = 3;
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {40, 40}}, st),
              (Calls{"segment (0,0) (40,0) pen (0,3)", "segment (40,0) (40,40) pen (-3,0)"}));
}

TEST(WidePenWalk, CapsOnlyAtTheGivenEnds) {
    Stroke st;
    st.caps = true;
    EXPECT_EQ(strokeOf({{10, 10}, {30, 10}}, st),
              (Calls{"start cap (10,10) pen (0,9)", "end cap (30,10) pen (0,9)",
                     "segment (10,10) (30,10) pen (0,9)"}));
    // Clipping moved the start: no start cap there.
    const Rect clip{20, 0, 100, 100};
    EXPECT_EQ(strokeOf({{-50, 10}, {30, 10}}, st, &clip),
              (Calls{"end cap (30,10) pen (0,9)", "segment (10,10) (30,10) pen (0,9)"}));
    // Closed polylines get no caps; caps need maskActive and a pen wider
    // than the small width.
    st.closed = true;
    EXPECT_EQ(strokeOf({{10, 10}, {30, 10}}, st), (Calls{"segment (10,10) (30,10) pen (0,9)"}));
    st.closed = false;
    st.width = 2;
    EXPECT_EQ(strokeOf({{10, 10}, {30, 10}}, st), (Calls{"segment (10,10) (30,10) pen (0,2)"}));
    // Three points: the start cap comes before the first body, the end cap
    // before the last.
    st.width = 9;
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {80, 0}}, st),
              (Calls{"start cap (0,0) pen (0,9)", "segment (0,0) (40,0) pen (0,9)",
                     "end cap (80,0) pen (0,9)", "segment (40,0) (80,0) pen (0,9)"}));
}

TEST(WidePenWalk, ShortSegmentsAreMerged) {
    // Reach is 9 / 2 = 4: the steps of 3 pixels are absorbed into one
    // segment (0, 0) -> (6, 1), which meets the last one in a small wedge.
    EXPECT_EQ(strokeOf({{0, 0}, {3, 0}, {6, 1}, {40, 1}}, Stroke{}),
              (Calls{"wedge right (5,5) (6,5) (6,1)", "segment (0,0) (6,1) pen (-2,9)",
                     "segment (6,1) (40,1) pen (0,9)"}));
    // After a long segment a short step is skipped and measured again from
    // the vertex, except at the last point.
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {41, 2}, {42, 3}}, Stroke{}),
              (Calls{"join left (38,4) (38,-4) (40,-4) (44,-3) (45,-1) (38,4)",
                     "segment (0,0) (38,0) pen (0,9)", "segment (41,2) (42,3) pen (-7,5)"}));
    // Two points are drawn however short.
    EXPECT_EQ(strokeOf({{5, 5}, {6, 5}}, Stroke{}), (Calls{"segment (5,5) (6,5) pen (0,9)"}));
}

TEST(WidePenWalk, DegenerateInput) {
    EXPECT_TRUE(strokeOf({}, Stroke{}).empty());
    EXPECT_TRUE(strokeOf({{3, 3}}, Stroke{}).empty());
    EXPECT_TRUE(strokeOf({{3, 3}, {3, 3}}, Stroke{}).empty());
    EXPECT_TRUE(strokeOf({{3, 3}, {3, 3}, {3, 3}, {3, 3}}, Stroke{}).empty());
    Stroke closed;
    closed.closed = true;
    EXPECT_TRUE(strokeOf({{3, 3}, {3, 3}, {3, 3}}, closed).empty());
    // Far outside the stroke rectangle (the surface grown by 10): nothing.
    EXPECT_TRUE(strokeOf({{-500, -500}, {-20, -500}, {-20, -20}}, Stroke{}).empty());
    EXPECT_TRUE(strokeOf({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}}, Stroke{}).empty());
}

TEST(WidePenWalk, WidthOneIsAThinLinePerSegment) {
    Stroke st;
    for (std::int32_t w : {1, 0, -7}) {
        st.width = w;
        EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {40, 1}, {40, 40}}, st),
                  (Calls{"thin (0,0) (40,0)", "thin (40,0) (40,1)", "thin (40,1) (40,40)"}));
    }
}

TEST(WidePenWalk, ClosedPolylineJoinsEveryVertexButTheLast) {
    // The closing segment is drawn first; the last point, where the walk
    // starts and ends, has no join.
    const Calls calls = strokeOf({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, [] {
        Stroke s;
        s.closed = true;
        return s;
    }());
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].substr(0, 5), "join ");
    EXPECT_EQ(calls[1], "segment (10,50) (10,14) pen (9,0)");
    EXPECT_EQ(calls[3], "segment (14,10) (46,10) pen (0,9)");
    EXPECT_EQ(calls[5], "segment (50,14) (50,46) pen (-9,0)");
    EXPECT_EQ(calls[6], "segment (46,50) (10,50) pen (0,-9)");
}

TEST(WidePenWalk, HiddenSegmentEndsTheStroke) {
    // The middle segment lies wholly outside the stroke rectangle: the first
    // body is drawn without a cap, the stroke starts again after it.
    Stroke st;
    st.caps = true;
    const Rect clip{0, 0, 100, 60};
    EXPECT_EQ(strokeOf({{0, 0}, {40, 0}, {40, 30}, {40, 200}, {60, 200}, {60, 40}}, st, &clip),
              (Calls{"start cap (0,0) pen (0,9)",
                     "join left (36,4) (36,-4) (40,-4) (43,-3) (44,0) "
                     "(44,4) (36,4)",
                     "segment (0,0) (36,0) pen (0,9)", "segment (40,4) (40,30) pen (-9,0)",
                     "segment (40,30) (40,70) pen (-9,0)", "end cap (60,40) pen (9,0)",
                     "segment (60,70) (60,40) pen (9,0)"}));
}

TEST(WidePenGeometry, Halves) {
    struct Case {
        std::int32_t n, low, high;
    };
    for (const Case& c : {Case{9, -5, 4}, Case{8, -4, 4}, Case{-9, 5, -4}, Case{-8, 4, -4}, Case{1, -1, 0},
                          Case{-1, 1, 0}, Case{0, 0, 0}}) {
        EXPECT_EQ(widepen::lowHalf(c.n), c.low) << c.n;
        EXPECT_EQ(widepen::highHalf(c.n), c.high) << c.n;
        EXPECT_EQ(widepen::highHalf(c.n) - widepen::lowHalf(c.n), c.n);
    }
}

TEST(WidePenGeometry, CapTrapezoids) {
    // Without antialias (0, 9) is shortened to (0, 8).
    widepen::CapShape start = widepen::capShape({10, 10}, 0, 9, true, false);
    ASSERT_FALSE(start.isDot);
    EXPECT_EQ(start.polygon[0], (Point{10, 6}));
    EXPECT_EQ(start.polygon[1], (Point{6, 8}));
    EXPECT_EQ(start.polygon[2], (Point{6, 12}));
    EXPECT_EQ(start.polygon[3], (Point{10, 14}));
    widepen::CapShape end = widepen::capShape({30, 10}, 0, 9, false, false);
    ASSERT_FALSE(end.isDot);
    EXPECT_EQ(end.polygon[0], (Point{30, 6}));
    EXPECT_EQ(end.polygon[1], (Point{34, 8}));
    EXPECT_EQ(end.polygon[2], (Point{34, 12}));
    EXPECT_EQ(end.polygon[3], (Point{30, 14}));
    // With antialias the vector stays (0, 9).
    widepen::CapShape aa = widepen::capShape({10, 10}, 0, 9, true, true);
    ASSERT_FALSE(aa.isDot);
    EXPECT_EQ(aa.polygon[0], (Point{10, 5}));
    EXPECT_EQ(aa.polygon[1], (Point{6, 7}));
    EXPECT_EQ(aa.polygon[2], (Point{6, 12}));
    EXPECT_EQ(aa.polygon[3], (Point{10, 14}));
}

TEST(WidePenGeometry, SmallPensCapWithADot) {
    struct Case {
        Point n;
        bool isStart, antialias;
        Point dot;
    };
    const Case cases[] = {
        {{3, 0}, true, false, {-1, 0}},  // shortened to (2, 0)
        {{3, 0}, false, false, {1, 0}}, {{-2, 0}, true, true, {1, 0}},   {{0, 2}, true, true, {0, 1}},
        {{0, 2}, false, true, {0, -1}}, {{0, -3}, true, false, {0, -1}}, {{2, -2}, false, true, {1, 0}},
    };
    for (const Case& c : cases) {
        const widepen::CapShape s = widepen::capShape({5, 5}, c.n.x, c.n.y, c.isStart, c.antialias);
        EXPECT_TRUE(s.isDot) << str(c.n);
        EXPECT_EQ(s.dot, c.dot) << str(c.n);
    }
    EXPECT_FALSE(widepen::capShape({5, 5}, 3, 0, true, true).isDot);
    EXPECT_FALSE(widepen::capShape({5, 5}, 3, 1, true, false).isDot);
}

TEST(WidePenGeometry, SetupFollowsPenAndPainter) {
    Painter p = makePainter(Argb32, 20, 10, 0);
    widepen::StrokeSetup s = widepen::makeSetup(p, 9, 2, false);
    EXPECT_EQ(s.inner, 5);  // 9 - 2 * 2
    EXPECT_EQ(s.reach, 6);  // 2 + 9 / 2
    EXPECT_EQ(s.bounds, (Rect{-10, -10, 30, 20}));
    EXPECT_FALSE(s.capsOn);
    EXPECT_TRUE(s.joinsOn);
    p.antialias = 1;
    p.maskActive = 1;
    s = widepen::makeSetup(p, 9, 0, false);
    EXPECT_EQ(s.inner, 8);
    EXPECT_EQ(s.bounds, (Rect{-12, -12, 32, 22}));  // margin 9 + 3
    EXPECT_TRUE(s.capsOn);
    s = widepen::makeSetup(p, 9, 2, true);
    EXPECT_EQ(s.bounds, (Rect{-11, -11, 31, 21}));  // margin 9 + 2
    EXPECT_FALSE(s.capsOn);
    s = widepen::makeSetup(p, 2, 0, false);  // inner 1: no caps or joins
    EXPECT_FALSE(s.capsOn);
    EXPECT_FALSE(s.joinsOn);
    // One-sided lanes: no caps, and no joins with lanes.
    p.outlineFlag = 1;
    p.outlineWidth = 2;
    s = widepen::makeSetup(p, 9, 0, false);
    EXPECT_FALSE(s.capsOn);
    EXPECT_FALSE(s.joinsOn);
    // Huge widths are held to the largest pen.
    s = widepen::makeSetup(p, INT_MAX, 0, false);
    EXPECT_EQ(s.width, widepen::kMaxWidth);
}

}  // namespace

}  // namespace graphics
