#include "render/labels/GridWalks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "base/testing/Printers.h"
#include "base/testing/RefusingHeap.h"

namespace render {

inline bool operator==(const CellOffset& a, const CellOffset& b) { return a.dx == b.dx && a.dy == b.dy; }
inline void PrintTo(const CellOffset& o, std::ostream* out) { *out << "(" << o.dx << ", " << o.dy << ")"; }

}  // namespace render

namespace render {
namespace {

using Cell = std::pair<std::int32_t, std::int32_t>;

Cell cellOf(const os::Point& p) { return Cell{p.x, p.y}; }

// One visit of a band: the center it belongs to and the cell visited.
struct Visit {
    std::int32_t centerX, centerY, x, y;
    bool operator==(const Visit& o) const {
        return centerX == o.centerX && centerY == o.centerY && x == o.x && y == o.y;
    }
};
void PrintTo(const Visit& v, std::ostream* out) {
    *out << "{" << v.centerX << "," << v.centerY << ": " << v.x << "," << v.y << "}";
}

std::vector<Visit> bandVisits(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                              std::int32_t thickness) {
    ThickLineWalk walk;
    EXPECT_TRUE(walk.init(x0, y0, x1, y1, thickness));
    std::vector<Visit> visits;
    if (walk.isEmpty()) return visits;
    do {
        visits.push_back(Visit{walk.x, walk.y, static_cast<std::int32_t>(walk.cellX()),
                               static_cast<std::int32_t>(walk.cellY())});
    } while (walk.next());
    return visits;
}

TEST(ThickLineWalk, BrushRunsAcrossTheSegmentWithTheCornersOfItsSteps) {
    struct Case {
        std::int32_t x0, y0, x1, y1, thickness;
        std::vector<CellOffset> brush;
        std::vector<CellOffset> gaps;
    };
    const Case cases[] = {
        // Straight bands have no gap cells.
        {0, 0, 6, 0, 3, {{0, -1}, {0, 0}, {0, 1}}, {}},
        {0, 0, 0, -4, 4, {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}}, {}},
        // 45 degrees: the brush is diagonal and each of its steps leaves a
        // corner.
        {0, 0, 4, 4, 3, {{1, -1}, {0, 0}}, {{0, -1}}},
        {0, 0, 3, -3, 5, {{-2, -2}, {-1, -1}, {0, 0}, {1, 1}}, {{-2, -1}, {-1, 0}, {0, 1}}},
        // A component that rounds to 0 still spans one cell: thickness 0,
        // and a thin band whose perpendicular barely leans.
        {0, 0, 5, 3, 0, {{0, 0}}, {}},
        {0, 0, 1, 10, 1, {{0, 0}}, {}},
        // Past 50 cells the length is the integer square root (100 here).
        {0, 0, 100, 7, 3, {{0, -1}, {0, 0}, {0, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x0 << ", " << c.y0 << ") - (" << c.x1 << ", " << c.y1
                                          << ") thickness " << c.thickness);
        ThickLineWalk walk;
        ASSERT_TRUE(walk.init(c.x0, c.y0, c.x1, c.y1, c.thickness));
        EXPECT_EQ(std::vector<CellOffset>(walk.brush, walk.brush + walk.brushCount), c.brush);
        EXPECT_EQ(std::vector<CellOffset>(walk.gapFill, walk.gapFill + walk.gapFillCount), c.gaps);
        EXPECT_EQ(walk.x, c.x0);
        EXPECT_EQ(walk.y, c.y0);
    }
}

TEST(ThickLineWalk, DiagonalCenterStepsVisitTheirGapCellsFirst) {
    const std::vector<Visit> diagonal = {
        {0, 0, 1, -1}, {0, 0, 0, 0},                // the start: its brush only
        {1, 1, 1, 0},  {1, 1, 2, 0}, {1, 1, 1, 1},  // every later center: gap, then brush
        {2, 2, 2, 1},  {2, 2, 3, 1}, {2, 2, 2, 2},  //
        {3, 3, 3, 2},  {3, 3, 4, 2}, {3, 3, 3, 3},
    };
    EXPECT_EQ(bandVisits(0, 0, 3, 3, 3), diagonal);

    // A shallow band: gap cells only after the centre steps that move both
    // coordinates.
    const std::vector<Visit> shallow = bandVisits(0, 0, 4, 2, 4);
    std::vector<Cell> centers;
    for (const Visit& v : shallow) {
        if (centers.empty() || centers.back() != Cell{v.centerX, v.centerY})
            centers.emplace_back(v.centerX, v.centerY);
    }
    EXPECT_EQ(centers, (std::vector<Cell>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    std::vector<std::size_t> perCenter;
    for (std::size_t i = 0; i < shallow.size(); ++i) {
        if (i == 0 || shallow[i].centerX != shallow[i - 1].centerX ||
            shallow[i].centerY != shallow[i - 1].centerY) {
            perCenter.push_back(0);
        }
        ++perCenter.back();
    }
    // The brush of (4, 2) thickness 4 is (1, -2), (1, -1), (0, 0), (0, 1), with
    // one gap cell, (0, -1).
    EXPECT_EQ(perCenter, (std::vector<std::size_t>{4, 5, 4, 5, 4}));

    // Equal ends: nothing to visit.
    ThickLineWalk empty;
    ASSERT_TRUE(empty.init(7, 7, 7, 7, 3));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.next());
    EXPECT_EQ(empty.x, 7);
    EXPECT_EQ(empty.y, 7);
}

// Distance of the cell center (cx, cy) from the segment.
double distanceToSegment(double cx, double cy, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    double t = ((cx - x0) * dx + (cy - y0) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(cx - (x0 + t * dx), cy - (y0 + t * dy));
}

TEST(ThickLineWalk, BandsCoverTheirWidthWithoutHoles) {
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> coordinate(-30, 30);
    std::uniform_int_distribution<std::int32_t> width(1, 7);
    for (int i = 0; i < 400; ++i) {
        const std::int32_t x0 = coordinate(random), y0 = coordinate(random);
        const std::int32_t x1 = coordinate(random), y1 = coordinate(random);
        const std::int32_t thickness = width(random);
        if (x0 == x1 && y0 == y1) continue;
        SCOPED_TRACE(::testing::Message() << "(" << x0 << ", " << y0 << ") - (" << x1 << ", " << y1
                                          << ") thickness " << thickness);
        std::set<Cell> cells;
        for (const Visit& v : bandVisits(x0, y0, x1, y1, thickness)) {
            cells.insert({v.x, v.y});
            // The band keeps to its width.
            ASSERT_LE(distanceToSegment(v.x, v.y, x0, y0, x1, y1), thickness / 2.0 + 1.0);
        }
        // The center line is in the band.
        std::int32_t x = x0, y = y0;
        os::LineStepper line;
        line.init(x1 - x0, y1 - y0, &x, &y);
        do {
            ASSERT_EQ(cells.count({x, y}), 1u) << "center " << x << ", " << y;
        } while (line.step());
        // No cell is left open with all four of its neighbours in the band.
        for (const Cell& c : cells) {
            for (const Cell& d : {Cell{1, 0}, Cell{-1, 0}, Cell{0, 1}, Cell{0, -1}}) {
                const Cell h{c.first + d.first, c.second + d.second};
                if (cells.count(h)) continue;
                const bool enclosed =
                    cells.count({h.first + 1, h.second}) && cells.count({h.first - 1, h.second}) &&
                    cells.count({h.first, h.second + 1}) && cells.count({h.first, h.second - 1});
                ASSERT_FALSE(enclosed) << "hole at " << h.first << ", " << h.second;
            }
        }
        // Across its middle the band is as wide as asked: the cells of the
        // middle center's brush reach thickness - 1 cells apart (measured
        // along the perpendicular), give or take the rounding of a cell.
        if (thickness >= 2) {
            ThickLineWalk walk;
            ASSERT_TRUE(walk.init(x0, y0, x1, y1, thickness));
            const CellOffset a = walk.brush[0];
            const CellOffset b = walk.brush[walk.brushCount - 1];
            const double across = std::hypot(b.dx - a.dx, b.dy - a.dy);
            EXPECT_GE(across, thickness - 2.0);
            EXPECT_LE(across, (thickness + 1.0) * std::sqrt(2.0));
        }
    }
}

TEST(ThickLineWalk, WideBrushesReuseTheirStorage) {
    os::testing::RefusingHeap heap;
    ThickLineWalk walk;
    // A narrow band keeps its offsets inline: no heap at all.
    heap.refuseAll(true);
    EXPECT_TRUE(walk.init(0, 0, 20, 5, 3));
    EXPECT_FALSE(walk.isEmpty());

    // A wide one needs storage and fails, leaving an empty band, when there
    // is none.
    EXPECT_FALSE(walk.init(0, 0, 20, 5, 80));
    EXPECT_TRUE(walk.isEmpty());
    EXPECT_FALSE(walk.next());

    heap.refuseAll(false);
    ASSERT_TRUE(walk.init(0, 0, 20, 5, 80));
    EXPECT_EQ(walk.brushCount, 78);  // the perpendicular is (-19, 78)
    // Once warmed up, no band up to that width asks the heap again.
    const std::uint32_t requests = heap.requests();
    heap.refuseAll(true);
    for (std::int32_t thickness : {80, 40, 3, 60}) {
        ASSERT_TRUE(walk.init(5, -3, -20, 2, thickness)) << thickness;
        std::int64_t visits = 0;
        while (walk.next()) ++visits;
        EXPECT_GT(visits, 25);
    }
    EXPECT_EQ(heap.requests(), requests);
}

// The grid as text: '.' for a free cell, otherwise the last digit of its
// owner index.
std::vector<std::string> picture(const LabelGrid& grid) {
    std::vector<std::string> rows;
    for (std::int32_t r = 0; r < grid.rows(); ++r) {
        std::string row;
        for (std::int32_t c = 0; c < grid.columns(); ++c) {
            const GridCell cell = grid.cell(c, r);
            row += cellFree(cell) ? '.' : static_cast<char>('0' + cellIndex(cell) % 10);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(WalkGridCells, VisitsTheBandInsideTheGridWithItsCenters) {
    LabelGrid grid;
    ASSERT_TRUE(grid.resize(8, 5));

    // The same cell at both ends: no visit, and the walk succeeds.
    int calls = 0;
    auto count = [&](std::int32_t, std::int32_t, GridCell&) { return ++calls, true; };
    EXPECT_TRUE(walkGridCells(grid, 3, 2, 3, 2, 5, count));
    EXPECT_EQ(calls, 0);

    // A band from outside the grid to outside it: every visit is inside,
    // in the order of the band, with the band's center of the moment.
    std::vector<Visit> seen;
    auto mark = [&](std::int32_t column, std::int32_t row, GridCell& cell) {
        const std::int64_t offset = &cell - &grid.cell(0, 0);
        seen.push_back(
            Visit{column, row, static_cast<std::int32_t>(offset % 8), static_cast<std::int32_t>(offset / 8)});
        cell = makeCell(CellKind::Street, static_cast<std::uint16_t>(column < 0 ? 0 : column));
        return true;
    };
    EXPECT_TRUE(walkGridCells(grid, -3, 4, 10, -1, 3, mark));
    std::vector<Visit> inside;
    for (const Visit& v : bandVisits(-3, 4, 10, -1, 3)) {
        if (v.x >= 0 && v.x < 8 && v.y >= 0 && v.y < 5) inside.push_back(v);
    }
    EXPECT_EQ(seen, inside);
    // The perpendicular of (13, -5) at thickness 3 is (1, 3): a brush of
    // three cells in a column, marked with its center's column.
    EXPECT_EQ(picture(grid), (std::vector<std::string>{
                                 "....4567",
                                 ".1234567",
                                 "0123456.",
                                 "0123....",
                                 "0.......",
                             }));

    // A visitor that refuses ends the walk at once.
    calls = 0;
    auto refuseThird = [&](std::int32_t, std::int32_t, GridCell&) { return ++calls < 3; };
    EXPECT_FALSE(walkGridCells(grid, 0, 0, 7, 4, 2, refuseThird));
    EXPECT_EQ(calls, 3);

    // A band wholly outside visits nothing and succeeds.
    calls = 0;
    EXPECT_TRUE(walkGridCells(grid, -10, -10, -2, 40, 3, count));
    EXPECT_EQ(calls, 0);
}

TEST(WalkGridCells, DamagedSizesStayBounded) {
    LabelGrid grid;
    ASSERT_TRUE(grid.resize(5, 5));
    // A thickness far past any grid is held to the widest band, which still
    // covers the grid from a short segment through it.
    std::set<Cell> cells;
    auto collect = [&](std::int32_t, std::int32_t, GridCell& cell) {
        const std::int64_t offset = &cell - &grid.cell(0, 0);
        cells.insert({static_cast<std::int32_t>(offset % 5), static_cast<std::int32_t>(offset / 5)});
        return true;
    };
    EXPECT_TRUE(walkGridCells(grid, 2, -1, 2, 5, INT32_MAX, collect));
    EXPECT_EQ(cells.size(), 25u);

    // Ends further apart than a walk can step: refused without a visit.
    int calls = 0;
    auto count = [&](std::int32_t, std::int32_t, GridCell&) { return ++calls, true; };
    EXPECT_FALSE(walkGridCells(grid, INT32_MIN, 0, INT32_MAX, 0, 1, count));
    EXPECT_FALSE(walkGridCells(grid, 0, -0x40000000, 0, 0x40000000, 1, count));
    EXPECT_EQ(calls, 0);

    // An empty grid is never touched.
    LabelGrid none;
    EXPECT_TRUE(walkGridCells(none, -2, -2, 4, 4, 3, count));
    EXPECT_EQ(calls, 0);
}

TEST(SearchAlongSegment, TestsEachFittingCandidateInWalkOrder) {
    const CellExtents extents{2, 3, 1};  // boxes 6 cells wide, 3 high
    struct Case {
        const char* name;
        os::Point start, target;
        std::int32_t passColumn;  // the test succeeds for the anchor in this column
        std::vector<Cell> tested;
        bool found;
        Cell at;
    };
    const Case cases[] = {
        {"first fit",
         {10, 5},
         {16, 5},
         15,
         {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}, {15, 5}},
         true,
         {15, 5}},
        // Columns 0 and 1 leave the grid on the left, 17 and beyond on the
        // right; rows 0 and 9 on the top and bottom.
        {"left edge", {0, 5}, {4, 5}, 99, {{2, 5}, {3, 5}, {4, 5}}, false, {}},
        {"right edge", {15, 2}, {19, 2}, 99, {{15, 2}, {16, 2}}, false, {}},
        {"rows",
         {10, 0},
         {10, 9},
         99,
         {{10, 1}, {10, 2}, {10, 3}, {10, 4}, {10, 5}, {10, 6}, {10, 7}, {10, 8}},
         false,
         {}},
        {"one cell", {7, 5}, {7, 5}, 7, {{7, 5}}, true, {7, 5}},
        // The candidate steps as the line does: (4, 2) moves the row first.
        {"diagonal", {10, 5}, {14, 7}, 99, {{10, 5}, {11, 6}, {12, 6}, {13, 7}, {14, 7}}, false, {}},
        {"backwards", {8, 4}, {5, 4}, 6, {{8, 4}, {7, 4}, {6, 4}}, true, {6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Cell> tested;
        auto test = [&](const os::Rect& box) {
            const os::Point anchor{box.x0 + 2, box.y0 + 1};
            EXPECT_EQ(box, os::Rect(anchor.x - 2, anchor.y - 1, anchor.x + 3, anchor.y + 1));
            tested.push_back(cellOf(anchor));
            return anchor.x == c.passColumn;
        };
        os::Point found{-1, -1};
        EXPECT_EQ(searchAlongSegment(20, 10, c.start, c.target, extents, nullptr, 0, test, found), c.found);
        EXPECT_EQ(tested, c.tested);
        EXPECT_EQ(cellOf(found), c.found ? c.at : (Cell{-1, -1}));
    }
}

TEST(SearchAlongSegment, SkipsExcludedCellsAndMovesTheirRectangleToTheFront) {
    const CellExtents extents{2, 3, 1};
    os::Rect exclusions[3] = {os::Rect(0, 0, 1, 1), os::Rect(30, 30, 40, 40), os::Rect(12, 0, 13, 9)};
    std::vector<Cell> tested;
    auto test = [&](const os::Rect& box) {
        tested.push_back(Cell{box.x0 + 2, box.y0 + 1});
        return box.x0 >= 12;
    };
    os::Point found{};
    ASSERT_TRUE(
        searchAlongSegment(20, 10, os::Point{10, 5}, os::Point{16, 5}, extents, exclusions, 3, test, found));
    // 12 and 13 fall in the third rectangle (bounds included) and are never
    // tested.
    EXPECT_EQ(tested, (std::vector<Cell>{{10, 5}, {11, 5}, {14, 5}}));
    EXPECT_EQ(cellOf(found), (Cell{14, 5}));
    EXPECT_EQ(exclusions[0], os::Rect(12, 0, 13, 9));
    EXPECT_EQ(exclusions[2], os::Rect(0, 0, 1, 1));
    EXPECT_EQ(exclusions[1], os::Rect(30, 30, 40, 40));

    // Every candidate excluded: nothing tested, nothing found.
    tested.clear();
    found = os::Point{-1, -1};
    EXPECT_FALSE(
        searchAlongSegment(20, 10, os::Point{12, 2}, os::Point{13, 7}, extents, exclusions, 3, test, found));
    EXPECT_TRUE(tested.empty());
    EXPECT_EQ(cellOf(found), (Cell{-1, -1}));
}

TEST(SegmentCrossesRect, OneEndInsideOrThroughTheHalfOpenRectangle) {
    const os::Rect r(0, 0, 10, 10);  // x and y from 0 up to, not including, 10
    struct Case {
        const char* name;
        os::Point a, b;
        bool crosses;
    };
    const Case cases[] = {
        {"wholly inside", {1, 1}, {5, 5}, false},
        {"one end inside", {5, 5}, {20, 5}, true},
        {"the other end inside", {-20, 5}, {0, 0}, true},
        {"through", {-5, 5}, {15, 5}, true},
        {"through two corners", {-1, -1}, {11, 11}, true},
        {"cutting a corner", {-2, 7}, {4, 13}, true},
        {"passing a corner", {-2, 8}, {3, 13}, false},
        {"missing", {-5, -5}, {-1, 20}, false},
        {"touching the held corner", {-3, 3}, {3, -3}, true},
        {"touching the far corner", {7, 13}, {13, 7}, false},
        {"touching a corner on the far side", {-3, 7}, {3, 13}, false},
        {"along the left edge", {0, -5}, {0, 15}, true},
        {"along the bottom edge", {-5, 0}, {15, 0}, true},
        {"along the right edge", {10, -5}, {10, 15}, false},
        {"along the top edge", {-5, 10}, {15, 10}, false},
        {"up to the right edge", {15, 5}, {10, 5}, false},
        {"left edge line above", {0, 10}, {0, 20}, false},
        {"far ends", {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, true},
        {"far ends missing", {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MAX}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segmentCrossesRect(c.a, c.b, r), c.crosses);
        EXPECT_EQ(segmentCrossesRect(c.b, c.a, r), c.crosses);
    }
    EXPECT_FALSE(segmentCrossesRect(os::Point{-5, 5}, os::Point{15, 5}, os::Rect()));
    EXPECT_FALSE(segmentCrossesRect(os::Point{-5, 5}, os::Point{15, 5}, os::Rect(3, 0, 3, 10)));
}

std::vector<os::Rect> tileWalk(os::Point a, os::Point b, std::int32_t shift) {
    TileLineWalker walker;
    walker.init(a, b, shift);
    std::vector<os::Rect> squares;
    for (int guard = 0; !walker.done && guard < 10000; ++guard) {
        squares.push_back(walker.current);
        walker.next();
    }
    EXPECT_TRUE(walker.done);
    return squares;
}

TEST(TileLineWalker, WalksTheSquaresOfTheSegment) {
    struct Case {
        const char* name;
        os::Point a, b;
        std::vector<os::Rect> squares;
    };
    const Case cases[] = {
        {"inside one square", {1, 1}, {3, 2}, {{0, 0, 3, 3}}},
        {"a point", {-6, -6}, {-6, -6}, {{-8, -8, -5, -5}}},
        {"through a corner", {1, 1}, {9, 9}, {{0, 0, 3, 3}, {4, 4, 7, 7}, {8, 8, 11, 11}}},
        {"through a corner backwards", {9, 9}, {1, 1}, {{8, 8, 11, 11}, {4, 4, 7, 7}, {0, 0, 3, 3}}},
        {"south-east over a corner", {3, 5}, {5, 3}, {{0, 4, 3, 7}, {4, 4, 7, 7}, {4, 0, 7, 3}}},
        {"along a boundary row", {1, 4}, {9, 4}, {{0, 4, 3, 7}, {4, 4, 7, 7}, {8, 4, 11, 7}}},
        {"along a boundary column", {4, 9}, {4, 1}, {{4, 8, 7, 11}, {4, 4, 7, 7}, {4, 0, 7, 3}}},
        {"shallow west", {7, 1}, {-6, 3}, {{4, 0, 7, 3}, {0, 0, 3, 3}, {-4, 0, -1, 3}, {-8, 0, -5, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tileWalk(c.a, c.b, 2), c.squares);
    }
}

TEST(TileLineWalker, ChoosesItsDirectionsByTheSegment) {
    struct Case {
        os::Point b;
        std::int32_t count;
        std::uint8_t directions[3];
    };
    const Case cases[] = {
        {{0, 5}, 1, {3}},        {{0, -5}, 1, {2}},       {{0, 0}, 1, {2}},
        {{5, 0}, 1, {1}},        {{-5, 0}, 1, {0}},       {{5, 5}, 3, {1, 3, 7}},
        {{-5, 5}, 3, {0, 3, 6}}, {{5, -5}, 3, {1, 2, 5}}, {{-5, -5}, 3, {0, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.b.x << ", " << c.b.y);
        TileLineWalker walker;
        walker.init(os::Point{0, 0}, c.b, 4);
        ASSERT_EQ(walker.directionCount, c.count);
        for (std::int32_t i = 0; i < c.count; ++i) EXPECT_EQ(walker.directions[i], c.directions[i]);
        EXPECT_EQ(walker.side, 16);
        EXPECT_EQ(walker.current, os::Rect(0, 0, 15, 15));
    }
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The squares holding the points of the segment, in order: the segment is
// sampled at every parameter where it meets a square boundary and between
// each two of them, in exact integers.
std::vector<os::Rect> squaresMet(os::Point a, os::Point b, std::int32_t shift) {
    const std::int64_t side = std::int64_t{1} << shift;
    const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const std::int64_t d = 2 * (adx == 0 ? 1 : adx) * (ady == 0 ? 1 : ady);
    std::vector<os::Rect> squares;
    for (std::int64_t k = 0; k <= d; ++k) {
        const std::int64_t col = floorDiv(a.x * d + k * dx, d * side);
        const std::int64_t row = floorDiv(a.y * d + k * dy, d * side);
        const os::Rect square(static_cast<std::int32_t>(col * side), static_cast<std::int32_t>(row * side),
                              static_cast<std::int32_t>(col * side + side - 1),
                              static_cast<std::int32_t>(row * side + side - 1));
        if (squares.empty() || !(squares.back() == square)) squares.push_back(square);
    }
    return squares;
}

TEST(TileLineWalker, NeverStepsBackAndMissesNoSquare) {
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int32_t> coordinate(-40, 40);
    for (int i = 0; i < 2000; ++i) {
        const os::Point a{coordinate(random), coordinate(random)};
        // Ends on square boundaries often enough to matter.
        os::Point b{coordinate(random), coordinate(random)};
        if (i % 3 == 0) b.x = a.x;
        if (i % 5 == 0) b.y = b.y & ~3;
        const std::int32_t shift = 2 + i % 2;
        SCOPED_TRACE(::testing::Message()
                     << "(" << a.x << ", " << a.y << ") - (" << b.x << ", " << b.y << ") shift " << shift);
        const std::vector<os::Rect> walked = tileWalk(a, b, shift);
        ASSERT_EQ(walked, squaresMet(a, b, shift));
        for (std::size_t k = 1; k < walked.size(); ++k) {
            // Each move is to a square beside the last one, corners included.
            const std::int64_t side = std::int64_t{1} << shift;
            ASSERT_LE(std::abs(std::int64_t{walked[k].x0} - walked[k - 1].x0), side);
            ASSERT_LE(std::abs(std::int64_t{walked[k].y0} - walked[k - 1].y0), side);
        }
        ASSERT_TRUE(walked.back().containsPoint(b));
    }
}

TEST(TileLineWalker, SquaresAtTheEndsOfTheCoordinateRange) {
    // Tiles of 2^31 units: two columns and two rows span the plane.
    EXPECT_EQ(tileWalk(os::Point{-1, 5}, os::Point{INT32_MAX, 5}, 31),
              (std::vector<os::Rect>{{INT32_MIN, 0, -1, INT32_MAX}, {0, 0, INT32_MAX, INT32_MAX}}));
    EXPECT_EQ(tileWalk(os::Point{INT32_MAX, INT32_MAX}, os::Point{INT32_MIN, INT32_MIN}, 40),
              (std::vector<os::Rect>{{0, 0, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, -1, -1}}));
    // The last square before the end of the range.
    EXPECT_EQ(tileWalk(os::Point{INT32_MAX - 20, 0}, os::Point{INT32_MAX, 0}, 4),
              (std::vector<os::Rect>{{INT32_MAX - 31, 0, INT32_MAX - 16, 15},
                                     {INT32_MAX - 15, 0, INT32_MAX, 15}}));
}

}  // namespace
}  // namespace render
