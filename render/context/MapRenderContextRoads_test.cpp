/*
 * Draws road lines through a real MapRenderContext and painter and checks the result from two
 * sides: the painter calls caught by a recorder, and the road state the context keeps between
 * calls. Test lines are written into process-wide point buffers and a record pool, and are handed
 * to the context by index. From there a line goes either through the row lists, which are drawn
 * when they are finished, or straight to drawing, which may leave its one-way arrows in a queue of
 * segments. Later tests join such queued pieces into chains by their end anchors, and the last
 * ones feed the row lists from a small routing map. The frame has to be open before lines are made
 * or drawn, and a recorder counts only what is drawn after it is attached.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/RecordingPainter.h"
#include "map/decode/RoadLines.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/TestMap.h"
#include "map/testing/TestRoadSpatialIndex.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/PolylineStore.h"

namespace render {
namespace {

using graphics::PainterCall;
using graphics::testing::RecordedCall;
using graphics::testing::RecordingPainter;

// Map lines of the tests' skin, each in a colour of its own.
constexpr std::uint16_t kLineA = 1;
constexpr std::uint16_t kLineB = 2;
constexpr std::uint16_t kLineC = 3;
constexpr std::uint16_t kLineD = 5;
constexpr std::uint16_t kOutlined = 6;
constexpr std::uint16_t kDashed = 7;
constexpr std::uint16_t kDashBorder = 8;
constexpr std::uint16_t kNarrow = 9;
// A minor road with arrows, 3 pixels wide.
constexpr std::uint16_t kMinorRoad = 256;
constexpr std::uint16_t kOverlay = 272;
constexpr std::uint16_t kManeuver = 304;

constexpr std::uint32_t kArrow = 0xFF102030u;

// Repeats the type in red, green and blue, so kOutlined (6) gives 0xFF060606. This is distinct
// only for types below 256, as a larger one carries into the next channel; the skin therefore
// gives types 256, 272 and 304 the colours of 7, 11 and 12.
std::uint32_t colourOf(std::uint16_t type) { return 0xFF000000u | (type * 0x010101u); }

testing::SkinDataBuilder roadSkin(std::uint32_t logPixel) {
    testing::SkinDataBuilder data;
    // The row of a line is the subtype of its style.
    for (std::uint16_t t : {kLineA, kLineB, kLineC, kLineD}) {
        graphics::PolylineStyle line = testing::lineRecord(t, t, 30, colourOf(t), 8);
        // Lets one style serve the rows up to 15, since the row list test registers these lines
        // with rows from 0 to 14 and would otherwise find no style for most of them.
        line.subEnd = 15;
        data.add(line);
    }
    graphics::PolylineStyle outlined = testing::lineRecord(kOutlined, kOutlined, 30, colourOf(kOutlined), 10);
    outlined.outlinePen = 0;
    outlined.outline = graphics::WidthPair{2, 0, 1};
    outlined.outlineColour = 0xFF0000FFu;
    data.add(outlined);
    graphics::PolylineStyle dashed = testing::lineRecord(kDashed, kDashed, 30, colourOf(kDashed), 4);
    // A pen other than 0 makes the line itself dashed. The built style then reports width -1
    // instead of the 4 given here, as StylesOfRoadLines expects.
    dashed.pen = 1;
    data.add(dashed);
    graphics::PolylineStyle dashBorder =
        testing::lineRecord(kDashBorder, kDashBorder, 30, colourOf(kDashBorder), 8);
    // Pen 2 dashes the border only: the line keeps its width of 8 while the outline width of the
    // built style becomes -1. Pen 0, used for kOutlined, gives a solid outline of width 2.
    dashBorder.outlinePen = 2;
    dashBorder.outline = graphics::WidthPair{1, 0, 1};
    dashBorder.outlineColour = 0xFF00FF00u;
    data.add(dashBorder);
    data.add(testing::lineRecord(kNarrow, kNarrow, 30, colourOf(kNarrow), 2));
    graphics::PolylineStyle minor = testing::lineRecord(kMinorRoad, kMinorRoad, 30, colourOf(7), 3);
    // Comes back as arrowColor of the queued segment. Its alpha must not be zero, or the line is
    // drawn without queueing any arrows.
    minor.c9 = kArrow;
    data.add(minor);
    // 278 to 287 have no style of their own.
    graphics::PolylineStyle overlay = testing::lineRecord(kOverlay, 277, 30, colourOf(11), 10);
    // This record covers types 272 to 277. Type 280 is looked up as 273 and so lands here too,
    // with width 10 and outline 2.
    overlay.outlinePen = 0;
    overlay.outline = graphics::WidthPair{2, 0, 1};
    overlay.outlineColour = 0xFF000080u;
    data.add(overlay);
    data.add(testing::lineRecord(kManeuver, kManeuver, 30, colourOf(12), 9));
    // The pixel factor of the skin. With 2 a line of width 10 is drawn 20 wide, and outlined lines
    // change from one painter call to two passes.
    data.general(Skin::kLogPixel, logPixel);
    return data;
}

// A view centred on the origin, where projected map units are map units.
MapViewport originView(float scale, std::int32_t tilt = 90) {
    MapViewport view;
    const testing::FixedUnits metric;
    view.setScreenRect(testing::SkinnedFrame::kSize, 2);
    view.setScale(testing::SkinnedFrame::kSize, metric, nullptr, scale);
    view.setCenter(nullptr, os::Point{0, 0});
    // 90 is the view from straight above and needs no call. Tests that ask for 25 assert that
    // tiltInUse has left 90 before they rely on tilted behaviour.
    if (tilt != 90) view.setTilt(testing::SkinnedFrame::kSize, tilt);
    return view;
}

// A frame of a coarse level (simple flat lines) or a detailed one.
constexpr float kCoarse = 8.0f;
// Both scales are needed for routing maps: at 3 they hand over their roads, while 8 lies beyond
// level 6, where they hand over none.
constexpr float kDetailed = 3.0f;

// Owns the skin and an open frame for one test. The constructor opens the frame untilted; a test
// that wants a tilt closes it and opens it again.
struct RoadFrame {
    explicit RoadFrame(std::uint32_t logPixel = 1, float scale = kCoarse)
        : data(roadSkin(logPixel)), frame(data) {
        frame.open(nullptr, originView(scale));
    }

    // A line of the frame's pool through the map points under the pixels.
    std::int32_t line(const std::vector<os::Point>& pixels, std::uint16_t type, std::uint8_t row = 0,
                      std::uint8_t flags = 0) {
        const auto n = static_cast<std::uint32_t>(pixels.size());
        // The record keeps this index and not a pointer, so the points are reached through data()
        // wherever they are needed.
        const std::int32_t first = FlatPointBuffer::append(n);
        for (std::uint32_t i = 0; i < n; ++i)
            FlatPointBuffer::data()[first + static_cast<std::int32_t>(i)] =
                frame.mapPoint(pixels[i].x, pixels[i].y);
        const std::int32_t r = PolylineRecordPool::instance().allocate();
        // Drawing uses a record up and leaves its count at 0, so each draw in these tests starts
        // from a new line.
        PolylineRecord& rec = PolylineRecordPool::instance().record(r);
        rec.points2d = first;
        rec.count = static_cast<std::int32_t>(n);
        rec.roadType = type;
        rec.row = row;
        rec.drawFlags = flags;
        // Set as the normal state of a line. In a tilted view buildRoadStyle gives extended butt
        // caps to a line without this bit.
        rec.secondFlags = PolylineRecord::kKeepEndCaps;
        return r;
    }

    // The colours of the wide lines drawn, in order.
    std::vector<std::uint32_t> polylineColours(const RecordingPainter& recorder) const {
        std::vector<std::uint32_t> out;
        // Takes Polyline calls only; outlined and dashed calls are other kinds and would be
        // missing. The order test therefore uses kLineA to kLineD, which draw exactly one such
        // call each, and tells them apart by colour.
        for (const RecordedCall& call : recorder.of(PainterCall::Polyline)) out.push_back(call.colour);
        return out;
    }

    // Must stay declared before frame: members are initialised in declaration order, and frame is
    // built from data.
    testing::SkinDataBuilder data;
    testing::SkinnedFrame frame;
};

TEST(MapRenderContextRoads, RowListsDrawDeepRowsFirstAndLongListsBySlope) {
    RoadFrame f;
    MapRenderContext& ctx = f.frame.ctx;
    RecordingPainter recorder(f.frame.painter);
    // Rows 1 and 13, then row 0 and row 14 (no row): these two go first.
    ctx.registerRoadPolyline({f.line({{20, 20}, {60, 20}}, kLineA, 1)});
    ctx.registerRoadPolyline({f.line({{20, 30}, {60, 30}}, kLineB, 13)});
    ctx.registerRoadPolyline({f.line({{20, 40}, {60, 40}}, kLineC, 0)});
    ctx.registerRoadPolyline({f.line({{20, 50}, {60, 50}}, kLineD, 14)});
    // Also draws the lists. The lines went in as A, B, C, D with rows 1, 13, 0 and 14, and come
    // out as C, D, B, A: the two without a row first, then row 13 before row 1.
    ctx.finishRowLists();
    EXPECT_EQ(f.polylineColours(recorder), (std::vector<std::uint32_t>{colourOf(kLineC), colourOf(kLineD),
                                                                       colourOf(kLineB), colourOf(kLineA)}));
    graphics::testing::saveForLooking(f.frame.painter, "road_row_lists");

    // Chord slopes 1, 0.2 and 0.5 in one row: drawn 0.2, 0.5, 1.  Two lines
    // keep the order they came in.
    struct Case {
        std::vector<std::uint16_t> types;
        std::vector<std::uint16_t> drawn;
    };
    // Rise over run of each chord: 40/40 = 1, 16/80 = 0.2 and 40/80 = 0.5.
    const std::vector<os::Point> chords[3] = {{{20, 20}, {60, 60}},
                                              {{20, 30}, {100, 46}},
                                              {{20, 40}, {100, 80}}};
    const std::uint16_t types[3] = {kLineA, kLineB, kLineC};
    // Sorting the two-line case by slope would give B before A, 0.2 against 1. Expecting A, B
    // shows that a list this short is left in the order of registration.
    for (const Case& c : {Case{{kLineA, kLineB, kLineC}, {kLineB, kLineC, kLineA}},
                          Case{{kLineA, kLineB}, {kLineA, kLineB}}}) {
        // Drops the calls of the previous drawing, which would otherwise stand in front of this
        // case's colours.
        recorder.calls.clear();
        for (std::size_t i = 0; i < c.types.size(); ++i)
            ctx.registerRoadPolyline({f.line(chords[i], types[i], 5)});
        ctx.drawRowLists();
        std::vector<std::uint32_t> expected;
        for (std::uint16_t t : c.drawn) expected.push_back(colourOf(t));
        EXPECT_EQ(f.polylineColours(recorder), expected) << c.types.size() << " lines";
    }
    // Drawing has to empty the lists, as a line left behind would be drawn again with the next
    // ones.
    for (const auto& list : ctx.roadState().rowLists) EXPECT_TRUE(list.isEmpty());
}

TEST(MapRenderContextRoads, StylesOfRoadLines) {
    RoadFrame flat(1, kDetailed);
    // The first fields after the name are put into the record; the fields from startCap on are
    // what the built style must hold.
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint8_t drawFlags;
        std::uint8_t secondFlags;
        std::uint8_t widthFactor;
        std::uint8_t startCap;
        std::uint8_t endCap;
        std::int32_t width;
        std::int32_t outlineWidth;
        std::int32_t heightOffset;
    };
    const std::int32_t halo = flat.frame.skin->haloWidth(flat.frame.ctx.view());
    // Lines narrower than 6 get wrapped caps, others round ones. A width factor of 3 makes the
    // line three halos wide, so the cap depends on the skin: a halo of 1 gives 3 and a wrapped
    // cap, a halo of 2 gives 6 and a round one.
    const std::uint8_t wideCap = 3 * halo < 6 ? PolylineStyle::kCapWrapped : PolylineStyle::kCapRound;
    // A maneuver arrow has different caps at its two ends, so drawing it reversed turns 1, 2 into
    // 2, 1; it is also the only kind here with a height offset. The overlay rows pass no end-cap
    // bit and still expect caps of 3, because this view is not tilted. A width of -1 stands for
    // dashes.
    const Case cases[] = {
        {"maneuver arrow", kManeuver, 0, 1, 0, 1, 2, 9, 0, 256},
        {"maneuver arrow reversed", kManeuver, PolylineRecord::kDrawnReversed, 1, 0, 2, 1, 9, 0, 256},
        {"overlay road", kOverlay, 0, 0, 0, 3, 3, 10, 2, 0},
        {"overlay 280 takes 273's style", 280, 0, 0, 0, 3, 3, 10, 2, 0},
        {"plain line", kLineA, 0, 1, 0, 3, 3, 8, 0, 0},
        {"narrow line", kNarrow, 0, 1, 0, 1, 1, 2, 0, 0},
        {"outlined line", kOutlined, 0, 1, 0, 3, 3, 10, 2, 0},
        {"dashed line", kDashed, 0, 1, 0, 1, 1, -1, 0, 0},
        {"dashed border", kDashBorder, 0, 1, 0, 3, 3, 8, -1, 0},
        {"width factor", kOutlined, 0, 1, 3, wideCap, wideCap, 3 * halo, 1, 0},
    };
    for (const Case& c : cases) {
        PolylineRecord line;
        line.roadType = c.type;
        line.drawFlags = c.drawFlags;
        line.secondFlags = c.secondFlags;
        line.widthFactor = c.widthFactor;
        PolylineStyle style;
        // With null as the second argument the caps are chosen from the type and width. It is an
        // ASSERT because the fields compared below mean nothing when no style was found.
        ASSERT_TRUE(flat.frame.ctx.buildRoadStyle(line, nullptr, style)) << c.name;
        EXPECT_EQ(style.startCap, c.startCap) << c.name;
        EXPECT_EQ(style.endCap, c.endCap) << c.name;
        EXPECT_EQ(style.width, c.width) << c.name;
        EXPECT_EQ(style.outlineWidth, c.outlineWidth) << c.name;
        EXPECT_EQ(style.heightOffset, c.heightOffset) << c.name;
        EXPECT_EQ(style.stipple, c.widthFactor) << c.name;
    }
    PolylineRecord line;
    line.roadType = kOutlined;
    PolylineStyle style;
    ASSERT_TRUE(flat.frame.ctx.buildRoadStyle(line, nullptr, style));
    EXPECT_EQ(style.outlineColor, 0xFF0000FFu);
    EXPECT_EQ(style.color, colourOf(kOutlined));
    // With a width factor the line pattern takes the outline colour.
    line.widthFactor = 2;
    ASSERT_TRUE(flat.frame.ctx.buildRoadStyle(line, nullptr, style));
    EXPECT_EQ(style.stippleColor, 0xFF0000FFu);
    // Type 274 is drawn reversed: its caps swap.
    line = PolylineRecord{};
    // 274 falls in the overlay record, so it has a style. The record does not carry kDrawnReversed
    // here: the type alone makes the pair of caps passed in come out the other way round.
    line.roadType = 274;
    const std::uint8_t caps[2] = {PolylineStyle::kCapWrapped, PolylineStyle::kCapRound};
    ASSERT_TRUE(flat.frame.ctx.buildRoadStyle(line, caps, style));
    EXPECT_EQ(style.startCap, PolylineStyle::kCapRound);
    EXPECT_EQ(style.endCap, PolylineStyle::kCapWrapped);
    // No style: nothing drawn.
    line.roadType = 40;
    // No record of roadSkin covers type 40. The false result is the only sign of this, so a caller
    // has to check it before using the style.
    EXPECT_FALSE(flat.frame.ctx.buildRoadStyle(line, nullptr, style));

    // In the tilted view the caps stay only where the end-cap bit is set.
    RoadFrame tilted(1, kDetailed);
    // The constructor has already opened this frame untilted, so it is closed first and opened
    // again with a tilt of 25.
    tilted.frame.close();
    tilted.frame.open(nullptr, originView(kDetailed, 25));
    ASSERT_NE(tilted.frame.ctx.view().tiltInUse, 90);
    for (std::uint8_t keep : {0, 1}) {
        line = PolylineRecord{};
        line.roadType = kLineA;
        line.secondFlags = keep;
        ASSERT_TRUE(tilted.frame.ctx.buildRoadStyle(line, nullptr, style));
        // kLineA is 8 wide and would have round caps; without the bit both ends fall back to
        // extended butts.
        EXPECT_EQ(style.startCap, keep ? PolylineStyle::kCapRound : PolylineStyle::kCapExtendedButt);
        EXPECT_EQ(style.endCap, style.startCap);
    }
}

TEST(MapRenderContextRoads, ShortLinesAndInvisibleArrowsQueueNothing) {
    RoadFrame f;
    MapRenderContext& ctx = f.frame.ctx;
    RecordingPainter recorder(f.frame.painter);
    PolylineStyle style;
    style.width = 3;
    style.color = 0xFF808080u;
    style.arrowColor = kArrow;
    // A single point makes no line: nothing reaches the painter, and no arrows are queued although
    // the arrow colour is visible and both anchors are given.
    ctx.drawPolylineWithStyle(f.line({{20, 20}}, kMinorRoad), style, kMinorRoad, true, {1, 1}, {2, 2});
    EXPECT_TRUE(recorder.of(PainterCall::Polyline).empty());
    EXPECT_TRUE(ctx.roadState().queuedSegments.isEmpty());

    // The same red, green and blue as kArrow but with alpha 0. The line is still drawn once, yet
    // no segment is queued and its anchors stay out of the index.
    style.arrowColor = 0x00102030u;
    ctx.drawPolylineWithStyle(f.line({{20, 20}, {80, 20}}, kMinorRoad), style, kMinorRoad, true, {1, 1},
                              {2, 2});
    EXPECT_EQ(recorder.of(PainterCall::Polyline).size(), 1u);
    EXPECT_TRUE(ctx.roadState().queuedSegments.isEmpty());
    EXPECT_FALSE(ctx.roadState().segmentStartIndex.contains({1, 1}));

    style.arrowColor = kArrow;
    const std::int32_t record = f.line({{20, 20}, {80, 20}}, kMinorRoad);
    ctx.drawPolylineWithStyle(record, style, kMinorRoad, true, {1, 1}, {2, 2});
    ASSERT_EQ(ctx.roadState().queuedSegments.size(), 1u);
    EXPECT_EQ(ctx.roadState().queuedSegments[0].count, 2);
    // The maps give positions in queuedSegments. This is the first segment queued, so both its
    // anchors lead to 0.
    EXPECT_EQ(ctx.roadState().segmentStartIndex.find({1, 1}), 0);
    EXPECT_EQ(ctx.roadState().segmentEndIndex.find({2, 2}), 0);
    // The record is used up; the queue keeps the points.
    EXPECT_EQ(PolylineRecordPool::instance().record(record).count, 0);
    // Drawing the queue must clear the anchor maps along with it, because their values are
    // positions in a queue that is now empty.
    ctx.drawQueuedRoadSegments(nullptr);
    EXPECT_TRUE(ctx.roadState().queuedSegments.isEmpty());
    EXPECT_FALSE(ctx.roadState().segmentStartIndex.contains({1, 1}));
}

TEST(MapRenderContextRoads, SimpleFlatLinesAtEachPixelFactor) {
    struct Case {
        const char* name;
        std::uint32_t logPixel;
        std::uint16_t type;
        std::vector<PainterCall::Kind> kinds;
        // Holds the widths of plain and outlined polylines only, so the purely dashed case expects
        // an empty list.
        std::vector<std::int32_t> widths;
    };
    using K = PainterCall::Kind;
    // With a pixel factor of 2 the outlined line is drawn twice: first 10 * 2 = 20 wide in the
    // outline colour, then narrower by the doubled outline of 2 on both sides, 20 - 2 * 4 = 12, in
    // its own colour. With a factor of 1 a single outlined call of width 10 does both.
    const Case cases[] = {
        {"outlined, one pass",
         1,
         kOutlined,
         {K::Mode, K::RoundCaps, K::OutlinedPolyline, K::RoundCaps, K::Mode},
         {10}},
        {"outlined, two passes",
         2,
         kOutlined,
         {K::Mode, K::RoundCaps, K::Mode, K::Polyline, K::Mode, K::Polyline, K::Mode, K::RoundCaps, K::Mode},
         {20, 12}},
        {"dashed", 1, kDashed, {K::Mode, K::DashedPolyline, K::Mode}, {}},
        {"dashed border",
         1,
         kDashBorder,
         {K::Mode, K::RoundCaps, K::Polyline, K::DashedPolyline, K::RoundCaps, K::Mode},
         {8}},
    };
    for (const Case& c : cases) {
        RoadFrame f(c.logPixel);
        RecordingPainter recorder(f.frame.painter);
        // Draws at once, past the row lists, so the recorder sees the calls of this line alone.
        f.frame.ctx.drawRoadPolyline({f.line({{20, 20}, {80, 20}, {80, 60}}, c.type)});
        std::vector<PainterCall::Kind> kinds;
        std::vector<std::int32_t> widths;
        for (const RecordedCall& call : recorder.calls) {
            // The meaning of a, b and c depends on the kind of call. For the two polyline kinds a
            // is the width, which is why the kind is tested before it is stored.
            kinds.push_back(call.kind);
            if (call.kind == K::Polyline || call.kind == K::OutlinedPolyline) widths.push_back(call.a);
        }
        // Turns the case name into a picture name without blanks or commas: "outlined, one pass"
        // becomes road_simple_flat_outlined__one_pass.
        std::string look = std::string("road_simple_flat_") + c.name;
        for (char& ch : look)
            if (ch == ' ' || ch == ',') ch = '_';
        graphics::testing::saveForLooking(f.frame.painter, look);
        EXPECT_EQ(kinds, c.kinds) << c.name;
        EXPECT_EQ(widths, c.widths) << c.name;
        // The second pass draws inside the first: the outline colour first.
        if (c.logPixel == 2) {
            const auto lines = recorder.of(K::Polyline);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].colour, 0xFF0000FFu);
            EXPECT_EQ(lines[1].colour, colourOf(kOutlined));
        }
        const auto dashes = recorder.of(K::DashedPolyline);
        if (!dashes.empty()) {
            EXPECT_EQ(dashes[0].a, 7);
            EXPECT_EQ(dashes[0].b, 6);
        }
    }
}

TEST(MapRenderContextRoads, WidthFactorLinesDrawWithTheLinePattern) {
    for (std::uint32_t logPixel : {1u, 2u}) {
        RoadFrame f(logPixel);
        RecordingPainter recorder(f.frame.painter);
        const std::int32_t record = f.line({{20, 20}, {80, 20}}, kOutlined);
        // Set in the pool after line() has filled the record, as line() takes no width factor. It
        // has to happen before drawing, which uses the record up.
        PolylineRecordPool::instance().record(record).widthFactor = 2;
        f.frame.ctx.drawRoadPolyline({record});
        const auto effects = recorder.of(PainterCall::LineEffect);
        // One call sets the pattern, with the width factor as its effect and the outline colour,
        // and a second one passes 0, so that the pattern does not carry over to later lines. The
        // pattern values b and c both depend on the pixel factor.
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_EQ(effects[0].a, 2);
        EXPECT_EQ(effects[0].colour, 0xFF0000FFu);
        EXPECT_EQ(effects[0].b, logPixel == 1 ? 0x3C0 : 0xFF800);
        EXPECT_EQ(effects[0].c, logPixel == 1 ? 16 : 32);
        EXPECT_EQ(effects[1].a, 0);
    }
}

TEST(MapRenderContextRoads, PixelFactorTwoWidensLinesAndTheirArrows) {
    RoadFrame f(2);
    RecordingPainter recorder(f.frame.painter);
    // The one-way flag is what gets the arrows queued. The row of 0 is passed only to reach the
    // flags argument.
    f.frame.ctx.drawRoadPolyline({f.line({{20, 20}, {80, 20}}, kMinorRoad, 0, PolylineRecord::kOneWayMarks)});
    const auto lines = recorder.of(PainterCall::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    // 3 wide in the skin times the pixel factor of 2. The arrows follow the widened line, so the
    // half width queued below is 6 / 2 = 3.
    EXPECT_EQ(lines[0].a, 6);
    const auto& queue = f.frame.ctx.roadState().queuedSegments;
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].halfWidth, 3);
    EXPECT_EQ(queue[0].arrowColor, kArrow);
    // Lines drawn here carry no ends to join by.
    EXPECT_EQ(f.frame.ctx.roadState().segmentStartIndex.size(), 0u);
}

TEST(MapRenderContextRoads, SideLinesAreDrawnAfterTheSectionsWithTheirAnchors) {
    RoadFrame f;
    MapRenderContext& ctx = f.frame.ctx;
    // The same object seen through the interface that map code uses. Allocating points and
    // queueing side lines go through it, drawing goes through the context.
    map::MapRenderContextSeam& asMap = ctx;
    RecordingPainter recorder(f.frame.painter);
    map::QueuedLine side;
    side.first = asMap.allocateRoadPoints(2);
    // A negative index means that no points were allocated; the writes below must not go ahead
    // with it.
    ASSERT_GE(side.first, 0);
    side.count = 2;
    side.typeCode = kMinorRoad;
    side.flags = map::QueuedLine::kOneWayOrSide;
    asMap.roadPoints(side.first)[0] = f.frame.mapPoint(20, 20);
    asMap.roadPoints(side.first)[1] = f.frame.mapPoint(90, 20);
    // Only the first anchor is real. A point of {0, 0} means that this end has nothing to join to.
    asMap.queueSideLine(side, os::Point{5, 5}, os::Point{0, 0});
    // Queueing alone must not draw, as side lines come after the sections. They appear only with
    // drawDeferredPolylines.
    EXPECT_TRUE(recorder.of(PainterCall::Polyline).empty());

    ctx.drawDeferredPolylines();
    const auto lines = recorder.of(PainterCall::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].a, 3);
    EXPECT_EQ(lines[0].colour, colourOf(7));
    // Narrow: wrapped caps, no round ends.
    EXPECT_TRUE(recorder.of(PainterCall::RoundCaps).empty());
    EXPECT_TRUE(ctx.roadState().deferredPolylines.isEmpty());
    // Its arrows wait in the queue, joinable by its first anchor.
    ASSERT_EQ(ctx.roadState().queuedSegments.size(), 1u);
    EXPECT_EQ(ctx.roadState().queuedSegments[0].start, (os::Point{5, 5}));
    EXPECT_EQ(ctx.roadState().segmentStartIndex.find({5, 5}), 0);
}

TEST(MapRenderContextRoads, QueuedSegmentEndsAreRegisteredWholeOrNotAtAll) {
    RoadFrame f;
    MapRenderContext& ctx = f.frame.ctx;
    // References to the live maps, so the checks at the end see the entries made by the calls in
    // between.
    const PointHashMap& starts = ctx.roadState().segmentStartIndex;
    const PointHashMap& ends = ctx.roadState().segmentEndIndex;
    ctx.registerSegmentEnds({10, 10}, {20, 20}, 0);
    // Its start is taken: neither end is entered.
    ctx.registerSegmentEnds({10, 10}, {30, 30}, 1);
    // Its end is taken.
    ctx.registerSegmentEnds({40, 40}, {20, 20}, 2);
    // One end alone.
    ctx.registerSegmentEnds({50, 50}, {0, 0}, 3);
    // Each end is judged by itself when the other is {0, 0}: the call before enters a start only,
    // this one an end only.
    ctx.registerSegmentEnds({0, 0}, {60, 60}, 4);
    EXPECT_EQ(starts.find({10, 10}), 0);
    EXPECT_EQ(ends.find({20, 20}), 0);
    // find gives -1 for a point that is not entered. {30, 30} was free, but it came with a start
    // already taken by piece 0, so the whole piece was turned away.
    EXPECT_EQ(ends.find({30, 30}), -1);
    EXPECT_EQ(starts.find({40, 40}), -1);
    EXPECT_EQ(starts.find({50, 50}), 3);
    EXPECT_EQ(ends.find({60, 60}), 4);
    // {0, 0} marks an end without an anchor. If it were entered, pieces that have nothing to do
    // with each other would be joined there.
    EXPECT_FALSE(starts.contains({0, 0}));
    EXPECT_FALSE(ends.contains({0, 0}));
}

// Two minor-road pieces queued with their ends, the second turning by the
// angle at the joint.
struct TurnCase {
    const char* name;
    os::Point turn;
    // The number of pieces expected in the chain: 2 when the turn is gentle enough to join, 1 when
    // the first piece stays alone.
    std::uint32_t chained;
};

TEST(MapRenderContextRoads, QueuedPiecesJoinIntoChevronChainsAtGentleTurns) {
    const TurnCase cases[] = {
        // cos 10 and sin 10 degrees, times 1000.
        {"10 degrees", {985, 174}, 2},
        {"50 degrees", {643, 766}, 1},
    };
    for (const TurnCase& c : cases) {
        RoadFrame f;
        MapRenderContext& ctx = f.frame.ctx;
        const std::int32_t first = FlatPointBuffer::append(4);
        os::Point* p = FlatPointBuffer::data() + first;
        p[0] = {0, 0};
        p[1] = {1000, 0};
        p[2] = {1000, 0};
        // The joint lies at {1000, 0} and the second piece leaves it along the turn vector, so for
        // 10 degrees it ends at {1985, 174}.
        p[3] = {1000 + c.turn.x, c.turn.y};
        QueuedArrowSegment a;
        a.flatIndex = first;
        a.count = 2;
        a.roadType = kMinorRoad;
        a.start = {5, 5};
        a.end = {7, 7};
        QueuedArrowSegment b = a;
        b.flatIndex = first + 2;
        b.start = {7, 7};
        b.end = {9, 9};
        // The later piece first: the chain grows backwards from it.
        ASSERT_TRUE(ctx.roadState().queuedSegments.pushBack(b));
        ASSERT_TRUE(ctx.roadState().queuedSegments.pushBack(a));
        // The index has to match the order of the pushes above: b sits at 0 and a at 1.
        ctx.registerSegmentEnds(b.start, b.end, 0);
        ctx.registerSegmentEnds(a.start, a.end, 1);

        // Starts from b, whose start {7, 7} is the registered end of a. At 10 degrees a is taken
        // in ahead of it and becomes chain[0]; at 50 degrees the search stops at the joint.
        ASSERT_TRUE(ctx.collectQueuedChain(0)) << c.name;
        ASSERT_EQ(ctx.roadState().chain.size(), c.chained) << c.name;
        EXPECT_EQ(ctx.roadState().chain[0].flatIndex, c.chained == 2 ? first : first + 2) << c.name;
        ctx.mergeQueuedChain();
        const auto& merged = ctx.roadState().chainPoints;
        if (c.chained == 2) {
            // Two pieces of two points give three, because the shared joint {1000, 0} is kept only
            // once.
            ASSERT_EQ(merged.size(), 3u);
            EXPECT_EQ(merged[0], (os::Point{0, 0}));
            EXPECT_EQ(merged[1], (os::Point{1000, 0}));
            EXPECT_EQ(merged[2], (os::Point{1000 + c.turn.x, c.turn.y}));
            // Piece 1 already went into the first chain. The refusal keeps its arrows from being
            // drawn a second time when the queue is walked.
            EXPECT_FALSE(ctx.collectQueuedChain(1));
        } else {
            EXPECT_EQ(merged.size(), 2u);
            // The sharp turn left piece 1 unused, so it can still start a chain, which replaces
            // the former one and holds that piece alone.
            EXPECT_TRUE(ctx.collectQueuedChain(1));
            EXPECT_EQ(ctx.roadState().chain.size(), 1u);
        }
    }
}

TEST(MapRenderContextRoads, JoinedPiecesMeetAtTheirCrossingOrHalfWay) {
    RoadFrame f;
    MapRenderContext& ctx = f.frame.ctx;
    const std::int32_t first = FlatPointBuffer::append(4);
    os::Point* p = FlatPointBuffer::data() + first;
    // The second piece starts a little off the first one's end.
    p[0] = {0, 0};
    p[1] = {1000, 0};
    p[2] = {1010, 20};
    p[3] = {2000, 100};
    QueuedArrowSegment a;
    a.flatIndex = first;
    a.count = 2;
    a.roadType = kMinorRoad;
    a.end = {7, 7};
    QueuedArrowSegment b = a;
    b.flatIndex = first + 2;
    b.start = {7, 7};
    // b was copied from a, so both anchors have to be set again. {0, 0} leaves its far end open.
    b.end = {0, 0};
    ASSERT_TRUE(ctx.roadState().queuedSegments.pushBack(a));
    ASSERT_TRUE(ctx.roadState().queuedSegments.pushBack(b));
    ctx.registerSegmentEnds(a.start, a.end, 0);
    ctx.registerSegmentEnds(b.start, b.end, 1);
    // This time the chain grows forwards, from a to the piece that starts at its end anchor. The
    // turn is under 5 degrees (80 up over 990 along), so the two join.
    ASSERT_TRUE(ctx.collectQueuedChain(0));
    ASSERT_EQ(ctx.roadState().chain.size(), 2u);
    ctx.mergeQueuedChain();
    const auto& merged = ctx.roadState().chainPoints;
    ASSERT_EQ(merged.size(), 3u);
    // Carried on backwards, the second piece would meet the first one's line at about x = 762,
    // well before the joint. That crossing is not used; the pieces meet half way between {1000, 0}
    // and {1010, 20}.
    EXPECT_EQ(merged[1], (os::Point{1005, 10}));
}

// A line with heights of the frame's pool, in map units.
std::int32_t raisedLine(const std::vector<os::Point3>& points, std::uint16_t type) {
    const auto n = static_cast<std::uint32_t>(points.size());
    const std::int32_t first = PointBuffer::append(n);
    std::copy(points.begin(), points.end(), PointBuffer::data() + first);
    const std::int32_t r = PolylineRecordPool::instance().allocate();
    PolylineRecord& line = PolylineRecordPool::instance().record(r);
    line.points3d = first;
    line.count = static_cast<std::int32_t>(n);
    line.roadType = type;
    // Starts with the caps kept, so that a cleared bit afterwards can only come from the levels
    // being compared.
    line.secondFlags = PolylineRecord::kKeepEndCaps;
    return r;
}

TEST(MapRenderContextRoads, EndCapsGoWhereLevelsMeetInTheTiltedView) {
    struct Case {
        const char* name;
        std::int32_t rampEnd;
        bool groundKeepsCaps;
    };
    // A ground road and a ramp leaving its end: the ramp loses its caps
    // there; next to a tunnel both do.
    for (const Case& c : {Case{"bridge ramp", 512, true}, Case{"tunnel ramp", -512, false}}) {
        RoadFrame f(1, kDetailed);
        f.frame.close();
        f.frame.open(nullptr, originView(kDetailed, 25));
        MapRenderContext& ctx = f.frame.ctx;
        ASSERT_NE(ctx.view().tiltInUse, 90);
        const std::int32_t ground = raisedLine({{-1000, 0, 0}, {0, 0, 0}}, kLineA);
        const std::int32_t ramp = raisedLine({{0, 0, 0}, {1000, 0, c.rampEnd}}, kLineB);
        // It climbs to 512 like the bridge ramp but shares no end point with another road. This
        // shows that height alone does not cost a line its caps.
        const std::int32_t apart = raisedLine({{0, 500, 0}, {1000, 500, 512}}, kLineC);
        for (std::int32_t r : {ground, ramp, apart}) ctx.registerRoadPolyline({r});
        // The caps are settled here and not at registration, since a line's neighbours are known
        // only once all of them are in the lists.
        ctx.finishRowLists();
        const auto keeps = [](std::int32_t r) {
            return (PolylineRecordPool::instance().record(r).secondFlags & PolylineRecord::kKeepEndCaps) != 0;
        };
        EXPECT_EQ(keeps(ground), c.groundKeepsCaps) << c.name;
        EXPECT_FALSE(keeps(ramp)) << c.name;
        // Alone at its ends: caps kept.
        EXPECT_TRUE(keeps(apart)) << c.name;
    }
}

// Two roads near the origin, 100 grid units (128 map units each) long: a
// two-way road rising to a node raised by 4, and a one-way road.
map::writer::RoutingMapDescription twoRoadMap() {
    namespace w = map::writer;
    w::RoutingMapDescription d = map::testing::smallRoutingMap();
    w::RoadNetwork n;
    n.graph = map::testing::routingGraph(27);
    n.graph.language = d.graph.language;
    // With 24 bits the coordinates are shifted left by 7, which gives the 128 map units for each
    // grid unit.
    n.graph.coordinateBits = 24;
    n.textIdWidth = 1;
    n.nodes = {{0, 0, 0}, {100, 0, 4}, {0, 10, 0}, {100, 10, 0}};
    w::RoadNetworkEdge rising;
    rising.from = 0;
    rising.to = 1;
    rising.forward = rising.backward = true;
    rising.length = 100;
    // Copied for its length of 100; the nodes and the closed backward direction are then its own.
    w::RoadNetworkEdge oneWay = rising;
    oneWay.from = 2;
    oneWay.to = 3;
    oneWay.backward = false;
    // The order matters: the arrow test below takes edge 1 as its one-way road.
    n.edges = {rising, oneWay};
    d.network = n;
    return d;
}

TEST(MapRenderContextRoads, RoutingMapsHandEachEdgeToTheRowLists) {
    std::unique_ptr<map::Map> opened;
    {
        // The index has to exist while the map is opened. The block ends its life before any
        // drawing, and the map is used without it afterwards.
        map::testing::ScopedTestRoadSpatialIndex index;
        opened = map::testing::openRoutingMap(map::writer::writeRoutingMap(twoRoadMap()).bytes, 0x01);
    }
    ASSERT_TRUE(opened);
    // The cast to a reference throws if another kind of map was opened, so the test fails here
    // instead of going on with a wrong type.
    auto& routing = dynamic_cast<map::RoutingVectorMap&>(*opened);
    for (float scale : {kDetailed, kCoarse}) {
        RoadFrame f(1, scale);
        f.frame.ctx.setStage(1);
        routing.draw(f.frame.ctx, nullptr);
        const auto& list = f.frame.ctx.roadState().rowLists[0];
        if (scale == kCoarse) {
            // Beyond level 6 routing maps draw no roads.
            EXPECT_TRUE(list.isEmpty());
            continue;
        }
        // Each edge once, in its stored direction, with its heights.
        ASSERT_EQ(list.size(), 2u);
        bool raised = false;
        for (const PolylineHandle& ref : list) {
            const PolylineRecord& line = PolylineRecordPool::instance().record(ref.record);
            // Roads from routing maps carry heights, so only the 3D index is set; -1 marks the
            // unused flat one.
            EXPECT_EQ(line.points2d, -1);
            ASSERT_GE(line.points3d, 0);
            EXPECT_GE(line.count, 2);
            // The graph's 24 coordinate bits: 7 bits of shift.
            EXPECT_EQ(line.drawFlags & PolylineRecord::kShiftMask, 7);
            // Looks at the last point only. The road from node 0 to node 1 ends at the node raised
            // by 4, so a height above 0 there also shows that its points run in the stored
            // direction.
            if (PointBuffer::data()[line.points3d + line.count - 1].z > 0) raised = true;
        }
        EXPECT_TRUE(raised);
        // These lists are filled but not drawn in this test, so they are emptied by hand before
        // the frame goes away.
        f.frame.ctx.resetRowLists();
    }
}

// The one-way roads of a routing map carry their arrows, pointing the way
// they may be driven: one passable along its stored direction, one only
// against it; the two-way road gets none.
TEST(MapRenderContextRoads, RoutingMapsMarkOneWayRoadsForTheirArrows) {
    map::writer::RoutingMapDescription d = twoRoadMap();
    d.network->nodes.push_back({0, 20, 0});
    d.network->nodes.push_back({100, 20, 0});
    // Starts as a copy of the one-way edge and then swaps the open direction. Its nodes, 4 and 5,
    // are the two just added, which still run from x = 0 to x = 100.
    map::writer::RoadNetworkEdge against = d.network->edges.at(1);
    against.from = 4;
    against.to = 5;
    against.forward = false;
    against.backward = true;
    d.network->edges.push_back(against);
    std::unique_ptr<map::Map> opened;
    {
        map::testing::ScopedTestRoadSpatialIndex index;
        opened = map::testing::openRoutingMap(map::writer::writeRoutingMap(d).bytes, 0x01);
    }
    ASSERT_TRUE(opened);
    auto& routing = dynamic_cast<map::RoutingVectorMap&>(*opened);
    RoadFrame f(1, kDetailed);
    f.frame.ctx.setStage(1);
    routing.draw(f.frame.ctx, nullptr);
    const auto& list = f.frame.ctx.roadState().rowLists[0];
    ASSERT_EQ(list.size(), 3u);
    struct Seen {
        bool marked;
        bool eastwards;
    };
    // By the road's northing: 0 two-way, 10 along its nodes, 20 against.
    std::map<std::int32_t, Seen> seen;
    const std::int32_t shift = 7;
    for (const PolylineHandle& ref : list) {
        const PolylineRecord& line = PolylineRecordPool::instance().record(ref.record);
        ASSERT_GE(line.points3d, 0);
        ASSERT_GE(line.count, 2);
        const os::Point3 first = PointBuffer::data()[line.points3d];
        const os::Point3 last = PointBuffer::data()[line.points3d + line.count - 1];
        // Undoes the coordinate shift to get the grid row back: a road at y = 10 is stored as 10 *
        // 128 = 1280, and 1280 >> 7 is 10. The direction is read from the order of the points,
        // because the arrows follow it.
        seen[first.y >> shift] = Seen{(line.drawFlags & PolylineRecord::kOneWayMarks) != 0, last.x > first.x};
    }
    // Three different keys prove that each road was seen. Without this check the lookups below
    // would quietly create entries for missing ones.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].marked);
    EXPECT_TRUE(seen[10].marked);
    EXPECT_TRUE(seen[10].eastwards);
    EXPECT_TRUE(seen[20].marked);
    // The nodes run east, but the road may only be driven back along them, so its points have to
    // be handed over in reverse order for the arrows to point west.
    EXPECT_FALSE(seen[20].eastwards);
    f.frame.ctx.resetRowLists();
}

}  // namespace
}  // namespace render
