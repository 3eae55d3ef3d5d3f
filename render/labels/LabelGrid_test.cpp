#include "render/labels/LabelGrid.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace render {
namespace {

TEST(LabelGridCell, PacksIndexKindAndSide) {
    struct Case {
        CellKind kind;
        std::uint16_t index;
        bool side;
        GridCell packed;
    };
    const Case cases[] = {
        {CellKind::Free, 0, false, 0x0000},
        {CellKind::Point, 17, false, 0x1011},
        {CellKind::Street, kNoCellOwner, false, 0x2FFF},
        {CellKind::RoadNumber, 4094, false, 0x4FFE},
        {CellKind::Area, 1, true, 0xD001},
        {CellKind::Neighbour, 300, true, 0xF12C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        const GridCell cell = makeCell(c.kind, c.index, c.side);
        EXPECT_EQ(cell, c.packed);
        EXPECT_EQ(cellKind(cell), c.kind);
        EXPECT_EQ(cellIndex(cell), c.index);
        EXPECT_EQ(cellSide(cell), c.side);
    }
    // An index past 12 bits cannot spill into the kind.
    EXPECT_EQ(makeCell(CellKind::Point, 0x1FFF), 0x1FFF);
    // A new owner keeps the side bit the cell had, and only that.
    EXPECT_EQ(remarkCell(0xF12C, CellKind::Street, kNoCellOwner), 0xAFFF);
    EXPECT_EQ(remarkCell(0x712C, CellKind::Area, 3), 0x5003);
}

TEST(LabelGrid, ClampsEveryAccessIntoTheGrid) {
    LabelGrid grid;
    ASSERT_TRUE(grid.resize(4, 3));
    // Each write lands on the cell named beside it.
    struct Case {
        std::int32_t column, row, cellColumn, cellRow;
    };
    const Case cases[] = {
        {2, 1, 2, 1}, {4, 1, 3, 1},  {1000, 2, 3, 2}, {0, 3, 0, 2},
        {9, 9, 3, 2}, {-1, 1, 0, 1}, {2, -5, 2, 0},   {INT32_MIN, INT32_MAX, 0, 2},
    };
    std::uint16_t owner = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << ", " << c.row);
        grid.cell(c.column, c.row) = makeCell(CellKind::Point, owner);
        EXPECT_EQ(cellIndex(grid.cell(c.cellColumn, c.cellRow)), owner);
        const LabelGrid& constGrid = grid;
        EXPECT_EQ(constGrid.cell(c.column, c.row), grid.cell(c.cellColumn, c.cellRow));
        ++owner;
    }
    // Nothing but the named cells changed.
    int taken = 0;
    for (std::int32_t r = 0; r < 3; ++r) {
        for (std::int32_t c = 0; c < 4; ++c) taken += cellFree(grid.cell(c, r)) ? 0 : 1;
    }
    EXPECT_EQ(taken, 6);  // (3, 2) and (0, 2) are named twice
}

TEST(LabelGrid, ResizeClearsAndReallocatesOnlyForANewCellCount) {
    LabelGrid grid;
    EXPECT_TRUE(grid.isEmpty());
    EXPECT_EQ(grid.byteSize(), 0u);

    ASSERT_TRUE(grid.resize(5, 4));
    EXPECT_EQ(grid.byteSize(), 40u);
    grid.cell(4, 3) = makeCell(CellKind::Area, 9);
    const GridCell* storage = &grid.cell(0, 0);

    // The same size again: the same storage, every cell free.
    ASSERT_TRUE(grid.resize(5, 4));
    EXPECT_EQ(&grid.cell(0, 0), storage);
    EXPECT_TRUE(cellFree(grid.cell(4, 3)));

    // 4 x 5 has as many cells: kept, but the rows are now 4 wide.
    grid.cell(3, 4) = makeCell(CellKind::Area, 9);
    ASSERT_TRUE(grid.resize(4, 5));
    EXPECT_EQ(&grid.cell(0, 0), storage);
    EXPECT_EQ(grid.columns(), 4);
    EXPECT_EQ(grid.rows(), 5);
    EXPECT_TRUE(cellFree(grid.cell(3, 4)));

    // Fewer cells: the storage is exactly what the new size needs.
    ASSERT_TRUE(grid.resize(1, 1));
    EXPECT_EQ(grid.byteSize(), 2u);
    EXPECT_TRUE(cellFree(grid.cell(0, 0)));

    grid.cell(0, 0) = makeCell(CellKind::Centered, 0);
    EXPECT_EQ(grid.release(), 2u);
    EXPECT_TRUE(grid.isEmpty());
    EXPECT_EQ(grid.byteSize(), 0u);
}

TEST(LabelGrid, EmptyAndDamagedSizesNeverReachOutside) {
    LabelGrid grid;
    // A 0 x 0 grid answers a scratch cell that reads free on every access.
    grid.cell(0, 0) = makeCell(CellKind::Point, 5);
    EXPECT_TRUE(cellFree(grid.cell(0, 0)));
    EXPECT_TRUE(cellFree(grid.cell(-3, 7)));
    const LabelGrid& constGrid = grid;
    EXPECT_EQ(constGrid.cell(2, 2), 0);

    struct Case {
        std::int32_t columns, rows;
        bool ok;
    };
    const Case cases[] = {{0, 5, true},
                          {5, -1, true},
                          {INT32_MAX, INT32_MAX, false},
                          {0x10000, 0x10000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows);
        ASSERT_TRUE(grid.resize(3, 3));
        EXPECT_EQ(grid.resize(c.columns, c.rows), c.ok);
        EXPECT_TRUE(grid.isEmpty());
        EXPECT_EQ(grid.columns(), 0);
        EXPECT_EQ(grid.rows(), 0);
        EXPECT_EQ(grid.byteSize(), 0u);
        grid.cell(1, 1) = makeCell(CellKind::Point, 1);
        EXPECT_TRUE(cellFree(grid.cell(1, 1)));
    }
}

}  // namespace
}  // namespace render
