#include "map/atlas/AtlasDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/Sanitizers.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/indexes/ObjectSelection.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/CellGridContext.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/TestMap.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/RoutingMapWriter.h"
#include "mapwriter/SmallMapWriter.h"

#ifdef ORVALIS_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace map {
namespace {

namespace w = map::writer;
using Bytes = std::vector<std::uint8_t>;
using Drawn = testing::CellGridContext::Drawn;

// The test view: a 64 x 32 pixel screen at 100 map units a pixel, its top
// left at map point (0, 0).  With the margin of a 32-pixel cell on each side
// the selection works on a grid of 4 x 3 cells, cell (c, r) spanning map x
// from 3200 c - 3200 and map y from 3200 r - 3200, 3200 units each way.
constexpr std::int32_t kCell = 3200;
constexpr std::int32_t kViewLevel = 20;

os::Rect cells(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1) {
    return os::Rect(kCell * c0 - kCell, kCell * r0 - kCell, kCell * (c1 + 1) - kCell - 1,
                    kCell * (r1 + 1) - kCell - 1);
}
const os::Rect kEverywhere(-100000, -100000, 100000, 100000);

// Level ranges that give the view's level (20) these priorities.
struct Levels {
    std::uint8_t a, b;
};
constexpr Levels kPriority0{22, 10};
constexpr Levels kPriority2{19, 10};
constexpr Levels kPriority4{18, 10};

struct GridMap {
    GridMap(const os::Rect& b, Levels l = kPriority0, std::uint32_t s = 0, std::uint8_t f = 0,
            std::uint8_t p = 0, std::vector<w::IndexPoint> o = {})
        : bounds(b), levels(l), stamp(s), flags(f), precision(p), outline(std::move(o)) {}
    os::Rect bounds;
    Levels levels = kPriority0;
    std::uint32_t stamp = 0;  // 0: one of its own
    std::uint8_t flags = 0;
    std::uint8_t precision = 0;
    std::vector<w::IndexPoint> outline;
    // A point map in place of the road map.
    bool points = false;
};

// A map that opens whole and draws in every view, with the stamp written
// into its header: a road map (the point maps of the first vector layout
// draw in 3D only).  What the atlas makes of it is the index entry's to say.
Bytes mapWithStamp(std::uint32_t stamp) {
    static const Bytes base = w::writeRoutingMap(testing::borderNodeMap(0)).bytes;
    Bytes bytes = base;
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(stamp >> (8 * i));
    return bytes;
}

// The classic map of a small town: a point map.
Bytes pointMapWithStamp(std::uint32_t stamp) {
    w::SmallMapDescription d;
    d.country = u"Freedonia";
    d.cities = {u"Springfield"};
    Bytes bytes = w::writeSmallMap(d).file.bytes;
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(stamp >> (8 * i));
    return bytes;
}

class AtlasDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerVectorMapClasses();
        registerAtlasClass();
    }

    // Writes map i as "m<i>.ym2" into the folder, of stamp 0x5100 + i unless
    // it has one, and returns the index that lists them.
    w::AtlasIndexDescription indexOf(const std::string& folder, const std::vector<GridMap>& maps) {
        w::AtlasIndexDescription d;
        d.tableA = {{1033}, {{{1033, u"a"}}}};
        d.languageTable = {{}, 1, {0xFFFF}, {{}}};
        for (std::size_t i = 0; i < maps.size(); ++i) {
            const GridMap& m = maps[i];
            const std::uint32_t stamp = m.stamp != 0 ? m.stamp : 0x5100 + static_cast<std::uint32_t>(i);
            const std::string name = "m" + std::to_string(i) + ".ym2";
            const Bytes bytes = m.points ? pointMapWithStamp(stamp) : mapWithStamp(stamp);
            testing::putFile(root_, folder + "/" + name, bytes);
            d.files.push_back(testing::datedFileRecord(name, bytes.size(), stamp));
            w::IndexMapEntry e = testing::datedMapEntry(name, stamp);
            // The index keeps bounds at twice the resolution.
            e.x0 = m.bounds.x0 * 2;
            e.y0 = m.bounds.y0 * 2;
            e.x1 = m.bounds.x1 * 2;
            e.y1 = m.bounds.y1 * 2;
            e.levelA = m.levels.a;
            e.levelB = m.levels.b;
            e.entryFlags = m.flags;
            e.precision = m.precision;
            if (!m.outline.empty()) e.outline = w::IndexOutline{{m.outline}, {}, {}, {}, {}, {}};
            d.entries.push_back(e);
        }
        return d;
    }

    std::unique_ptr<Atlas> atlasOf(const std::string& folder, const std::vector<GridMap>& maps) {
        const w::AtlasIndexDescription d = indexOf(folder, maps);
        testing::putFile(root_, folder + "/Index.yti", w::writeAtlasIndex(d).bytes);
        MapFileLocation location;
        location.path = testing::asciiText("\\" + folder + "\\Index.yti");
        Map* map = Map::open(location, 0, 1033, nullptr);
        auto* atlas = dynamic_cast<Atlas*>(map);
        if (map && !atlas) delete map;
        return std::unique_ptr<Atlas>(atlas);
    }

    static testing::CellGridContext view() {
        testing::CellGridContext context;
        context.levelValue = kViewLevel;
        context.view.level = 8;
        return context;
    }

    os::testing::TempDeviceRoot root_;
};

std::uint32_t cellAt(const graphics::Painter& grid, std::int32_t x, std::int32_t y) {
    return reinterpret_cast<const std::uint32_t*>(grid.target->row(y))[x];
}
std::uint32_t mapInCell(const graphics::Painter& grid, std::int32_t x, std::int32_t y) {
    return cellAt(grid, x, y) >> 16;
}

// The coverage grid drawn large, a colour for each map and grey for empty
// cells, for a person to look at.
void saveLook(const graphics::Painter& grid, const std::string& name) {
    static const graphics::Color colours[] = {0xFF3050E0u, 0xFF40B040u, 0xFFE06030u, 0xFF20C0E0u,
                                              0xFFC040C0u};
    constexpr std::int32_t kScale = 40;
    graphics::Painter look(graphics::Argb32, grid.width() * kScale, grid.height() * kScale);
    for (std::int32_t y = 0; y < grid.height(); ++y) {
        for (std::int32_t x = 0; x < grid.width(); ++x) {
            const std::uint32_t map = mapInCell(grid, x, y);
            const graphics::Color c = map == 0xFFFF ? 0xFF808080u : colours[map % 5];
            look.fillRect(os::Rect(x * kScale + 1, y * kScale + 1, (x + 1) * kScale - 1,
                                   (y + 1) * kScale - 1),
                          c);
        }
    }
    EXPECT_FALSE(graphics::testing::saveForLooking(look, name).empty());
}

TEST_F(AtlasDrawingTest, SelectionOnAFourByThreeGrid) {
    struct Case {
        const char* name;
        std::vector<GridMap> maps;
        // In drawing order.
        std::vector<std::uint32_t> drawn;
        // Map of each cell, row by row; 0xFFFF empty.
        std::vector<std::uint32_t> grid;
    };
    constexpr std::uint32_t E = 0xFFFF;
    const std::vector<Case> cases = {
        {"a coarser map fills the three cells the better one leaves",
         {{cells(0, 0, 2, 2)}, {kEverywhere, kPriority2}},
         {1, 0},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"the best maps leave two cells: no coarser map is looked at",
         {{cells(0, 0, 3, 1)}, {cells(0, 2, 1, 2)}, {kEverywhere, kPriority2}},
         {0, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, E, E}},
        {"two entries of one stamp are one map",
         {{cells(0, 0, 1, 2), kPriority0, 0x77}, {cells(2, 0, 3, 2), kPriority0, 0x77}},
         {0},
         {0, 0, E, E, 0, 0, E, E, 0, 0, E, E}},
        {"a coarser map that mostly repeats covered cells is undone",
         {{cells(0, 0, 2, 2)}, {cells(0, 0, 3, 0), kPriority2}},
         {0},
         {0, 0, 0, E, 0, 0, 0, E, 0, 0, 0, E}},
        // Saved as the look: maps 0 and 1 and three empty cells.
        {"a coarser map that adds a third of what it repeats is kept",
         {{cells(0, 0, 1, 2)}, {cells(1, 0, 3, 0), kPriority4}},
         {1, 0},
         {0, 1, 1, 1, 0, 0, E, E, 0, 0, E, E}},
        {"a map narrower and lower than half a cell is never drawn",
         {{os::Rect(100, 100, 1099, 1099)}, {os::Rect(4500, -3200, 5499, 6399)}},
         {1},
         {E, E, 1, E, E, E, 1, E, E, E, 1, E}},
        {"a map of entry flag bit 6, or finer than the view, or an overlay outside 3D, is not drawn",
         {{kEverywhere, kPriority0, 0, 0x40}, {kEverywhere, {30, 21}}, {kEverywhere, kPriority0, 0, 0x04}},
         {},
         {E, E, E, E, E, E, E, E, E, E, E, E}},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto atlas = atlasOf("g" + std::to_string(folder++), c.maps);
        ASSERT_TRUE(atlas);
        testing::CellGridContext context = view();
        atlas->selectMaps(context);
        EXPECT_EQ(atlas->lastDrawList(), c.drawn);
        const graphics::Painter* grid = atlas->coverageGrid();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->width(), 4);
        ASSERT_EQ(grid->height(), 3);
        std::vector<std::uint32_t> seen;
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t x = 0; x < 4; ++x) seen.push_back(mapInCell(*grid, x, y));
        }
        EXPECT_EQ(seen, c.grid);
        // The margin is the selection's own: the view is as it was.
        EXPECT_EQ(context.screenSize(), (os::Point{64, 32}));
        if (folder == 5) saveLook(*grid, "atlas_selection");
    }
}

TEST_F(AtlasDrawingTest, RowsAboveTheHorizonOfATiltedViewDoNotCount) {
    // A 3D view of the 4 x 3 grid tilted with its horizon 40 pixels down:
    // row 0 is sky.  Map 0 shows only there; map 1 covers rows 1 and 2,
    // which leaves no cell for the coarser map 2.  Straight down, row 0
    // counts again.
    auto atlas = atlasOf("t", {{cells(0, 0, 3, 0)}, {cells(0, 1, 3, 2)}, {kEverywhere, kPriority2}});
    ASSERT_TRUE(atlas);
    struct Case {
        std::int32_t tilt;
        std::vector<std::uint32_t> drawn;
    };
    for (const Case& c : {Case{60, {1}}, Case{90, {0, 1}}}) {
        SCOPED_TRACE(c.tilt);
        testing::CellGridContext context = view();
        context.threeD = true;
        context.horizon = 40;
        context.view.tiltValue = c.tilt;
        context.show(os::Point{-3200, -3200}, 100, os::Point{128, 96});
        atlas->selectMaps(context);
        EXPECT_EQ(atlas->lastDrawList(), c.drawn);
    }
}

TEST_F(AtlasDrawingTest, AnIndexOutOfDateLeavesTheFrameAsItWas) {
    auto atlas = atlasOf("x", {{cells(0, 0, 1, 2)}});
    ASSERT_TRUE(atlas);
    // The map changed after the index was written.
    testing::putFile(root_, "x/m0.ym2", mapWithStamp(0x9999));
    testing::CellGridContext context = view();
    EXPECT_THROW(atlas->draw(context, 0), IndexOutOfDateException);
    EXPECT_EQ(context.screenSize(), (os::Point{64, 32}));
    EXPECT_EQ(context.painter(), nullptr);
    EXPECT_TRUE(context.drawn.empty());
}

TEST_F(AtlasDrawingTest, PrioritiesFollowTheLevelRanges) {
    // The view's level is 20.
    struct Case {
        Levels levels;
        std::uint8_t flags;
        std::int8_t priority;
        std::uint8_t drawn;
    };
    const std::vector<Case> cases = {
        {{22, 10}, 0x00, 0, 1},  {{20, 20}, 0x00, 0, 1},   {{19, 10}, 0x00, 2, 1},   {{19, 10}, 0x80, 3, 1},
        {{15, 10}, 0x80, 11, 1}, {{30, 21}, 0x00, 127, 0}, {{22, 10}, 0x02, 127, 0}, {{22, 10}, 0x40, 127, 0},
    };
    std::vector<GridMap> maps;
    for (const Case& c : cases) maps.emplace_back(kEverywhere, c.levels, 0, c.flags);
    auto atlas = atlasOf("p", maps);
    ASSERT_TRUE(atlas);
    testing::CellGridContext context = view();
    // Before a frame no map has a record.
    for (std::uint32_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(atlas->drawRecord(n).priority, 127);
    }
    atlas->selectMaps(context);
    for (std::uint32_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        const AtlasDrawRecord& r = atlas->drawRecord(n);
        if (cases[n].priority == 0) {
            EXPECT_EQ(r.priority, 0);
            EXPECT_EQ(r.drawn, 1);
        } else {
            // Every map covers the whole view: the better maps leave no cell
            // to a coarser one, which loses its priority.
            EXPECT_EQ(r.priority, 127);
        }
    }
    // Alone with the view, each keeps what its levels give it.
    for (std::uint32_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        auto one = atlasOf("p" + std::to_string(n), {{kEverywhere, cases[n].levels, 0, cases[n].flags}});
        ASSERT_TRUE(one);
        testing::CellGridContext alone = view();
        one->selectMaps(alone);
        EXPECT_EQ(one->drawRecord(0).priority, cases[n].priority);
        EXPECT_EQ(one->drawRecord(0).drawn, cases[n].drawn);
    }
}

TEST_F(AtlasDrawingTest, DrawsCoarseLevelsFirstInTwoPasses) {
    auto atlas = atlasOf("d", {{cells(0, 0, 1, 2)}, {kEverywhere, kPriority2}});
    ASSERT_TRUE(atlas);
    testing::CellGridContext context = view();
    atlas->draw(context, 0);
    const std::vector<Drawn> expected = {{1, 2, false, false, false},
                                         {1, 1, false, false, false},
                                         // The level flush between the coarse map and the finer one.
                                         {-1, 1, false, false, false},
                                         {0, 2, false, false, false},
                                         {0, 1, false, false, false}};
    EXPECT_EQ(context.drawn, expected);
    EXPECT_EQ(context.highestLevel, 22);
    // Drawn maps are kept until the next frame; a map of entry flags 1 and 2
    // clear is the base map.
    EXPECT_TRUE(atlas->mapState(0).held());
    EXPECT_TRUE(atlas->mapState(1).held());
    EXPECT_EQ(Atlas::heldMapCount(), 2u);
    ASSERT_NE(atlas->baseMap(), nullptr);
}

class AllTypes final : public ObjectSelection {
public:
    bool isAll() const override { return true; }
    bool firstRange(ObjectKey&, ObjectKey&) override { return false; }
    bool nextRange(ObjectKey&, ObjectKey&) override { return false; }
};

TEST_F(AtlasDrawingTest, In3DACoarseMapShowsOnlyWhereFinerMapsLeaveCells) {
    // Map 2 is an overlay (entry flag bit 2) over map 0, which the 3D view's
    // type selection lets in; it draws after the maps of its level.  Map 1
    // fills the right half, under a mask of the cells of maps 0 and 2.
    auto atlas =
        atlasOf("3",
                {{cells(0, 0, 1, 2)}, {kEverywhere, kPriority2}, {cells(0, 0, 1, 2), kPriority0, 0, 0x04}});
    ASSERT_TRUE(atlas);
    AllTypes all;
    testing::CellGridContext context = view();
    context.threeD = true;
    context.selection = &all;
    // No margin in 3D: this screen is the 4 x 3 grid itself.
    context.show(os::Point{-3200, -3200}, 100, os::Point{128, 96});
    atlas->draw(context, 0);
    EXPECT_EQ(atlas->lastDrawList(), (std::vector<std::uint32_t>{1, 0, 2}));
    const std::vector<Drawn> expected = {{1, 1, false, false, true},
                                         {0, 1, false, false, false},
                                         {2, 1, false, false, false}};
    EXPECT_EQ(context.drawn, expected);
    // Without the selection the overlay stays out.
    testing::CellGridContext plain = view();
    atlas->draw(plain, 0);
    EXPECT_EQ(atlas->lastDrawList(), (std::vector<std::uint32_t>{1, 0}));
}

// A point map (the first vector layout keeps out of the atlas's layer pass)
// draws in 3D only, whatever its entry says; the map beside it draws in
// every view.
TEST_F(AtlasDrawingTest, PointMapsDrawIn3DOnly) {
    std::vector<GridMap> maps = {{cells(0, 0, 1, 2)}, {cells(2, 0, 3, 2)}};
    maps[0].points = true;
    auto atlas = atlasOf("pm", maps);
    ASSERT_TRUE(atlas);
    for (const bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3D" : "top-down");
        testing::CellGridContext context = view();
        if (threeD) {
            context.threeD = true;
            context.show(os::Point{-3200, -3200}, 100, os::Point{128, 96});
        }
        atlas->draw(context, 0);
        EXPECT_EQ(atlas->lastDrawList(), (std::vector<std::uint32_t>{0, 1}));
        std::vector<std::int32_t> drawn;
        for (const Drawn& d : context.drawn)
            if (d.map >= 0 && std::find(drawn.begin(), drawn.end(), d.map) == drawn.end())
                drawn.push_back(d.map);
        EXPECT_EQ(drawn, threeD ? (std::vector<std::int32_t>{0, 1}) : (std::vector<std::int32_t>{1}));
    }
}

TEST_F(AtlasDrawingTest, RoutingMapsDrawAsDetailMapsAtFineLevels) {
    // View level 26 at scale level 3: the fine-level mode.  Map 0 covers the
    // left half at priority 0, map 2 the right half at priority 4, and the
    // routing map 1 (entry flags 0 and 1) lies above its level range by 2:
    // detail 4.
    struct Case {
        const char* name;
        std::vector<w::IndexPoint> outline;
        std::vector<std::uint32_t> drawn;
        std::vector<Drawn> passes;
    };
    const std::vector<Case> cases = {
        {"its outline covers six cells",
         {{-3200, -3200}, {3200, -3200}, {3200, 6400}, {-3200, 6400}},
         {2, 1, 0},
         {{2, 2, false, false, false},
          {2, 1, true, false, false},
          // Clipped to the coarser map under it.
          {1, 1, false, true, false},
          {-1, 1, false, false, false},
          {0, 2, false, false, false},
          {0, 1, false, false, false}}},
        {"its outline covers two cells: it adds nothing",
         {{-3200, -3200}, {3200, -3200}, {3200, 0}, {-3200, 0}},
         {2, 0},
         {{2, 2, false, false, false},
          {2, 1, false, false, false},
          {-1, 1, false, false, false},
          {0, 2, false, false, false},
          {0, 1, false, false, false}}},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto atlas = atlasOf("r" + std::to_string(folder++), {{cells(0, 0, 1, 2), {27, 10}},
                                                              {kEverywhere, {24, 20}, 0, 0x03, 26, c.outline},
                                                              {cells(2, 0, 3, 2), {24, 10}}});
        ASSERT_TRUE(atlas);
        testing::CellGridContext context = view();
        context.levelValue = 26;
        context.view.level = 3;
        atlas->draw(context, 0);
        EXPECT_EQ(atlas->lastDrawList(), c.drawn);
        EXPECT_EQ(context.drawn, c.passes);
        if (c.drawn.size() == 3) {
            EXPECT_EQ(atlas->lastDetailList(), std::vector<std::uint32_t>{1});
            // The clip is map 0's bounds within the view.
            ASSERT_EQ(context.clipRings.size(), 1u);
            os::Rect clip;
            clip.extendPoints(context.clipRings[0].data(),
                              static_cast<std::uint32_t>(context.clipRings[0].size()));
            EXPECT_EQ(clip, cells(0, 0, 1, 2));
        } else {
            EXPECT_TRUE(atlas->lastDetailList().empty());
            EXPECT_EQ(atlas->drawRecord(1).detail, 127);
        }
    }
}

TEST_F(AtlasDrawingTest, SeveralDetailMapsShareTheScreenByDetail) {
    // View level 26: maps 0 (left, priority 0) and 2 (right, priority 4);
    // routing maps 1 (everywhere, detail 4) and 3 (right half, detail 2).
    // The finer routing map takes the right half; the coarser one is a
    // detail map where it still shows, the left half.
    auto atlas = atlasOf("rr", {{cells(0, 0, 1, 2), {27, 10}},
                                {kEverywhere, {24, 20}, 0, 0x03, 26},
                                {cells(2, 0, 3, 2), {24, 10}},
                                {cells(2, 0, 3, 2), {25, 20}, 0, 0x03, 26}});
    ASSERT_TRUE(atlas);
    testing::CellGridContext context = view();
    context.levelValue = 26;
    context.view.level = 3;
    atlas->draw(context, 0);
    EXPECT_EQ(atlas->lastDetailList(), (std::vector<std::uint32_t>{3, 1}));
    EXPECT_EQ(atlas->lastDrawList(), (std::vector<std::uint32_t>{2, 1, 3, 0}));
    const std::vector<Drawn> expected = {{2, 2, false, false, false},
                                         {2, 1, true, false, false},
                                         // Clipped to maps 0 and 3, which are finer where they lie.
                                         {1, 1, false, true, false},
                                         // Clipped to map 0.
                                         {3, 1, false, true, false},
                                         {-1, 1, false, false, false},
                                         {0, 2, false, false, false},
                                         {0, 1, false, false, false}};
    EXPECT_EQ(context.drawn, expected);
    ASSERT_EQ(context.clipRings.size(), 1u);
}

class StepLevels final : public ScaleLevels {
public:
    // Level value v is scale level 40 - v.
    std::int32_t scaleLevelOf(std::int32_t value) const override { return 40 - value; }
};

TEST_F(AtlasDrawingTest, PrepareViewFindsALevelAndCenterThatShowAMap) {
    StepLevels levels;
    ScaleLevels::install(&levels);
    struct Case {
        const char* name;
        std::vector<GridMap> maps;
        os::Point center;
        std::int32_t level;
        os::Point centerAfter;
    };
    const os::Point inView{3200, 1600};
    const std::vector<Case> cases = {
        {"a map shows: the view's level stays", {{cells(0, 0, 1, 1)}}, inView, 8, inView},
        {"a map in view is too fine for the level: its level, the center stays inside it",
         {{cells(0, 0, 3, 2), {30, 24}}},
         inView,
         40 - 24,
         inView},
        {"a map in view is too fine: the center moves into it",
         {{cells(2, 0, 3, 2), {30, 24}}, {cells(0, 0, 1, 2), {30, 26}}},
         os::Point{-2000, -2000},
         40 - 24,
         os::Point{6399, 1599}},
        {"no map in view: the one nearest in level, then nearest the atlas's middle",
         {{os::Rect(200000, 200000, 209999, 209999), {30, 22}},
          {os::Rect(400000, 400000, 409999, 409999), {30, 18}},
          {os::Rect(220000, 220000, 229999, 229999), {30, 19}}},
         inView,
         40 - kViewLevel,
         os::Point{224999, 224999}},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto atlas = atlasOf("v" + std::to_string(folder++), c.maps);
        ASSERT_TRUE(atlas);
        testing::CellGridContext context = view();
        os::Point center = c.center;
        std::int32_t level = -2;
        Map& map = *atlas;
        EXPECT_EQ(map.drawAtlasIndex(context, center, level), 1);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(center, c.centerAfter);
        EXPECT_EQ(context.frames, 1u);
    }
    ScaleLevels::install(nullptr);
}

TEST_F(AtlasDrawingTest, IdleMapsCloseOnTheInjectedClock) {
    auto atlas = atlasOf("i", {{cells(0, 0, 1, 2)}, {os::Rect(90000, 90000, 99999, 99999)}});
    ASSERT_TRUE(atlas);
    std::uint32_t now = 1000;
    atlas->mapTable().setClock([&now] { return now; });
    testing::CellGridContext context = view();
    atlas->draw(context, 0);
    EXPECT_TRUE(atlas->mapState(0).exists());
    EXPECT_EQ(atlas->mapState(0).lastKeepTime, 1000u);
    // The view moves to map 1: map 0 is released and, 10 s after its last
    // keep, closed.
    context.show(os::Point{90000, 90000}, 100, os::Point{64, 32});
    now = 10999;
    atlas->draw(context, 0);
    EXPECT_TRUE(atlas->mapState(0).exists());
    now = 12000;
    atlas->draw(context, 0);
    EXPECT_FALSE(atlas->mapState(0).exists());
    EXPECT_TRUE(atlas->mapState(1).exists());
    EXPECT_EQ(atlas->lastDrawList(), std::vector<std::uint32_t>{1});
}

TEST_F(AtlasDrawingTest, OutlineIteratorWalksTheRoutingMapsRings) {
    const std::vector<w::IndexPoint> square = {{0, 0}, {6400, 0}, {6400, 6400}, {0, 6400}};
    const std::vector<w::IndexPoint> triangle = {{-3200, 0}, {0, 3200}, {-6400, 3200}};
    auto atlas = atlasOf("o", {{cells(0, 0, 1, 1), kPriority0, 0, 0x01, 26, square},
                               {cells(0, 0, 1, 1), kPriority0, 0, 0x00, 26, square},
                               {cells(0, 0, 1, 1), kPriority0, 0, 0x01, 25, {}},
                               {cells(0, 0, 1, 1), kPriority0, 0, 0x01, 25, triangle}});
    ASSERT_TRUE(atlas);
    std::unique_ptr<GraphTableReader> walk(static_cast<Map&>(*atlas).createGraphTableReader());
    ASSERT_TRUE(walk);
    std::vector<std::vector<w::IndexPoint>> rings;
    os::Point p;
    EXPECT_FALSE(walk->nextPoint(p));
    while (walk->nextRing()) {
        rings.emplace_back();
        while (walk->nextPoint(p)) rings.back().push_back({p.x, p.y});
    }
    // Map 1 is no routing map, map 2 has no outline.
    EXPECT_EQ(rings, (std::vector<std::vector<w::IndexPoint>>{square, triangle}));
    EXPECT_FALSE(walk->nextRing());
    EXPECT_EQ(walk->ringCount(), 0u);
}

// The atlasdraw_fuzz corpus: indexes of maps "m0.ym2" to "m3.ym2" of stamps
// 0x5100 to 0x5103, which the target writes beside them: levels and bounds
// that reach every step of the selection, and outlines.
TEST_F(AtlasDrawingTest, FuzzSeedCorpusIsTheWritersIndexes) {
    const std::vector<w::IndexPoint> square = {{0, 0}, {6400, 0}, {6400, 6400}, {0, 6400}};
    const std::vector<w::IndexPoint> half = {{-3200, -3200}, {3200, -3200}, {3200, 6400}, {-3200, 6400}};
    testing::FuzzSeeds seeds;
    seeds.emplace_back("coarse_and_fine",
                       w::writeAtlasIndex(indexOf("s0", {{cells(0, 0, 1, 2)},
                                                         {kEverywhere, kPriority2},
                                                         {cells(1, 0, 3, 0), kPriority4},
                                                         {os::Rect(100, 100, 1099, 1099)}}))
                           .bytes);
    seeds.emplace_back("detail_maps",
                       w::writeAtlasIndex(indexOf("s1", {{cells(0, 0, 1, 2), {27, 10}},
                                                         {kEverywhere, {24, 20}, 0, 0x03, 26, half},
                                                         {cells(2, 0, 3, 2), {24, 10}},
                                                         {kEverywhere, {30, 28}, 0, 0x01, 26, square}}))
                           .bytes);
    seeds.emplace_back("routing_outlines",
                       w::writeAtlasIndex(indexOf("s2", {{cells(0, 0, 1, 1), kPriority0, 0, 0x01, 26, square},
                                                         {cells(0, 0, 1, 1), kPriority0, 0, 0x00, 26, square},
                                                         {cells(0, 0, 1, 1), kPriority0, 0, 0x01, 25}}))
                           .bytes);
    testing::expectCommittedFuzzSeeds(__FILE__, "atlasdraw_fuzz", seeds);
}

#ifdef ORVALIS_ADDRESS_SANITIZER
std::atomic<bool> countingAllocations{false};
std::atomic<std::uint32_t> allocations{0};

void onMalloc(const volatile void*, std::size_t) {
    if (countingAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
void onFree(const volatile void*) {}

// Every allocation, the standard library's included, shows only through the
// address sanitizer's allocator hooks: the test exists in the sanitized
// build, which the test command runs.
TEST_F(AtlasDrawingTest, AWarmSelectionAllocatesNothing) {
    auto atlas = atlasOf("a", {{cells(0, 0, 1, 2)},
                               {kEverywhere, kPriority2},
                               {cells(2, 0, 3, 0), kPriority4},
                               {os::Rect(90000, 90000, 99999, 99999)}});
    ASSERT_TRUE(atlas);
    testing::CellGridContext context = view();
    atlas->selectMaps(context);
    atlas->selectMaps(context);
    static const int installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    ASSERT_NE(installed, 0);
    allocations = 0;
    countingAllocations = true;
    atlas->selectMaps(context);
    countingAllocations = false;
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(atlas->lastDrawList(), (std::vector<std::uint32_t>{1, 0}));
}
#endif

}  // namespace
}  // namespace map
