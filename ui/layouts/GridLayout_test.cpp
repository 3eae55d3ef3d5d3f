// Grids: column and row sizing by span, spare room, flipping, passes, and
// the cell records' lifetime.
#include "ui/layouts/GridLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/memory/Heap.h"
#include "base/memory/Memory.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/Table2D.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

using testing::TestWidget;

TestWidget* widget(Size size, std::int32_t flags = Widget::kAlignLeft | Widget::kAlignTop) {
    auto* w = new TestWidget(nullptr, "w", nullptr, flags);
    w->setSize(size);
    return w;
}

// A probe that fills its cell and so shows the cell's rectangle.
TestWidget* probe() { return widget({0, 0}, Widget::kFillBoth); }

TEST(GridLayoutTest, ASpanningWidgetSplitsItsWidthOverUnsetColumns) {
    struct Case {
        std::int32_t width;
        Rect left, right;  // the probes under the two columns
        std::int32_t gridWidth;
    };
    const Case cases[] = {
        {100, {0, 20, 50, 20}, {60, 20, 110, 20}, 110},
        {101, {0, 20, 50, 20}, {60, 20, 111, 20}, 111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        GridLayout grid(nullptr, 10, 0, 0);
        TestWidget* wide = widget({c.width, 20}, 0);
        TestWidget* left = probe();
        TestWidget* right = probe();
        ASSERT_TRUE(grid.addWidget(wide, 0, 0, 2, 1));
        grid.addWidget(left, 0, 1);
        grid.addWidget(right, 1, 1);
        grid.layout();
        // Centred in a cell of 50 + 10 + 50 (or 51).
        EXPECT_EQ(wide->bounds(),
                  (Rect{(c.gridWidth - c.width) / 2, 0, (c.gridWidth - c.width) / 2 + c.width, 20}));
        EXPECT_EQ(left->bounds(), c.left);
        EXPECT_EQ(right->bounds(), c.right);
        EXPECT_EQ(grid.width(), c.gridWidth);
        EXPECT_EQ(grid.height(), 20);
    }
}

TEST(GridLayoutTest, NarrowSpansAreSettledFirstAndAWideCellAddsOnlyWhatIsMissing) {
    GridLayout grid(nullptr, 10, 0, 0);
    TestWidget* a = widget({30, 10});
    TestWidget* b = widget({40, 10});
    TestWidget* wide = widget({100, 10});
    TestWidget* probeB = probe();
    grid.addWidget(wide, 0, 1, 2, 1);
    grid.addWidget(a, 0, 0);
    grid.addWidget(b, 1, 0);
    grid.addWidget(probeB, 1, 2);
    grid.layout();
    // 30 + 10 + 40 = 80 leaves 20: 10 more for each column.
    EXPECT_EQ(b->x(), 50);
    EXPECT_EQ(probeB->bounds(), (Rect{50, 20, 100, 20}));
    EXPECT_EQ(grid.width(), 100);
}

TEST(GridLayoutTest, FillingColumnsAndRowsGetSpareRoomOnlyInAFillingGrid) {
    struct Case {
        const char* what;
        std::int32_t flags;
        Rect filler;    // the fill-width cell of column 1
        Rect spanning;  // a fill-width cell over columns 1 and 2
        Size grid;
    };
    const Case cases[] = {
        {"not filling: unset columns stay empty", 0, {50, 0, 50, 20}, {50, 30, 60, 40}, {40, 40}},
        {"filling: the unset columns share the rest",
         Widget::kFillWidth,
         {50, 0, 120, 20},
         {50, 30, 200, 40},
         {200, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridLayout grid(nullptr, 10, 10, c.flags);
        TestWidget* fixed = widget({40, 20});
        TestWidget* filler = widget({5, 20}, Widget::kFillWidth | Widget::kAlignTop);
        TestWidget* spanning = widget({5, 10}, Widget::kFillWidth | Widget::kAlignTop);
        grid.addWidget(fixed, 0, 0);
        grid.addWidget(filler, 1, 0);
        grid.addWidget(spanning, 1, 1, 2, 1);
        grid.setSize({200, 10});
        EXPECT_EQ(filler->bounds(), c.filler);
        // Between two unset columns the spacing still counts.
        EXPECT_EQ(spanning->bounds(), c.spanning);
        EXPECT_EQ(grid.size(), c.grid);
    }

    // Rows the same way: 100 - (20 + 2 x 5) = 70 over two rows, and one
    // more pixel for the first with 101.
    for (std::int32_t height : {100, 101}) {
        SCOPED_TRACE(height);
        GridLayout grid(nullptr, 0, 5, Widget::kFillHeight);
        TestWidget* top = widget({10, 20});
        TestWidget* middle = probe();
        TestWidget* bottom = probe();
        grid.addWidget(top, 0, 0);
        grid.addWidget(middle, 0, 1);
        grid.addWidget(bottom, 0, 2);
        grid.setSize({10, height});
        EXPECT_EQ(middle->bounds(), (Rect{0, 25, 10, 25 + 35 + (height - 100)}));
        EXPECT_EQ(bottom->bounds(), (Rect{0, 65 + (height - 100), 10, height}));
        EXPECT_EQ(grid.height(), height);
    }
}

TEST(GridLayoutTest, AHiddenWidgetInACollapsingCellTakesNoRoomAndIsNotPlaced) {
    for (std::uint8_t collapse : {1, 0}) {
        SCOPED_TRACE(collapse);
        GridLayout grid(nullptr, 10, 0, 0);
        TestWidget* a = widget({40, 10});
        TestWidget* hidden = widget({30, 10});
        TestWidget* c = widget({20, 10});
        hidden->setHidden(true);
        hidden->setPosition({-99, -99});
        grid.addWidget(a, 0, 0);
        grid.addWidget(hidden, 1, 0, 1, 1, collapse);
        grid.addWidget(c, 2, 0);
        grid.layout();
        EXPECT_EQ(c->x(), collapse ? 50 : 90);
        EXPECT_EQ(hidden->position(), collapse ? (Point{-99, -99}) : (Point{50, 0}));
        EXPECT_EQ(grid.width(), collapse ? 70 : 110);
    }
}

TEST(GridLayoutTest, FlippingCountsColumnsFromTheRightAndRowsFromTheBottom) {
    GridLayout grid(nullptr, 10, 5, 0);
    TestWidget* a = widget({40, 10});
    TestWidget* b = widget({30, 10});
    TestWidget* c = widget({20, 20});
    grid.flipColumns = 1;
    grid.addWidget(a, 0, 0);
    grid.addWidget(b, 1, 0);
    grid.addWidget(c, 2, 1);
    grid.layout();
    EXPECT_EQ(grid.widgetAt(0, 0), nullptr);  // column 2 of row 0 as added: empty
    EXPECT_EQ(grid.widgetAt(2, 0), a);
    EXPECT_EQ(grid.widgetAt(0, 1), c);
    EXPECT_EQ((std::vector<int>{c->x(), b->x(), a->x()}), (std::vector<int>{0, 30, 70}));

    grid.flipRows = 1;
    grid.layout();
    EXPECT_EQ(grid.widgetAt(0, 0), c);
    EXPECT_EQ(c->y(), 0);
    EXPECT_EQ(a->y(), 25);
    // Outside the table there is nothing to find.
    EXPECT_EQ(grid.widgetAt(3, 0), nullptr);
    EXPECT_EQ(grid.widgetAt(0, 2), nullptr);
}

TEST(GridLayoutTest, FlippedSpansAreMirroredNotSqueezed) {
    // A span anchored at the first column covers the last two on screen
    // when flipped, and the grid keeps the width it has unflipped.
    struct Case {
        std::uint8_t flip;
        std::int32_t wideX;
        std::vector<int> lowerX;  // the 30, 20 and 40 wide widgets
    };
    const Case cases[] = {
        {0, 0, {0, 60, 110}},   // columns 50, 40, 40
        {1, 50, {100, 50, 0}},  // columns 40, 40, 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flip));
        GridLayout grid(nullptr, 10, 0, 0);
        grid.flipColumns = c.flip;
        TestWidget* wide = widget({100, 10});
        TestWidget* lower[] = {widget({30, 10}), widget({20, 10}), widget({40, 10})};
        TestWidget* fill = probe();
        grid.addWidget(wide, 0, 0, 2, 1);
        for (std::uint32_t i = 0; i < 3; ++i) grid.addWidget(lower[i], i, 1);
        grid.addWidget(fill, 0, 2, 2, 1);
        grid.layout();
        EXPECT_EQ(grid.width(), 150);
        EXPECT_EQ(wide->x(), c.wideX);
        EXPECT_EQ((std::vector<int>{lower[0]->x(), lower[1]->x(), lower[2]->x()}), c.lowerX);
        // The span's rectangle runs over both its columns and the gap.
        EXPECT_EQ(fill->x(), c.wideX);
        EXPECT_EQ(fill->width(), 100);
    }

    // Rows mirror the same way.
    GridLayout grid(nullptr, 0, 10, 0);
    grid.flipRows = 1;
    TestWidget* tall = widget({10, 100});
    TestWidget* right[] = {widget({10, 30}), widget({10, 20}), widget({10, 40})};
    grid.addWidget(tall, 0, 0, 1, 2);
    for (std::uint32_t j = 0; j < 3; ++j) grid.addWidget(right[j], 1, j);
    grid.layout();
    EXPECT_EQ(grid.height(), 150);
    EXPECT_EQ(tall->y(), 50);
    EXPECT_EQ((std::vector<int>{right[0]->y(), right[1]->y(), right[2]->y()}),
              (std::vector<int>{100, 50, 0}));
}

TEST(GridLayoutTest, HugeSizesStopAtTheLargestPosition) {
    constexpr std::int32_t kBig = INT32_MAX - 15;
    GridLayout grid(nullptr, 10, 10, 0);
    TestWidget* cells[] = {widget({kBig, 10}), widget({kBig, 10}), widget({kBig, 10})};
    for (std::uint32_t i = 0; i < 3; ++i) grid.addWidget(cells[i], i, 0);
    TestWidget* fill = probe();
    grid.addWidget(fill, 0, 1, 3, 1);
    grid.layout();
    EXPECT_EQ(grid.width(), INT32_MAX);
    EXPECT_EQ(cells[1]->x(), kBig + 10);
    EXPECT_EQ(cells[2]->x(), INT32_MAX);
    EXPECT_EQ(fill->x(), 0);
    EXPECT_EQ(fill->width(), INT32_MAX);

    os::Vector<std::int32_t> sizes;
    for (std::int32_t s : {kBig, kBig, kBig}) sizes.pushBack(s);
    EXPECT_EQ(grid.spanSum(0, 3, sizes, false, true), INT32_MAX);
}

TEST(GridLayoutTest, ACellThatDoesNotFitItsRectangleRunsTheSecondPass) {
    struct Case {
        const char* what;
        std::int32_t flags;
        std::int32_t passes;
        std::int32_t x;
    };
    // Column 0 is 60 wide (set by the other widget); the widget is 30 wide.
    const Case cases[] = {
        {"filling its cell", Widget::kFillWidth | Widget::kAlignTop, 1, 0},
        {"left-aligned: narrower than its cell", Widget::kAlignLeft | Widget::kAlignTop, 2, 0},
        {"centred: always a mismatch", 0, 2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridLayout grid(nullptr, 0, 0, 0);
        TestWidget* wide = widget({60, 10});
        TestWidget* small = widget({30, 10}, c.flags);
        grid.addWidget(wide, 0, 0);
        grid.addWidget(small, 0, 1);
        grid.layout();
        EXPECT_EQ(grid.lastPasses(), c.passes);
        EXPECT_EQ(small->x(), c.x);
    }

    // A filling widget that keeps a width of its own sizes its column in
    // the second pass.
    GridLayout grid(nullptr, 10, 0, 0);
    TestWidget* stubborn = widget({0, 10}, Widget::kFillWidth | Widget::kAlignTop);
    stubborn->keptSize = {70, 0};
    TestWidget* next = widget({20, 10});
    grid.addWidget(stubborn, 0, 0);
    grid.addWidget(next, 1, 0);
    grid.layout();
    EXPECT_EQ(grid.lastPasses(), 2);
    EXPECT_EQ(next->x(), 80);
    EXPECT_EQ(grid.width(), 100);
}

TEST(GridLayoutTest, TablesGrowToTheCellsAndUnsetColumnsTakeNoRoom) {
    GridLayout grid(nullptr, 10, 10, 0);
    grid.setPosition({7, 9});
    TestWidget* w = widget({25, 15});
    ASSERT_TRUE(grid.addWidget(w, 3, 0));
    EXPECT_EQ(grid.columns(), 4u);
    EXPECT_EQ(grid.rows(), 1u);
    grid.layout();
    EXPECT_EQ(w->position(), (Point{7, 9}));
    EXPECT_EQ(grid.size(), (Size{25, 15}));
    // A null widget only makes room; spans below 1 count as 1.
    EXPECT_TRUE(grid.addWidget(nullptr, 0, 4));
    EXPECT_EQ(grid.rows(), 5u);
    TestWidget* flat = widget({5, 5});
    EXPECT_TRUE(grid.addWidget(flat, 1, 1, 0, 0));
    EXPECT_EQ(grid.widgetCovering(1, 1), flat);
    EXPECT_EQ(grid.widgetCovering(2, 1), nullptr);
    // A table too large to keep is refused and stays as it was.
    TestWidget* far = widget({5, 5});
    EXPECT_FALSE(grid.addWidget(far, 1u << 20, 1u << 20));
    EXPECT_EQ(grid.columns(), 4u);
    EXPECT_EQ(grid.rows(), 5u);

    // Ends near 2^32 on both axes: their product wraps 64 bits to nothing.
    GridLayout empty(nullptr, 0, 0, 0);
    EXPECT_FALSE(empty.addWidget(widget({10, 10}), 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_FALSE(empty.addWidget(widget({10, 10}), 0xFFFFFFFFu, 0, 1, 0xFFFFFFFFu));
    EXPECT_EQ(empty.columns(), 0u);
    EXPECT_EQ(empty.rows(), 0u);
    empty.layout();
}

// Serves a fixed number of requests, then refuses every one by throwing.
// (A heap that answers null sends the request on to the out-of-memory
// handler, which ends the process when it cannot free anything.)
class BudgetHeap final : public os::Heap {
public:
    explicit BudgetHeap(std::uint32_t budget) : backing_(&os::Heap::current()), budget_(budget) {
        os::Heap::install(this);
    }
    ~BudgetHeap() { os::Heap::install(backing_); }
    BudgetHeap(const BudgetHeap&) = delete;
    BudgetHeap& operator=(const BudgetHeap&) = delete;

    void* allocate(std::size_t size) override {
        if (!take()) throw std::bad_alloc();
        return backing_->allocate(size);
    }
    void free(void* p) override { backing_->free(p); }
    void* reallocate(void* p, std::size_t size) override {
        if (!take()) throw std::bad_alloc();
        return backing_->reallocate(p, size);
    }
    void trim(std::size_t pad) override { backing_->trim(pad); }
    os::HeapStatistics statistics() const override { return backing_->statistics(); }

private:
    bool take() {
        if (budget_ == 0) return false;
        --budget_;
        return true;
    }
    os::Heap* backing_;
    std::uint32_t budget_;
};

TEST(GridLayoutTest, AGridThatCannotGrowKeepsBothTablesTheSameSize) {
    // Every point at which growing can run out of memory, up to the budget
    // that lets it through: the cells' table may grow and the occupancy's
    // fail, and a later cell inside the first must still fit the second.
    bool grew = false;
    for (std::uint32_t budget = 0; budget < 64 && !grew; ++budget) {
        SCOPED_TRACE(budget);
        GridLayout grid(nullptr, 0, 0, 0);
        {
            // No widget: only the tables grow (a child list that cannot
            // grow is fatal, which is not what is tested here).
            BudgetHeap heap(budget);
            grew = grid.addWidget(nullptr, 2, 2);
        }
        EXPECT_EQ(grid.columns(), grew ? 3u : 0u);
        EXPECT_EQ(grid.rows(), grew ? 3u : 0u);
        TestWidget* near = widget({10, 10});
        ASSERT_TRUE(grid.addWidget(near, 0, 0));
        EXPECT_EQ(grid.widgetCovering(0, 0), near);
        grid.layout();
        EXPECT_EQ(near->position(), (Point{0, 0}));
    }
    EXPECT_TRUE(grew);
}

TEST(GridLayoutTest, FrozenAndEmptyGridsLayNothingOut) {
    GridLayout grid(nullptr, 0, 0, 0);
    grid.setSize({50, 60});
    EXPECT_EQ(grid.size(), (Size{50, 60}));
    TestWidget* w = widget({20, 10});
    grid.addWidget(w, 1, 1);
    grid.frozen = 1;
    grid.layout();
    EXPECT_EQ(grid.lastPasses(), 0);
    EXPECT_EQ(w->position(), (Point{0, 0}));
    EXPECT_EQ(grid.size(), (Size{50, 60}));
    grid.frozen = 0;
    grid.layout();
    EXPECT_EQ(grid.size(), (Size{20, 10}));
}

TEST(GridLayoutTest, ARemovedChildTakesItsCellAlongAndAReplacedCellIsFreed) {
    GridLayout grid(nullptr, 10, 0, 0);
    TestWidget* a = widget({40, 10});
    TestWidget* b = widget({30, 10});
    TestWidget* c = widget({20, 10});
    grid.addWidget(a, 0, 0, 2, 1);
    grid.addWidget(b, 2, 0);
    grid.addWidget(c, 0, 1);
    grid.layout();

    // Deleted: the next layout must not reach it (the sanitizer watches).
    delete a;
    EXPECT_EQ(grid.widgetAt(0, 0), nullptr);
    EXPECT_EQ(grid.widgetCovering(1, 0), nullptr);
    grid.layout();
    EXPECT_EQ(b->x(), 30);

    // Taken out without deleting: gone from the grid, alive for its owner.
    grid.removeChild(c);
    EXPECT_EQ(grid.widgetAt(0, 1), nullptr);
    grid.layout();
    EXPECT_EQ(b->x(), 0);
    delete c;

    // A second widget at the same anchor replaces the first cell; the leak
    // check sees the old record go.
    TestWidget* d = widget({15, 10});
    grid.addWidget(d, 2, 0);
    EXPECT_EQ(grid.widgetAt(2, 0), d);
    EXPECT_EQ(b->parent(), &grid);
    grid.layout();
    EXPECT_EQ(grid.width(), 15);
}

TEST(GridLayoutTest, SpanSumAddsPositiveSizesWithSpacingBetweenThem) {
    GridLayout grid(nullptr, 10, 3, 0);
    os::Vector<std::int32_t> sizes;
    for (std::int32_t s : {20, -1, 0, 30, -1}) sizes.pushBack(s);
    struct Case {
        std::uint32_t start, count;
        bool countUnset, horizontal;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, 5, false, true, 20 + 30 + 10},
        {0, 5, true, true, 20 + 30 + 3 * 10},
        {0, 5, true, false, 20 + 30 + 3 * 3},
        {1, 2, true, true, 0},
        {1, 1, false, true, 0},
        {3, 9, true, true, 30 + 10},  // clipped to the sizes there are
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.spanSum(c.start, c.count, sizes, c.countUnset, c.horizontal), c.expected)
            << c.start << "+" << c.count;
    }
}

struct Record {
    std::int32_t value;
};

Record* record(std::int32_t value) {
    auto* r = static_cast<Record*>(os::Memory::allocate(sizeof(Record)));
    r->value = value;
    return r;
}

TEST(GridLayoutTest, SeparatorsSpanTheirColumnsAtTheScreensWidth) {
    app::testing::TestApplication application;
    application.host().setScreenSize({640, 480}, true);
    graphics::testing::ScopedSkin skin;
    skin.skin().setLogPixel(2);
    testing::FixtureImageCache cache;
    WidgetFrames frames(cache);
    graphics::FrameServices::setCurrent(&frames);
    Toolkit::setImageCache(&cache);
    // The separator picture: 8 x 3, stretching across.
    testing::NinePatchBuilder picture(8, 3);
    picture.stretchColumns(2, 4);
    cache.add(graphics::img::kNpHorzSeparator.named.id, picture.build());

    struct Case {
        const char* what;
        std::int32_t thickness;
        bool padded;
        bool pictured;
        std::int32_t flags;
        Size size;
    };
    const Case cases[] = {
        {"the picture, one unit high", 1, false, true, Widget::kFillWidth, {640, 3}},
        {"the picture, three units high", 3, false, true, Widget::kFillWidth, {640, 6}},
        {"a gap of two units", 2, true, false, Widget::kFillWidth, {640, 4}},
        {"a picture filling its cell", 0, false, true, Widget::kFillBoth, {8, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridLayout grid(nullptr, 4, 4, 0);
        ASSERT_TRUE(grid.addSeparator(1, 2, 3, c.thickness, c.padded));
        GridCell* cell = grid.cellAt(1, 2);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->columnSpan, 3u);
        EXPECT_EQ(cell->rowSpan, 1u);
        EXPECT_EQ(cell->collapse, 0);
        EXPECT_EQ(grid.columns(), 4u);
        Widget* separator = cell->widget;
        EXPECT_EQ(separator->parent(), &grid);
        EXPECT_EQ(separator->getFlags(), c.flags);
        EXPECT_EQ(separator->size(), c.size);
        auto* box = dynamic_cast<BackgroundBox*>(separator);
        EXPECT_EQ(box != nullptr, c.pictured);
        if (box) {
            EXPECT_EQ(box->image().named.id, graphics::img::kNpHorzSeparator.named.id);
        } else {
            EXPECT_NE(dynamic_cast<PaddingBox*>(separator), nullptr);
        }
    }

    // A cell the table cannot hold is refused and its separator not kept.
    GridLayout grid(nullptr, 0, 0, 0);
    EXPECT_FALSE(grid.addSeparator(0, 0x7FFFFFFF, 2, 1, false));
    EXPECT_EQ(grid.childCount(), 0u);

    Toolkit::setImageCache(nullptr);
    graphics::FrameServices::setCurrent(nullptr);
}

TEST(Table2DTest, ResizeKeepsCellsFreesDroppedOnesAndFillsNewOnes) {
    Table2D<Record> owning(true);
    ASSERT_TRUE(owning.resize(2, 2));
    owning.set(0, 0, record(1));
    owning.set(1, 1, record(2));
    ASSERT_TRUE(owning.resize(3, 3));
    EXPECT_EQ(owning.at(0, 0)->value, 1);
    EXPECT_EQ(owning.at(1, 1)->value, 2);
    EXPECT_EQ(owning.at(2, 2), nullptr);
    owning.set(2, 2, record(3));
    // Shrinking drops (and frees) the records outside.
    ASSERT_TRUE(owning.resize(1, 2));
    EXPECT_EQ(owning.columns(), 1u);
    EXPECT_EQ(owning.rows(), 2u);
    EXPECT_EQ(owning.at(0, 0)->value, 1);
    EXPECT_EQ(owning.at(0, 1), nullptr);

    // Too large: refused, the table untouched.
    EXPECT_FALSE(owning.resize(1u << 30, 2));
    EXPECT_FALSE(owning.resize(1, 1u << 30));
    EXPECT_EQ(owning.columns(), 1u);
    EXPECT_EQ(owning.rows(), 2u);
    EXPECT_EQ(owning.at(0, 0)->value, 1);

    Record marker{7};
    Table2D<Record> borrowed(false, &marker);
    ASSERT_TRUE(borrowed.resize(2, 1));
    ASSERT_TRUE(borrowed.resize(3, 2));
    for (std::uint32_t r = 0; r < 2; ++r) {
        for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(borrowed.at(c, r), &marker);
    }
    borrowed.clear();
    EXPECT_EQ(borrowed.rows(), 0u);
    EXPECT_EQ(borrowed.columns(), 0u);
}

}  // namespace
}  // namespace ui
