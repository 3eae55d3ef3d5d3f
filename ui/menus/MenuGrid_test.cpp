// Menu grids: paging through the items with the Next and Previous cells, the
// popup's cycling pages, the capacity from the skin's counts, the Back and
// right buttons, disabled items, arrow keys and the page store.
#include "ui/menus/MenuGrid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"
#include "ui/menus/PagedMenuGrid.h"
#include "ui/menus/WizardMenuGrid.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;

// The host's screen and the grids share this size, so expected positions derive from it: a popup
// at most two thirds wide is 2 * 800 / 3 = 533 pixels.
constexpr std::int32_t kScreenWidth = 800;
constexpr std::int32_t kScreenHeight = 480;
// Items carry command ids from here on, so that a cell names its item.
constexpr std::uint16_t kFirstItemId = 100;
// Button faces get this size in the image cache, which fixes what a grid measures when the skin
// names no counts: rows are the free height divided by 50.
constexpr std::int32_t kFaceWidth = 100;
constexpr std::int32_t kFaceHeight = 50;

// What a layout owner does with the grid's commands: page changes lay the
// grid out again; chosen ids are collected.
struct Taps {
    // Menu ids of the kChosen commands in the order they were posted. A paging tap leaves this
    // empty and raises pageChanges instead.
    std::vector<std::uint16_t> chosen;
    std::int32_t pageChanges = 0;
};

// GoogleTest makes a new fixture for each test, so skin counts set in one test don't reach the
// next. They do carry over between the blocks of a single test.
class MenuGridTest : public ::testing::Test {
protected:
    // frames_ is built over cache_ and needs it alive, which is why cache_ is declared before it.
    // The default counts of three columns and two rows give the wizard page a capacity of 6, on
    // which the paging sequences rest.
    MenuGridTest() : frames_(cache_) {
        application_.host().setScreenSize({kScreenWidth, kScreenHeight}, true);
        skin_.skin().setLogPixel(1);
        skin_.skin().setBottomMargin(10);
        skin_.skin().setMenuColumns(false, 3);
        skin_.skin().setMenuRows(false, 2);
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        for (const graphics::ImageSpec* face :
             {&img::kSmMenuButton, &img::kSmMenuButtonP, &img::kSmMenuButtonD, &img::kSmPopupMenuButton,
              &img::kSmPopupMenuButtonP, &img::kSmPopupMenuButtonD, &img::kSmPopupMenuButtonLast,
              &img::kSmPopupMenuButtonLastP})
            cache_.add(face->named.id, NinePatchBuilder(kFaceWidth, kFaceHeight).build());
        // The popup's frames stretch both ways around a content area 4 pixels in.
        for (const graphics::ImageSpec* frame : {&img::kPopupHeader, &img::kPopupBody}) {
            // The content area runs from 4 to 36 of 40 columns and from 4 to 16 of 20 rows,
            // leaving 4 pixels on every side. The popup capacity test subtracts these as 8 pixels
            // of height.
            NinePatchBuilder b(40, 20);
            b.stretchColumns(10, 20).stretchRows(8, 4).contentColumns(4, 32).contentRows(4, 12);
            cache_.add(frame->named.id, b.build());
        }
        // Refreshing a grid asks for a screen update; this handler takes the request and does
        // nothing, since the tests read the widgets directly.
        DialogServices::setUpdateRequest([](bool) {});
    }
    // The toolkit and the frame services hold pointers to cache_ and frames_. This body runs
    // before the members are destroyed, so the pointers are taken back while their targets still
    // exist.
    ~MenuGridTest() override {
        DialogServices::setUpdateRequest(nullptr);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Returns a grid whose first page is already built: setting the size lays it out, so callers
    // can read cells() straight away. The items go in before that, and the skin counts must be set
    // before the call to have an effect.
    static std::unique_ptr<WizardMenuGrid> wizard(std::int32_t items, bool scrolling = false,
                                                  MenuPageStore* store = nullptr) {
        auto grid = std::make_unique<WizardMenuGrid>(scrolling, store, 0, nullptr, nullptr, nullptr,
                                                     WizardMenuGrid::kTitleFont, WizardMenuGrid::kItemFont, 4,
                                                     nullptr);
        addItems(*grid, items);
        grid->setSize({kScreenWidth, kScreenHeight});
        return grid;
    }

    // Ids start again at kFirstItemId on every call, so clearing and refilling a grid gives the
    // same ids. A second call without clearing would make duplicates, and cell() would find just
    // the first.
    static void addItems(MenuGrid& grid, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            // Captions repeat after 26 items, so item 26 is "Item A" again. Tests tell cells apart
            // by id and not by caption.
            const std::u16string caption = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
            grid.addItem(os::String(caption.c_str()), img::kSmNext, img::kSmNextP, img::kSmNext,
                         static_cast<std::uint16_t>(kFirstItemId + i), false);
        }
    }

    // The page as text: item numbers and the paging cells.
    static std::string cells(const MenuGrid& grid) {
        // Id 102 becomes "2" and the two paging ids become words, so a page with items 5 and 6 and
        // a Previous cell reads "5 6 Prev". An empty page gives an empty string.
        std::string out;
        for (std::uint32_t i = 0; i < grid.pageButtons().count(); ++i) {
            const std::uint16_t id = grid.pageButtons()[i]->commandId();
            if (!out.empty()) out += ' ';
            if (id == MenuGrid::kNextId)
                out += "Next";
            else if (id == MenuGrid::kPreviousId)
                out += "Prev";
            else
                out += std::to_string(id - kFirstItemId);
        }
        return out;
    }

    // A tap on the widget as the dialog delivers it: a click routed through
    // the grid to the widget.  A page change lays the grid out again.
    static Taps tap(MenuGrid& grid, Widget* widget) {
        Taps taps;
        // The position is worked out before the click because handling it may change the page. The
        // widget must therefore have been laid out already.
        const Point centre{widget->x() + widget->width() / 2, widget->y() + widget->height() / 2};
        const testing::Posted posted = testing::click(&grid, centre, widget);
        for (const MenuCommand* menu : posted.of<MenuCommand>()) {
            // The command carries the grid's address as its value, which lets an owner tell which
            // grid posted it.
            EXPECT_EQ(menu->value, reinterpret_cast<std::intptr_t>(&grid));
            if (menu->id == MenuCommand::kChosen) taps.chosen.push_back(menu->menuId);
            if (menu->id == MenuCommand::kPageChanged) ++taps.pageChanges;
        }
        // Paging moves the index but leaves the new arrangement to the owner, a part played here.
        // layout() builds the page's buttons anew, so cell pointers taken before a page change
        // must not be used after it.
        if (taps.pageChanges > 0) grid.layout();
        return taps;
    }

    static ImageButton* cell(const MenuGrid& grid, std::uint16_t id) {
        for (std::uint32_t i = 0; i < grid.pageButtons().count(); ++i)
            if (grid.pageButtons()[i]->commandId() == id) return grid.pageButtons()[i];
        // The failure is recorded without ending the test, so the caller still gets a null pointer
        // and has to stop by itself where it needs the button.
        ADD_FAILURE() << "no cell " << id << " on the page " << cells(grid);
        return nullptr;
    }

    app::testing::TestApplication application_;
    graphics::testing::ScopedSkin skin_;
    FixtureImageCache cache_;
    WidgetFrames frames_;
};

// A popup that holds six rows whatever the screen.
class SixRowPopup : public PagedMenuGrid {
public:
    // 7 is the command id of the popup's cancel button.
    SixRowPopup() : PagedMenuGrid(7, nullptr, nullptr, nullptr, kTitleFont, kItemFont) {}
    // Paging asks this virtual method for the capacity, so the override fixes the page length
    // without depending on header, cancel button or face heights.
    std::int32_t pageCapacity() override { return 6; }
};

// A step pairs the id of the cell to tap with the page expected afterwards. Id 0 means no tap and
// stands for the page as first built.
struct PagingCase {
    const char* name;
    bool popup;
    std::int32_t items;
    // The first page, then after each tap the page it leads to.
    std::vector<std::pair<std::uint16_t, std::string>> steps;
};

// Paging cells take their places out of the capacity. With 20 items and capacity 6, the first page
// has 5 items and Next, a middle page 4 items with both cells, and the last one the remaining 3
// with Previous, so pages start at 0, 5, 9, 13 and 17. Six items fit exactly and need no paging
// cell. The popup has no Previous: Next on its last page returns to the first.
TEST_F(MenuGridTest, PagesThroughTheItemsWithNextAndPreviousCells) {
    constexpr std::uint16_t kNext = MenuGrid::kNextId;
    constexpr std::uint16_t kPrev = MenuGrid::kPreviousId;
    const PagingCase cases[] = {
        {"7 items at capacity 6",
         false,
         7,
         {{0, "0 1 2 3 4 Next"}, {kNext, "5 6 Prev"}, {kPrev, "0 1 2 3 4 Next"}}},
        {"20 items at capacity 6",
         false,
         20,
         {{0, "0 1 2 3 4 Next"},
          {kNext, "5 6 7 8 Prev Next"},
          {kNext, "9 10 11 12 Prev Next"},
          {kPrev, "5 6 7 8 Prev Next"},
          {kNext, "9 10 11 12 Prev Next"},
          {kNext, "13 14 15 16 Prev Next"},
          {kNext, "17 18 19 Prev"},
          {kPrev, "13 14 15 16 Prev Next"}}},
        {"exactly one page", false, 6, {{0, "0 1 2 3 4 5"}}},
        {"a popup of 10 at capacity 6",
         true,
         10,
         {{0, "0 1 2 3 4 Next"}, {kNext, "5 6 7 8 9 Next"}, {kNext, "0 1 2 3 4 Next"}}},
        {"a popup that fits", true, 6, {{0, "0 1 2 3 4 5"}}},
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MenuGrid> grid;
        if (c.popup) {
            grid = std::make_unique<SixRowPopup>();
            addItems(*grid, c.items);
            grid->setSize({kScreenWidth, kScreenHeight});
        } else {
            grid = wizard(c.items);
            // The expected wizard pages are written for 3 * 2 = 6 cells; with another capacity the
            // comparisons below would mean nothing.
            ASSERT_EQ(grid->pageCapacity(), 6);
        }
        // The steps run on one grid, each starting from the page the one before it left. Going
        // back from index 9 must land on 5, and from 17 on 13, the same starts as on the way
        // forward.
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            SCOPED_TRACE(s);
            if (c.steps[s].first != 0) {
                ImageButton* button = cell(*grid, c.steps[s].first);
                ASSERT_NE(button, nullptr);
                const Taps taps = tap(*grid, button);
                EXPECT_EQ(taps.pageChanges, 1);
                EXPECT_TRUE(taps.chosen.empty()) << "a paging cell is no menu command";
            }
            EXPECT_EQ(cells(*grid), c.steps[s].second);
        }
    }
}

TEST_F(MenuGridTest, ChosenItemsBackAndRightButtonsPostTheirMenuCommands) {
    auto grid = wizard(7);
    grid->backButton(77);
    grid->exitButton(99, true);
    grid->exitButton(55, false);  // made once: the first command stays
    // The title buttons were made after wizard() had laid the grid out. They need another layout
    // to get the positions that tap() aims at.
    grid->layout();

    EXPECT_EQ(tap(*grid, cell(*grid, kFirstItemId + 2)).chosen, std::vector<std::uint16_t>{kFirstItemId + 2});
    EXPECT_EQ(tap(*grid, grid->backButtonWidget()).chosen, std::vector<std::uint16_t>{77});
    EXPECT_EQ(tap(*grid, grid->rightButtonWidget()).chosen, std::vector<std::uint16_t>{99});

    // Past the first page Back means "one page back", so it sends kPageBackId. The stored 77 isn't
    // overwritten and returns once the index is 0 again.
    tap(*grid, cell(*grid, MenuGrid::kNextId));
    ASSERT_TRUE(grid->isPastFirstPage());
    EXPECT_EQ(grid->backCommand(), MenuGrid::kPageBackId);
    EXPECT_EQ(tap(*grid, grid->backButtonWidget()).chosen, std::vector<std::uint16_t>{MenuGrid::kPageBackId});
    // The page is read right after this call with no layout() between, so a redrawing
    // previousPage() has to rebuild the buttons itself.
    grid->previousPage(true);
    EXPECT_EQ(cells(*grid), "0 1 2 3 4 Next");
    EXPECT_EQ(grid->backCommand(), 77);
}

TEST_F(MenuGridTest, DisabledItemsShowDisabledAndPostNothing) {
    auto grid =
        std::make_unique<WizardMenuGrid>(false, nullptr, 0, nullptr, nullptr, nullptr, 50, 51, 4, nullptr);
    grid->addItem(u"On", img::kSmNext, img::kSmNextP, img::kSmNext, 1, false);
    grid->addItem(u"Off", img::kSmNext, img::kSmNextP, img::kSmNext, 2, true);
    grid->setSize({kScreenWidth, kScreenHeight});

    // This pointer stays usable through the next checks because neither the tap nor
    // setItemDisabled() replaces the page's buttons; the layout() further down does.
    ImageButton* off = grid->pageButtons()[1];
    EXPECT_TRUE(off->isDisabled());
    EXPECT_TRUE(tap(*grid, off).chosen.empty());

    // The change must reach the button already on the page as well as the item. The first is
    // checked here, the second after a new layout.
    grid->setItemDisabled(2, false);
    EXPECT_FALSE(off->isDisabled());
    EXPECT_EQ(tap(*grid, off).chosen, std::vector<std::uint16_t>{2});
    grid->setItemDisabled(1, true);
    grid->layout();
    EXPECT_TRUE(grid->pageButtons()[0]->isDisabled()) << "the flag stays with the item for the next page";
}

TEST_F(MenuGridTest, ArrowKeysNothingTookEndInTheGrid) {
    auto grid = wizard(3);
    struct KeyCase {
        std::uint8_t code;
        bool handled;
    };
    // 37 to 40 are the arrow keys, which the grid ends. 36 and 41 lie just outside that range, and
    // 13 well below it; these must stay unhandled so that others can still take them.
    for (const KeyCase c : {KeyCase{37, true}, KeyCase{38, true}, KeyCase{39, true}, KeyCase{40, true},
                            KeyCase{36, false}, KeyCase{41, false}, KeyCase{13, false}}) {
        SCOPED_TRACE(static_cast<int>(c.code));
        UIEvent key(UIEvent::kKey);
        // The key code sits in the high byte, so code 37 gives 0x2501. A grid that compared the
        // whole value with the arrow range would miss it.
        key.key = static_cast<std::uint16_t>(c.code << 8 | 1);
        Widget::offerEvent(grid.get(), key);
        EXPECT_EQ(key.handled != 0, c.handled);
    }
}

TEST_F(MenuGridTest, PageStoreCarriesTheFirstIndexToTheNextGrid) {
    MenuPageStore store;
    {
        auto grid = wizard(20, false, &store);
        tap(*grid, cell(*grid, MenuGrid::kNextId));
        tap(*grid, cell(*grid, MenuGrid::kNextId));
        // Two taps on Next lead from 0 over 5 to 9.
        EXPECT_EQ(grid->firstIndex(), 9);
    }
    // The index reaches the store in the grid's destructor, so the block above has to end before
    // the value can be read.
    EXPECT_EQ(store.firstIndex, 9);
    auto again = wizard(20, false, &store);
    EXPECT_EQ(cells(*again), "9 10 11 12 Prev Next");

    // A store left by a longer list starts a shorter one at its beginning.
    MenuPageStore stale{50, 0};
    // Index 50 lies beyond the seven items. Keeping it would give a page without items, so the
    // grid starts at 0.
    auto shorter = wizard(7, false, &stale);
    EXPECT_EQ(cells(*shorter), "0 1 2 3 4 Next");
}

TEST_F(MenuGridTest, CapacityComesFromTheSkinCounts) {
    {
        SCOPED_TRACE("fractional rows are truncated");
        // 2.7 rows count as 2, so the capacity is 3 * 2 = 6 and not the 8 that truncating 3 * 2.7
        // would give.
        skin_.skin().setMenuRows(false, 2.7);
        auto grid = wizard(20);
        EXPECT_EQ(grid->pageCapacity(), 6);
        EXPECT_EQ(grid->columns(), 3);
        EXPECT_EQ(grid->rows(), 2);
    }
    {
        SCOPED_TRACE("submenus read their own counts");
        skin_.skin().setMenuColumns(true, 2);
        skin_.skin().setMenuRows(true, 4.5);
        // The third argument is 1 here and 0 in wizard(), which makes the grid read the submenu
        // counts: 2 columns times 4.5 rows cut to 4 gives 8.
        WizardMenuGrid grid(false, nullptr, 1, nullptr, nullptr, nullptr, 50, 51, 4, nullptr);
        addItems(grid, 20);
        grid.setSize({kScreenWidth, kScreenHeight});
        EXPECT_EQ(grid.pageCapacity(), 8);
    }
    {
        SCOPED_TRACE("no columns and negative rows: the measured items decide");
        skin_.skin().setMenuColumns(false, 0);
        skin_.skin().setMenuRows(false, -1);
        auto grid = wizard(20);
        // The title panel's height is taken from the grid, since it isn't fixed by the fixture. A
        // title of 60 pixels, for example, would leave 480 - 60 - 10 = 410, which is 8 whole rows
        // of 50 and 32 cells.
        const std::int32_t available = kScreenHeight - grid->titlePanel()->height() - 10;
        ASSERT_EQ(grid->itemHeight(), kFaceHeight);
        EXPECT_EQ(grid->columns(), 4) << "800 / 100 is capped at 4 for faces that do not stretch";
        EXPECT_EQ(grid->rows(), available / kFaceHeight);
        EXPECT_EQ(grid->pageCapacity(), 4 * (available / kFaceHeight));
        EXPECT_FALSE(grid->isCompact());
    }
    {
        SCOPED_TRACE("items that do not fit are measured in compact form");
        // The column count is still 0 from the block above, so it is measured again. With a single
        // row from the skin, the capacity of 4 is that row's four columns.
        skin_.skin().setMenuRows(false, 1);
        auto grid = wizard(20);
        EXPECT_EQ(grid->pageCapacity(), 4);
        EXPECT_TRUE(grid->isCompact());
    }
}

TEST_F(MenuGridTest, ScrollingGridShowsEveryItemOnOnePage) {
    skin_.skin().setMenuRows(false, 2.5);
    auto grid = wizard(20, true);
    EXPECT_EQ(grid->pageCapacity(), 20);
    EXPECT_EQ(grid->pageButtons().count(), 20u);
    EXPECT_EQ(cells(*grid).find("Next"), std::string::npos);
    // Seven rows of three in an area that shows two and a half.
    const std::int32_t available = kScreenHeight - grid->titlePanel()->height() - 10;
    // 20 items in 3 columns fill 7 rows, the last with 2. If 400 pixels were available, a row
    // would take 400 / 2.5 = 160 and the content 1120. The 7.0 keeps the calculation in floating
    // point until the final truncation.
    EXPECT_EQ(grid->contentHeight(), static_cast<std::int32_t>(std::trunc(7.0 * available / 2.5)));
}

TEST_F(MenuGridTest, ScrollPositionGoesThroughThePageStore) {
    skin_.skin().setMenuRows(false, 2.5);
    MenuPageStore store;
    {
        auto grid = wizard(20, true, &store);
        grid->scrollView()->scrollTo(120);
        // The scroll position is saved by this explicit call, made while the scroll view still
        // exists.
        grid->saveScrollPosition();
    }
    EXPECT_EQ(store.scrollOffset, 120);
    auto again = wizard(20, true, &store);
    // A new grid starts at the top even with a filled store; the position comes back when the
    // owner asks for it.
    EXPECT_EQ(again->scrollView()->scrollPosition(), 0);
    again->restoreScrollPosition();
    EXPECT_EQ(again->scrollView()->scrollPosition(), 120);
}

TEST_F(MenuGridTest, PopupSitsInTheMiddleAtMostTwoThirdsWideWithCancelLast) {
    // Faces far wider than the screen.
    for (const graphics::ImageSpec* face : {&img::kSmPopupMenuButton, &img::kSmPopupMenuButtonP})
        cache_.add(face->named.id, NinePatchBuilder(1200, kFaceHeight).build());
    PagedMenuGrid grid(7, nullptr, nullptr, nullptr, PagedMenuGrid::kTitleFont, PagedMenuGrid::kItemFont);
    addItems(grid, 3);
    grid.setSize({kScreenWidth, kScreenHeight});

    ASSERT_NE(grid.cancelButton(), nullptr);
    EXPECT_EQ(cells(grid), "0 1 2");
    EXPECT_EQ(grid.body()->width(), 2 * kScreenWidth / 3);
    EXPECT_EQ(grid.header()->width(), 2 * kScreenWidth / 3);
    const std::int32_t total = grid.header()->height() + grid.body()->height();
    // The height left over by header and body is split evenly, and the filler above takes one
    // half: a popup of 280 pixels would start at (480 - 280) / 2 = 100.
    EXPECT_EQ(grid.topFiller()->height(), (kScreenHeight - total) / 2);
    EXPECT_EQ(grid.header()->y(), grid.topFiller()->height());
    const std::int32_t middle = grid.body()->x() + grid.body()->width() / 2;
    // Odd widths can't be centred exactly. A body of 533 starting at 133 has its middle at 133 +
    // 266 = 399, hence the tolerance of one pixel.
    EXPECT_NEAR(middle, kScreenWidth / 2, 1);
    // Cancel is the row under the items and sends the cancel command.
    const Widget* lastItem = grid.pageButtons()[2];
    EXPECT_GE(grid.cancelButton()->y(), lastItem->y() + lastItem->height());
    EXPECT_EQ(tap(grid, grid.cancelButton()).chosen, std::vector<std::uint16_t>{7});
}

TEST_F(MenuGridTest, PopupCapacityIsTheRoomBelowTheHeaderInItemRows) {
    PagedMenuGrid grid(7, nullptr, nullptr, nullptr, PagedMenuGrid::kTitleFont, PagedMenuGrid::kItemFont);
    addItems(grid, 30);
    grid.setSize({kScreenWidth, kScreenHeight});
    // Less the body frame's margins of 4 pixels above and below.
    const std::int32_t room = kScreenHeight - grid.header()->height() - 8 - grid.cancelButton()->height();
    // Integer division drops a partly visible row. The cancel button's height is taken off first,
    // so it keeps its place under a full page.
    EXPECT_EQ(grid.pageCapacity(), room / kFaceHeight);
    // Thirty rows of 50 pixels can't fit on this screen, so the page is full and its last row goes
    // to the Next cell, leaving capacity - 1 items.
    EXPECT_EQ(static_cast<std::int32_t>(grid.pageButtons().count()), grid.pageCapacity());
    EXPECT_EQ(grid.pageButtons()[grid.pageButtons().count() - 1]->commandId(), MenuGrid::kNextId);
}

TEST_F(MenuGridTest, BadgesGetTheirOwnButtonsAndAnEmptyGridShowsNothing) {
    auto grid =
        std::make_unique<WizardMenuGrid>(false, nullptr, 0, nullptr, nullptr, nullptr, 50, 51, 4, nullptr);
    addItems(*grid, 3);
    grid->setItemBadge(kFirstItemId + 1, u"12");
    // A badge set on an item appears when the buttons are next built. That build also picks the
    // button's class, which is why items without a badge must not come out as MenuBadgeButton.
    grid->layout();
    auto* badged = dynamic_cast<MenuBadgeButton*>(grid->pageButtons()[1]);
    ASSERT_NE(badged, nullptr);
    EXPECT_EQ(badged->badge(), os::String(u"12"));
    EXPECT_EQ(badged->badgeFont(), MenuGrid::kBadgeFont);
    EXPECT_EQ(dynamic_cast<MenuBadgeButton*>(grid->pageButtons()[0]), nullptr);

    grid->clearItems();
    EXPECT_EQ(grid->itemCount(), 0u);
    // Clearing empties the page at once, without waiting for a layout.
    EXPECT_EQ(grid->pageButtons().count(), 0u);
    grid->layout();  // an empty grid lays out without a page
    EXPECT_EQ(grid->pageButtons().count(), 0u);
}

TEST_F(MenuGridTest, ClearedItemsLeaveNoButtonsBehindToPaint) {
    // A disabled item's button draws its item's disabled icon, which goes
    // with the item.
    auto wizardGrid = wizard(0);
    auto popup = std::make_unique<PagedMenuGrid>(7, nullptr, nullptr, nullptr, PagedMenuGrid::kTitleFont,
                                                 PagedMenuGrid::kItemFont);
    for (MenuGrid* grid : {static_cast<MenuGrid*>(wizardGrid.get()), static_cast<MenuGrid*>(popup.get())}) {
        SCOPED_TRACE(grid == wizardGrid.get() ? "wizard" : "popup");
        addItems(*grid, 3);
        // The disabled icon differs from the normal one, so this button depends on a picture owned
        // by its item. The id continues after the three added above.
        grid->addItem(u"Off", img::kSmNext, img::kSmNextP, img::kSmPrev, kFirstItemId + 3, true);
        grid->setSize({kScreenWidth, kScreenHeight});
        // The wizard grid got this same size while it was empty, so an explicit layout makes sure
        // the new items are on the page.
        grid->layout();
        ASSERT_EQ(grid->pageButtons().count(), 4u);
        // The parent is looked up now because pageButtons() is empty after the clear.
        Widget* holder = grid->pageButtons()[0]->parent();
        ASSERT_NE(holder, nullptr);
        const std::uint32_t children = holder->childCount();
        RecordingCanvas before;
        grid->draw(before);

        grid->clearItems();
        EXPECT_EQ(holder->childCount(), children - 4) << "the old page is out of the tree";
        RecordingCanvas after;
        grid->draw(after);
        // The title or popup frame may still be painted, so the count needn't drop to zero; it has
        // to be lower by what the four buttons drew.
        EXPECT_LT(after.callsOf("image").size() + after.callsOf("imageRegion").size(),
                  before.callsOf("image").size() + before.callsOf("imageRegion").size());
    }
}

TEST_F(MenuGridTest, AnEmptyGridHasOnePageWhateverIndexWasLeft) {
    for (const std::int32_t columns : {1, 3}) {
        SCOPED_TRACE(columns);
        skin_.skin().setMenuColumns(false, columns);
        {
            SCOPED_TRACE("a stale page store");
            // Index 5 with no items isn't past the first page, so Back must keep the owner's
            // command. A scrolling grid with no items has capacity 0, and the layout has to cope
            // with that as well.
            MenuPageStore stale{5, 0};
            auto grid = wizard(0, true, &stale);
            grid->setBackCommand(77);
            EXPECT_FALSE(grid->isPastFirstPage());
            EXPECT_EQ(grid->backCommand(), 77);
            EXPECT_EQ(grid->pageCapacity(), 0);
            EXPECT_EQ(grid->contentHeight(), 0);
            // Going back in an empty grid clears the leftover index to 0 without building buttons.
            grid->previousPage(true);
            EXPECT_EQ(grid->firstIndex(), 0);
            EXPECT_EQ(grid->pageButtons().count(), 0u);
        }
        {
            SCOPED_TRACE("cleared past the first page");
            auto grid = wizard(7);
            grid->setBackCommand(77);
            tap(*grid, cell(*grid, MenuGrid::kNextId));
            ASSERT_TRUE(grid->isPastFirstPage());
            // Where the second page starts depends on the column count, 5 for three columns, so
            // the index is read from the grid.
            const std::int32_t page = grid->firstIndex();
            grid->clearItems();
            EXPECT_EQ(grid->firstIndex(), page) << "kept for items put back";
            EXPECT_EQ(grid->backCommand(), 77);
            grid->previousPage(true);
            EXPECT_EQ(grid->firstIndex(), 0);
            addItems(*grid, 7);
            grid->layout();
            // The index was reset by previousPage() above, so the refilled grid must match a new
            // one.
            EXPECT_EQ(cells(*grid), cells(*wizard(7))) << "new items start on their first page";
        }
    }
}

TEST_F(MenuGridTest, RefilledItemsStayOnTheirPageAndFewerGoBackToTheFirst) {
    auto grid = wizard(7);
    tap(*grid, cell(*grid, MenuGrid::kNextId));
    ASSERT_TRUE(grid->isPastFirstPage());
    const std::int32_t page = grid->firstIndex();
    const auto shown = cells(*grid);

    grid->clearItems();
    addItems(*grid, 7);
    // clearItems() keeps the index, and layout() judges it against the new items: 5 is within
    // seven and stays, while with two items it falls back to 0.
    grid->layout();
    EXPECT_EQ(grid->firstIndex(), page);
    EXPECT_EQ(cells(*grid), shown);

    grid->clearItems();
    addItems(*grid, 2);
    grid->layout();
    EXPECT_EQ(grid->firstIndex(), 0);
    EXPECT_EQ(cells(*grid), cells(*wizard(2)));
}

TEST_F(MenuGridTest, SkinCountsOutOfRangeKeepTheCapacityInRange) {
    struct CountCase {
        const char* name;
        std::int32_t columns;
        double rows;
        std::int32_t expectedRows;
        std::int32_t expectedCapacity;
    };
    // Rows are held at 1000, so 3 columns give 3000. INT32_MAX columns times 1000 won't fit in 32
    // bits and the product is held at INT32_MAX. NaN is treated like a missing count, and the rows
    // are measured.
    const CountCase cases[] = {
        {"rows beyond any screen", 3, 1e12, 1000, 3000},
        {"columns times rows past 32 bits", INT32_MAX, 5000.0, 1000, INT32_MAX},
        // -1: the measured items decide.
        {"rows that are no number", 3, std::numeric_limits<double>::quiet_NaN(), -1, -1},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        skin_.skin().setMenuColumns(false, c.columns);
        skin_.skin().setMenuRows(false, c.rows);
        auto grid = wizard(20);
        const std::int32_t capacity = grid->pageCapacity();
        if (c.expectedRows < 0) {
            const std::int32_t available = kScreenHeight - grid->titlePanel()->height() - 10;
            EXPECT_EQ(grid->rows(), available / kFaceHeight);
            EXPECT_EQ(capacity, 3 * grid->rows());
        } else {
            EXPECT_EQ(grid->rows(), c.expectedRows);
            EXPECT_EQ(capacity, c.expectedCapacity);
        }
        // Every case leaves room for at least the 20 items, so they share one page without paging
        // cells. A capacity that had wrapped to a small or negative number would show here.
        EXPECT_EQ(grid->pageButtons().count(), 20u);
        EXPECT_EQ(cells(*grid).find("Next"), std::string::npos);
    }
}

TEST_F(MenuGridTest, AddedItemsSetTheItemHeightBeforeAnyLayout) {
    constexpr std::int32_t kTallIcon = 120;
    // The fixture gives this icon no picture, so the test adds one, 120 pixels high, to make its
    // button taller than the others.
    cache_.add(img::kSmPrev.named.id, NinePatchBuilder(60, kTallIcon).build());
    auto wizardGrid =
        std::make_unique<WizardMenuGrid>(false, nullptr, 0, nullptr, nullptr, nullptr,
                                         WizardMenuGrid::kTitleFont, WizardMenuGrid::kItemFont, 4, nullptr);
    auto popup = std::make_unique<PagedMenuGrid>(7, nullptr, nullptr, nullptr, PagedMenuGrid::kTitleFont,
                                                 PagedMenuGrid::kItemFont);
    for (MenuGrid* grid : {static_cast<MenuGrid*>(wizardGrid.get()), static_cast<MenuGrid*>(popup.get())}) {
        SCOPED_TRACE(grid == wizardGrid.get() ? "wizard" : "popup");
        // The two grids measure with different item fonts, and the expected heights must use the
        // same font as the grid under test.
        const std::int32_t font =
            grid == wizardGrid.get() ? WizardMenuGrid::kItemFont : PagedMenuGrid::kItemFont;
        const std::int32_t tall = ImageButton::measure(img::kSmPrev, u"Tall", font, false, 0, nullptr).height;
        ASSERT_GE(tall, kTallIcon);
        grid->addItem(u"Low", img::kSmNext, img::kSmNextP, img::kSmNext, 1, false);
        EXPECT_EQ(grid->itemHeight(),
                  ImageButton::measure(img::kSmNext, u"Low", font, false, 0, nullptr).height);
        grid->addItem(u"Tall", img::kSmPrev, img::kSmPrevP, img::kSmPrev, 2, false);
        EXPECT_EQ(grid->itemHeight(), tall);
        grid->addItem(u"Low", img::kSmNext, img::kSmNextP, img::kSmNext, 3, false);
        // The height is a running maximum, so the order in which items are added doesn't matter.
        EXPECT_EQ(grid->itemHeight(), tall) << "the largest height stays";
    }
}

TEST_F(MenuGridTest, RestyleGivesTheTitleItsFontAndTheFrameColour) {
    // The title font passed here is deliberately the popup's. restyle() must replace it with the
    // wizard's own constant, so keeping the constructor's value would fail.
    WizardMenuGrid grid(false, nullptr, 0, nullptr, nullptr, nullptr, PagedMenuGrid::kTitleFont,
                        WizardMenuGrid::kItemFont, 4, nullptr);
    addItems(grid, 3);
    grid.setSize({kScreenWidth, kScreenHeight});
    ASSERT_EQ(grid.titleLabel()->fontIndex(), PagedMenuGrid::kTitleFont);
    TextColors other;
    // An arbitrary colour put in before restyling, so that a label left untouched is noticed.
    other.text = 0xFF123456u;
    grid.titleLabel()->setColors(other);

    grid.restyle();
    EXPECT_EQ(grid.titleLabel()->fontIndex(), WizardMenuGrid::kTitleFont);
    EXPECT_EQ(grid.titleLabel()->colour(), grid.titlePanel()->picture().colours[0]);
    // Restyling must not lose the items or change the page.
    EXPECT_EQ(cells(grid), "0 1 2");
}

TEST_F(MenuGridTest, AShortLastPageKeepsTheButtonsOfAFullOne) {
    auto grid = wizard(7);
    ASSERT_EQ(cells(*grid), "0 1 2 3 4 Next");
    // Size is copied by value because the tap below builds new buttons.
    const Size full = grid->pageButtons()[0]->size();
    tap(*grid, cell(*grid, MenuGrid::kNextId));
    ASSERT_EQ(cells(*grid), "5 6 Prev");
    EXPECT_EQ(grid->pageButtons()[0]->size().height, full.height);
    // The last page has three cells, a single row of three. That row must keep the height it had
    // with two rows and start directly under the title, neither stretched nor moved to fill the
    // free space.
    EXPECT_EQ(grid->pageButtons()[0]->y(), grid->titlePanel()->height());
}

}  // namespace
}  // namespace ui
