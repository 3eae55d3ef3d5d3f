// Menus drawn with the default skin at 800 x 480 and saved as PNGs to be
// looked at (menu_page_*.png and menu_popup.png in the look folder): a
// full-screen menu paged forward and back by taps fed to the dialog's
// pointer slots, as the window layer feeds them, and a popup menu over an
// untouched screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuStack.h"
#include "ui/menus/PagedMenuGrid.h"
#include "ui/menus/WizardMenuGrid.h"

namespace skin {
namespace {

namespace img = graphics::img;

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
// Opaque green laid down before painting, so a pixel that still has this value was not touched by
// the menu.
constexpr graphics::Color kBlank = 0xFF00FF00u;
// Entry i gets the command id 200 + i, so the nine entries run from 200 to 208 and an id in a
// check can be read back to its row in kEntries: 202 is index 2, Map.
constexpr std::uint16_t kFirstId = 200;

struct Entry {
    const char16_t* caption;
    const graphics::ImageSpec* icon;
    const graphics::ImageSpec* pressedIcon;
};

// Nine entries: the default skin's main menu holds three columns of two
// rows, so they take three pages.
const Entry kEntries[] = {
    {u"Find", &img::kSmFind, &img::kSmFindP},
    {u"Route", &img::kSmPlanRoute, &img::kSmPlanRouteP},
    {u"Map", &img::kSmMap, &img::kSmMapP},
    {u"Settings", &img::kSmSettings, &img::kSmSettingsP},
    {u"Waypoints", &img::kSmWaypoints, &img::kSmWaypointsP},
    {u"Market", &img::kSmMarket, &img::kSmMarketP},
    {u"Help", &img::kSmHelp, &img::kSmHelpP},
    {u"About", &img::kSmAbout, &img::kSmAboutP},
    {u"Copyright", &img::kSmCopyright, &img::kSmCopyrightP},
};

class Owner final : public ui::MenuOwner {
public:
    // Records the id and answers false for closeMenu, so the menu stays up and one test can go on
    // tapping after a command was chosen.
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override {
        chosen.push_back(commandId);
        closeMenu = false;
    }
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}
    std::vector<std::uint16_t> chosen;
};

class MainMenu final : public ui::MenuDlg {
public:
    explicit MainMenu(Owner* owner)
        : MenuDlg({u"Main menu", nullptr}, makeGrid(), owner, false, false, false) {}
    bool closesOnCommand() override { return false; }
    // The cast is unchecked and relies on menu() handing back the grid that makeGrid passed to the
    // base constructor.
    ui::WizardMenuGrid& grid() { return *static_cast<ui::WizardMenuGrid*>(menu()); }

private:
    // Static because it runs while the arguments of the base constructor are evaluated, before
    // there is a MainMenu to call it on. The raw pointer goes straight to MenuDlg.
    static ui::WizardMenuGrid* makeGrid() {
        auto* grid =
            new ui::WizardMenuGrid(false, nullptr, 0, nullptr, nullptr, nullptr,
                                   ui::WizardMenuGrid::kTitleFont, ui::WizardMenuGrid::kItemFont, 4, nullptr);
        grid->backButton(90);
        grid->exitButton(91, true);
        for (std::uint16_t i = 0; i < std::size(kEntries); ++i)
            grid->addItem(kEntries[i].caption, *kEntries[i].icon, *kEntries[i].pressedIcon, *kEntries[i].icon,
                          static_cast<std::uint16_t>(kFirstId + i), false);
        return grid;
    }
};

class MenuLook : public testing::DefaultSkinLook {
protected:
    MenuLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    // Each call paints on a new page, so pixels counted on the returned page come from this
    // drawing alone. A caller that wants only the saved PNG can drop the result.
    static std::unique_ptr<graphics::Painter> draw(ui::MenuDlg& dlg, const char* name) {
        auto page = std::make_unique<graphics::Painter>(graphics::Argb32, kWidth, kHeight);
        page->fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
        dlg.paint(*page);
        graphics::testing::saveForLooking(*page, name);
        return page;
    }

    // A tap in the middle of the widget through the dialog's pointer slots.
    static void tap(ui::MenuDlg& dlg, const ui::Widget* widget) {
        // Halving rounds down: a widget at x 100 with width 51 is tapped at 125. The widget must
        // not be null, and it must be laid out already, or the tap lands elsewhere.
        const std::int32_t x = widget->x() + widget->width() / 2;
        const std::int32_t y = widget->y() + widget->height() / 2;
        dlg.pointerDown(x, y);
        dlg.pointerUp(x, y);
    }

    // Looks only at the buttons of the page now shown and gives nullptr for an id on another page.
    // tap() reads through its pointer, so ask for ids that the current page holds.
    static const ui::ImageButton* cell(const ui::MenuGrid& grid, std::uint16_t id) {
        for (std::uint32_t i = 0; i < grid.pageButtons().count(); ++i)
            if (grid.pageButtons()[i]->commandId() == id) return grid.pageButtons()[i];
        return nullptr;
    }

    // Ids in button order, with the page-turning button included, so one comparison covers both
    // the entries and the way to the next or previous page.
    static std::vector<std::uint16_t> ids(const ui::MenuGrid& grid) {
        std::vector<std::uint16_t> out;
        for (std::uint32_t i = 0; i < grid.pageButtons().count(); ++i)
            out.push_back(grid.pageButtons()[i]->commandId());
        return out;
    }

    ui::MenuStack stack_;
};

TEST_F(MenuLook, FullScreenMenuPagesForwardAndBackByTaps) {
    constexpr std::uint16_t kNext = ui::MenuGrid::kNextId;
    constexpr std::uint16_t kPrev = ui::MenuGrid::kPreviousId;
    Owner owner;
    MainMenu menu(&owner);
    menu.setScreenSize(kWidth, kHeight);
    menu.create();
    menu.resume();
    ui::WizardMenuGrid& grid = menu.grid();
    // The id lists below follow from this capacity, so another value ends the test here instead of
    // failing every later check.
    ASSERT_EQ(grid.pageCapacity(), 6) << "the default skin's main menu: 3 columns, 2.5 rows";

    // Nine entries do not fit in six cells, so Next takes the last one and leaves five entries,
    // 200 to 204. The remaining four, 205 to 208, go on the second page followed by Previous.
    EXPECT_EQ(ids(grid), (std::vector<std::uint16_t>{200, 201, 202, 203, 204, kNext}));
    const std::unique_ptr<graphics::Painter> first = draw(menu, "menu_page_first");
    // Every cell of the page is drawn, below the title band.
    for (std::uint32_t i = 0; i < grid.pageButtons().count(); ++i) {
        const ui::Widget* button = grid.pageButtons()[i];
        SCOPED_TRACE(i);
        ASSERT_GT(button->width(), 0);
        ASSERT_GT(button->height(), 0);
        EXPECT_GE(button->y(), grid.titlePanel()->height());
        EXPECT_LE(button->x() + button->width(), kWidth);
        EXPECT_LE(button->y() + button->height(), kHeight);
        // More than half of the cell must differ from the blank colour: a cell of 100 by 80 needs
        // over 4000 drawn pixels.
        EXPECT_GT(pixelsOtherThan(*first, button->bounds(), kBlank), button->width() * button->height() / 2);
    }
    EXPECT_GT(pixelsOtherThan(*first, grid.titlePanel()->bounds(), kBlank), 0);

    // The button is looked up again for every tap, because turning the page changes what
    // pageButtons() holds.
    tap(menu, cell(grid, kNext));
    EXPECT_EQ(ids(grid), (std::vector<std::uint16_t>{205, 206, 207, 208, kPrev}));
    draw(menu, "menu_page_second");
    tap(menu, cell(grid, kPrev));
    EXPECT_EQ(ids(grid), (std::vector<std::uint16_t>{200, 201, 202, 203, 204, kNext}));

    tap(menu, cell(grid, 202));
    // Next and Previous were tapped before this, yet 202 is the only id recorded: turning a page
    // is not reported to the owner as a command.
    EXPECT_EQ(owner.chosen, std::vector<std::uint16_t>{202});
    // Moves to the second page first, so that the two Back taps show both outcomes: the first
    // returns to page one, the second closes the menu.
    tap(menu, cell(grid, kNext));
    tap(menu, grid.backButtonWidget());
    EXPECT_FALSE(grid.isPastFirstPage()) << "Back past the first page goes back a page";
    EXPECT_FALSE(menu.closed);
    tap(menu, grid.backButtonWidget());
    EXPECT_TRUE(menu.closed) << "Back on the first page closes the menu";
    menu.killTimers();
    EXPECT_EQ(stack_.count(), 0u);
}

TEST_F(MenuLook, PopupMenuSitsInTheMiddleOverTheScreenBeneath) {
    Owner owner;
    // The 7 is the id that the cancel button reports, as the last check of this test shows.
    ui::PopupMenuDlg popup(&owner, {u"Map object", nullptr}, std::uint16_t{7}, false);
    ui::MenuGrid* grid = popup.menu();
    for (std::uint16_t i = 0; i < 4; ++i)
        grid->addItem(kEntries[i].caption, *kEntries[i].icon, *kEntries[i].pressedIcon, *kEntries[i].icon,
                      static_cast<std::uint16_t>(kFirstId + i), false);
    popup.setScreenSize(kWidth, kHeight);
    popup.create();
    popup.resume();
    const std::unique_ptr<graphics::Painter> page = draw(popup, "menu_popup");

    auto* paged = static_cast<ui::PagedMenuGrid*>(grid);
    const ui::Widget* header = paged->header();
    const ui::Widget* body = paged->body();
    ASSERT_GT(body->width(), 0);
    // With integer division the limit is 1600 / 3 = 533 pixels.
    EXPECT_LE(body->width(), 2 * kWidth / 3);
    EXPECT_NEAR(body->x() + body->width() / 2, kWidth / 2, 1);
    // Header and body are centred as one block. With a header of 40 and a body of 200, the header
    // would have to start at 120, give or take the one pixel that halving can cost.
    EXPECT_NEAR(header->y() + (header->height() + body->height()) / 2, kHeight / 2, 1);
    EXPECT_GT(pixelsOtherThan(*page, body->bounds(), kBlank), body->width() * body->height() / 2);
    // The screen beneath stays as it was around the popup.
    EXPECT_EQ(pixelsOtherThan(*page, graphics::Rect(0, 0, body->x(), kHeight), kBlank), 0);
    EXPECT_EQ(pixelsOtherThan(*page, graphics::Rect(0, 0, kWidth, header->y()), kBlank), 0);

    // Button 1 is the second entry, id 201. The owner keeps the popup open, so the cancel button
    // can still be tapped afterwards.
    tap(popup, paged->pageButtons()[1]);
    EXPECT_EQ(owner.chosen, std::vector<std::uint16_t>{201});
    tap(popup, paged->cancelButton());
    EXPECT_EQ(owner.chosen, (std::vector<std::uint16_t>{201, 7}));
    popup.killTimers();
}

}  // namespace
}  // namespace skin
