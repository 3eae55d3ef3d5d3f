/*
 * Drives the skin's drawing of road rows and checks the recorded painter calls, mostly their
 * order, colour and point counts. A test opens a frame with a view, puts lines into the context's
 * road mesh and junction pieces into the skin, attaches a RecordingPainter and then calls
 * drawRoadRows or drawGroundRowOverlays. Shapes are recognised by their colours, so the fixture
 * gives each style field and type a colour of its own. Junction pieces live in the skin and not in
 * the frame, which is why they are cleared around each frame. The texture test works without a
 * frame and reads pixels instead.
 */
#include "render/draw/SkinRoadRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/raster/core/ColorShade.h"
#include "graphics/testing/RecordingPainter.h"
#include "render/context/RoadMesh.h"
#include "render/draw/Skin.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"
#include "render/view/PolylineStore.h"

namespace render {

namespace {

using graphics::PainterCall;
using graphics::testing::RecordedCall;
using graphics::testing::RecordingPainter;
using testing::lineRecord;
using testing::SkinDataBuilder;
using testing::SkinnedFrame;

// Outside the junction types 272..287, so lines of this type take their look from the
// PolylineStyle given with the piece, and styles() holds no record for them.
constexpr std::uint16_t kOtherLine = 100;
// Junction road types with fills of their own colour (as the parser stores
// colours).
constexpr std::uint32_t overlayColour(std::uint16_t type) { return 0xFF000000u + type; }
// Types 284..287 also have edge colours (so textures) and an outline pen.
constexpr std::uint16_t kTexturedType = 284;
// The high digits name the style field and the low ones the type, so one colour tells where it
// came from. Type 284 is 0x11C: its body is 0xFF00011C, its edges 0xFF20011C and 0xFF30011C, its
// outline 0xFF40011C.
constexpr std::uint32_t edgeColour2(std::uint16_t type) { return 0xFF200000u + type; }
constexpr std::uint32_t edgeColour3(std::uint16_t type) { return 0xFF300000u + type; }
constexpr std::uint32_t outlineColour(std::uint16_t type) { return 0xFF400000u + type; }

// Tells the recording where it drew.
class MarkingHook final : public CursorHook {
public:
    // Compared together with the kind Other in overlaysAndMarks, since the kind alone would not
    // tell this call from others of that kind.
    static constexpr std::int32_t kMark = 0x5EED;
    void drawCursor(graphics::Painter& painter, MapRenderContext&, os::Rect& covered) override {
        PainterCall call;
        call.kind = PainterCall::Other;
        call.a = kMark;
        // Nothing is painted. The call is reported straight to whoever observes the painter, so it
        // takes its place in the recording between the real drawing calls.
        painter.observe(call);
        // Arbitrary values in proper order (10 < 30), read back through cursorRect() to show that
        // the skin keeps what the hook reports.
        covered = os::Rect{10, 20, 30, 40};
    }
};

// One skin serves all the frames a test opens, so a test can loop over cases with open() and
// close(). What is stored in the skin, unlike the rows, has to be reset between them.
class RoadRows : public ::testing::Test {
protected:
    // styles() is static and touches no member, so it can be called here while frame_ is still
    // being constructed.
    RoadRows() : frame_(styles()) {}

    // Built on the first call and shared by the tests of the process. It is handed out by
    // non-const reference, so a test that changed it would change the styles of those that follow.
    static SkinDataBuilder& styles() {
        static SkinDataBuilder data = [] {
            SkinDataBuilder d;
            // Types 272..283 get a body colour alone and are drawn as flat fills. Types 284..287
            // also get edges and an outline, which moves their bodies to textured polygons.
            for (std::uint16_t t = 272; t <= 287; ++t) {
                graphics::PolylineStyle r = lineRecord(t, t, 30, overlayColour(t), 5);
                if (t >= kTexturedType) {
                    r.t2 = edgeColour2(t);
                    r.t3 = edgeColour3(t);
                    r.outlinePen = 0;
                    r.outlineColour = outlineColour(t);
                    r.outline = graphics::WidthPair{1, 0, 1};
                }
                d.add(r);
            }
            return d;
        }();
        return data;
    }

    // The tilt is set on top of the half-size view. Tests of top-down drawing use halfView() as it
    // is, because rows are treated differently there.
    static MapViewport tiltedView() {
        MapViewport view = SkinnedFrame::halfView();
        view.setTilt(SkinnedFrame::kSize, 25);
        return view;
    }

    void open(const MapViewport& view) {
        frame_.open(nullptr, view);
        // Junction pieces stay in the skin when a frame closes, so leftovers of an earlier case
        // would be drawn in this one.
        frame_.skin->clearOverlays();
    }
    // Also runs after tests that closed their last frame themselves, after one that never opened
    // any, and after a failed ASSERT that left a frame open. close() therefore has to bear being
    // called with nothing open.
    void TearDown() override {
        frame_.skin->clearOverlays();
        frame_.close();
    }

    RoadMesh& mesh() { return *frame_.ctx.roadMesh(); }
    const MapViewport& view() { return frame_.ctx.view(); }

    // A straight piece east from the view's centre (projected units).
    void addLine(std::int32_t row, RoadPiece piece, std::int32_t z, std::int32_t length,
                 std::int32_t dy = 0) {
        // The line is centred on the projected centre, which keeps it on the screen at any length:
        // 400 runs from 200 west to 200 east. dy shifts it north, z gives both ends the same
        // height.
        const os::Point c = view().projectedCenter;
        const os::Point3 points[2] = {{c.x - length / 2, c.y + dy, z}, {c.x + length / 2, c.y + dy, z}};
        piece.pointCount = 2;
        EXPECT_TRUE(mesh().addPiece(row, piece, points));
    }
    void addLine(std::int32_t row, std::uint16_t type, std::int32_t z, std::int32_t length,
                 const PolylineStyle& style) {
        // The arrow flag, the junction sequence and the start and end keys keep their defaults.
        // Tests that need them fill a RoadPiece and call the other overload.
        RoadPiece piece;
        piece.style = style;
        piece.type = type;
        addLine(row, piece, z, length);
    }

    // A junction piece of count flat points on a circle around the centre,
    // in list 4 + heightHalfRow(height); its outline the same points.
    void addSegment(std::int32_t height, std::uint16_t type, std::uint16_t seq, std::int32_t count = 4) {
        const os::Point c = view().projectedCenter;
        // Reserves room in the frame's shared point buffer and gives the index of the first point,
        // negative when that fails. Segments store this index, not a pointer, and data() is asked
        // for after the append.
        const std::int32_t at = FlatPointBuffer::append(static_cast<std::uint32_t>(count));
        ASSERT_GE(at, 0);
        os::Point* p = FlatPointBuffer::data() + at;
        for (std::int32_t i = 0; i < count; ++i) {
            // The product is a double before the division by count, so no angle is lost to integer
            // division. Four points fall at (150, 0), (0, 150), (-150, 0) and (0, -150) from the
            // centre.
            const double a = 2 * 3.14159265 * i / count;
            p[i] = os::Point{c.x + static_cast<std::int32_t>(150 * std::cos(a)),
                             c.y + static_cast<std::int32_t>(150 * std::sin(a))};
        }
        OverlaySegment s;
        // The points are flat whatever the height: the height passed to addOverlay picks the list,
        // not the points. pointsPerShape keeps its default of 4 for each count, so tests of other
        // shapes rest on outlineCount and fillCount.
        s.outlineFlat = at;
        s.outlineCount = count;
        s.fillFlat = at;
        s.fillCount = count;
        s.firstType = type;
        s.secondType = type;
        s.junctionSeq = seq;
        ASSERT_TRUE(frame_.skin->addOverlay(height, s));
    }

    // The fills of junction pieces (by their type) and the hook's marks, in
    // order.
    std::vector<std::int32_t> overlaysAndMarks(const RecordingPainter& rec) const {
        // Marks become -1 and fills their type, so an expected order reads as a plain list:
        // 0xFF000114 less 0xFF000000 is 276. Outlines and edges lie above the colour range, and
        // textured bodies are no FillPolygon, so neither gets in.
        std::vector<std::int32_t> out;
        for (const RecordedCall& call : rec.calls) {
            if (call.kind == PainterCall::Other && call.a == MarkingHook::kMark) out.push_back(-1);
            if (call.kind == PainterCall::FillPolygon && call.colour >= overlayColour(272) &&
                call.colour <= overlayColour(287))
                out.push_back(static_cast<std::int32_t>(call.colour - 0xFF000000u));
        }
        return out;
    }

    SkinnedFrame frame_;
};

// Lists lie 256 units apart with the ground at 4: heights -1024, -512, 0 and 512 give lists 0, 2,
// 4 and 6. Type 276 appears twice because list 4 is drawn with two rows, and the place of the mark
// among the types shows after which rows the hook ran.
TEST_F(RoadRows, CursorHookRunsAfterThePairOfRowsOfItsHeight) {
    struct Case {
        std::int32_t cursorHeight;
        std::vector<std::int32_t> order;
    };
    // One junction piece in each level list: list 0 is drawn with row 1,
    // list 2 with row 3, list 4 with rows 4 and 5, list 6 with row 7.
    const Case cases[] = {
        {0, {272, 274, 276, 276, -1, 278}},
        {-600, {272, 274, -1, 276, 276, 278}},
        {-256, {272, 274, 276, -1, 276, -1, 278}},
    };
    for (const Case& c : cases) {
        open(tiltedView());
        addSegment(-1024, 272, 0);
        addSegment(-512, 274, 0);
        addSegment(0, 276, 0);
        addSegment(512, 278, 0);
        // Odd lists are never drawn.
        addSegment(-256, 280, 0);
        addSegment(256, 282, 0);
        MarkingHook hook;
        // Set after open(), because open() calls clearOverlays(), which also resets the cursor's
        // state.
        frame_.skin->setCursorHook(c.cursorHeight, &hook);
        {
            RecordingPainter rec(frame_.painter);
            frame_.skin->drawRoadRows(frame_.ctx, 0);
            EXPECT_EQ(overlaysAndMarks(rec), c.order) << c.cursorHeight;
        }
        EXPECT_EQ(frame_.skin->cursorRect().x0, 10);
        frame_.skin->clearOverlays();
        // An inverted rectangle, x0 greater than x1, is how the skin says that no cursor has been
        // drawn.
        EXPECT_GT(frame_.skin->cursorRect().x0, frame_.skin->cursorRect().x1);
        frame_.close();
    }
}

// The type is checked at both edges of 272..287 and the height at both edges of the rows, one step
// inside and one step outside each.
TEST_F(RoadRows, OverlaysKeepOnlyJunctionTypesInTheRowsOfTheirHeight) {
    open(tiltedView());
    // Carries no points at all, so the answers below depend on type and height alone.
    OverlaySegment s;
    s.firstType = 271;
    EXPECT_FALSE(frame_.skin->addOverlay(0, s));
    s.firstType = 288;
    EXPECT_FALSE(frame_.skin->addOverlay(0, s));
    s.firstType = 272;
    // Rows 0..12 hold the heights -1024..2048.
    EXPECT_FALSE(frame_.skin->addOverlay(2049, s));
    // Plain integer division would still put one unit too far into a valid row: 2049 / 256 is 8,
    // so row 12, and -1025 / 256 is -4, so row 0. The limit has to hold for the height itself.
    EXPECT_FALSE(frame_.skin->addOverlay(-1025, s));
    EXPECT_TRUE(frame_.skin->addOverlay(2048, s));
    EXPECT_TRUE(frame_.skin->addOverlay(-1024, s));
}

// The sequence numbers 9, 2 and 5 go in out of order and the fills come out in the order of
// adding. Junction pieces are not sorted among themselves, so whoever adds them decides their
// order.
TEST_F(RoadRows, GroundRowOverlaysFillEachUntexturedJunctionPieceOnceAndEmptyTheRows) {
    open(tiltedView());
    addSegment(0, 276, 9);
    addSegment(0, 273, 2);
    addSegment(0, 275, 5);
    PolylineStyle style;
    // Gives row 4 some content, without which the check that the row ends up empty would prove
    // nothing.
    addLine(4, kOtherLine, 0, 400, style);
    RecordingPainter rec(frame_.painter);
    frame_.skin->drawGroundRowOverlays(frame_.ctx);
    // Only the fill pass fills a piece without texture and outline.
    EXPECT_EQ(overlaysAndMarks(rec), (std::vector<std::int32_t>{276, 273, 275}));
    EXPECT_EQ(mesh().row(4).size(), 0u);
}

// For n drawn points the corners are n-2, n-1, 0 and 1, and the mask is the n low bits without
// bits 0 and n-2. For 5 points that is 31 - 1 - 8 = 22, for 9 points 511 - 1 - 128 = 382. Six
// points fall back to the values for four.
TEST_F(RoadRows, JunctionPieceShapesTakeTextureCornersByTheirPointCount) {
    struct Case {
        std::int32_t count;
        std::uint32_t drawn;
        std::int32_t corners[4];
        std::int32_t mask;
    };
    const Case cases[] = {
        {5, 5, {3, 4, 0, 1}, 22}, {7, 7, {5, 6, 0, 1}, 94}, {9, 9, {7, 8, 0, 1}, 382},
        {4, 4, {2, 3, 0, 1}, 10}, {6, 4, {2, 3, 0, 1}, 10},
    };
    for (const Case& c : cases) {
        open(tiltedView());
        // This type has both a texture and an outline pen, so one piece gives one plain fill for
        // the outline and two textured polygons for the body.
        addSegment(0, kTexturedType, 0, c.count);
        RecordingPainter rec(frame_.painter);
        frame_.skin->drawGroundRowOverlays(frame_.ctx);
        // The outline first, filled in the band's second colour; then the
        // textured fill in both passes.
        std::vector<RecordedCall> fills = rec.of(PainterCall::FillPolygon);
        ASSERT_EQ(fills.size(), 1u) << c.count;
        EXPECT_EQ(fills[0].colour, outlineColour(kTexturedType));
        // The outline keeps its full point count even where the body is cut down: with 6 points
        // the outline has six and the textured shape four.
        EXPECT_EQ(fills[0].points.size(), static_cast<std::size_t>(c.count));
        std::vector<RecordedCall> textured = rec.of(PainterCall::TexturedPolygon);
        ASSERT_EQ(textured.size(), 2u) << c.count;
        for (const RecordedCall& t : textured) {
            EXPECT_EQ(t.points.size(), c.drawn) << c.count;
            EXPECT_EQ(t.a, c.mask) << c.count;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(t.corners[k], c.corners[k]) << c.count << " corner " << k;
        }
        frame_.close();
    }
}

// Type 273 has no edge colours, hence no texture, and the skin falls back to a flat fill. It has
// no outline pen either, so a single fill is left of the two passes.
TEST_F(RoadRows, UntexturedJunctionPiecesAreFilledOnceInTheirColour) {
    for (const std::int32_t count : {3, 5, 6}) {
        open(tiltedView());
        addSegment(0, 273, 0, count);
        RecordingPainter rec(frame_.painter);
        frame_.skin->drawGroundRowOverlays(frame_.ctx);
        EXPECT_TRUE(rec.of(PainterCall::TexturedPolygon).empty());
        const std::vector<RecordedCall> fills = rec.of(PainterCall::FillPolygon);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].colour, overlayColour(273));
        // Shapes of other counts than 5, 7 and 9 are drawn as four points,
        // but a triangle as it is.
        EXPECT_EQ(fills[0].points.size(), count == 6 ? 4u : static_cast<std::size_t>(count));
        frame_.close();
    }
}

// No frame is opened here: textures depend on the skin's styles alone.
TEST_F(RoadRows, RoadTexturesAreCachedImagesOfTheBandColours) {
    Skin& skin = *frame_.skin;
    const graphics::Painter* road = skin.roadTexture(kTexturedType);
    ASSERT_NE(road, nullptr);
    // Equal pointers show that the second request was served from the cache; a texture built anew
    // would be another object.
    EXPECT_EQ(skin.roadTexture(kTexturedType), road);
    EXPECT_NE(skin.roadTexture(kTexturedType + 1), road);
    // No edge colours, or no style: no texture.
    EXPECT_EQ(skin.roadTexture(273), nullptr);
    EXPECT_EQ(skin.roadTexture(1000), nullptr);

    auto texel = [](const graphics::Painter* image, std::int32_t x, std::int32_t y) {
        graphics::Color c = 0;
        image->getPixel(c, x, y);
        return c;
    };
    // Pixels are read in the image's own format, so the expected colours are converted the same
    // way before comparing. The road image also converts for the stripes below, which assumes that
    // they share its format.
    auto native = [&](graphics::Color c) { return road->nativeColor(c); };
    // Columns of set pattern bits show the edges; the others the body.
    EXPECT_EQ(texel(road, 0, 0), native(edgeColour3(kTexturedType)));
    EXPECT_EQ(texel(road, 0, 7), native(edgeColour2(kTexturedType)));
    EXPECT_EQ(texel(road, 0, 3), native(overlayColour(kTexturedType)));
    EXPECT_EQ(texel(road, 1, 0), native(overlayColour(kTexturedType)));

    // A stripe stacks two bands of 8 rows: rows 0..7 belong to the first type and rows 8..15 to
    // the second. Row 8 therefore shows the upper edge of the second type, just as row 0 shows
    // that of the first.
    const graphics::Painter* stripe = skin.stripeTexture(kTexturedType, kTexturedType + 1, false);
    const graphics::Painter* flipped = skin.stripeTexture(kTexturedType, kTexturedType + 1, true);
    ASSERT_NE(stripe, nullptr);
    ASSERT_NE(flipped, nullptr);
    EXPECT_NE(stripe, flipped);
    EXPECT_EQ(skin.stripeTexture(kTexturedType, kTexturedType + 1, false), stripe);
    EXPECT_EQ(texel(stripe, 0, 0), native(edgeColour3(kTexturedType)));
    EXPECT_EQ(texel(stripe, 0, 8), native(edgeColour3(kTexturedType + 1)));
    EXPECT_EQ(texel(stripe, 0, 15), native(edgeColour2(kTexturedType + 1)));
    // Flipped: the edges change sides and the dashes their places.
    EXPECT_EQ(texel(flipped, 0, 0), native(overlayColour(kTexturedType)));
    // The types keep their halves when flipped; only the edges within each half trade places. Row
    // 0 now shows the first type's t2 instead of its t3, and in column 1 instead of column 0.
    EXPECT_EQ(texel(flipped, 1, 0), native(edgeColour2(kTexturedType)));
    EXPECT_EQ(texel(flipped, 1, 15), native(edgeColour3(kTexturedType + 1)));
    // The first band needs both pens; both bands need edge colours.
    EXPECT_EQ(skin.stripeTexture(273, kTexturedType, false), nullptr);
    EXPECT_EQ(skin.stripeTexture(kTexturedType, 273, false), nullptr);
    EXPECT_EQ(skin.stripeTexture(kTexturedType, 1000, false), nullptr);
}

// An entry is made when the view is not zooming, the phase is not 0 and the type has a chevron
// period. The expected number adds both indexes, so 2 means one start and one end.
TEST_F(RoadRows, MinorRoadArrowsAreDeferredToChevronChainsUnlessZooming) {
    PolylineStyle style;
    style.arrowColor = 0xFF0000FFu;
    struct Case {
        bool zooming;
        std::uint32_t phase;
        std::uint16_t type;
        std::uint32_t expected;
    };
    // Type 256 has a chevron period, 260 none; phase 0 draws arrows at once.
    const Case cases[] = {{false, 100, 256, 2},
                          {true, 100, 256, 0},
                          {false, 0, 256, 0},
                          {false, 100, 260, 0}};
    for (const Case& c : cases) {
        MapViewport v = tiltedView();
        // Half a step off the scale of the prepared view is enough for it to count as zooming.
        if (c.zooming) v.scale += 0.5f;
        open(v);
        RoadFrameState& roads = frame_.ctx.roadState();
        // Emptied by hand so that the sizes checked below count the entries of this case alone.
        roads.segmentStartIndex.clear();
        roads.segmentEndIndex.clear();
        RoadPiece piece;
        piece.style = style;
        piece.type = c.type;
        piece.flag = 1;
        // Start and end serve as lookup keys here and have nothing to do with the points drawn,
        // which addLine lays around the centre.
        piece.start = os::Point{1, 2};
        piece.end = os::Point{3, 4};
        addLine(4, piece, 0, 400);
        // A start already entered: nothing of this one.
        piece.end = os::Point{5, 6};
        // Shares the start (1, 2) with the first piece but ends at (5, 6). The known start rejects
        // the whole piece, so its end must not be entered either and the total stays at 2.
        addLine(4, piece, 0, 400, 300);
        frame_.skin->drawRoadRows(frame_.ctx, c.phase);
        EXPECT_EQ(roads.segmentStartIndex.size() + roads.segmentEndIndex.size(), c.expected)
            << c.zooming << " " << c.phase << " " << c.type;
        if (c.expected != 0) {
            EXPECT_EQ(roads.segmentStartIndex.find(os::Point{1, 2}), 0);
            EXPECT_EQ(roads.segmentEndIndex.find(os::Point{3, 4}), 0);
            EXPECT_EQ(roads.segmentEndIndex.find(os::Point{5, 6}), -1);
        }
        // The rows are emptied whether the arrows were drawn at once, deferred or left out.
        EXPECT_EQ(mesh().row(4).size(), 0u);
        frame_.close();
    }
}

TEST_F(RoadRows, TiltedRowsAreDrawnFromTheLowestUpWithWallsBeforeTheGround) {
    open(tiltedView());
    struct Line {
        std::int32_t row;
        std::uint16_t type;
        graphics::Color colour;
    };
    // Added out of order; thin lines of colours of their own.
    const Line lines[] = {
        {6, kOtherLine, 0xFF000006u}, {4, 260, 0xFF000104u},         {4, kOtherLine, 0xFF000004u},
        {2, kOtherLine, 0xFF4080C0u}, {12, kOtherLine, 0xFF00000Cu},
    };
    for (const Line& l : lines) {
        PolylineStyle style;
        // The line below the ground needs a real width because lines one pixel wide get no walls.
        // The others are thin, so that they add as few calls as possible.
        style.width = l.row == 2 ? 4 : PolylineStyle::kThin;
        style.color = l.colour;
        // 256 units per row with the ground at row 4: row 2 lies at -512, row 6 at 512 and row 12
        // at 2048.
        addLine(l.row, l.type, 256 * (l.row - 4), 600, style);
    }
    // Lines below the ground are darkened by their row less 4, so 2 - 4 = -2 here. Their walls go
    // one step darker, 2 - 5 = -3, which makes the two distinguishable in the recording.
    const graphics::Color below = graphics::color::shade(0xFF4080C0u, -2);
    const graphics::Color wall = graphics::color::shade(0xFF4080C0u, -3);
    RecordingPainter rec(frame_.painter);
    frame_.skin->drawRoadRows(frame_.ctx, 0);
    // The colours in the order they first appear, and the modes around the
    // ground's lines.
    std::vector<graphics::Color> order;
    // Holds each mode change of the whole drawing, with a -1 put in at the first ground line. The
    // mode in force for that line is then the entry just before the -1.
    std::vector<std::int32_t> groundModes;
    bool inGround = false;
    for (const RecordedCall& call : rec.calls) {
        if (call.kind == PainterCall::Mode) {
            groundModes.push_back(call.a);
            continue;
        }
        if (call.points.empty()) continue;
        if (std::find(order.begin(), order.end(), call.colour) == order.end()) order.push_back(call.colour);
        if (call.colour == 0xFF000004u && !inGround) {
            inGround = true;
            groundModes.push_back(-1);
        }
    }
    const std::vector<graphics::Color> expected = {below,       wall,        0xFF000004u,
                                                   0xFF000104u, 0xFF000006u, 0xFF00000Cu};
    // Drops colours that are not under test while keeping the order. Comparing with the full list
    // also fails if one of the six never appeared. Type 260 comes after type 100 on the ground
    // although it was added first.
    std::vector<graphics::Color> seen;
    for (graphics::Color c : order)
        if (std::find(expected.begin(), expected.end(), c) != expected.end()) seen.push_back(c);
    EXPECT_EQ(seen, expected);
    // The ground's lines are drawn once (mode 1), then plain drawing again.
    const auto at = std::find(groundModes.begin(), groundModes.end(), -1);
    ASSERT_NE(at, groundModes.end());
    ASSERT_NE(at, groundModes.begin());
    EXPECT_EQ(*(at - 1), 1);
    EXPECT_NE(std::find(at, groundModes.end(), 0), groundModes.end());
    for (std::int32_t r = 0; r < RoadMesh::kRowCount; ++r) EXPECT_EQ(mesh().row(r).size(), 0u);
}

TEST_F(RoadRows, ProbeTellsWhetherRaisedLinesCoverThePixel) {
    PolylineStyle style;
    style.width = 12;
    style.color = 0xFF4080C0u;
    struct Case {
        const char* what;
        std::int32_t row;
        std::int32_t z;
        std::int32_t dy;
        std::uint8_t expected;
    };
    // The probe looks at the screen point of the view's centre on the
    // ground, where the raised lines' footprints lie.
    const Case cases[] = {
        {"a bridge over the pixel", 6, 512, 0, 1},
        {"a bridge elsewhere", 6, 512, 3000, 0},
        {"a ground line", 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        open(tiltedView());
        RoadPiece piece;
        piece.style = style;
        piece.type = kOtherLine;
        addLine(c.row, piece, c.z, 2000, c.dy);
        os::Point at{0, 0};
        const os::Point centre = view().projectedCenter;
        // Gives 24.8 fixed-point screen coordinates; the shift by 8 below makes whole pixels of
        // them, so 25728 becomes 100.
        view().projectedPoint3ToScreenQ8(os::Point3{centre.x, centre.y, 0}, at);
        // Neither 0 nor 1, so a probe that is never answered fails the cases that expect 0 as
        // well.
        std::uint8_t covered = 7;
        frame_.skin->setProbe(os::Point{at.x >> 8, at.y >> 8}, &covered);
        frame_.skin->drawRoadRows(frame_.ctx, 0);
        // covered ends with this loop pass, so the skin must not keep its address for a later
        // frame.
        frame_.skin->setProbe(os::Point{0, 0}, nullptr);
        EXPECT_EQ(covered, c.expected) << c.what;
        frame_.close();
    }
}

TEST_F(RoadRows, JunctionRoadsAndPiecesMergeBySequenceRoadsFirst) {
    open(tiltedView());
    addSegment(0, 272, 4);
    addSegment(0, 276, 5);
    RoadPiece road;
    road.style.width = 8;
    road.style.color = 0xFF0000AAu;
    // Borrowed from type 284 so that the road shows up as textured polygons. Types 272 and 276
    // have no texture, which makes the kind of call enough to tell the road from the pieces.
    road.style.texture = frame_.skin->roadTexture(kTexturedType);
    ASSERT_NE(road.style.texture, nullptr);
    road.type = 273;
    road.junctionSeq = 5;
    addLine(4, road, 0, 600);
    RecordingPainter rec(frame_.painter);
    frame_.skin->drawGroundRowOverlays(frame_.ctx);
    // In the fill pass (the outline pass draws nothing here): the lower
    // sequence, then at the equal one the road before the junction piece.
    std::vector<std::int32_t> order;
    for (const RecordedCall& call : rec.calls) {
        std::int32_t what = 0;
        if (call.kind == PainterCall::FillPolygon && call.colour == overlayColour(272)) what = 272;
        if (call.kind == PainterCall::FillPolygon && call.colour == overlayColour(276)) what = 276;
        if (call.kind == PainterCall::TexturedPolygon) what = 273;
        // A road may take several polygons, so repeats in a row count once: 272, 273, 273, 276
        // becomes 272, 273, 276. A shape that came back later would still show up a second time.
        if (what != 0 && (order.empty() || order.back() != what)) order.push_back(what);
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{272, 273, 276}));
}

// Row 12 is left out for arrows of this type alone; plain lines in that row are drawn, as the test
// of the tilted rows shows.
TEST_F(RoadRows, ManeuverArrowsAreDrawnInTheirRowsButTheTopOne) {
    for (const std::int32_t row : {4, 6, 12}) {
        open(tiltedView());
        RoadPiece arrow;
        arrow.style.width = 10;
        arrow.style.color = 0xFF00C0F0u;
        arrow.style.startCap = PolylineStyle::kCapWrapped;
        arrow.style.endCap = PolylineStyle::kCapArrowHead;
        arrow.type = 304;
        addLine(row, arrow, 256 * (row - 4), 1500);
        RecordingPainter rec(frame_.painter);
        frame_.skin->drawRoadRows(frame_.ctx, 0);
        std::size_t body = 0;
        for (const RecordedCall& call : rec.calls)
            if (call.colour == arrow.style.color) ++body;
        if (row == 12) {
            EXPECT_EQ(body, 0u);
        } else
            EXPECT_GT(body, 0u) << row;
        frame_.close();
    }
}

// Each case runs first without zooming, where arrows must appear. Otherwise a setup that never
// draws arrows would pass the zooming half unnoticed.
TEST_F(RoadRows, NoOneWayArrowsInAnyRowWhileZooming) {
    const graphics::Color arrow = 0xFF0000F0u;
    struct Case {
        const char* what;
        bool tilted;
        std::int32_t row;
        std::uint16_t type;
    };
    const Case cases[] = {
        {"below the ground", true, 2, kOtherLine}, {"on the ground", true, 4, kOtherLine},
        {"raised", true, 6, kOtherLine},           {"a minor road", true, 6, 260},
        {"top-down", false, 4, kOtherLine},
    };
    for (const Case& c : cases) {
        for (const bool zooming : {false, true}) {
            MapViewport v = c.tilted ? tiltedView() : SkinnedFrame::halfView();
            if (zooming) v.scale += 0.5f;
            open(v);
            RoadPiece piece;
            piece.style.width = 8;
            piece.style.color = 0xFF808080u;
            piece.style.arrowColor = arrow;
            piece.style.arrowOutlineColor = 0xFF000000u;
            piece.type = c.type;
            piece.flag = 1;
            addLine(c.row, piece, 512 * (c.row - 4) / 2, 4000);
            RecordingPainter rec(frame_.painter);
            // Phase 0 draws arrows at once instead of leaving them to the chevron chains, so the
            // zooming alone can account for a count of 0.
            frame_.skin->drawRoadRows(frame_.ctx, 0);
            std::size_t arrows = 0;
            for (const RecordedCall& call : rec.calls)
                if (call.colour == arrow) ++arrows;
            if (zooming) {
                EXPECT_EQ(arrows, 0u) << c.what;
            } else
                EXPECT_GT(arrows, 0u) << c.what;
            frame_.close();
        }
    }
}

// The finer level is the control. Two filled rows give at least four mode changes, a 1 and a 0 for
// each row, while the coarse level must not make a single painter call.
TEST_F(RoadRows, TopDownCoarseLevelDrawsNothingButEmptiesTheRows) {
    PolylineStyle style;
    style.color = 0xFF00FF00u;
    for (const bool coarse : {true, false}) {
        MapViewport v = SkinnedFrame::halfView();
        if (coarse) {
            const testing::FixedUnits metric;
            v.setScale(SkinnedFrame::kSize, metric, nullptr, 9.0f);
        }
        open(v);
        addLine(4, kOtherLine, 0, 400, style);
        addLine(6, kOtherLine, 512, 400, style);
        RecordingPainter rec(frame_.painter);
        frame_.skin->drawRoadRows(frame_.ctx, 0);
        // Each row's lines are drawn once (mode 1), then plainly again.
        const std::vector<RecordedCall> modes = rec.of(PainterCall::Mode);
        if (coarse) {
            EXPECT_TRUE(rec.calls.empty());
        } else {
            ASSERT_GE(modes.size(), 4u);
            EXPECT_EQ(modes.front().a, 1);
            EXPECT_EQ(modes.back().a, 0);
        }
        for (std::int32_t r = 0; r < RoadMesh::kRowCount; ++r) EXPECT_EQ(mesh().row(r).size(), 0u);
        // The mesh's points have to go along with the pieces, even when nothing was drawn, or they
        // would pile up from frame to frame.
        EXPECT_EQ(mesh().pointCount(), 0);
        frame_.close();
    }
}

// The walls under tunnels: fills and lines in the wall colour.
struct WallCalls {
    std::vector<RecordedCall> fills;
    std::vector<RecordedCall> lines;
};

// Goes by colour alone, which works as long as the walls' shade differs from the shade of the line
// itself and from other things drawn.
WallCalls wallCallsOf(const RecordingPainter& rec, graphics::Color wall) {
    WallCalls out;
    for (const RecordedCall& call : rec.calls) {
        if (call.colour != wall) continue;
        if (call.kind == PainterCall::FillPolygon) out.fills.push_back(call);
        if (call.kind == PainterCall::Segment) out.lines.push_back(call);
    }
    return out;
}

// The rib counts fit steps of at most 1024 units: 3000 units need three steps of 1000 and so two
// ribs between the ends, while 1024 is a single step without any. Each rib adds one filled
// cross-section.
TEST_F(RoadRows, WallsUnderTunnelsByDepthWidthAndLength) {
    struct Case {
        const char* what;
        std::int32_t row;
        std::int32_t z;
        std::int32_t width;
        std::int32_t length;
        std::size_t fills;
        std::size_t lines;
    };
    const Case cases[] = {
        // Sides of the two end cross-sections and the two top edges.
        {"half a level deep: lines up to the ground", 3, -256, 6, 800, 0, 6},
        {"a level deep: filled cross-sections", 2, -512, 6, 800, 2, 2},
        {"deeper still", 0, -2048, 6, 800, 2, 2},
        {"one pixel wide: none", 2, -512, 1, 800, 0, 0},
        {"3000 units: two ribs", 2, -512, 6, 3000, 4, 2},
        {"1024 units: no rib", 2, -512, 6, 1024, 2, 2},
        // Too long to be worked in 32 bits: no walls rather than wrong ones.
        {"a segment of 2^30 units: none", 2, -512, 6, 1 << 30, 0, 0},
    };
    for (const Case& c : cases) {
        open(tiltedView());
        PolylineStyle style;
        style.width = c.width;
        style.color = 0xFF4080C0u;
        addLine(c.row, kOtherLine, c.z, c.length, style);
        // The shade follows the row and not z: row 3 gives -2, row 2 gives -3 and row 0 gives -5.
        const graphics::Color wall = graphics::color::shade(style.color, c.row - 5);
        RecordingPainter rec(frame_.painter);
        frame_.skin->drawRoadRows(frame_.ctx, 0);
        const WallCalls walls = wallCallsOf(rec, wall);
        EXPECT_EQ(walls.fills.size(), c.fills) << c.what;
        EXPECT_EQ(walls.lines.size(), c.lines) << c.what;
        frame_.close();
    }
}

TEST_F(RoadRows, RibsStandAtEvenStepsAlongTheSegment) {
    open(tiltedView());
    PolylineStyle style;
    style.width = 6;
    style.color = 0xFF4080C0u;
    const std::int32_t z = -1024;
    addLine(1, kOtherLine, z, 3000, style);
    const graphics::Color wall = graphics::color::shade(style.color, 1 - 5);
    RecordingPainter rec(frame_.painter);
    frame_.skin->drawRoadRows(frame_.ctx, 0);
    const WallCalls walls = wallCallsOf(rec, wall);
    ASSERT_EQ(walls.fills.size(), 4u);
    // Start, end, then the ribs from the end back: two thirds, one third.
    const os::Point c = view().projectedCenter;
    os::Point h{0, 0};
    // A vector across the line, six pixels long in map units. Halved, it leads from the middle of
    // the line to one side. The screen points are compared exactly, so the rounding here has to
    // match that of the drawing.
    os::geom::perpendicular(h, view().pixelsToMap(6, 0), os::Point{3000, 0});
    h = os::Point{h.x / 2, h.y / 2};
    // 3000 units make three steps of 1000, so the ribs stand at 500 and -500 from the centre.
    const std::int32_t xs[4] = {c.x - 1500, c.x + 1500, c.x + 1500 - 1000, c.x + 1500 - 2000};
    for (std::size_t i = 0; i < 4; ++i) {
        os::Point expected{0, 0};
        view().projectedPoint3ToScreenQ8(os::Point3{xs[i] + h.x, c.y + h.y, z}, expected);
        ASSERT_EQ(walls.fills[i].points.size(), 4u);
        EXPECT_EQ(walls.fills[i].points[0].x, expected.x) << i;
        EXPECT_EQ(walls.fills[i].points[0].y, expected.y) << i;
    }
}

TEST_F(RoadRows, WallsMeetAtTheInnerCornerOfABend) {
    open(tiltedView());
    PolylineStyle style;
    style.width = 6;
    style.color = 0xFF4080C0u;
    const os::Point c = view().projectedCenter;
    // A left turn (y up): the first side is the inner one.
    const os::Point3 points[3] = {{c.x - 1000, c.y, -256}, {c.x, c.y, -256}, {c.x, c.y + 1000, -256}};
    RoadPiece piece;
    piece.style = style;
    piece.type = kOtherLine;
    piece.pointCount = 3;
    ASSERT_TRUE(mesh().addPiece(3, piece, points));
    RecordingPainter rec(frame_.painter);
    frame_.skin->drawRoadRows(frame_.ctx, 0);
    const WallCalls walls = wallCallsOf(rec, graphics::color::shade(style.color, 3 - 5));
    // The start's two sides; at the bend the two top edges, the two sides
    // and the outer line; at the end the two top edges and two sides.
    ASSERT_EQ(walls.lines.size(), 11u);
    // At -256 the line is half a level deep, where walls are drawn as lines and cross-sections are
    // not filled.
    EXPECT_TRUE(walls.fills.empty());
    const std::int32_t h = view().pixelsToMap(6, 0) / 2;
    // Projects with height 0 because the upper edges of the walls lie on the ground, although the
    // line runs at -256. Clipping may add points, hence room for four; a result of two shows that
    // the edge was not cut.
    auto line = [&](os::Point a, os::Point b) {
        const os::Point3 in[2] = {{a.x, a.y, 0}, {b.x, b.y, 0}};
        os::Point out[4];
        EXPECT_EQ(view().projPoints3ToQ8ClippedPublic(in, 2, out, 4, false), 2u);
        return std::vector<os::Point>{out[0], out[1]};
    };
    // The inner edge ends where the two inner edges cross.
    EXPECT_EQ(walls.lines[2].points, line({c.x - 1000, c.y + h}, {c.x - h, c.y + h}));
    // The outer edge ends beside the bend, and a line closes the outer side.
    EXPECT_EQ(walls.lines[3].points, line({c.x, c.y - h}, {c.x - 1000, c.y - h}));
    // Indexes 4 and 5, the two sides at the bend, are passed over. This closing line is drawn on
    // the outer side alone, since the inner edges already meet in one point.
    EXPECT_EQ(walls.lines[6].points, line({c.x, c.y - h}, {c.x + h, c.y}));
    // The next segment starts from the inner corner.
    EXPECT_EQ(walls.lines[7].points, line({c.x - h, c.y + h}, {c.x - h, c.y + 1000}));
}

}  // namespace

}  // namespace render
