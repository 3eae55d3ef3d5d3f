/*
 * Drives a render context through its frame cycle and checks its answers at every stage: begin
 * takes the view, skin and draw state, beginDraw readies the frame, and endFrame lets the skin and
 * draw state go. A fixture supplies a bitmap to draw on, a hand-moved clock and recording fakes
 * whose call lists show what the context asked of its parts and in which order. Main-context
 * registration, the polyline pool and the render counters are reached through static access, so a
 * frame left open would carry over into the next test. The later tests fill real bitmaps and read
 * pixels back to check masks and clip polygons.
 */
#include "render/context/MapRenderContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry/PolygonGeometry.h"
#include "base/system/Clock.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/RecordingGL.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/testing/RecordingFrameParts.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/PolylineStore.h"

namespace render {

namespace {

using os::Point;
using os::Rect;
using testing::RecordingDrawState;
using testing::RecordingLabelLayout;

// Used both to construct the fixture's context and to begin its frames. Several tests repeat 480
// and 272 as literals, in bitmap sizes, cell counts and expected sizes, so a change here has to be
// made there too.
constexpr FrameScreen kScreen{480, 272, 0};

// The anchor answer is fixed at construction and decides the context's anchor mode: true gives
// mode 2 and false gives mode 1.
class CountingListener : public FrameListener {
public:
    explicit CountingListener(bool low) : low_(low) {}
    void frameStarting() override { ++frames; }
    bool anchorsLow() const override { return low_; }
    // Goes up once per beginDraw, which lets a test tell a second beginDraw within the same frame
    // from the first.
    std::int32_t frames = 0;

private:
    bool low_;
};

// A context over the calibrated 480 x 272 view, its frame begun and drawn,
// on a clock that moves only when told.
class ContextTest : public ::testing::Test {
protected:
    // The context is given the addresses of the listener and the units, so both are declared ahead
    // of it and outlive it.
    ContextTest()
        : clock_(1000), ticks_(clock_), page_(480, 272), ctx_(kScreen, &listener_, &units_, nullptr, false) {
        auto labels = std::make_unique<RecordingLabelLayout>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr null.
        // The context owns the layout from then on, and labels_ is just a view into it.
        labels_ = labels.get();
        ctx_.setLabelLayout(std::move(labels));
    }
    // Ending an open frame here drops the main registration and unlocks the shared polyline pool
    // before the next test starts. The check covers tests that have already ended their frame.
    ~ContextTest() override {
        if (ctx_.isDrawing()) ctx_.endFrame();
    }

    // A null state means a frame without draw batches, and isMain decides whether the context
    // registers itself as the main one. The final false leaves elapsed time out of the running
    // total. Tests that need a skin or that total call begin themselves.
    void open(const MapViewport& view, MapDrawState* state = nullptr, bool isMain = true) {
        ctx_.begin(&page_, screenRectOf(kScreen), view, nullptr, kScreen, state, isMain, false);
        ctx_.beginDraw();
    }

    // Declaration order matters: the tick source is built on the clock, and the context, declared
    // after the objects it points at, is destroyed before them. The initialiser of labels_ runs
    // before the constructor's body, so the pointer assigned there survives.
    os::ManualTickSource clock_;
    os::ScopedTickSource ticks_;
    testing::FixedUnits units_;
    CountingListener listener_{true};
    graphics::Bitmap page_;
    MapRenderContext ctx_;
    RecordingLabelLayout* labels_ = nullptr;
};

// The governor keeps a smoothed frame time and a detail level from 0 to 2, starting at 2. Each
// case lists the samples fed in and the state expected after the last one. Dropping and rising use
// different limits: 361 leaves level 2, but level 1 does not come back at 320, which keeps the
// level from flickering around one value.
TEST(RenderQualityGovernor, MovesOneLevelPerSampleBetweenItsThresholds) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> samples;
        std::uint32_t average;
        std::int32_t level;
    };
    // The long case also shows the fraction being cut at each step: 216 gives 129.6, kept as 129,
    // which gives 77.4, kept as 77. Rounding would have passed through 130 and ended at 78.
    const Case cases[] = {
        {"the first sample is taken as it is", {500}, 500, 1},
        {"a fast first sample leaves full detail", {40}, 40, 2},
        {"level 2 never rises", {40, 40, 40}, 40, 2},
        {"one slow frame above 360 drops one level", {361}, 361, 1},
        {"360 itself does not drop", {360}, 360, 2},
        // 0.6 * 1000 + 0.4 * 1000, then 0.6 * 1000 + 0.4 * 2000.
        {"the average mixes 0.6 old with 0.4 new", {1000, 2000}, 1400, 0},
        {"level 0 never drops", {5000, 5000, 5000}, 5000, 0},
        // 1000 -> level 1; 600 -> level 0; then 360, 216, 129 stay at 0
        // and 77 rises.
        {"level 0 rises below 120", {1000, 0, 0, 0, 0, 0}, 77, 1},
        {"level 1 rises below 290, not at it", {400, 200}, 320, 1},
        {"truncated, not rounded", {3, 4}, 3, 2},
    };
    for (const Case& c : cases) {
        // Average and level carry over between samples, so each case needs a governor of its own.
        // With a reused one the first sample would be mixed with the previous case's average
        // instead of being taken as it is.
        RenderQualityGovernor governor;
        for (std::uint32_t s : c.samples) governor.update(s);
        EXPECT_EQ(governor.averageMs(), c.average) << c.what;
        EXPECT_EQ(governor.level(), c.level) << c.what;
    }
}

// A frame starts with 360 ms. After 100 ms 260 are left, and at exactly 360 ms the budget reaches
// 0. The further 5000 ms check the clamp, since an unsigned subtraction without it would wrap to a
// huge budget.
TEST_F(ContextTest, BudgetCountsDownFromBeginAndNeverGoesNegative) {
    open(testing::calibratedView());
    EXPECT_EQ(ctx_.remainingBudgetMs(), 360u);
    clock_.advance(100);
    EXPECT_EQ(ctx_.remainingBudgetMs(), 260u);
    // Read through a static call, so it finds the running context by its main registration and
    // measures from that context's begin.
    EXPECT_EQ(MapRenderContext::mainElapsedMs(), 100u);
    clock_.advance(260);
    EXPECT_EQ(ctx_.remainingBudgetMs(), 0u);
    clock_.advance(5000);
    EXPECT_EQ(ctx_.remainingBudgetMs(), 0u);
}

// The same context is opened first as an ordinary frame and then as the main one, so the
// difference in the static answers comes from the isMain argument alone.
TEST_F(ContextTest, MainRegistrationLastsUntilTheFrameEnds) {
    EXPECT_FALSE(MapRenderContext::mainExists());
    open(testing::calibratedView(), nullptr, false);
    EXPECT_FALSE(MapRenderContext::mainExists());
    // Without a registered main context the elapsed time is 0, so callers can ask at any moment
    // without checking mainExists first.
    EXPECT_EQ(MapRenderContext::mainElapsedMs(), 0u);
    ctx_.endFrame();
    open(testing::calibratedView());
    EXPECT_TRUE(MapRenderContext::mainExists());
    EXPECT_TRUE(ctx_.isDrawing());
    ctx_.endFrame();
    EXPECT_FALSE(MapRenderContext::mainExists());
    EXPECT_FALSE(ctx_.isDrawing());
}

// The last argument of begin switches the adding on. The clock moves between endFrame and the next
// begin, so the total takes in the time between frames as well: 40 ms are added by the second
// begin, while the 70 ms before the third, begun with false, are not.
TEST_F(ContextTest, ElapsedTimeAddsUpOnlyWhenAsked) {
    ctx_.begin(&page_, screenRectOf(kScreen), testing::calibratedView(), nullptr, kScreen, nullptr, false,
               true);
    // Later totals are compared with this reading, so the test does not depend on what the first
    // begin itself contributed.
    const std::uint32_t first = ctx_.accumulatedMs();
    ctx_.endFrame();
    clock_.advance(40);
    ctx_.begin(&page_, screenRectOf(kScreen), testing::calibratedView(), nullptr, kScreen, nullptr, false,
               true);
    EXPECT_EQ(ctx_.accumulatedMs(), first + 40);
    ctx_.endFrame();
    clock_.advance(70);
    ctx_.begin(&page_, screenRectOf(kScreen), testing::calibratedView(), nullptr, kScreen, nullptr, false,
               false);
    EXPECT_EQ(ctx_.accumulatedMs(), first + 40);
}

// The edge sum adds (x2 - x1) * (y1 + y2) over the four edges. Points on one line cancel out: 25 +
// 75 + 300 - 400 is 0, which is not positive, so they are reversed as well. In the case near the
// limits one edge gives 4294967294 squared, about 1.8e19, which is more than a signed 64-bit
// integer can hold.
TEST(MapRenderContextQuad, ReversedUnlessTheEdgeSumIsPositive) {
    struct Case {
        const char* what;
        Point quad[4];
        bool reversed;
    };
    // On a y-up plane: (0,0) (0,10) (10,10) (10,0) runs clockwise, edge sum
    // 0 + 200 + 0 - 0 ... positive.
    const Case cases[] = {
        {"clockwise stays", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, false},
        {"counter-clockwise is reversed", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"all on one line is reversed", {{0, 0}, {5, 5}, {10, 10}, {20, 20}}, true},
        {"one point four times is reversed", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, true},
        {"coordinates near the limits do not overflow",
         {{-0x7FFFFFFF, -0x7FFFFFFF},
          {-0x7FFFFFFF, 0x7FFFFFFF},
          {0x7FFFFFFF, 0x7FFFFFFF},
          {0x7FFFFFFF, -0x7FFFFFFF}},
         false},
    };
    for (const Case& c : cases) {
        // normaliseQuad works in place, so it gets a copy and the case's own points stay available
        // for the comparison.
        Point q[4] = {c.quad[0], c.quad[1], c.quad[2], c.quad[3]};
        MapRenderContext::normaliseQuad(q);
        for (int i = 0; i < 4; ++i) {
            // Reversal turns the whole order round, so the starting corner changes too: point 0
            // becomes the former point 3.
            const Point& want = c.reversed ? c.quad[3 - i] : c.quad[i];
            EXPECT_EQ(q[i], want) << c.what << " point " << i;
        }
        // Once normalised it stays as it is.
        Point again[4] = {q[0], q[1], q[2], q[3]};
        MapRenderContext::normaliseQuad(again);
        // Limited to the quads that were left alone. One with an edge sum of 0 still has 0 after
        // being reversed, so a second call would turn it back again.
        if (!c.reversed) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(again[i], q[i]) << c.what;
        }
    }
}

// begin and beginDraw have to leave a usable clip rectangle, a quadrilateral in the right winding
// and the screen size in the view, since the visibility tests build on these.
TEST_F(ContextTest, VisibleAreaHoldsItsOwnCornersAfterBeginDraw) {
    open(testing::calibratedView());
    const Rect clip = ctx_.frameClipRect();
    // Stops here if the clip is empty, because its middle would then say nothing about the
    // quadrilateral.
    ASSERT_FALSE(clip.isEmpty());
    // Whatever winding the view gives, the quadrilateral answers in the
    // winding the convex test expects: its own middle is inside.
    const Point* quad = ctx_.visibleQuad();
    // The sum is formed in 64 bits because two large map coordinates of the same sign can pass the
    // 32-bit range before the halving brings them back.
    const Point middle{static_cast<std::int32_t>((std::int64_t{clip.x0} + clip.x1) / 2),
                       static_cast<std::int32_t>((std::int64_t{clip.y0} + clip.y1) / 2)};
    EXPECT_TRUE(os::geom::pointInConvexPolygon(quad, 4, middle));
    EXPECT_TRUE(ctx_.isPointVisible(middle, false));
    EXPECT_EQ(ctx_.view().screenSize, kScreen.size());
}

// Three tests with different edge rules are compared: points against the map clip, rectangles
// against the map clip, and projected rectangles against the screen clip. A point lying on the
// clip's edge counts as visible, but a rectangle that only shares that edge does not.
TEST_F(ContextTest, ClipEdgesAreInclusiveWhileProjectedOverlapIsStrict) {
    open(testing::calibratedView());
    const Rect clip = ctx_.frameClipRect();
    struct PointCase {
        const char* what;
        Point p;
        bool visible;
    };
    const PointCase points[] = {
        {"top-left corner", {clip.x0, clip.y0}, true},
        {"bottom-right corner", {clip.x1, clip.y1}, true},
        {"left edge", {clip.x0, clip.y0 + 5}, true},
        {"one unit left", {clip.x0 - 1, clip.y0 + 5}, false},
        {"one unit below", {clip.x0 + 5, clip.y0 - 1}, false},
        {"one unit beyond the right edge", {clip.x1 + 1, clip.y1}, false},
    };
    // The false lets label mode redirect the question to the label layout. Label mode is off here,
    // so the frame's own clip answers.
    for (const PointCase& c : points) EXPECT_EQ(ctx_.isPointVisible(c.p, false), c.visible) << c.what;

    struct RectCase {
        const char* what;
        Rect r;
        bool visible;
    };
    const RectCase rects[] = {
        // The rectangle test lets it through; the quadrilateral's edge test
        // separates what only touches it.
        {"sharing the left edge", {clip.x0 - 100, clip.y0, clip.x0, clip.y1}, false},
        {"one unit over the left edge", {clip.x0 - 100, clip.y0, clip.x0 + 1, clip.y1}, true},
        {"left of it", {clip.x0 - 100, clip.y0, clip.x0 - 1, clip.y1}, false},
        {"around it", {clip.x0 - 1, clip.y0 - 1, clip.x1 + 1, clip.y1 + 1}, true},
    };
    for (const RectCase& c : rects) EXPECT_EQ(ctx_.isRectVisible(c.r, false), c.visible) << c.what;

    // These rectangles are already in screen coordinates and are held against the screen clip,
    // where an overlap of zero width counts as none. Reaching one pixel inside is enough.
    const Rect s = ctx_.screenClipRect();
    const RectCase projected[] = {
        {"touching on the left", {s.x0 - 100, s.y0, s.x0, s.y1}, false},
        {"touching on the right", {s.x1, s.y0, s.x1 + 100, s.y1}, false},
        {"one unit over the left edge", {s.x0 - 100, s.y0, s.x0 + 1, s.y1}, true},
        {"inside", {s.x0 + 10, s.y0 + 10, s.x0 + 20, s.y0 + 20}, true},
    };
    for (const RectCase& c : projected) EXPECT_EQ(ctx_.isScreenRectVisible(c.r), c.visible) << c.what;
}

// Under tilt the clip rectangle is only the bounding box of the visible trapezoid, so passing the
// rectangle test is not enough to be visible.
TEST_F(ContextTest, TiltedViewTestsTheTrapezoidAfterTheRectangle) {
    testing::RecordedScene scene;
    MapViewport view = testing::calibratedView();
    view.setTilt(testing::kScreen, 25);
    open(view);
    const Rect clip = ctx_.frameClipRect();
    const Point* quad = ctx_.visibleQuad();
    // A corner of the bounding rectangle that the trapezoid leaves out.
    Point outside{0, 0};
    bool found = false;
    // Searched for instead of fixed, so the test does not depend on which corners the tilt cuts
    // off.
    for (const Point& corner : {Point{clip.x0, clip.y0}, Point{clip.x1, clip.y0}, Point{clip.x0, clip.y1},
                                Point{clip.x1, clip.y1}}) {
        if (!os::geom::pointInConvexPolygon(quad, 4, corner)) {
            outside = corner;
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << "a tilted view shows a trapezoid";
    // The corner lies on the clip rectangle, whose edges are inclusive, so the refusal has to come
    // from the trapezoid.
    EXPECT_FALSE(ctx_.isPointVisible(outside, false));
    // A rectangle of zero size at the same corner shows that the rectangle path makes the second
    // test as well.
    EXPECT_FALSE(ctx_.isRectVisible(Rect(outside.x, outside.y, outside.x, outside.y), false));
    // The trapezoid's own corners count as visible, so its edges are inclusive like those of the
    // rectangle.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ctx_.isPointVisible(quad[i], false)) << i;
}

// The two sample points are placed so that each lies in just one of the areas: inside in the
// frame's clip, far in the layout's. Every answer therefore tells which area was consulted.
TEST_F(ContextTest, LabelModeAsksTheLayoutUnlessToldToIgnoreIt) {
    open(testing::calibratedView());
    const Rect clip = ctx_.frameClipRect();
    const Point inside{clip.x0 + 10, clip.y0 + 10};
    const Point far{clip.x1 + 1000, clip.y1 + 1000};
    // Ten units across around the far point and well away from the frame's clip, so no point can
    // satisfy both areas.
    labels_->area = Rect(far.x - 5, far.y - 5, far.x + 5, far.y + 5);
    {
        LabelModeScope scope(ctx_, true);
        EXPECT_TRUE(ctx_.labelMode());
        // The map readers see it through their interface too.
        EXPECT_TRUE(static_cast<const map::MapRenderContextSeam&>(ctx_).labelMode());
        EXPECT_EQ(ctx_.painter(), &graphics::Painter::current());
        EXPECT_EQ(ctx_.clipRect(), labels_->area);
        EXPECT_FALSE(ctx_.isPointVisible(inside, false));
        EXPECT_TRUE(ctx_.isPointVisible(far, false));
        // With true the layout is passed over even in label mode, and the answers for the two
        // points swap.
        EXPECT_TRUE(ctx_.isPointVisible(inside, true));
        EXPECT_FALSE(ctx_.isPointVisible(far, true));
        EXPECT_TRUE(ctx_.isRectVisible(Rect(far.x, far.y, far.x + 1, far.y + 1), false));
        EXPECT_FALSE(ctx_.isRectVisible(Rect(far.x, far.y, far.x + 1, far.y + 1), true));
    }
    // Leaving the block ends label mode, and the painter and clip rectangle go back to the frame's
    // own.
    EXPECT_FALSE(ctx_.labelMode());
    EXPECT_FALSE(static_cast<const map::MapRenderContextSeam&>(ctx_).labelMode());
    EXPECT_EQ(ctx_.painter(), &page_);
    EXPECT_EQ(ctx_.clipRect(), clip);
    // The layout hears about the start and the end of collecting and nothing else; the visibility
    // questions in between are not in its list.
    EXPECT_EQ(labels_->calls, (std::vector<std::string>{"beginCollect", "endCollect dirty"}));
}

// Two strips, each a quarter of the clip wide, leave the middle half uncovered. With a clip 400
// wide they span 0 to 100 and 300 to 400, and the gap point sits at 200.
TEST_F(ContextTest, DualClipKeepsTheUnionUntilCleared) {
    open(testing::calibratedView());
    const Rect clip = ctx_.frameClipRect();
    const std::int32_t w = clip.width() / 4;
    const Rect a(clip.x0, clip.y0, clip.x0 + w, clip.y1);
    const Rect b(clip.x1 - w, clip.y0, clip.x1, clip.y1);
    const Point gap{clip.x0 + 2 * w, clip.y0 + 10};
    ctx_.setDualClipRects(a, b);
    EXPECT_TRUE(ctx_.dualClip());
    EXPECT_TRUE(ctx_.drawingMapSet());
    // The strips reach both outer sides at full height, so their union is as large as the original
    // clip. The gap is thus inside the frame clip, and only testing the two strips separately can
    // refuse it.
    Rect both = b;
    both.extendByRect(a);
    EXPECT_EQ(ctx_.frameClipRect(), both);
    EXPECT_TRUE(ctx_.isPointVisible(Point{a.x0, a.y0}, false));
    EXPECT_TRUE(ctx_.isPointVisible(Point{b.x1, b.y1}, false));
    EXPECT_FALSE(ctx_.isPointVisible(gap, false));
    EXPECT_FALSE(ctx_.isRectVisible(Rect(gap.x, gap.y, gap.x + 1, gap.y + 1), false));

    // Projected rectangles come from the projected corners.
    const Point a0 = ctx_.view().projectPoint(Point{a.x0, a.y0});
    const Point a1 = ctx_.view().projectPoint(Point{a.x1, a.y1});
    EXPECT_EQ(ctx_.dualScreenRectA(), Rect(a0.x, a0.y, a1.x, a1.y));
    const Rect sa = ctx_.dualScreenRectA();
    EXPECT_TRUE(ctx_.isScreenRectVisible(Rect(sa.x0, sa.y0, sa.x0 + 1, sa.y0 + 1)));
    // Starts exactly where strip A ends. Projected overlap is strict, so a shared edge does not
    // make it visible.
    EXPECT_FALSE(ctx_.isScreenRectVisible(Rect(sa.x1, sa.y0, sa.x1 + 1, sa.y0 + 1)))
        << "the gap begins where rectangle A ends";

    // Switching off leaves the strips stored, which is why switching on again further down refuses
    // the gap without setting them anew.
    ctx_.setDualClip(false);
    EXPECT_FALSE(ctx_.dualClip());
    EXPECT_EQ(ctx_.frameClipRect(), both);
    EXPECT_TRUE(ctx_.isPointVisible(gap, false)) << "the quadrilateral decides again";

    ctx_.setDualClip(true);
    EXPECT_FALSE(ctx_.isPointVisible(gap, false));
    // Clearing ends the separate testing of the strips but does not bring back the earlier clip:
    // the union stays as the frame's clip rectangle.
    ctx_.clearDualClip();
    EXPECT_FALSE(ctx_.dualClip());
    EXPECT_EQ(ctx_.frameClipRect(), both);
}

// Visibility comes first. After that either a width beyond the clip's or a screen size above the
// given limit is enough.
TEST_F(ContextTest, LargeMeansVisibleAndWiderThanTheClipOrLargeOnScreen) {
    open(testing::calibratedView());
    const Rect clip = ctx_.frameClipRect();
    // One unit high and wider than the clip on both sides. It counts as large even with a limit of
    // 100000, so its width alone decides.
    const Rect wide(clip.x0 - 10, clip.y0 + 1, clip.x1 + 10, clip.y0 + 2);
    EXPECT_TRUE(ctx_.isRectVisibleAndLarge(wide, 100000));
    const Rect tiny(clip.x0 + 1, clip.y0 + 1, clip.x0 + 2, clip.y0 + 2);
    EXPECT_FALSE(ctx_.isRectVisibleAndLarge(tiny, 5));
    // Wider than the clip by 10 units and given a limit of 0, so it would pass as large if being
    // out of view did not rule it out first.
    const Rect away(clip.x1 + 10, clip.y0, clip.x1 + 20 + clip.width(), clip.y1);
    EXPECT_FALSE(ctx_.isRectVisibleAndLarge(away, 0)) << "not visible at all";
    const Rect half(clip.x0, clip.y0, clip.x0 + clip.width() / 2, clip.y0 + clip.height() / 2);
    EXPECT_TRUE(ctx_.isRectVisibleAndLarge(half, 20));
}

// The context remembers the level of its last frame and compares it at the next begin. Batches
// built for another level are dropped, provided that there is a draw state to tell.
TEST_F(ContextTest, BeginResetsDrawBatchesOnlyOnALevelChangeWithADrawState) {
    RecordingDrawState state;
    MapViewport view = testing::calibratedView();
    open(view);
    ctx_.endFrame();
    // Without a draw state nothing can be reset, whatever the level does.
    MapViewport other = view;
    // A scale far enough from the calibrated one to give another level, as the clearBatches at the
    // end of the test confirms.
    other.setScale(testing::kScreen, units_, nullptr, 7.0f);
    open(other);
    ctx_.endFrame();

    // The state is new to the context, but the level equals that of the frame before, so no
    // clearBatches is recorded. The comparison belongs to the context and not to the state.
    open(other, &state);
    EXPECT_EQ(state.context, &ctx_);
    ctx_.endFrame();
    EXPECT_EQ(state.context, nullptr);
    EXPECT_EQ(state.calls, (std::vector<std::string>{"beginFrame", "detachContext"}));

    state.calls.clear();
    open(view, &state);
    // Old batches have to go before the state begins its frame, so the order of the two calls is
    // checked along with their presence.
    EXPECT_EQ(state.calls, (std::vector<std::string>{"clearBatches", "beginFrame"}));
    // Ended by hand because the draw state is a local: it is gone before the fixture's destructor
    // would end the frame and call into it.
    ctx_.endFrame();
}

// beginDraw is called twice within one begin. The first call finds an untouched context, the
// second finds counters, flags and the point buffer altered, which shows what it resets and what
// it leaves.
TEST_F(ContextTest, BeginDrawClearsTheFrameCountersAndSizesThePointBuffer) {
    open(testing::calibratedView());
    EXPECT_EQ(listener_.frames, 1);
    EXPECT_GE(ctx_.points().size(), 256u);
    // Distinct values above zero make a counter that is not cleared visible and tell it apart from
    // the others.
    for (std::uint32_t i = 0; i < RenderCounters::kCount; ++i)
        RenderCounters::at(static_cast<RenderCounters::Counter>(i)) = 100 + i;
    // Far below the 256 points beginDraw provides at first, but not empty. The second call must
    // not grow it again.
    ctx_.points().resize(3);
    ctx_.setSimplifiedTypes(true);
    ctx_.setObjectsDrawn();
    ctx_.beginDraw();
    EXPECT_EQ(listener_.frames, 2);
    for (std::uint32_t i = 0; i < RenderCounters::kFrameCounters; ++i)
        EXPECT_EQ(RenderCounters::at(static_cast<RenderCounters::Counter>(i)), 0u) << i;
    // The reset covers the counters below kFrameCounters. This time is still at the value it was
    // given, so it lies outside that range.
    EXPECT_EQ(RenderCounters::at(RenderCounters::k3DBuildingsOutlineTime),
              100u + RenderCounters::k3DBuildingsOutlineTime)
        << "times are kept by their own steps";
    EXPECT_EQ(ctx_.points().size(), 3u) << "a buffer in use keeps its size";
    EXPECT_FALSE(ctx_.simplifiedTypes());
    EXPECT_FALSE(ctx_.objectsDrawn());
}

// Checks the lookup in both directions: a name leads to a counter's storage, and the counter with
// that address has to give the same name back.
TEST(RenderCounters, NamesFindTheirCounters) {
    const char* names[] = {"pointsrendered",           "polylinesrendered",
                           "polygonsrendered",         "pointsinpolylinesrendered",
                           "pointsinpolygonsrendered", "pointsinpgramsrendered",
                           "labelsinpointsrendered",   "labelsinpolylinesrendered",
                           "labelsinpolygonsrendered", "3dbuildingsoutlinetime",
                           "labelsiconsrenderingtime"};
    for (const char* name : names) {
        std::uint32_t* counter = RenderCounters::find(name);
        ASSERT_NE(counter, nullptr) << name;
        bool named = false;
        for (std::uint32_t i = 0; i < RenderCounters::kCount; ++i) {
            const auto c = static_cast<RenderCounters::Counter>(i);
            // The counter is identified by the address of its storage. If find returned a pointer
            // to something else, no index would match and named would stay false.
            if (&RenderCounters::at(c) == counter) named = RenderCounters::name(c) == name;
        }
        EXPECT_TRUE(named) << name;
    }
    // The lower-case form of this name is in the list above, so the lookup distinguishes case.
    EXPECT_EQ(RenderCounters::find("PolygonsRendered"), nullptr);
    EXPECT_EQ(RenderCounters::find(""), nullptr);
}

// Mode 1 is also the answer without a listener; mode 2 needs a listener that says low, as the
// fixture's does.
TEST_F(ContextTest, AnchorModeFollowsTheListener) {
    CountingListener high(false);
    // The last constructor argument is what glMode reports. It does not influence the anchor mode.
    MapRenderContext plain(kScreen, &high, nullptr, nullptr, true);
    EXPECT_EQ(plain.anchorMode(), 1);
    EXPECT_TRUE(plain.glMode());
    MapRenderContext none(kScreen, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(none.anchorMode(), 1);
    EXPECT_EQ(ctx_.anchorMode(), 2);
    // State of a context before its first begin: idle pass, map index -1 for no map, and not
    // drawing.
    EXPECT_EQ(none.stage(), MapRenderContext::kIdlePass);
    EXPECT_EQ(none.currentMap(), -1);
    EXPECT_FALSE(none.isDrawing());
}

// The view is given a fractional scale, rotation, tilt, an anchor override and an anchor mode, so
// each thing the flat scope changes starts from a value that can be told apart from the flat one.
TEST_F(ContextTest, FlatDrawingShowsTheClipAreaNorthUpAndPutsTheViewBack) {
    testing::RecordedScene scene;
    MapViewport view = testing::calibratedView();
    view.setScale(testing::kScreen, units_, nullptr, 3.4f);
    view.setRotation(30);
    view.setTilt(testing::kScreen, 25);
    view.setAnchorOverride(100);
    view.setScreenRect(testing::kScreen, 2);
    open(view);
    // A copy, because the scope changes the context's own view. The corners are copied for the
    // same reason, as visibleQuad hands out a pointer.
    const MapViewport before = ctx_.view();
    const Rect clipBefore = ctx_.frameClipRect();
    const Point quadBefore[4] = {ctx_.visibleQuad()[0], ctx_.visibleQuad()[1], ctx_.visibleQuad()[2],
                                 ctx_.visibleQuad()[3]};
    {
        // Starts without a size; the scope fills it in with the screen the flat drawing needs.
        FrameScreen flat;
        FlatDrawScope scope(ctx_, flat, true);
        const MapViewport& v = ctx_.view();
        EXPECT_EQ(v.rotation, 0);
        EXPECT_EQ(v.tiltInUse, v.topDownTilt());
        // The fractional scale gives way to the whole number of the view's level for as long as
        // the scope lasts.
        EXPECT_EQ(v.scale, static_cast<float>(v.level));
        EXPECT_EQ(v.anchorOverrideX, -1) << "the scope puts the override aside";
        const Point middle{static_cast<std::int32_t>((std::int64_t{clipBefore.x0} + clipBefore.x1) / 2),
                           static_cast<std::int32_t>((std::int64_t{clipBefore.y0} + clipBefore.y1) / 2)};
        // The flat view is centred on the middle of the clip rectangle and not on the old centre,
        // since tilt and anchor let the frame show unequal amounts of ground around that centre.
        EXPECT_EQ(v.center, middle);
        EXPECT_GT(flat.width, 0);
        EXPECT_GT(flat.height, 0);
        EXPECT_EQ(v.screenSize, flat.size());
        // The flat screen covers the whole area the tilted frame showed.
        // The flat screen covers what the tilted frame showed, to within the
        // whole pixels its size is rounded to.
        Rect covered = ctx_.frameClipRect();
        // Map units per flat pixel, with 1 added so that the cut fraction cannot make the
        // tolerance too small: a clip 10000 wide on 480 pixels gives 20, hence 21.
        const std::int32_t pixel = clipBefore.width() / flat.width + 1;
        covered.inflate(pixel, pixel);
        for (const Point& corner : quadBefore) EXPECT_TRUE(covered.containsPoint(corner));
    }
    const MapViewport& after = ctx_.view();
    // The scope's destructor has run by now. Every changed value has to be back, including the
    // override it had set aside and the clip and corners that depend on the view.
    EXPECT_EQ(after.center, before.center);
    EXPECT_EQ(after.scale, before.scale);
    EXPECT_EQ(after.level, before.level);
    EXPECT_EQ(after.rotation, before.rotation);
    EXPECT_EQ(after.tiltInUse, before.tiltInUse);
    EXPECT_EQ(after.anchor, before.anchor);
    EXPECT_EQ(after.anchorOverrideX, 100);
    EXPECT_EQ(after.screenSize, before.screenSize);
    EXPECT_EQ(ctx_.frameClipRect(), clipBefore);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx_.visibleQuad()[i], quadBefore[i]);
}

// On the globe the flat screen's size follows directly from the clip rectangle, its width and
// height each converted to pixels along its own axis.
TEST_F(ContextTest, FlatDrawingOnTheGlobeSizesTheScreenByTheClipArea) {
    testing::ProjectionScope globe(ProjectionMode::kGlobe);
    MapViewport view = testing::calibratedView();
    view.setRotation(20);
    open(view);
    ASSERT_TRUE(ctx_.view().isGlobe());
    const Rect clip = ctx_.frameClipRect();
    const MapViewport before = ctx_.view();
    {
        FrameScreen flat;
        FlatDrawScope scope(ctx_, flat, true);
        EXPECT_EQ(ctx_.view().rotation, 0);
        // Evaluated while the scope is alive, so the conversion uses the flat view, the one the
        // size has to fit.
        EXPECT_EQ(flat.width, ctx_.view().mapToPixels(clip.width(), true));
        EXPECT_EQ(flat.height, ctx_.view().mapToPixels(clip.height(), false));
        EXPECT_EQ(ctx_.view().screenSize, flat.size());
    }
    EXPECT_EQ(ctx_.view().rotation, 20);
    EXPECT_EQ(ctx_.view().center, before.center);
    EXPECT_EQ(ctx_.view().screenSize, before.screenSize);
    EXPECT_EQ(ctx_.frameClipRect(), clip);
}

// With false as the last argument the scope does nothing on entry or exit, so a caller can declare
// it unconditionally and decide by the flag.
TEST_F(ContextTest, DisabledFlatScopeLeavesTheViewAlone) {
    MapViewport view = testing::calibratedView();
    view.setRotation(45);
    open(view);
    {
        FrameScreen flat;
        FlatDrawScope scope(ctx_, flat, false);
        EXPECT_EQ(ctx_.view().rotation, 45);
    }
    EXPECT_EQ(ctx_.view().rotation, 45);
}

// Two halves: a context built without a layout, draw state or filter has to answer every forwarded
// call harmlessly, and the fixture's context has to pass the calls on to its layout. No frame is
// opened in either half.
TEST_F(ContextTest, ForwardersAnswerZeroWithoutTheirParts) {
    MapRenderContext bare(kScreen, nullptr, nullptr, nullptr, false);
    os::Vector<Rect> rects;
    // Filled with recognisable numbers so that the check further down can tell an untouched output
    // from one set to zero.
    os::Rect out(1, 2, 3, 4);
    bare.dirtyTileRects(rects);
    EXPECT_EQ(rects.size(), 0u);
    EXPECT_FALSE(bare.hasMissingTiles());
    EXPECT_FALSE(bare.hasDirtyTiles());
    EXPECT_EQ(bare.prepareLabelPass(true, true), 0);
    EXPECT_EQ(bare.classifyLabelArea(out), 0);
    EXPECT_EQ(bare.labelPendingMode(), 0);
    EXPECT_EQ(bare.labelRelayoutNeeded(), 0);
    EXPECT_FALSE(bare.pendingLabelScreenRect(out));
    EXPECT_EQ(out, Rect(1, 2, 3, 4));
    EXPECT_EQ(bare.currentDrawKey(), 0u);
    // These two return nothing; coming back without a draw state to call is the whole check.
    bare.selectDrawKey(3);
    bare.drawState3DPass();
    EXPECT_FALSE(bare.filterHasObject(1));
    EXPECT_FALSE(bare.filterHasKey(1));
    // Without a filter the chosen map is not remembered, so the map read back is 0 and not 4.
    bare.filterSelectMap(4);
    EXPECT_EQ(bare.filterMap(), 0);
    bare.finishLabels();
    bare.setOwner(nullptr);

    // With a layout the forwarders pass through, in the order the frame
    // needs: the reset before the pending labels are drawn.
    EXPECT_EQ(ctx_.prepareLabelPass(true, false), 12);
    ctx_.finishLabels();
    ctx_.setLabelMask(&page_, 0xFF00FF00u, 3);
    EXPECT_EQ(labels_->maskPainter, &page_);
    // Clearing takes the painter away but leaves the colour as it was, so the painter is what
    // shows whether a mask is in force.
    ctx_.clearLabelMask();
    EXPECT_EQ(labels_->maskPainter, nullptr);
    EXPECT_EQ(labels_->maskColour, 0xFF00FF00u);
    EXPECT_EQ(labels_->calls, (std::vector<std::string>{"reset", "drawPending"}));
}

// Three passes over the same state: no active scene, an active scene, and an active scene whose
// drawing throws. Only with an active scene is it set up and closed.
TEST_F(ContextTest, DrawStatePassClosesTheSceneEvenWhenDrawingThrows) {
    RecordingDrawState state;
    open(testing::calibratedView(), &state);
    // Opening the frame has already recorded calls on the state; they are dropped so that the list
    // holds just this pass.
    state.calls.clear();
    ctx_.drawState3DPass();
    EXPECT_EQ(state.calls, (std::vector<std::string>{"drawBatches 1"}));

    state.calls.clear();
    state.activeScene = true;
    ctx_.drawState3DPass();
    EXPECT_EQ(state.calls, (std::vector<std::string>{"setupScene", "drawBatches 0", "endFrame 5"}));

    state.calls.clear();
    state.throwInDraw = true;
    // The exception still reaches the caller after the scene has been closed. The closing call
    // then carries 0 where the undisturbed pass gave 5.
    EXPECT_THROW(ctx_.drawState3DPass(), std::int32_t);
    EXPECT_EQ(state.calls, (std::vector<std::string>{"setupScene", "drawBatches 0", "endFrame 0"}));

    ctx_.selectDrawKey(17);
    EXPECT_EQ(ctx_.currentDrawKey(), 17u);
    // The draw state is a local and would be destroyed before the fixture's destructor ends the
    // frame, so the frame is ended while the state still exists.
    ctx_.endFrame();
}

// Reports its destruction by raising a counter it holds by reference, so the counter has to
// outlive the probe.
class OwnerProbe : public FrameOwner {
public:
    explicit OwnerProbe(std::int32_t& destroyed) : destroyed_(destroyed) {}
    ~OwnerProbe() override { ++destroyed_; }

private:
    std::int32_t& destroyed_;
};

TEST_F(ContextTest, ANewOwnerDestroysTheOldOneAndDetachesTheLabels) {
    std::int32_t destroyed = 0;
    {
        // A context of its own in an inner block, so that its destruction and that of its last
        // owner happen before the final count is read.
        MapRenderContext owned(kScreen, nullptr, nullptr, std::make_unique<OwnerProbe>(destroyed), false);
        auto labels = std::make_unique<RecordingLabelLayout>();
        RecordingLabelLayout* seen = labels.get();
        owned.setLabelLayout(std::move(labels));
        // Replacing the owner destroys the first probe at once and tells the layout to detach,
        // while the new probe lives on until the context goes.
        owned.setOwner(std::make_unique<OwnerProbe>(destroyed));
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(seen->calls, (std::vector<std::string>{"detach"}));
    }
    EXPECT_EQ(destroyed, 2);
}

// Placed labels are searched in the order they were added, and the layout is asked only when none
// of them is hit. Its rectangle surrounds both placed ones, so it would answer for those taps too
// if it were asked first.
TEST_F(ContextTest, ObjectAtPrefersAPlacedLabelOverTheLayout) {
    open(testing::calibratedView());
    // Display scale 1 without a skin: the tap square reaches 2 pixels.
    EXPECT_EQ(ctx_.tapHalfSize(), 2);
    // The layout would answer anywhere here.
    labels_->pinnedRect = Rect(90, 90, 230, 210);
    labels_->pinnedType = 44;
    labels_->pinnedPoint = Point{7, 8};
    ctx_.placedLabels().pushBack(PlacedLabel{Point{1, 1}, Rect(100, 100, 120, 110), 12, 3});
    ctx_.placedLabels().pushBack(PlacedLabel{Point{2, 2}, Rect(95, 95, 125, 115), 13, 4});

    struct Case {
        const char* what;
        Point tap;
        bool hit;
        std::uint16_t type;
        Point point;
        std::uint8_t flag;
    };
    // The tap square and the label rectangles exclude their far edges. A tap at (126, 116) covers
    // 124 to 127 across and 114 to 117 down, sharing pixel (124, 114) with the second label, which
    // ends at 125 and 115. At (127, 116) the square starts at 125, misses it, and the layout
    // answers.
    const Case cases[] = {
        {"the first placed label under the tap", {110, 105}, true, 12, {1, 1}, 3},
        {"the second placed label where the first is not", {97, 97}, true, 13, {2, 2}, 4},
        // The square runs from 2 pixels before the tap to 1 after it.
        {"the tap square reaches 2 pixels back", {126, 116}, true, 13, {2, 2}, 4},
        {"but not 3", {127, 116}, true, 44, {7, 8}, 9},
        {"the layout's pinned label away from the placed ones", {205, 205}, true, 44, {7, 8}, 9},
        {"nothing", {300, 300}, false, 0, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        // The outputs start at zero for each case, so the miss also shows that they are left
        // untouched.
        std::uint16_t type = 0;
        Point point{0, 0};
        std::uint8_t flag = 0;
        EXPECT_EQ(ctx_.objectAt(c.tap, type, point, flag), c.hit) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(point, c.point) << c.what;
        EXPECT_EQ(flag, c.flag) << c.what;
    }
}

TEST_F(ContextTest, PinnedLabelIsHitOnlyWhileTheLayoutShowsIt) {
    open(testing::calibratedView());
    // A rectangle by itself does not count as a label: the tap inside it misses until one has been
    // added to the layout.
    labels_->pinnedRect = Rect(50, 50, 60, 60);
    EXPECT_FALSE(ctx_.hitsPinnedLabel(Point{55, 55})) << "no label is pinned";
    // pendingLabel hands out a const reference while addPinned wants a mutable one, hence the
    // cast.
    labels_->addPinned(const_cast<PinnedLabel&>(ctx_.pendingLabel()));
    EXPECT_TRUE(ctx_.hitsPinnedLabel(Point{55, 55}));
    EXPECT_TRUE(ctx_.hitsPinnedLabel(Point{61, 61})) << "the tap square's corner shares pixel (59, 59)";
    // The square now starts at 60, where the label's rectangle has already ended, so one pixel
    // further than the hit above is a miss.
    EXPECT_FALSE(ctx_.hitsPinnedLabel(Point{62, 55}));
}

// Polyline records refer to runs in shared point buffers that live for one frame. Keeping a
// polyline copies its points into the context, where they outlast the pool.
TEST_F(ContextTest, KeptPolylinePointsLastUntilTheNextBegin) {
    open(testing::calibratedView());
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    const std::int32_t flat = pool.allocate();
    const std::int32_t deep = pool.allocate();
    const std::int32_t empty = pool.allocate();
    ASSERT_GE(empty, 0);
    // append reserves a run and returns the index of its first point. The checks that follow
    // refuse a negative index before it is used for writing.
    const std::int32_t f = FlatPointBuffer::append(2);
    const std::int32_t d = PointBuffer::append(3);
    ASSERT_GE(f, 0);
    ASSERT_GE(d, 0);
    FlatPointBuffer::data()[f] = Point{1, 2};
    FlatPointBuffer::data()[f + 1] = Point{3, 4};
    // The third coordinate is the same 99 throughout and is dropped in the copy: the last point
    // (12, 22, 99) is kept as (12, 22).
    for (std::int32_t i = 0; i < 3; ++i) PointBuffer::data()[d + i] = os::Point3{10 + i, 20 + i, 99};
    pool.record(flat).points2d = f;
    pool.record(flat).count = 2;
    pool.record(deep).points3d = d;
    pool.record(deep).count = 3;
    // A run that claims more points than its buffer holds is not read.
    const std::int32_t broken = pool.allocate();
    pool.record(broken).points2d = f;
    pool.record(broken).count = 1000000;

    ctx_.keepPolylinePoints(flat);
    ctx_.keepPolylinePoints(deep);
    // This call and the three after it add nothing: a record without points, one whose count
    // exceeds its buffer, and two indices just outside the pool, -1 and the record count itself.
    // That leaves two lists from six calls.
    ctx_.keepPolylinePoints(empty);
    ctx_.keepPolylinePoints(broken);
    ctx_.keepPolylinePoints(-1);
    ctx_.keepPolylinePoints(static_cast<std::int32_t>(pool.count()));
    ASSERT_EQ(ctx_.pointLists().count(), 2u);
    const os::Vector<Point>& a = *ctx_.pointLists()[0];
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1], (Point{3, 4}));
    const os::Vector<Point>& b = *ctx_.pointLists()[1];
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2], (Point{12, 22}));

    // The frame's end empties the pool; the kept copies stay until begin.
    ctx_.endFrame();
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_FALSE(pool.isLocked());
    EXPECT_EQ(ctx_.pointLists().count(), 2u);
    // begin is what empties the kept lists, and it locks the pool for the new frame.
    open(testing::calibratedView());
    EXPECT_TRUE(pool.isLocked());
    EXPECT_EQ(ctx_.pointLists().count(), 0u);
}

TEST_F(ContextTest, CellRasterStandsInForThePainterUntilCleared) {
    open(testing::calibratedView());
    // One cell for each 32-pixel square of the screen: 480 / 32 is 15, and 272 / 32 is 8.5,
    // rounded up to 9.
    graphics::Bitmap cells(15, 9);
    ctx_.setCellRaster(&cells, 32);
    EXPECT_EQ(ctx_.painter(), &cells);
    // Setting the raster twice must not store the raster itself as the painter to go back to, or
    // the frame's own painter would be lost on clearing.
    ctx_.setCellRaster(&cells, 32);
    ctx_.fillSurface(0x00000007u);
    std::uint32_t value = 0;
    // The last cell in both directions, so the fill has to have reached the whole raster and not
    // just part of it.
    cells.getPixel(value, 14, 8);
    EXPECT_EQ(value, 0x00000007u);
    ctx_.setCellRaster(nullptr, 0);
    EXPECT_EQ(ctx_.painter(), &page_) << "the frame's painter, not the raster set twice";
    ctx_.setCellRaster(nullptr, 0);
    EXPECT_EQ(ctx_.painter(), &page_);
}

// The margin is added on both sides, so 32 pixels widen each dimension by 64. Setting it to 0 has
// to bring back exactly the map area shown before.
TEST_F(ContextTest, ScreenMarginWidensWhatTheViewShows) {
    open(testing::calibratedView());
    const Rect plain = ctx_.viewport().visibleMapRect();
    ctx_.setScreenMargin(32);
    EXPECT_EQ(ctx_.screenSize(), (Point{480 + 64, 272 + 64}));
    const Rect wide = ctx_.viewport().visibleMapRect();
    EXPECT_LT(wide.x0, plain.x0);
    EXPECT_GT(wide.x1, plain.x1);
    // A point just inside the widened edge, to show that the context's own visibility test uses
    // the wider area and not only the viewport.
    EXPECT_TRUE(ctx_.isPointVisible(Point{wide.x0 + 1, (wide.y0 + wide.y1) / 2}, false));
    ctx_.setScreenMargin(0);
    EXPECT_EQ(ctx_.screenSize(), (Point{480, 272}));
    EXPECT_EQ(ctx_.viewport().visibleMapRect(), plain);
}

// The margin widens the screen around the anchor the view's window gave it,
// whatever the context's own mode (this one anchors low): the same ground
// stays under every pixel, during the margin and after it.
TEST_F(ContextTest, ScreenMarginKeepsTheAnchorTheViewCameWith) {
    // The fixture's context is in anchor mode 2, so modes 0 and 1 give the view an anchor that
    // differs from what the context would choose itself.
    for (const std::int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << "anchor mode " << mode);
        MapViewport view = testing::calibratedView();
        view.setScreenRect(kScreen.size(), mode);
        open(view);
        Point anchor;
        view.screenAnchor(anchor);
        const Point ground = view.center;
        Point before;
        // A ground point away from the centre, so that a change of scale would show up as well as
        // a shift of the anchor.
        view.mapToScreenInt(ground.x + 1000, ground.y - 500, before);
        ctx_.setScreenMargin(32);
        Point widened;
        ctx_.view().screenAnchor(widened);
        EXPECT_EQ(widened, (Point{anchor.x + 32, anchor.y + 32}));
        Point during;
        ctx_.view().mapToScreenInt(ground.x + 1000, ground.y - 500, during);
        // The pixel moves by the margin because the widened screen begins 32 pixels earlier: a
        // point at (250, 140) is then found at (282, 172).
        EXPECT_EQ(during, (Point{before.x + 32, before.y + 32}));
        ctx_.setScreenMargin(0);
        Point after;
        ctx_.view().screenAnchor(after);
        EXPECT_EQ(after, anchor);
        ctx_.view().mapToScreenInt(ground.x + 1000, ground.y - 500, during);
        EXPECT_EQ(during, before);
        ctx_.endFrame();
    }
}

TEST_F(ContextTest, StartingARoadBatchClearsCoverageOnlyWhereTheViewAsks) {
    open(testing::calibratedView());
    page_.setMode(1);
    // One covered pixel is set beforehand, so that the clearing at the start of the batch can be
    // observed.
    page_.mask1.set(3, 3);
    ctx_.startRoadBatch();
    EXPECT_TRUE(ctx_.polylinePending());
    EXPECT_FALSE(page_.mask1.test(3, 3)) << "top-down";
}

// The context takes one reference on the skin in begin and gives it back in endFrame. While it is
// held, the skin's display scale enters the tap size, the cell factor and the camera's height
// unit.
TEST_F(ContextTest, TheFrameHoldsItsSkinUntilItEndsAndReadsItsDisplayScale) {
    testing::FontPackage package;
    testing::SkinDataBuilder data;
    data.add(testing::areaRecord(75, 75, 30, 0xFF203040u));
    data.general(Skin::kLogPixel, 2);
    const auto skin = os::RefPtr<Skin>::adopt(new Skin(package, data.data()));
    const MapViewport view = testing::calibratedView();
    // A frame without a skin first, at display scale 1, supplies the height unit that the value at
    // scale 2 is measured against.
    open(view);
    const std::int32_t heightUnitAtScale1 = ctx_.perspective().objectHeightUnit;
    EXPECT_EQ(ctx_.tapHalfSize(), 2);
    ctx_.endFrame();

    // Read with the frame ended, so the count covers the references held outside the context, and
    // the +1 below belongs to the context alone.
    const std::int32_t held = skin->refCount();
    ctx_.begin(&page_, screenRectOf(kScreen), view, skin, kScreen, nullptr, true, false);
    EXPECT_EQ(skin->refCount(), held + 1);
    EXPECT_EQ(ctx_.skin(), skin.get());
    // Beginning again with the skin it holds takes no second reference.
    ctx_.begin(&page_, screenRectOf(kScreen), view, skin, kScreen, nullptr, true, false);
    EXPECT_EQ(skin->refCount(), held + 1);

    EXPECT_EQ(ctx_.displayScale(), 2);
    EXPECT_EQ(ctx_.skinCellFactor(), 2);
    EXPECT_EQ(ctx_.tapHalfSize(), 4);
    // The half size doubles from 2 to 4 with the display scale, so the tap at 10 spans 6 to 14.
    EXPECT_EQ(ctx_.tapSquare(Point{10, 10}), (Rect{6, 6, 14, 14}));
    // 320 pixels of height unit per display-scale step reach the camera.
    EXPECT_NEAR(ctx_.perspective().objectHeightUnit, 2 * heightUnitAtScale1, 1);

    const std::uint32_t background = skin->polygonColor(ctx_.view(), 75);
    EXPECT_EQ(ctx_.backgroundColour(), background);
    ctx_.setTransparentBackground(true);
    // Transparency clears the top byte, the alpha, and leaves red, green and blue as the skin gave
    // them.
    EXPECT_EQ(ctx_.backgroundColour(), background & 0x00FFFFFFu);

    ctx_.endFrame();
    // The reference is returned at the end of the frame, and without a skin the background colour
    // falls back to 0.
    EXPECT_EQ(skin->refCount(), held);
    EXPECT_EQ(ctx_.skin(), nullptr);
    EXPECT_EQ(ctx_.backgroundColour(), 0u);
}

// Style lookup goes by type first and then by brand, and a style may exist without an icon. The
// types stand for the three outcomes: style with icon, style without icon, no style.
TEST_F(ContextTest, PointObjectsFindTheSkinsBandByTypeAndBrand) {
    testing::FontPackage package;
    testing::SkinDataBuilder data;
    graphics::PointStyle iconless = testing::pointRecord(0x2f02, 0, 30, -1);
    // With these entries at -1 the record offers no icon: pointStyle still finds it, while
    // hasPointIcon says false.
    iconless.p1[0] = iconless.p1[1] = iconless.p2[1] = iconless.p3[0] = iconless.p3[1] = -1;
    data.add(testing::pointRecord(0x2f01, 0, 30, 4))
        .add(iconless)
        .brand(os::String(u"NORTHFUEL"), testing::pointRecord(0x2f01, 0, 30, 9));
    const auto skin = os::RefPtr<Skin>::adopt(new Skin(package, data.data()));
    const MapViewport view = testing::calibratedView();
    ctx_.begin(&page_, screenRectOf(kScreen), view, skin, kScreen, nullptr, true, false);
    ctx_.beginDraw();

    const map::PointStyle* plain = ctx_.pointStyle(0x2f01, os::String());
    // The brand is stored in capitals and asked for in mixed case, so the match does not depend on
    // case.
    const map::PointStyle* branded = ctx_.pointStyle(0x2f01, os::String(u"NorthFuel"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(branded, nullptr);
    EXPECT_NE(plain, branded);
    EXPECT_TRUE(ctx_.fontUsable(*plain));
    EXPECT_TRUE(ctx_.hasPointIcon(0x2f01, os::String(), 255));
    // A style without icons still labels; a type without a style is not drawn.
    EXPECT_NE(ctx_.pointStyle(0x2f02, os::String()), nullptr);
    EXPECT_FALSE(ctx_.hasPointIcon(0x2f02, os::String(), 255));
    EXPECT_EQ(ctx_.pointStyle(0x2f03, os::String()), nullptr);
    EXPECT_FALSE(ctx_.hasPointIcon(0x2f03, os::String(), 255));
}

// A window with a fixed size and default scale whose surface flag can be changed between frames.
class SurfaceFlagWindow : public graphics::SceneWindow {
public:
    void windowSize(std::int32_t& width, std::int32_t& height) const override {
        width = 480;
        height = 272;
    }
    graphics::DisplayScale displayScale() const override { return graphics::DisplayScale(); }
    bool windowSurfaceFlag() const override { return flag; }
    bool flag = false;
};

TEST_F(ContextTest, FrameFlagsTellAnOpenFrameAndTheWindowsGLScene) {
    graphics::RecordingGL gl;
    graphics::GLSceneContext scene(gl);
    SurfaceFlagWindow window;
    // Gives the scene the window whose surface flag the context reports in its frame flags.
    scene.setWindow(&window);
    struct Case {
        bool surfaceFlag;
        std::uint32_t flags;
    };
    // The open-frame bit is present in both cases; the scene bit follows the window's flag, which
    // is set before the frame is opened.
    for (const Case& c : {Case{true, MapRenderContext::kFrameOpen | MapRenderContext::kGLScene},
                          Case{false, MapRenderContext::kFrameOpen}}) {
        window.flag = c.surfaceFlag;
        open(testing::calibratedView());
        EXPECT_EQ(ctx_.frameFlags(), c.flags) << c.surfaceFlag;
        ctx_.endFrame();
        EXPECT_EQ(ctx_.frameFlags() & MapRenderContext::kFrameOpen, 0u);
    }
    // The window is declared after the scene and so is destroyed before it. Detaching it first
    // keeps the scene from holding a pointer to a dead object.
    scene.setWindow(nullptr);
}

TEST_F(ContextTest, BeginEndsTheMapSetAndTheDualClipsDrawing) {
    open(testing::calibratedView());
    const Rect clip = ctx_.frameClipRect();
    // The same rectangle twice is enough, because the test is about the map-set flag that this
    // call raises and not about clipping.
    ctx_.setDualClipRects(clip, clip);
    EXPECT_TRUE(ctx_.drawingMapSet());
    ctx_.setStage(1);
    ctx_.endFrame();
    // A new begin puts both leftovers back: the map-set flag is off and the stage set to 1 is idle
    // again.
    open(testing::calibratedView());
    EXPECT_FALSE(ctx_.drawingMapSet());
    EXPECT_EQ(ctx_.stage(), MapRenderContext::kIdlePass);
}

// A view centred just west of 180 degrees shows ground whose own longitudes start again at -180.
// Such points have to be shifted by a full turn before they are compared with the clip.
TEST_F(ContextTest, PointsAcrossTheAntimeridianAreTurnedIntoTheView) {
    MapViewport view = testing::calibratedView();
    view.setCenter(nullptr, testing::degrees(179.999, 55.75));
    open(view);
    const Rect clip = ctx_.frameClipRect();
    ASSERT_GT(clip.x1, os::geo::degreesToUnits(180.0)) << "the view reaches past the meridian";
    // Turned by 360 degrees this is 180.0005, which is 0.0015 degrees east of the view's centre.
    const Point east{os::geo::degreesToUnits(-179.9995), os::geo::degreesToUnits(55.75)};
    EXPECT_TRUE(ctx_.isPointVisible(east, false));
    EXPECT_TRUE(ctx_.isRectVisible(Rect(east.x, east.y, east.x + 10, east.y + 10), false));
    // Turned in the same way this is 190 degrees, far beyond the view, so the turn alone does not
    // make a point visible.
    const Point far{os::geo::degreesToUnits(-170.0), os::geo::degreesToUnits(55.75)};
    EXPECT_FALSE(ctx_.isPointVisible(far, false));
}

// The page is covered with this colour first and the other is then poured over it, so a pixel
// still in the first colour is one the fill left alone.
constexpr graphics::Color kPaper = 0xFFFFFFFFu;
constexpr graphics::Color kInk = 0xFFFF0000u;

TEST_F(ContextTest, CellMaskKeepsTheFrameWhereTheMaskHoldsACode) {
    open(testing::calibratedView());
    page_.fillRect(Rect(0, 0, 480, 272), kPaper);
    // 32-pixel cells: 15 x 9 cover the screen; cell (1, 1) is taken.
    constexpr std::uint32_t kEmpty = 0x00FFFFFFu;
    graphics::Bitmap mask(15, 9);
    mask.fillRect(Rect(0, 0, 15, 9), kEmpty);
    // The code 5 differs from the empty value, so cell (1, 1) counts as taken. At 32 pixels per
    // cell it protects the pixels from 32 to 63 in both directions.
    mask.target->fillRectNative(Rect(1, 1, 2, 2), 5);
    ctx_.setCellMask(&mask, kEmpty, 32);
    ctx_.fillSurface(kInk);
    ctx_.setCellMask(nullptr, kEmpty, 32);
    // A second clearing without a mask in place must do nothing, since the pixels are read only
    // afterwards.
    ctx_.setCellMask(nullptr, kEmpty, 32);
    struct Case {
        Point p;
        graphics::Color colour;
    };
    // The first two are opposite corners of the taken cell and keep the paper. The next pixels lie
    // just beyond it to the left, right and below, and (479, 271) is the last pixel of the screen,
    // in cell (14, 8).
    for (const Case& c : {Case{{32, 32}, kPaper}, Case{{63, 63}, kPaper}, Case{{31, 32}, kInk},
                          Case{{64, 40}, kInk}, Case{{479, 271}, kInk}, Case{{40, 64}, kInk}}) {
        graphics::Color got = 0;
        page_.getPixel(got, c.p.x, c.p.y);
        EXPECT_EQ(got, c.colour) << c.p.x << "," << c.p.y;
    }
    // Saves the picture for viewing by eye; the checks above do not depend on it.
    graphics::testing::saveForLooking(page_, "context_cell_mask");
}

// The opposite of the cell mask: the fill reaches only the ground inside the polygons, which are
// given in map units and so have to be projected by the context.
TEST_F(ContextTest, ClipPolygonsKeepTheFrameOutsideThem) {
    open(testing::calibratedView());
    page_.fillRect(Rect(0, 0, 480, 272), kPaper);
    // A screen rectangle (100, 100) - (200, 150) and a triangle, in map units.
    const auto mapOf = [this](std::int32_t x, std::int32_t y) {
        // Converts with the open frame's own view, so that the polygons land on the pixels named
        // here once they are projected back.
        Point m{0, 0};
        ctx_.view().screenToMap(x, y, m);
        return m;
    };
    const std::vector<std::vector<Point>> polygons = {
        {mapOf(100, 100), mapOf(200, 100), mapOf(200, 150), mapOf(100, 150)},
        {mapOf(300, 50), mapOf(400, 50), mapOf(350, 20)},
        {mapOf(10, 10), mapOf(20, 20)},  // no area
    };
    ctx_.setClipPolygons(&polygons);
    ctx_.fillSurface(kInk);
    // Cleared twice, as with the cell mask: the second call has nothing to undo and must leave the
    // page as it is.
    ctx_.setClipPolygons(nullptr);
    ctx_.setClipPolygons(nullptr);
    struct Case {
        Point p;
        graphics::Color colour;
    };
    // The point (300, 25) lies within the triangle's bounding box but outside the triangle, which
    // at that height spans only about 342 to 358. The point (15, 15) lies on the two-point
    // polygon, which has no area and lets nothing through. Points near the rectangle's edges keep
    // a pixel or more of distance, leaving room for rounding in the conversion.
    for (const Case& c : {Case{{150, 125}, kInk}, Case{{101, 101}, kInk}, Case{{198, 148}, kInk},
                          Case{{350, 45}, kInk}, Case{{50, 50}, kPaper}, Case{{250, 125}, kPaper},
                          Case{{150, 160}, kPaper}, Case{{15, 15}, kPaper}, Case{{300, 25}, kPaper}}) {
        graphics::Color got = 0;
        page_.getPixel(got, c.p.x, c.p.y);
        EXPECT_EQ(got, c.colour) << c.p.x << "," << c.p.y;
    }
    graphics::testing::saveForLooking(page_, "context_clip_polygons");
}

}  // namespace

}  // namespace render
