// Table layout on a text layout of fixed metrics: every character 8 pixels
// wide, every line 10 pixels tall.
#include "ui/richtext/TableLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/testing/FakeFont.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/RecordingCanvas.h"
#include "ui/testing/RichDocBuilder.h"

namespace ui {
namespace {

using graphics::RichTextDocument;
using testing::FixedTextLayout;
using testing::RecordingCanvas;
using testing::RichDocBuilder;

constexpr graphics::Color kBlack = 0xFF000000;

std::vector<std::int32_t> distributed(std::int64_t target, std::int64_t sum,
                                      std::vector<std::int32_t> weights) {
    std::vector<std::int32_t> out(weights.size(), -1);
    distributeProportionally(target, sum, weights.data(), static_cast<std::uint32_t>(weights.size()),
                             out.data());
    return out;
}

TEST(DistributeProportionally, CarriesTheRoundingSoTheSharesAddUpToTheTarget) {
    struct Case {
        std::int64_t target, sum;
        std::vector<std::int32_t> weights, expected;
    };
    const Case cases[] = {
        {100, 3, {1, 1, 1}, {34, 33, 33}},
        {10, 6, {1, 2, 3}, {2, 3, 5}},
        {77, 32, {16, 16}, {39, 38}},
        {7, 10, {10}, {7}},
        {0, 5, {2, 3}, {0, 0}},
        // Nothing to share by: zeros, never a division by zero.
        {50, 0, {0, 0}, {0, 0}},
        {50, -4, {-2, -2}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(distributed(c.target, c.sum, c.weights), c.expected) << c.target << " over " << c.sum;
    }
}

TEST(DistributeProportionally, WeightsAndOutMayBeTheSameArray) {
    std::int32_t values[] = {1, 1, 1};
    distributeProportionally(100, 3, values, 3, values);
    EXPECT_EQ(std::vector<std::int32_t>(values, values + 3), (std::vector<std::int32_t>{34, 33, 33}));
    std::int32_t untouched = 9;
    distributeProportionally(100, 3, &untouched, 0, &untouched);
    EXPECT_EQ(untouched, 9);
}

TEST(CellDrawerFlags, HorizontalAndVerticalCodesMapToDrawerFlags) {
    RichDocBuilder b;
    b.table(0, 0, 0).row();
    const std::int32_t codes[] = {0, 1, 2, 3, 0x10, 0x20, 0x21, 0x12, 0x13, 0x30, 0x05};
    const std::uint32_t expected[] = {4, 5, 6, 0x44, 0, 8, 9, 2, 0x40, 4, 4};
    for (std::int32_t code : codes) b.cell(u"x", 0, code);
    RichTextDocument doc = b.build();
    graphics::RichTextRow& row = doc.tables[0].rowList[0];
    row.cellFlags.resize(static_cast<std::uint32_t>(std::size(codes)));
    for (std::uint32_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(cellDrawerFlags(row, i), expected[i]) << "code " << codes[i];
    }
    // A cell past the row's flag entries is centred vertically only.
    EXPECT_EQ(cellDrawerFlags(row, 40), 4u);
}

// One table laid out at a width, at (0, 0) unless moved.
class TableLayoutTest : public ::testing::Test {
protected:
    TableLayoutContext& layOut(const RichTextDocument& doc, std::int32_t width, std::int32_t unit = 1) {
        context_ = std::make_unique<TableLayoutContext>(layout_, font_, kBlack, unit);
        size_ = {width, 0};
        context_->layoutTable(doc.text.c_str(), static_cast<std::int32_t>(doc.text.length()), doc.tables[0],
                              size_.width, size_.height);
        return *context_;
    }
    std::u16string textOf(std::uint32_t column, std::uint32_t row) const {
        const TableCell* cell = context_->cellAt(column, row);
        return cell ? std::u16string(cell->begin, cell->end) : u"";
    }

    FixedTextLayout layout_;
    graphics::testing::FakeFont font_;
    std::unique_ptr<TableLayoutContext> context_;
    graphics::TextSize size_;
};

using Widths = std::vector<std::int32_t>;

// Spacing 1, padding 1, no border at unit 1: a column takes 3 pixels besides
// its content, the table 1 more; a row 3 besides its text.
TEST_F(TableLayoutTest, NaturalWidthsThatFitGrowInProportionUntilTheTableFillsTheWidth) {
    RichTextDocument doc = RichDocBuilder().table(0, 1, 1).row().cell(u"ab").cell(u"abcd").build();
    struct Case {
        std::int32_t width;
        Widths columns;
    };
    for (const Case& c : {Case{7 + 48, {16, 32}}, Case{7 + 96, {32, 64}}, Case{7 + 100, {33, 67}}}) {
        TableLayoutContext& t = layOut(doc, c.width);
        EXPECT_EQ(t.columnWidthList(), c.columns) << c.width;
        EXPECT_EQ(size_.width, c.width);
        EXPECT_EQ(size_.height, 14);
    }
    // The content of column 0 starts after spacing and padding; column 1 a
    // step further.
    layOut(doc, 7 + 96);
    EXPECT_EQ(context_->cellAt(0, 0)->rect, os::Rect(2, 2, 34, 12));
    EXPECT_EQ(context_->cellAt(1, 0)->rect, os::Rect(37, 2, 101, 12));
    EXPECT_EQ(context_->tableRect(), os::Rect(0, 0, 103, 14));
}

TEST_F(TableLayoutTest, TooNarrowEvenForTheMinimumsScalesTheNaturalWidthsBelowThem) {
    // Natural 72 and 48; minimums 32 (widest word) and 48 (one word).
    RichTextDocument doc = RichDocBuilder().table(0, 1, 1).row().cell(u"aaaa bbbb").cell(u"cccccc").build();
    TableLayoutContext& t = layOut(doc, 7 + 40);
    EXPECT_EQ(t.widthList(), (Widths{24, 16}));
    EXPECT_EQ(t.columnWidthList(), (Widths{24, 16}));
    EXPECT_EQ(size_.width, 47);
    // Exactly the minimums: each column at its minimum, the wrapped cell three
    // lines of four characters tall.
    layOut(doc, 7 + 80);
    EXPECT_EQ(context_->columnWidthList(), (Widths{32, 48}));
    EXPECT_EQ(context_->rowHeightList(), (Widths{30}));
}

TEST_F(TableLayoutTest, ASingleWordColumnKeepsItsWidthWhileTheOthersShrink) {
    struct Case {
        std::int32_t available;
        Widths columns;
        Widths rowHeights;
    };
    // Natural 48 (one word), 88 and 72; minimums 48, 16 and 32; a column
    // takes 3 besides its content, the table 1 more.
    RichTextDocument doc =
        RichDocBuilder().table(0, 1, 1).row().cell(u"cccccc").cell(u"aa bb cc dd").cell(u"eeee ffff").build();
    const Case cases[] = {
        // Shares of 102 by natural width: 56 and the 46 left.
        {150, {48, 56, 46}, {20}},
        // The last share (23) is below its minimum: that column fixes at 32 and
        // a second pass gives the middle one what is left.
        {100, {48, 20, 32}, {60}},
    };
    for (const Case& c : cases) {
        TableLayoutContext& t = layOut(doc, c.available + 10);
        EXPECT_EQ(t.columnWidthList(), c.columns) << c.available;
        EXPECT_EQ(t.rowHeightList(), c.rowHeights) << c.available;
        EXPECT_EQ(size_.width, c.available + 10);
    }
}

TEST_F(TableLayoutTest, MinimumWidthsFixSingleWordColumnsOnly) {
    RichTextDocument doc = RichDocBuilder().table(0, 1, 1).row().cell(u"cccccc").cell(u"aa bb cc dd").build();
    // Laid out at exactly the natural widths, so the cells keep them.
    TableLayoutContext& t = layOut(doc, 48 + 88 + 7);
    std::int64_t fixedSum = 0;
    std::int64_t minTotal = 0;
    t.minimumWidths(fixedSum, minTotal);
    EXPECT_EQ(t.minWidthList(), (Widths{48, 16}));
    EXPECT_EQ(t.widthList(), (Widths{48, 0}));
    EXPECT_EQ(fixedSum, 48);
    EXPECT_EQ(minTotal, 64);
}

TEST_F(TableLayoutTest, ASpanningCellCoversItsColumnsAndTheStepsBetween) {
    // The spanning cell needs 80 - 3 over two columns of 16: 39 and 38.
    RichTextDocument doc =
        RichDocBuilder().table(0, 1, 1).row().cell(u"abcdefghij", 2).row().cell(u"ab").cell(u"cd").build();
    TableLayoutContext& t = layOut(doc, 84);
    EXPECT_EQ(t.spanAt(0, 0), 2);
    EXPECT_EQ(t.cellAt(1, 0), nullptr);
    EXPECT_EQ(t.columnWidthList(), (Widths{39, 38}));
    EXPECT_EQ(textOf(0, 0), u"abcdefghij");
    EXPECT_EQ(t.cellAt(0, 0)->rect, os::Rect(2, 2, 82, 12));
    EXPECT_EQ(t.cellAt(0, 1)->rect, os::Rect(2, 15, 41, 25));
    EXPECT_EQ(t.cellAt(1, 1)->rect, os::Rect(44, 15, 82, 25));
    EXPECT_EQ(size_.width, 84);
    EXPECT_EQ(size_.height, 27);
}

TEST_F(TableLayoutTest, ASpanningCellsMinimumIsSharedOverItsColumnsByTheirMinimums) {
    // The spanning cell's natural 168 gives both columns 84; its widest word
    // (80) needs more than the two minimums of 16 and is shared 40 and 40.
    RichTextDocument doc = RichDocBuilder()
                               .table(0, 0, 0)
                               .row()
                               .cell(u"aaaaaaaaaa bbbbbbbbbb", 2)
                               .row()
                               .cell(u"cc dd")
                               .cell(u"ee ff")
                               .build();
    struct Case {
        std::int32_t width;
        Widths columns;
    };
    for (const Case& c : {Case{100, {50, 50}}, Case{80, {40, 40}}, Case{168, {84, 84}}}) {
        TableLayoutContext& t = layOut(doc, c.width);
        EXPECT_EQ(t.columnWidthList(), c.columns) << c.width;
        if (c.width < 168) {
            EXPECT_EQ(t.minWidthList(), (Widths{40, 40})) << c.width;
        }
        EXPECT_EQ(size_.width, c.width);
    }
}

TEST_F(TableLayoutTest, AHugeCellGridIsRefusedAndOnlyTheFrameRemains) {
    RichTextDocument doc = RichDocBuilder().text(u"x").table(1, 1, 1).row().cell(u"y").build();
    graphics::RangeList& cells = doc.tables[0].rowList[0].cells;
    const std::uint32_t count = static_cast<std::uint32_t>(TableLayoutContext::kMaxCellPositions) + 1;
    cells.starts.resize(count);
    cells.ends.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        cells.starts[i] = 0;
        cells.ends[i] = 1;
    }
    TableLayoutContext& t = layOut(doc, 800);
    EXPECT_EQ(t.columnCount(), 0u);
    EXPECT_EQ(layout_.measures, 0);
    EXPECT_EQ(size_.width, 3);
    EXPECT_EQ(size_.height, 3);
}

TEST_F(TableLayoutTest, TheCellsASpanCoversArePassedOver) {
    // "Both" covers the position of the empty cell after it; "+6" is in
    // column 2.
    RichTextDocument doc = RichDocBuilder()
                               .table(0, 0, 0)
                               .row()
                               .cell(u"a")
                               .cell(u"b")
                               .cell(u"c")
                               .row()
                               .cell(u"Both", 2)
                               .cell(u"+6")
                               .build();
    ASSERT_EQ(doc.tables[0].rowList[1].cells.starts.size(), 3u);
    TableLayoutContext& t = layOut(doc, 48);
    ASSERT_EQ(t.columnCount(), 3u);
    EXPECT_EQ(textOf(0, 1), u"Both");
    EXPECT_EQ(t.cellAt(1, 1), nullptr);
    EXPECT_EQ(textOf(2, 1), u"+6");
    // Natural widths 8, 8 and 16: the span needs 32 over two columns of 8.
    EXPECT_EQ(t.columnWidthList(), (Widths{16, 16, 16}));
    EXPECT_EQ(t.cellAt(2, 1)->rect, os::Rect(32, 10, 48, 20));
}

TEST_F(TableLayoutTest, ASpanOverColumnsNoOtherRowHasIsCutAtTheLastColumn) {
    // Row 0 has a cell "spanning" five columns and one more cell, row 1 two
    // cells: two columns, and the span covers the second.
    RichTextDocument doc =
        RichDocBuilder().table(0, 0, 0).row().cell(u"x").cell(u"lost").row().cell(u"ab").cell(u"cd").build();
    doc.tables[0].rowList[0].columnSpans.pushBack(5);
    TableLayoutContext& t = layOut(doc, 32);
    ASSERT_EQ(t.columnCount(), 2u);
    EXPECT_EQ(t.spanAt(0, 0), 2);
    EXPECT_EQ(textOf(0, 0), u"x");
    EXPECT_EQ(t.cellAt(1, 0), nullptr);
    EXPECT_EQ(t.cellAt(0, 0)->rect, os::Rect(0, 0, 32, 10));
}

TEST_F(TableLayoutTest, EmptyCellsMakeNoCellsAndRangesOutsideTheTextAreIgnored) {
    RichTextDocument doc = RichDocBuilder().table(0, 0, 0).row().cell(u"").cell(u"ab").cell(u"cd").build();
    // A range running past the text is no cell either.
    doc.tables[0].rowList[0].cells.ends[2] = 100000;
    TableLayoutContext& t = layOut(doc, 64);
    ASSERT_EQ(t.columnCount(), 3u);
    EXPECT_EQ(t.cellAt(0, 0), nullptr);
    EXPECT_EQ(textOf(1, 0), u"ab");
    EXPECT_EQ(t.cellAt(2, 0), nullptr);
    // Only column 1 has a natural width: it takes the whole width.
    EXPECT_EQ(t.columnWidthList(), (Widths{0, 64, 0}));
}

TEST_F(TableLayoutTest, AZeroNaturalTotalGivesZeroWidthsInsteadOfDividingByZero) {
    RichTextDocument doc = RichDocBuilder().table(0, 0, 0).row().cell(u"").cell(u"").build();
    TableLayoutContext& t = layOut(doc, 100);
    EXPECT_EQ(t.widthList(), (Widths{0, 0}));
    EXPECT_EQ(size_.width, 0);
    EXPECT_EQ(size_.height, 0);
}

TEST_F(TableLayoutTest, NoWidthLeftKeepsNoCellsAndMeasuresTheFrameOnly) {
    RichTextDocument doc = RichDocBuilder().table(1, 1, 1).row().cell(u"ab").cell(u"cd").build();
    struct Case {
        std::int32_t width;
        std::int32_t unit;
        std::int32_t frame;  // spacing + 2 x border
    };
    for (const Case& c : {Case{0, 1, 3}, Case{13, 1, 3}, Case{0, 2, 6}}) {
        TableLayoutContext& t = layOut(doc, c.width, c.unit);
        EXPECT_EQ(t.columnCount(), 0u) << c.width;
        EXPECT_EQ(size_.width, c.frame);
        EXPECT_EQ(size_.height, c.frame);
    }
    // Without spacing and border nothing is left at all.
    RichTextDocument bare = RichDocBuilder().table(0, 0, 0).row().cell(u"ab").build();
    layOut(bare, 0);
    EXPECT_EQ(context_->rowCount(), 0u);
    EXPECT_EQ(size_.width, 0);
    EXPECT_EQ(size_.height, 0);
}

TEST_F(TableLayoutTest, BorderOneAtSizeUnitTwoOutlinesTableAndCellBoxesTwoPixelsWide) {
    // unit 2: spacing 2, padding 2, border 2, cell border 2; a column takes 10
    // besides its content.
    RichTextDocument doc = RichDocBuilder().table(1, 1, 1).row().cell(u"ab", 0, 0x22).cell(u"cd").build();
    TableLayoutContext context(layout_, font_, 0xFF123456, 2);
    RecordingCanvas canvas;
    context.paintTable(doc.text.c_str(), static_cast<std::int32_t>(doc.text.length()), doc.tables[0],
                       os::Rect(10, 20, 68, 200), canvas);

    const auto frames = canvas.callsOf("frame");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].rect, os::Rect(10, 20, 68, 46));
    EXPECT_EQ(frames[1].rect, os::Rect(14, 24, 38, 42));
    EXPECT_EQ(frames[2].rect, os::Rect(40, 24, 64, 42));
    for (const auto& f : frames) {
        EXPECT_EQ(f.colour, kBlack);
        EXPECT_EQ(f.extra, 2u);
    }
    ASSERT_EQ(layout_.draws.size(), 2u);
    EXPECT_EQ(layout_.draws[0].text, u"ab");
    EXPECT_EQ(layout_.draws[0].rect, os::Rect(18, 28, 34, 38));
    EXPECT_EQ(layout_.draws[0].flags, 0xAu);
    EXPECT_EQ(layout_.draws[0].textColour, 0xFF123456u);
    EXPECT_EQ(layout_.draws[1].rect, os::Rect(44, 28, 60, 38));
    EXPECT_EQ(layout_.draws[1].flags, 4u);
}

TEST_F(TableLayoutTest, WithoutBorderNothingIsOutlinedAndAnEmptyRectDrawsNothing) {
    RichTextDocument doc = RichDocBuilder().table(0, 1, 1).row().cell(u"ab").build();
    TableLayoutContext context(layout_, font_, kBlack, 2);
    RecordingCanvas canvas;
    const char16_t* text = doc.text.c_str();
    const std::int32_t length = static_cast<std::int32_t>(doc.text.length());
    context.paintTable(text, length, doc.tables[0], os::Rect(0, 0, 0, 50), canvas);
    context.paintTable(text, length, doc.tables[0], os::Rect(0, 0, 50, 0), canvas);
    EXPECT_TRUE(canvas.calls().empty());
    EXPECT_TRUE(layout_.draws.empty());
    context.paintTable(text, length, doc.tables[0], os::Rect(0, 0, 50, 50), canvas);
    EXPECT_TRUE(canvas.callsOf("frame").empty());
    EXPECT_EQ(layout_.draws.size(), 1u);
}

TEST_F(TableLayoutTest, PaintingAgainInTheSameSizeElsewhereOnlyMovesTheCells) {
    RichTextDocument doc = RichDocBuilder().table(0, 0, 0).row().cell(u"ab").cell(u"cd").build();
    TableLayoutContext context(layout_, font_, kBlack, 1);
    RecordingCanvas canvas;
    const char16_t* text = doc.text.c_str();
    const std::int32_t length = static_cast<std::int32_t>(doc.text.length());
    context.paintTable(text, length, doc.tables[0], os::Rect(0, 0, 64, 40), canvas);
    const std::int32_t measures = layout_.measures;
    context.paintTable(text, length, doc.tables[0], os::Rect(5, 7, 69, 47), canvas);
    EXPECT_EQ(layout_.measures, measures);
    ASSERT_EQ(layout_.draws.size(), 4u);
    EXPECT_EQ(layout_.draws[2].rect, os::Rect(5, 7, 37, 17));
    EXPECT_EQ(layout_.draws[3].rect, os::Rect(37, 7, 69, 17));
    EXPECT_EQ(context.tableRect(), os::Rect(5, 7, 69, 17));
}

}  // namespace
}  // namespace ui
