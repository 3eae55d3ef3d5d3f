// Nine-patch pictures read from their marker border, sized, placed and drawn.
#include "ui/core/Frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/system/Clock.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "ui/core/NinePatchImage.h"
#include "ui/core/PictureTools.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/NinePatchBuilder.h"

namespace ui {
namespace {

using graphics::Bitmap;
using graphics::Color;
using graphics::ImageSpec;
using graphics::Picture;
using graphics::Point;
using graphics::Rect;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using Corner = NinePatchBuilder::Corner;

// Black at alpha 0x40. The run is visible enough to count as a marker, but it is not opaque black,
// so it never causes the margin trade that an opaque black run does.
constexpr Color kRun = 0x40000000u;  // a marker run that is not the default state's
constexpr Color kBackground = 0xFF101010u;
// Colours hold alpha in the top byte, then blue, green and red in the lowest byte, so red is
// 0xFF0000FF. Skin pixels are premultiplied: a half-transparent red has to be written with a red
// byte no larger than its alpha.
constexpr Color kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

// The cache with the toolkit's frames installed, as the application runs it.
class FrameTest : public ::testing::Test {
protected:
    // Publishes the frames as the current ones, so that the cache and the free functions under
    // test reach them. The destructor takes them out again while frames_ is still alive, because
    // its body runs before the members are destroyed.
    FrameTest() : frames_(cache_) { graphics::FrameServices::setCurrent(&frames_); }
    ~FrameTest() override { graphics::FrameServices::setCurrent(nullptr); }

    // The picture of the image at its natural size.
    Picture pictureOf(const NinePatchBuilder& builder, std::int32_t id = 7) {
        // The picture list finds entries by image, size and ratios. A test that builds several
        // different images must therefore pass a new id for each, or it could be given the picture
        // of an earlier one.
        const ImageSpec descriptor = cache_.add(id, builder.build());
        Picture p;
        setPictureImage(cache_, p, descriptor);
        return p;
    }

    // Red fixed columns 0-2, green stretching 3-5, blue fixed 6-8; rows 2-4 stretch.
    static NinePatchBuilder button() {
        // The builder's sizes and coordinates leave the marker border out: this picture is 9 x 7
        // and its image 11 x 9. Column 3 here is column 4 in the source range of a FrameSegment.
        NinePatchBuilder b(9, 7);
        // Rectangles exclude their right and bottom edges, so 0 to 3 covers columns 0, 1 and 2.
        // The three colours meet exactly where the stretching run begins and ends, which lets the
        // drawing tests read the layout from pixel colours.
        b.paint(Rect{0, 0, 3, 7}, kRed).paint(Rect{3, 0, 6, 7}, kGreen).paint(Rect{6, 0, 9, 7}, kBlue);
        b.stretchColumns(3, 3).stretchRows(2, 3);
        return b;
    }

    // Must stay above frames_: members are built in the order of declaration, and frames_ takes a
    // reference to the cache in its constructor.
    FixtureImageCache cache_;
    WidgetFrames frames_;
};

// --- Markers --------------------------------------------------------------------------

TEST_F(FrameTest, ContentMarkersGiveStateModesCountsAndMargins) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bottom, right;  // runs {first, count} on a 10 x 8 picture
        std::int32_t mode, count;
        // Expected margins of state 0, with the underscore keeping two of them apart from the run
        // lists above. A margin is what the run leaves free: columns {2, 6} of 10 give left 2 and
        // right 10 - 8 = 2.
        std::int32_t left, top, right_, bottom_;
        // Margins of state 1, kept in slot 0 because state 0 uses the plain margins. They run
        // along the axis on which the states lie: left and right when side by side, top and bottom
        // when stacked.
        std::int32_t lead0, trail0;
    };
    // For the side-by-side case, run {1, 3} of 10 columns gives state 0 left 1 and right 6, and
    // run {5, 4} gives state 1 lead 5 and trail 1. When both axes have several runs, the rows
    // supply the states and the columns only their first run, hence right 6 in the stacking case.
    // A fourth run is ignored.
    const Case cases[] = {
        {"no content markers", {}, {}, 0, 0, 0, 0, 0, 0, 0, 0},
        {"a bottom run alone is no state", {{2, 6}}, {}, 0, 0, 2, 0, 2, 0, 0, 0},
        {"one run each", {{2, 6}}, {{1, 5}}, 1, 1, 2, 1, 2, 2, 0, 0},
        {"two bottom runs side by side", {{1, 3}, {5, 4}}, {{2, 4}}, 2, 2, 1, 2, 6, 2, 5, 1},
        {"two right runs stacked", {{1, 8}}, {{0, 3}, {4, 3}}, 3, 2, 1, 0, 1, 5, 4, 1},
        {"stacking wins over side by side", {{1, 3}, {5, 4}}, {{0, 3}, {4, 3}}, 3, 2, 1, 0, 6, 5, 4, 1},
        {"at most three states", {{1, 8}}, {{0, 1}, {2, 1}, {4, 1}, {6, 1}}, 3, 3, 1, 0, 1, 7, 2, 5},
    };
    std::int32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NinePatchBuilder b(10, 8);
        for (const auto& [first, count] : c.bottom) b.contentColumns(first, count, kRun);
        for (const auto& [first, count] : c.right) b.contentRows(first, count, kRun);
        const Picture p = pictureOf(b, ++id);
        // Shows that the picture really was filled in for this case, before the margins are
        // compared.
        EXPECT_EQ(p.imageId, id);
        EXPECT_EQ(p.stateMode, c.mode);
        EXPECT_EQ(p.stateCount, c.count);
        EXPECT_EQ((std::vector<int>{p.left, p.top, p.right, p.bottom}),
                  (std::vector<int>{c.left, c.top, c.right_, c.bottom_}));
        EXPECT_EQ(p.stateLead[0], c.lead0);
        EXPECT_EQ(p.stateTrail[0], c.trail0);
        EXPECT_EQ(p.naturalWidth, 10);
        EXPECT_EQ(p.naturalHeight, 8);
    }
}

TEST_F(FrameTest, AnOpaqueBlackRunMarksTheDefaultStateAndTradesMarginsWithState0) {
    NinePatchBuilder b(12, 6);
    b.contentRows(0, 6, kRun).contentColumns(1, 3, kRun).contentColumns(5, 2, kRun);
    // The runs leave margins 1 and 8, 5 and 5, and 8 and 1. Since the third is opaque black, its
    // pair moves into left and right, and state 0's old pair 1 and 8 takes its place in slot 1.
    b.contentColumns(8, 3, NinePatchBuilder::kMarker);  // state 2: opaque black
    const Picture p = pictureOf(b);
    ASSERT_EQ(p.stateMode, 2);
    ASSERT_EQ(p.stateCount, 3);
    EXPECT_EQ(p.left, 8);
    EXPECT_EQ(p.right, 1);
    EXPECT_EQ((std::vector<int>{p.stateLead[0], p.stateTrail[0], p.stateLead[1], p.stateTrail[1]}),
              (std::vector<int>{5, 5, 1, 8}));
    // Sums after the trade: state 0 has 8 + 1, state 2 has 1 + 8 from slot 1, and state 1 keeps 5
    // + 5 from slot 0. The single content run covers all six rows, so the vertical margins are 0.
    EXPECT_EQ(Frame::horizontalMargins(p, 0), 9);
    EXPECT_EQ(Frame::horizontalMargins(p, 2), 9);
    EXPECT_EQ(Frame::horizontalMargins(p, 1), 10);
    EXPECT_EQ(Frame::verticalMargins(p, 1), 0);

    // The first run is state 0 whatever its colour.
    NinePatchBuilder first(12, 6);
    // The same opaque black on the first run trades nothing, so the margins stay in the order in
    // which the runs were read.
    first.contentRows(0, 6, kRun).contentColumns(1, 3, NinePatchBuilder::kMarker).contentColumns(5, 2, kRun);
    const Picture q = pictureOf(first, 8);
    EXPECT_EQ(q.left, 1);
    EXPECT_EQ(q.stateLead[0], 5);
}

TEST_F(FrameTest, MarkerColoursAreStraightAndOpaqueMeansNone) {
    // Premultiplied, as border pixels are stored. Dividing by alpha gives 0x40 * 255 / 0x80 = 127,
    // cut down from 127.5, so the picture holds 0x8000007F.
    const Color half = 0x80000040u;  // red 0x40 at alpha 0x80
    NinePatchBuilder b(10, 8);
    // Three pixels of a run supply colours: the first, the last but one and the last. For rows 1
    // to 4 these are rows 1, 3 and 4, so each gets a colour of its own here.
    b.contentRows(1, 4, kRun).rightPixel(1, half).rightPixel(3, 0xFF123456u).rightPixel(4, 0x40102030u);
    // Columns 2 to 6 are read the same way, at 2, 5 and 6. The opaque pixel is now the first one,
    // which shows that opaque means no colour at any of the three places.
    b.contentColumns(2, 5, kRun).bottomPixel(2, 0xFF000000u).bottomPixel(5, 0x20101010u).bottomPixel(6, half);
    const Picture p = pictureOf(b);
    // The nine colours are three records of three: entries 0, 3 and 6 are text colours, 1, 4 and 7
    // come from the right run, and 2, 5 and 8 from the bottom run. Without coloured corners the
    // text entries are opaque white.
    EXPECT_EQ(p.colours[0], 0xFFFFFFFFu);
    EXPECT_EQ(p.colours[3], 0xFFFFFFFFu);
    EXPECT_EQ(p.colours[6], 0xFFFFFFFFu);
    EXPECT_EQ(p.colours[1], 0x8000007Fu);
    EXPECT_EQ(p.colours[4], 0u);  // alpha 255: no colour
    // Each channel of 0x40102030 is divided by alpha 0x40 on its own: 16, 32 and 48 become 63, 127
    // and 191, which are 0x3F, 0x7F and 0xBF.
    EXPECT_EQ(p.colours[7], 0x403F7FBFu);
    EXPECT_EQ(p.colours[2], 0u);
    EXPECT_EQ(p.colours[5], 0x207F7F7Fu);
    EXPECT_EQ(p.colours[8], 0x8000007Fu);

    // Runs of two pixels give no second and third colours.
    NinePatchBuilder shortRuns(10, 8);
    // Both runs use the translucent colour over their whole length, so the zeros expected below
    // come from the length of the run and not from an opaque pixel.
    shortRuns.contentRows(1, 2, half).contentColumns(2, 2, half);
    const Picture q = pictureOf(shortRuns, 8);
    EXPECT_EQ(q.colours[1], 0x8000007Fu);
    EXPECT_EQ(q.colours[2], 0x8000007Fu);
    EXPECT_EQ((std::vector<Color>{q.colours[4], q.colours[5], q.colours[7], q.colours[8]}),
              (std::vector<Color>{0, 0, 0, 0}));
}

TEST_F(FrameTest, CornersSetPlacementAndPushTextColours) {
    struct Case {
        const char* what;
        std::vector<Corner> corners;
        // The low two bits place horizontally (0 left, 1 centre, 2 right) and the next two
        // vertically (0 top, 4 middle, 8 bottom). The default 5 is therefore 1 + 4, centred both
        // ways, and 9 is centred at the bottom.
        std::uint32_t placement;
    };
    // The corners act together: top-right means top alone but middle once bottom-right is set, and
    // top-left likewise means left alone but centre once bottom-left is set. With all four set,
    // both axes return to the default 5.
    const Case cases[] = {
        {"none: centred", {}, 5},
        {"bottom-left: right, middle", {Corner::BottomLeft}, 6},
        {"bottom-right: bottom", {Corner::BottomRight}, 9},
        {"top-right without bottom: top", {Corner::TopRight}, 1},
        {"top-right after bottom-right: middle", {Corner::BottomRight, Corner::TopRight}, 5},
        {"top-left without right: left", {Corner::TopLeft}, 4},
        {"top-left turns right into centre", {Corner::BottomLeft, Corner::TopLeft}, 5},
        {"all four", {Corner::TopLeft, Corner::TopRight, Corner::BottomLeft, Corner::BottomRight}, 5},
    };
    std::int32_t id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NinePatchBuilder b(6, 6);
        for (Corner corner : c.corners) b.corner(corner, 0xFF000000u);
        EXPECT_EQ(pictureOf(b, ++id).placement, c.placement);
    }

    // Each corner found pushes the text colours down one record; corners are read
    // bottom-left, bottom-right, top-right, top-left.
    NinePatchBuilder b(6, 6);
    // Bottom-left is read first, so its red enters record 0; top-left then pushes it to record 1,
    // and the original white ends in record 2. Unlike run colours, an opaque corner colour is
    // kept, and a translucent one is divided by its alpha.
    b.corner(Corner::TopLeft, 0x80404040u).corner(Corner::BottomLeft, 0xFF0000FFu);
    const Picture p = pictureOf(b, 300);
    EXPECT_EQ(p.colours[0], 0x807F7F7Fu);
    EXPECT_EQ(p.colours[3], 0xFF0000FFu);
    EXPECT_EQ(p.colours[6], 0xFFFFFFFFu);
}

// --- Segments --------------------------------------------------------------------------

struct Span {
    // A segment flattened to five numbers, in the order in which the expected layouts below are
    // written. Both ranges include their last column.
    std::int32_t kind, sourceFirst, sourceLast, destFirst, destLast;
    friend bool operator==(const Span&, const Span&) = default;
};

// Copies the segments into a standard vector, so that a whole layout is compared in one check and
// printed in full when it differs.
std::vector<Span> spansOf(const FrameSegments& segments) {
    std::vector<Span> out;
    for (const FrameSegment& s : segments)
        out.push_back({s.kind, s.sourceFirst, s.sourceLast, s.destFirst, s.destLast});
    return out;
}

// Used by the test framework to print a span when a check fails. It has to stay in the namespace
// of Span, because the framework finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << "{" << s.kind << ", " << s.sourceFirst << ".." << s.sourceLast << " -> " << s.destFirst
              << ".." << s.destLast << "}";
}

TEST(FrameSegments, StretchingRunsShareTheSpaceAndNeverShrink) {
    constexpr std::int32_t F = FrameSegment::kFixed, S = FrameSegment::kStretching;
    struct Case {
        const char* what;
        std::int32_t width;
        std::vector<std::pair<int, int>> stretch;
        std::int32_t target;
        // Position of the split as a share of the stretching space; -1 asks for none, and the runs
        // then share that space by their source lengths.
        float ratio;
        std::vector<Span> columns;
    };
    // Growing 9 columns to 20 leaves 20 - 6 = 14 for the stretching run, which lands on 3 to 16.
    // In the two-run picture 7 columns are fixed, so target 107 leaves 100: 50 each without a
    // ratio, 25 and 75 with 0.25. At target 30 only 23 are left, and 0.25 of that is below 10, so
    // the first run keeps 10 and the second gets 13.
    const Case cases[] = {
        {"grown", 9, {{3, 3}}, 20, -1.0f, {{F, 1, 3, 0, 2}, {S, 4, 6, 3, 16}, {F, 7, 9, 17, 19}}},
        {"a smaller target crops",
         9,
         {{3, 3}},
         5,
         -1.0f,
         {{F, 1, 3, 0, 2}, {S, 4, 6, 3, 5}, {F, 7, 9, 6, 8}}},
        {"target 1 is the natural layout",
         9,
         {{3, 3}},
         1,
         -1.0f,
         {{F, 1, 3, 0, 2}, {S, 4, 6, 3, 5}, {F, 7, 9, 6, 8}}},
        {"target 0 counts as 1", 9, {{3, 3}}, 0, -1.0f, {{F, 1, 3, 0, 2}, {S, 4, 6, 3, 5}, {F, 7, 9, 6, 8}}},
        {"nothing stretches", 9, {}, 30, -1.0f, {{F, 1, 9, 0, 8}}},
        {"a final stretching run ends at the edge",
         6,
         {{2, 4}},
         10,
         -1.0f,
         {{F, 1, 2, 0, 1}, {S, 3, 6, 2, 9}}},
        {"two runs share by their lengths",
         27,
         {{2, 10}, {15, 10}},
         107,
         -1.0f,
         {{F, 1, 2, 0, 1},
          {S, 3, 12, 2, 51},
          {F, 13, 15, 52, 54},
          {S, 16, 25, 55, 104},
          {F, 26, 27, 105, 106}}},
        {"a ratio of 0.25 puts the split a quarter in",
         27,
         {{2, 10}, {15, 10}},
         107,
         0.25f,
         {{F, 1, 2, 0, 1},
          {S, 3, 12, 2, 26},
          {F, 13, 15, 27, 29},
          {S, 16, 25, 30, 104},
          {F, 26, 27, 105, 106}}},
        {"a ratio below the source length keeps it",
         27,
         {{2, 10}, {15, 10}},
         30,
         0.25f,
         {{F, 1, 2, 0, 1}, {S, 3, 12, 2, 11}, {F, 13, 15, 12, 14}, {S, 16, 25, 15, 27}, {F, 26, 27, 28, 29}}},
        {"three runs ignore the ratio",
         9,
         {{0, 1}, {4, 1}, {8, 1}},
         12,
         0.5f,
         {{S, 1, 1, 0, 1}, {F, 2, 4, 2, 4}, {S, 5, 5, 5, 6}, {F, 6, 8, 7, 9}, {S, 9, 9, 10, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NinePatchBuilder b(c.width, 4);
        for (const auto& [first, count] : c.stretch) b.stretchColumns(first, count);
        const os::RefPtr<Bitmap> bitmap = b.build();
        FrameSegments columns, rows;
        // The row target equals the picture's height and no rows stretch, so each case must also
        // give one fixed row segment. This shows that the column markers do not leak into the
        // other axis.
        ASSERT_TRUE(Frame::layoutSegments(*bitmap, Point{c.target, 4}, c.ratio, -1.0f, columns, rows));
        EXPECT_EQ(spansOf(columns), c.columns);
        EXPECT_EQ(spansOf(rows), (std::vector<Span>{{F, 1, 4, 0, 3}}));
    }

    // Images too small for a border have no segments.
    const os::RefPtr<Bitmap> tiny = os::RefPtr<Bitmap>::adopt(new Bitmap(2, 5));
    FrameSegments columns, rows;
    ASSERT_TRUE(Frame::layoutSegments(*tiny, Point{40, 40}, 0.5f, 0.5f, columns, rows));
    EXPECT_TRUE(columns.isEmpty());
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(FrameTest, MarginsGrowWithTheStretchingPartsTheyCover) {
    struct Case {
        const char* what;
        std::int32_t first, count;  // content columns of a 9-wide picture stretching at 3-5
        std::int32_t left, right;   // at width 20
    };
    // At width 20 the stretching run grows from 3 to 14 columns, 11 more. Content in columns 1 to
    // 3 leaves a right margin of 5 that covers two of the three stretching columns, so it grows by
    // 11 * 2 / 3 = 7 in whole numbers, to 12.
    const Case cases[] = {
        {"content over the stretch: margins stay", 1, 7, 1, 1},
        {"a right margin over the whole stretch grows by all of it", 0, 2, 0, 18},
        {"a right margin starting inside grows by its share", 1, 3, 1, 5 + 11 * 2 / 3},
        {"a left margin ending inside grows by its share", 5, 3, 5 + 11 * 2 / 3, 1},
        {"a left margin over the whole stretch grows by all of it", 7, 2, 18, 0},
    };
    std::int32_t id = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NinePatchBuilder b(9, 5);
        b.stretchColumns(3, 3).contentColumns(c.first, c.count, kRun).contentRows(0, 5, kRun);
        const ImageSpec descriptor = cache_.add(++id, b.build());
        // The size given here is the size wanted: setPictureImage lays the image out for 20 x 5
        // instead of its natural 9 x 5.
        Picture p(20, 5);
        setPictureImage(cache_, p, descriptor);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.right, c.right);
        // The columns that do not stretch, 9 - 3. Bit 1 of stretch stands for the horizontal axis
        // and bit 2 for the vertical one, so a picture with only stretching columns has 1.
        EXPECT_EQ(p.fixedWidth, 6);
        EXPECT_EQ(p.stretch, 1u);
        EXPECT_EQ(p.width, 20);
    }
}

// --- Sizes and rectangles ----------------------------------------------------------------

Picture recordPicture(std::uint32_t stretch, std::uint32_t placement) {
    // A picture filled in by hand, so the size arithmetic is tested without an image or a cache.
    // All four margins differ, which makes a swapped side show up, while both axes add up to 5.
    Picture p;
    p.naturalWidth = 20, p.naturalHeight = 10;
    p.left = 2, p.right = 3, p.top = 1, p.bottom = 4;
    p.stretch = stretch;
    p.placement = placement;
    p.stateMode = 1, p.stateCount = 1;
    return p;
}

TEST(FrameRects, OuterRectPlacesFixedSidesByPlacement) {
    struct Case {
        const char* what;
        std::uint32_t stretch, placement;
        Rect outer;
    };
    // The content is 4 x 4 and the natural frame 20 x 10. A stretching axis just adds the margins:
    // 10 - 2 = 8 to 14 + 3 = 17. A fixed axis keeps its natural length: right placement ends at 17
    // and so starts at -3, and centring puts the frame's middle on the content's middle, 12 - 10 =
    // 2 to 22.
    const Case cases[] = {
        {"stretching sides take the margins", 3, 5, {8, 9, 17, 18}},
        {"centred", 0, 5, {2, 7, 22, 17}},
        {"right and bottom", 0, 10, {-3, 8, 17, 18}},
        {"left and top", 0, 0, {8, 9, 28, 19}},
        {"stretching across, bottom", 1, 8, {8, 8, 17, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Frame::outerRect(recordPicture(c.stretch, c.placement), Rect{10, 10, 14, 14}, 0), c.outer);
    }
}

TEST(FrameRects, SizesInnerRectsAndFlags) {
    const Picture across = recordPicture(1, 5);
    // Width stretches: 30 + 5 = 35, but 4 + 5 = 9 is raised to the natural 20. Height does not
    // stretch and stays at 10 whatever is asked for.
    EXPECT_EQ(Frame::outerSize(across, Point{30, 5}, 0), (Point{35, 10}));
    EXPECT_EQ(Frame::outerSize(across, Point{4, 5}, 0), (Point{20, 10}));
    EXPECT_EQ(Frame::innerSize(across, Point{30, 5}, 0), (Point{25, 5}));
    // A width of 4 is first raised to the natural 20 and then loses the margins, giving 15. The
    // height of 50 is ignored on the fixed axis, which leaves 10 - 5 = 5.
    EXPECT_EQ(Frame::innerSize(across, Point{4, 50}, 0), (Point{15, 5}));

    // The 24.8 form is the whole-pixel one scaled, and a width within half a pixel of
    // the natural one counts as not wider.
    for (const Picture& p : {recordPicture(3, 5), recordPicture(0, 5)}) {
        // One rectangle is larger than the natural 20 x 10 and one smaller, so both forms are
        // compared on either side of the point where the natural size takes over.
        for (const Rect r : {Rect{0, 0, 50, 30}, Rect{5, 5, 12, 9}}) {
            const Rect inner = Frame::innerRect(p, r, 0);
            EXPECT_EQ(Frame::innerRectFixed(p, Rect{r.x0 * 256, r.y0 * 256, r.x1 * 256, r.y1 * 256}, 0),
                      (Rect{inner.x0 * 256, inner.y0 * 256, inner.x1 * 256, inner.y1 * 256}));
        }
    }
    const Rect nearlyNatural =
        Frame::innerRectFixed(recordPicture(3, 5), Rect{0, 0, 20 * 256 + 100, 2560}, 0);
    // The extra 100/256 of a pixel is dropped: the frame counts as 20 wide and the right margin of
    // 3 leaves 17. Used as it stands, the width would have put the edge at 17 * 256 + 100.
    EXPECT_EQ(nearlyNatural.x1, 17 * 256);

    struct Case {
        std::uint32_t placement, flags;
    };
    // Placement 5 is centred on both axes and sets no flag. A two-bit field of 3 counts like 2,
    // the far end: 3 gives right and top (2 + 4), and 12 gives left and bottom (1 + 8).
    for (const Case c : {Case{5, 0}, Case{0, 5}, Case{10, 10}, Case{3, 6}, Case{12, 9}}) {
        Picture p;
        p.placement = c.placement;
        EXPECT_EQ(Frame::flags(p), c.flags) << c.placement;
    }
}

// --- Caching --------------------------------------------------------------------------

TEST_F(FrameTest, PicturesAreBuiltOncePerImageSizeAndRatio) {
    const ImageSpec descriptor = cache_.add(9, button().build());
    // Starts from an empty picture each time, so whatever the checks see must have come from the
    // list.
    auto resolve = [&](Point size, float ratio) {
        Picture p;
        cache_.resolvePicture(p, ImageSpec::scaledImage(size, descriptor, ratio, ratio));
        return p;
    };
    EXPECT_EQ(resolve(Point{20, 10}, -1.0f).width, 20);
    EXPECT_EQ(resolve(Point{20, 10}, -1.0f).fixedWidth, 6);
    EXPECT_EQ(cache_.pictures().size(), 1u);
    // The list takes room for 16 pictures when it first grows, so the next pictures are added
    // without moving it.
    EXPECT_EQ(cache_.pictures().capacity(), 16u);
    resolve(Point{21, 10}, -1.0f);
    // The ratio is part of the key even though this image has a single stretching run, whose
    // layout a ratio does not change. The repeated call after it finds the entry, so there are
    // three pictures and not four.
    resolve(Point{20, 10}, 0.5f);
    resolve(Point{20, 10}, 0.5f);
    EXPECT_EQ(cache_.pictures().size(), 3u);
    // The marker border of the image itself was read from one bitmap.
    EXPECT_EQ(cache_.producedCount(9), 1);

    // A missing image builds nothing and leaves the picture alone.
    const ImageSpec missing = cache_.add(10, nullptr);
    Picture p(3, 4);
    // No marker border yields 99, so finding it unchanged afterwards proves that the picture was
    // not written at all.
    p.placement = 99;
    setPictureImage(cache_, p, missing);
    EXPECT_EQ(p.placement, 99u);
    EXPECT_EQ(cache_.pictures().size(), 3u);
    // So do descriptors that name no skin image.
    setPictureImage(cache_, p, ImageSpec::shadedDisc(4, 0, 0, 0));
    EXPECT_EQ(p.placement, 99u);
}

// --- Drawing --------------------------------------------------------------------------

struct Screen {
    // The bitmap is made and handed to the canvas before it is filled, so the canvas draws into
    // the same pixels that at() reads. Every test therefore starts from one known opaque colour.
    Screen(std::int32_t w, std::int32_t h)
        : bitmap(os::RefPtr<Bitmap>::adopt(new Bitmap(w, h))), canvas(bitmap.get()) {
        bitmap->fillRect(Rect{0, 0, w, h}, kBackground);
    }
    Color at(std::int32_t x, std::int32_t y) const {
        Color c = 0;
        bitmap->getPixel(c, x, y);
        return c;
    }
    // The colours along a row from x0 to x1 (exclusive).
    std::vector<Color> row(std::int32_t y, std::int32_t x0, std::int32_t x1) const {
        std::vector<Color> out;
        for (std::int32_t x = x0; x < x1; ++x) out.push_back(at(x, y));
        return out;
    }
    // Must stay above canvas, which is built from this pointer and draws into it. In this order
    // the canvas is also destroyed first.
    os::RefPtr<Bitmap> bitmap;
    graphics::PainterCanvas canvas;
};

// Expands {colour, count} pairs into single pixels, so that an expected row can be written as its
// runs.
std::vector<Color> repeated(std::vector<std::pair<Color, int>> runs) {
    std::vector<Color> out;
    for (const auto& [c, n] : runs) out.insert(out.end(), static_cast<std::size_t>(n), c);
    return out;
}

TEST_F(FrameTest, DrawBoxStretchesThroughTheCache) {
    const ImageSpec descriptor = cache_.add(11, button().build());
    Screen s(40, 30);
    Frame::drawBox(cache_, s.canvas, Rect{5, 5, 25, 20}, descriptor);
    // The box is 20 wide: 3 red, 20 - 6 = 14 green and 3 blue. The row is read from one pixel
    // before the box to one pixel after it, so a box that is shifted or too wide fails as well.
    EXPECT_EQ(s.row(10, 4, 26),
              repeated({{kBackground, 1}, {kRed, 3}, {kGreen, 14}, {kBlue, 3}, {kBackground, 1}}));
    EXPECT_EQ(s.at(10, 4), kBackground);
    EXPECT_EQ(s.at(10, 5), kGreen);
    EXPECT_EQ(s.at(10, 19), kGreen);
    EXPECT_EQ(s.at(10, 20), kBackground);

    // Narrower than the picture: cropped at the rectangle, never squeezed.
    Screen narrow(20, 10);
    // At 5 wide the layout stays at its natural 9 columns and the rectangle cuts it: 3 red, then 2
    // of the 3 green, and no blue.
    Frame::drawBox(cache_, narrow.canvas, Rect{2, 0, 7, 7}, descriptor);
    EXPECT_EQ(narrow.row(3, 1, 9), repeated({{kBackground, 1}, {kRed, 3}, {kGreen, 2}, {kBackground, 2}}));

    // A picture that does not stretch keeps its own size.
    NinePatchBuilder plain(4, 3, kRed);
    const ImageSpec fixed = cache_.add(12, plain.build());
    Screen fixedScreen(20, 10);
    Frame::drawBox(cache_, fixedScreen.canvas, Rect{1, 1, 15, 9}, fixed);
    // The 4 x 3 picture sits at the top left of a 14 x 8 rectangle, in columns 1 to 4 and rows 1
    // to 3. The rest of the rectangle is not painted.
    EXPECT_EQ(fixedScreen.row(2, 0, 7), repeated({{kBackground, 1}, {kRed, 4}, {kBackground, 2}}));
    EXPECT_EQ(fixedScreen.at(2, 4), kBackground);

    // The rendered bitmap is transparent where the picture does not reach.
    const os::RefPtr<Bitmap> rendered = cache_.getBitmap(ImageSpec::scaledImage(Point{6, 5}, fixed, -1, -1));
    ASSERT_TRUE(rendered);
    Color c = 0;
    // Pixel (3, 2) is the last one of the 4 x 3 picture. The two read next lie one column and one
    // row further, inside the 6 x 5 bitmap but past the picture.
    rendered->getPixel(c, 3, 2);
    EXPECT_EQ(c, kRed);
    rendered->getPixel(c, 4, 2);
    EXPECT_EQ(c, 0u);
    rendered->getPixel(c, 3, 3);
    EXPECT_EQ(c, 0u);

    // Nothing for an empty rectangle, one off the canvas, or a kind that is no skin image.
    Screen untouched(10, 10);
    Frame::drawBox(cache_, untouched.canvas, Rect{2, 2, 2, 8}, descriptor);
    Frame::drawBox(cache_, untouched.canvas, Rect{12, 0, 30, 8}, descriptor);
    Frame::drawBox(cache_, untouched.canvas, Rect{0, 0, 8, 8}, ImageSpec::shadedDisc(3, kRed, kRed, kRed));
    EXPECT_TRUE(graphics::testing::changedPixels(*untouched.bitmap, kBackground).empty());
}

// Keeps what a caption is drawn with.
class RecordingLayout : public graphics::TextLayoutBase {
public:
    void drawOnCanvas(graphics::Canvas&, const Rect& rect, graphics::Font& font, Color textColour,
                      Color shadowColour, Color outlineColour, const graphics::TextRange& text,
                      std::uint32_t flags) override {
        // The characters are copied because the range only points at them, and the caption is
        // often a temporary that is gone by the time the test looks. The font is kept as an
        // address and only compared.
        calls.push_back({rect, &font, textColour, shadowColour, outlineColour,
                         std::u16string(text.begin, text.end), flags});
    }
    struct Call {
        Rect rect;
        graphics::Font* font;
        Color text, shadow, outline;
        std::u16string chars;
        std::uint32_t flags;
    };
    std::vector<Call> calls;
};

class FrameTextTest : public FrameTest {
protected:
    FrameTextTest() : skin_(os::RefPtr<graphics::testing::FakeSkin>::adopt(new graphics::testing::FakeSkin)) {
        // The font is registered under index 3 in the constructor's body, where font_, although
        // declared after skin_, already exists. Index 4 stays free for the test of a font that the
        // skin does not have.
        skin_->setFont(3, &font_);
        graphics::SkinServices::setCurrent(skin_.get());
    }
    ~FrameTextTest() override { graphics::SkinServices::setCurrent(nullptr); }

    os::RefPtr<graphics::testing::FakeSkin> skin_;
    graphics::testing::FakeFont font_;
};

TEST_F(FrameTextTest, CaptionsUseState0sContentAreaColoursAndPlacement) {
    NinePatchBuilder b(12, 8);
    // The content run of columns 2 to 9 covers the whole stretching run, so growing to 40 wide
    // leaves the margins at 2 and 2. Rows 1 to 5 of 8 give top 1 and bottom 2.
    b.stretchColumns(4, 4).contentColumns(2, 8, kRun).contentRows(1, 5, 0x40102030u);
    b.bottomPixel(2, 0x80000040u).corner(Corner::BottomRight, 0xFF00FF00u);
    const ImageSpec descriptor = cache_.add(20, b.build());
    Picture p(40, 8);
    setPictureImage(cache_, p, descriptor);
    ASSERT_EQ(p.stateMode, 1);

    RecordingLayout layout;
    Screen s(60, 20);
    Frame::drawText(s.canvas, Rect{10, 5, 50, 13}, p, os::String(u"Go on"), 3, &layout);
    ASSERT_EQ(layout.calls.size(), 1u);
    const RecordingLayout::Call& call = layout.calls[0];
    // The content area by the margins: 10 + 2, 5 + 1, 50 - 2 and 13 - 2.
    EXPECT_EQ(call.rect, (Rect{12, 6, 48, 11}));
    EXPECT_EQ(call.font, &font_);
    EXPECT_EQ(call.text, 0xFF00FF00u);
    EXPECT_EQ(call.shadow, 0x8000007Fu);   // colour 2: the bottom run's
    EXPECT_EQ(call.outline, 0x403F7FBFu);  // colour 1: the right run's
    EXPECT_EQ(call.chars, u"Go on");
    // The picture's placement is passed on unchanged: 9 is centred at the bottom. The widget
    // alignment flags for the same placement would be 8.
    EXPECT_EQ(call.flags, 9u);

    // The 24.8 form lands on the same pixels.
    Frame::drawTextFixed(s.canvas, Rect{10 * 256 + 100, 5 * 256, 50 * 256, 13 * 256}, p, os::String(u"x"), 3,
                         &layout);
    ASSERT_EQ(layout.calls.size(), 2u);
    EXPECT_EQ(layout.calls[1].rect, (Rect{12, 6, 48, 11}));

    // No caption for an empty text, a font the skin does not have, or no skin.
    Frame::drawText(s.canvas, Rect{10, 5, 50, 13}, p, os::String(), 3, &layout);
    Frame::drawText(s.canvas, Rect{10, 5, 50, 13}, p, os::String(u"a"), 4, &layout);
    // The skin is taken away for one call only and put back below, because the last case needs its
    // font again.
    graphics::SkinServices::setCurrent(nullptr);
    Frame::drawText(s.canvas, Rect{10, 5, 50, 13}, p, os::String(u"a"), 3, &layout);
    EXPECT_EQ(layout.calls.size(), 2u);

    // Without a layout of its own a caption is wrapped and drawn.
    graphics::SkinServices::setCurrent(skin_.get());
    Frame::drawText(s.canvas, Rect{10, 5, 50, 13}, p, os::String(u"Go"), 3, nullptr);
    EXPECT_FALSE(graphics::testing::changedPixels(*s.bitmap, kBackground).empty());
}

TEST_F(FrameTextTest, WithoutContentMarkersOnlyTheBoxIsDrawn) {
    const ImageSpec descriptor = cache_.add(21, button().build());
    Picture p(30, 10);
    setPictureImage(cache_, p, descriptor);
    ASSERT_EQ(p.stateMode, 0);

    RecordingLayout layout;
    Screen s(40, 20);
    // The font exists and the text is not empty, so the missing content markers are the only
    // reason left for no caption.
    Frame::drawText(s.canvas, Rect{0, 0, 30, 10}, p, os::String(u"Caption"), 3, &layout);
    EXPECT_TRUE(layout.calls.empty());

    const ImageSpec icon = cache_.add(22, NinePatchBuilder(4, 4, kRed).build());
    Rect r{0, 0, 30, 10};
    EXPECT_FALSE(Frame::contentRect(cache_, r, p, icon, 0));
    EXPECT_EQ(r, (Rect{0, 0, 30, 10}));
    Frame::drawContent(cache_, s.canvas, Rect{0, 0, 30, 10}, p, icon, 0);
    Frame::drawImage(cache_, s.canvas, p, Rect{0, 0, 30, 10}, icon, 0, 255);
    // Has to come before the box is drawn, while an untouched screen still proves that none of the
    // three content calls painted anything.
    EXPECT_TRUE(graphics::testing::changedPixels(*s.bitmap, kBackground).empty());

    Frame::drawBox(cache_, s.canvas, Rect{0, 0, 30, 10}, descriptor);
    EXPECT_EQ(s.row(5, 0, 31), repeated({{kRed, 3}, {kGreen, 24}, {kBlue, 3}, {kBackground, 1}}));
}

TEST_F(FrameTest, ContentImagesArePlacedInTheStatesContentArea) {
    // Side by side states: state 0 over columns 1-4, state 1 over 10-13 of a 16 x 10 frame.
    NinePatchBuilder b(16, 10, kBlue);
    // The frame is used at its natural 16 x 10, so the margins need no growth: state 0 has 1 and
    // 11, state 1 has 10 and 2, and both have 2 above and below.
    b.contentColumns(1, 4, kRun).contentColumns(10, 4, kRun).contentRows(2, 6, kRun);
    const ImageSpec frame = cache_.add(30, b.build());
    Picture p;
    setPictureImage(cache_, p, frame);
    ASSERT_EQ(p.stateMode, 2);
    const ImageSpec icon = cache_.add(31, NinePatchBuilder(2, 2, kRed).build());

    struct Case {
        const char* what;
        ImageSpec descriptor;
        std::int32_t state;
        bool placed;
        Rect rect;
    };
    // Over a frame at (20, 20), state 0's area is 21 to 25 by 22 to 28. A 2 x 2 icon has 2 columns
    // and 4 rows to spare and moves in by half of each, to (22, 24). The 4 x 6 vector image fills
    // the area exactly. States outside 0 and 1 leave the rectangle as it was.
    const Case cases[] = {
        {"state 0, centred", icon, 0, true, {22, 24, 24, 26}},
        {"state 1, centred", icon, 1, true, {31, 24, 33, 26}},
        {"a state past the count", icon, 2, false, {20, 20, 36, 30}},
        {"a negative state", icon, -1, false, {20, 20, 36, 30}},
        {"a vector image by its own size",
         ImageSpec::vectorImageOfSize(5, Point{4, 6}),
         0,
         true,
         {21, 22, 25, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rect r{20, 20, 36, 30};
        EXPECT_EQ(Frame::contentRect(cache_, r, p, c.descriptor, c.state), c.placed);
        EXPECT_EQ(r, c.rect);
    }

    Screen s(40, 40);
    Frame::drawContent(cache_, s.canvas, Rect{20, 20, 36, 30}, p, icon, 1);
    EXPECT_EQ(graphics::testing::changedPixels(*s.bitmap, kBackground),
              (std::vector<Point>{{31, 24}, {32, 24}, {31, 25}, {32, 25}}));
    EXPECT_EQ(s.at(31, 24), kRed);
    Screen faint(40, 40);
    // At alpha 128 the four pixels are a mix, so the checks only ask that they match neither the
    // plain icon nor the background.
    Frame::drawImage(cache_, faint.canvas, p, Rect{20, 20, 36, 30}, icon, 0, 128);
    EXPECT_EQ(graphics::testing::changedPixels(*faint.bitmap, kBackground).size(), 4u);
    EXPECT_NE(faint.at(22, 24), kRed);
    EXPECT_NE(faint.at(22, 24), kBackground);
}

TEST_F(FrameTest, StretchedPicturesKeepTheDescriptorsEffect) {
    // A red picture drawn greyed comes out grey (red == blue), cached or drawn
    // straight from the skin image; without the effect it stays red.
    NinePatchBuilder b(9, 7);
    b.paint(Rect{0, 0, 9, 7}, kRed).stretchColumns(3, 3).stretchRows(2, 3);
    const ImageSpec plain = cache_.add(31, b.build());
    auto red = [](Color c) { return c & 0xFFu; };
    auto blue = [](Color c) { return (c >> 16) & 0xFFu; };
    for (std::int32_t effect : {0, 2}) {
        ImageSpec descriptor = plain;
        descriptor.effect = effect;
        Screen cached(40, 30);
        Frame::drawBox(cache_, cached.canvas, Rect{5, 5, 25, 20}, descriptor);

        // Another size than drawBox asked for, so that the cache hands out a drawer of its own.
        ImageSpec scaled = ImageSpec::scaledImage(Point{21, 15}, descriptor, -1.0f, -1.0f);
        // Set again on the outer descriptor, so the effect reaches the drawer whichever of the two
        // descriptors it is read from.
        scaled.effect = effect;
        const os::RefPtr<graphics::SharedImage> image = cache_.get(scaled, 0);
        ASSERT_TRUE(image);
        const auto* ninePatch = dynamic_cast<const NinePatchImage*>(image.get());
        ASSERT_NE(ninePatch, nullptr);
        // If the cache handed out a cached drawer here, both screens would test the same path and
        // the direct one would go unnoticed.
        ASSERT_FALSE(ninePatch->cached());
        Screen direct(40, 30);
        direct.canvas.drawImage(*image, Point{5, 5}, 255, 1);

        for (const Screen* s : {&cached, &direct}) {
            const bool isCached = s == &cached;
            // One point in the stretching middle and the two opposite corners of the 20 x 15 box,
            // so fixed and stretched segments are both covered. Column 26, checked afterwards, is
            // outside both the 20 and the 21 wide drawing.
            for (const Point& p : {Point{10, 10}, Point{5, 5}, Point{24, 19}}) {
                const Color c = s->at(p.x, p.y);
                if (effect == 0) {
                    EXPECT_EQ(c, kRed) << "cached " << isCached << " at " << p.x << "," << p.y;
                } else {
                    EXPECT_EQ(red(c), blue(c)) << "cached " << isCached << " at " << p.x << "," << p.y;
                    // Needed because the background is grey itself: a pixel that was never drawn
                    // would also pass the test of equal red and blue.
                    EXPECT_NE(c, kBackground);
                }
            }
            EXPECT_EQ(s->at(26, 10), kBackground);
        }
    }
}

// --- The nine-patch drawable ------------------------------------------------------------

TEST_F(FrameTest, NinePatchImagesDrawTheSamePixelsCachedOrNot) {
    NinePatchBuilder b = button();
    b.paint(Rect{4, 3, 5, 4}, 0x80000080u);  // a translucent pixel in the stretching middle
    const ImageSpec descriptor = cache_.add(40, b.build());
    // The last argument chooses the path: 1 draws by way of a cached bitmap, 0 straight from the
    // skin image. Everything else is equal, so any difference in pixels comes from the path.
    NinePatchImage cached(cache_, descriptor, Point{23, 16}, -1.0f, -1.0f, 1);
    NinePatchImage direct(cache_, descriptor, Point{23, 16}, -1.0f, -1.0f, 0);
    EXPECT_EQ(cached.size(), (Point{23, 16}));
    EXPECT_EQ(direct.drawableQuery(0), 0);

    // Reduced opacity is the harder case: it must give the same result whether it is applied to a
    // finished bitmap or to each piece, including the translucent pixel.
    for (std::uint8_t opacity : {255, 90}) {
        Screen one(40, 30), two(40, 30);
        one.canvas.drawImage(cached, Point{3, 4}, opacity, 1);
        two.canvas.drawImage(direct, Point{3, 4}, opacity, 1);
        EXPECT_EQ(graphics::testing::pixelsOf(*one.bitmap), graphics::testing::pixelsOf(*two.bitmap))
            << +opacity;
        if (opacity == 255) {
            EXPECT_EQ(one.at(3, 4), kRed);
        } else {
            EXPECT_NE(one.at(3, 4), kRed);
            EXPECT_NE(one.at(3, 4), kBackground);
        }
        // A 23 wide image starting at column 3 ends with column 25, so 26 is the first column it
        // must leave alone.
        EXPECT_EQ(one.at(26, 4), kBackground);
    }

    // A region shows only its part, from the source point on.
    Screen one(40, 30), two(40, 30);
    one.canvas.drawImageRegion(cached, Rect{10, 10, 16, 14}, Point{0, 0}, 255, 1);
    two.canvas.drawImageRegion(direct, Rect{10, 10, 16, 14}, Point{0, 0}, 255, 1);
    EXPECT_EQ(graphics::testing::pixelsOf(*one.bitmap), graphics::testing::pixelsOf(*two.bitmap));
    // The region is 6 wide and starts at the image's own corner, so it shows the 3 red columns and
    // then 3 of the stretched green ones, not a squeezed copy of the whole.
    EXPECT_EQ(one.row(11, 9, 17), repeated({{kBackground, 1}, {kRed, 3}, {kGreen, 3}, {kBackground, 1}}));
    // Drawing directly has to narrow the clip to the region; it must be back to the full bitmap
    // afterwards, or later drawing would be cut off.
    EXPECT_EQ(two.bitmap->clip, (Rect{0, 0, 40, 30}));

    // At a 24.8 position: the nearest pixel.
    Screen three(40, 30);
    // 200/256 is more than half a pixel, so column 3 rounds up to 4, while row 4 is exact.
    three.canvas.drawImageAt(direct, Point{3 * 256 + 200, 4 * 256});
    EXPECT_EQ(three.at(3, 4), kBackground);
    EXPECT_EQ(three.at(4, 4), kRed);

    // Nothing to draw at a zero size, or for a descriptor that is not a skin image.
    Screen none(40, 30);
    NinePatchImage empty(cache_, descriptor, Point{0, 12}, -1.0f, -1.0f, 0);
    NinePatchImage disc(cache_, ImageSpec::shadedDisc(3, kRed, kRed, kRed), Point{8, 8}, -1.0f, -1.0f, 0);
    // Calls the drawable itself and not the canvas, so that the returned 0 can be checked together
    // with the untouched screen.
    EXPECT_EQ(empty.drawable()->draw(none.canvas, Point{0, 0}, 255, 1), 0);
    EXPECT_EQ(disc.drawable()->draw(none.canvas, Point{0, 0}, 255, 1), 0);
    EXPECT_TRUE(graphics::testing::changedPixels(*none.bitmap, kBackground).empty());
}

TEST_F(FrameTest, TheCacheHandsOutNinePatchImagesForScaledDescriptors) {
    const ImageSpec descriptor = cache_.add(41, button().build());
    const os::RefPtr<graphics::SharedImage> image =
        cache_.get(ImageSpec::scaledImage(Point{30, 12}, descriptor, -1, -1), 1);
    ASSERT_TRUE(image);
    const auto* ninePatch = dynamic_cast<const NinePatchImage*>(image.get());
    ASSERT_NE(ninePatch, nullptr);
    // The second argument of get, 1 here, asks for the cached form; the effect test above passes 0
    // and gets a drawer that is not cached.
    EXPECT_TRUE(ninePatch->cached());
    EXPECT_EQ(ninePatch->size(), (Point{30, 12}));
    // The drawer keeps the descriptor of the skin image inside the scaled one, so its id is that
    // of the image.
    EXPECT_EQ(ninePatch->descriptor().named.id, 41);
    // Its natural size is the picture's.
    EXPECT_EQ(cache_.naturalSize(ImageSpec::scaledImage(Point{30, 12}, descriptor, -1, -1)), (Point{9, 7}));
}

// A few frames at several sizes, for a person to look at.
TEST_F(FrameTest, SavesRenderedFramesForALook) {
    NinePatchBuilder b(12, 12, 0xFFB08040u);
    b.paint(Rect{0, 0, 12, 2}, 0xFFE0C090u).paint(Rect{0, 10, 12, 12}, 0xFF604020u);
    b.paint(Rect{0, 0, 2, 12}, 0xFFE0C090u).paint(Rect{10, 0, 12, 12}, 0xFF604020u);
    // The four outermost pixels are cleared last, over the edges painted before, which gives the
    // box rounded corners when it is drawn.
    b.paint(Rect{0, 0, 1, 1}, 0)
        .paint(Rect{11, 0, 12, 1}, 0)
        .paint(Rect{0, 11, 1, 12}, 0)
        .paint(Rect{11, 11, 12, 12}, 0);
    b.stretchColumns(4, 4).stretchRows(4, 4);
    const ImageSpec descriptor = cache_.add(50, b.build());
    NinePatchBuilder balloon(27, 8, 0xFF40A040u);
    // Three fixed columns in another colour between two stretching runs of 10, so the place of the
    // split can be seen in the picture.
    balloon.paint(Rect{12, 0, 15, 8}, 0xFF2020C0u)
        .stretchColumns(2, 10)
        .stretchColumns(15, 10)
        .stretchRows(2, 4);
    const ImageSpec split = cache_.add(51, balloon.build());

    Screen s(240, 160);
    const Rect boxes[] = {
        {4, 4, 16, 16}, {24, 4, 64, 20}, {72, 4, 232, 40}, {4, 48, 40, 150}, {48, 48, 232, 100}};
    for (const Rect& r : boxes) Frame::drawBox(cache_, s.canvas, r, descriptor);
    NinePatchImage quarter(cache_, split, Point{180, 20}, 0.25f, -1.0f, 0);
    s.canvas.drawImage(quarter, Point{48, 120}, 255, 1);
    // The fixed columns take 7 of 180, leaving 173, and a quarter of that is 43. The first run
    // then covers 2 to 44 and the coloured part 45 to 47, so column 47 is its last one.
    EXPECT_EQ(s.at(48 + 2 + 45, 130), 0xFF2020C0u);  // the split a quarter into the stretch space
    EXPECT_EQ(s.at(68, 4), kBackground);
    EXPECT_EQ(s.at(5, 5), 0xFFE0C090u);
    EXPECT_FALSE(graphics::testing::saveForLooking(*s.bitmap, "nine_patch_frames").empty());
}

// --- Helpers ----------------------------------------------------------------------------

TEST(PictureTools, PlaceInRectTruncatesHalves) {
    struct Case {
        std::uint32_t placement;
        Point at;
    };
    // The image leaves 11 - 4 = 7 columns and 10 - 5 = 5 rows. Centring moves it by 3 and 2,
    // dropping the halves, and the far end by the full 7 and 5.
    for (const Case c : {Case{0, {10, 20}}, Case{5, {13, 22}}, Case{10, {17, 25}}, Case{1, {13, 20}},
                         Case{8, {10, 25}}, Case{6, {17, 22}}}) {
        Point at;
        placeInRect(at, Rect{10, 20, 21, 30}, Point{4, 5}, c.placement);
        EXPECT_EQ(at, c.at) << c.placement;
    }
    Point over;
    // An image larger than its rectangle sticks out on both sides. The spare width is 3 - 8 = -5,
    // and half of it is cut towards zero to -2, so it starts at 8; rounding down would give 7.
    placeInRect(over, Rect{10, 20, 13, 22}, Point{8, 8}, 5);
    EXPECT_EQ(over, (Point{8, 17}));
}

TEST(PictureTools, UnpremultiplyDividesByAlpha) {
    struct Case {
        Color in, out;
    };
    // Alpha 0 and alpha 255 return the colour unchanged, which also avoids a division by zero. In
    // the last case blue 0xFF is larger than alpha 0x10 and is held at 0xFF, so it cannot spill
    // into the alpha byte.
    for (const Case c :
         {Case{0x80000040u, 0x8000007Fu}, Case{0x40102030u, 0x403F7FBFu}, Case{0x00123456u, 0x00123456u},
          Case{0xFF123456u, 0xFF123456u}, Case{0x10FF0008u, 0x10FF007Fu}}) {
        EXPECT_EQ(unpremultiply(c.in), c.out) << std::hex << c.in;
    }
}

TEST(PictureTools, CycleClockRunsOnceASecond) {
    // Starts 256 ticks before the 32-bit counter wraps. The third step crosses that point, so the
    // elapsed time has to be taken as an unsigned difference.
    os::ManualTickSource ticks(0xFFFFFF00u);
    os::ScopedTickSource scoped(ticks);
    CycleClock clock;
    clock.start();
    struct Step {
        std::uint32_t advance;
        std::int32_t n, phase;
    };
    // The phase is n times the milliseconds into the current second, divided by 1000: 8 * 250 /
    // 1000 = 2, and 999 ms still gives 7. At 1000 ms it starts again at 0. A count of 0 or less
    // gives 0. The largest count times 512 does not fit in 32 bits, so the product needs a wider
    // type.
    for (const Step s : {Step{0, 8, 0}, Step{250, 8, 2}, Step{749, 8, 7}, Step{1, 8, 0}, Step{512, 10, 5},
                         Step{0, 0, 0}, Step{0, -4, 0}, Step{0, 0x7FFFFFFF, 1099511627}}) {
        ticks.advance(s.advance);
        EXPECT_EQ(clock.phase(s.n), s.phase) << s.advance << " " << s.n;
    }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The margin sums of each set: kind 2 gives sets 1 and 2 their own left and
// right margins, kind 3 their own top and bottom; set 0 and every other kind
// use the defaults.
TEST(FrameMarginSums, EachSetUsesItsOwnMarginsOnlyOnTheAxisOfItsKind) {
    struct Case {
        std::int32_t kind;
        std::int32_t set;
        std::int32_t horizontal;
        std::int32_t vertical;
    };
    // Defaults: left 8, right 8, top 2, bottom 4; set 1: 3 and 5; set 2: 6 and 1.
    const Case cases[] = {
        {2, 0, 16, 6}, {2, 1, 8, 6},  {2, 2, 7, 6},  {3, 0, 16, 6}, {3, 1, 16, 8},
        {3, 2, 16, 7}, {0, 1, 16, 6}, {1, 2, 16, 6}, {2, 3, 16, 6}, {2, -1, 16, 6},
    };
    for (const Case& c : cases) {
        graphics::Picture p;
        p.left = 8;
        p.right = 8;
        p.top = 2;
        p.bottom = 4;
        p.stateMode = c.kind;
        // Slot 0 belongs to set 1 and slot 1 to set 2. The same two pairs serve either axis, and
        // the kind decides which one.
        p.stateLead[0] = 3;
        p.stateTrail[0] = 5;
        p.stateLead[1] = 6;
        p.stateTrail[1] = 1;
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " set " << c.set);
        EXPECT_EQ(Frame::horizontalMargins(p, c.set), c.horizontal);
        EXPECT_EQ(Frame::verticalMargins(p, c.set), c.vertical);
    }
}

}  // namespace
}  // namespace ui
