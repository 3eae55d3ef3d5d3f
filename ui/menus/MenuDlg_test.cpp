// Menu dialogs: the auto-close timer on a fake clock, the list of open menus,
// what a chosen item closes, and the close and back keys.
#include "ui/menus/MenuDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "settings/Settings.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/TextLabel.h"
#include "ui/menus/MenuStack.h"
#include "ui/menus/PagedMenuGrid.h"
#include "ui/menus/WizardMenuGrid.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/Gestures.h"

namespace ui {
namespace {

namespace img = graphics::img;
using FakeClock = testing::FakeDialogTimers;

constexpr std::int32_t kScreenWidth = 800;
constexpr std::int32_t kScreenHeight = 480;
constexpr std::uint16_t kBackId = 90;

class RecordingOwner : public MenuOwner {
public:
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override {
        commands.push_back(commandId);
        if (keepOpen) closeMenu = false;
    }
    void onMenuOpened(MenuDlg* dialog) override { opened.push_back(dialog); }
    void onMenuClosed(MenuDlg* dialog) override { closedMenus.push_back(dialog); }

    bool keepOpen = false;
    std::vector<std::uint16_t> commands;
    std::vector<MenuDlg*> opened;
    std::vector<MenuDlg*> closedMenus;
};

// A full-screen menu of a page of six (three columns, two rows), which
// closes every open menu after a command unless told otherwise.
class FullScreenMenu : public MenuDlg {
public:
    FullScreenMenu(MenuOwner* owner, std::int32_t items, bool autoClose, bool closeAllOnTimeout = false)
        : MenuDlg({u"Main menu", nullptr}, makeGrid(items), owner, autoClose, closeAllOnTimeout, false) {
        setScreenSize(kScreenWidth, kScreenHeight);
    }
    bool closesOnCommand() override { return closesItself; }

    WizardMenuGrid& grid() { return *static_cast<WizardMenuGrid*>(menu()); }
    // What the window layer does to run it.
    void open() {
        create();
        resume();
    }

    bool closesItself = false;

private:
    static WizardMenuGrid* makeGrid(std::int32_t items) {
        auto* grid = new WizardMenuGrid(false, nullptr, 0, nullptr, nullptr, nullptr,
                                        WizardMenuGrid::kTitleFont, WizardMenuGrid::kItemFont, 4, nullptr);
        grid->backButton(kBackId);
        for (std::int32_t i = 0; i < items; ++i)
            grid->addItem(u"Item", img::kSmNext, img::kSmNextP, img::kSmNext,
                          static_cast<std::uint16_t>(100 + i), false);
        return grid;
    }
};

class MenuDlgTest : public ::testing::Test {
protected:
    MenuDlgTest() {
        application_.host().setScreenSize({kScreenWidth, kScreenHeight}, true);
        skin_.skin().setMenuColumns(false, 3);
        skin_.skin().setMenuRows(false, 2);
        hideMenuTime_ = settings::Settings::instance().HideMenuTime.get();
        DialogServices::setUpdateRequest([](bool) {});
    }
    ~MenuDlgTest() override {
        DialogServices::setUpdateRequest(nullptr);
        settings::Settings::instance().HideMenuTime.set(hideMenuTime_);
    }

    static void setHideMenuTime(std::int32_t seconds) {
        settings::Settings::instance().HideMenuTime.set(seconds);
    }
    // A named key as the window layer sends it: code in the high byte.
    static void pressKey(MenuDlg& dlg, std::uint8_t code) {
        testing::pressKey(dlg, static_cast<std::uint16_t>(code << 8 | 1));
    }
    // The grid's menu command as its click would post it.
    static void choose(MenuDlg& dlg, std::uint16_t id) {
        MenuCommand command(MenuCommand::kChosen, dlg.menu(), id);
        dlg.onWidgetCommand(dlg.menu(), command);
    }

    app::testing::TestApplication application_;
    graphics::testing::ScopedSkin skin_;
    FakeClock clock_;
    MenuStack stack_;
    std::int32_t hideMenuTime_ = 0;
};

TEST_F(MenuDlgTest, UntouchedMenuClosesAfterHideMenuTime) {
    struct Case {
        const char* name;
        std::int32_t seconds;
        std::uint32_t closesAfterMs;  // 0: never
    };
    for (const Case c : {Case{"10 s", 10, 10000}, Case{"3 s", 3, 3000}, Case{"0 never", 0, 0}}) {
        SCOPED_TRACE(c.name);
        setHideMenuTime(c.seconds);
        RecordingOwner owner;
        FullScreenMenu menu(&owner, 3, true);
        menu.open();
        if (c.closesAfterMs == 0) {
            EXPECT_EQ(menu.autoCloseTimer(), -1) << "no timer runs";
            clock_.advance(3600 * 1000);
            EXPECT_FALSE(menu.closed);
        } else {
            clock_.advance(c.closesAfterMs - 1);
            EXPECT_FALSE(menu.closed);
            clock_.advance(1);
            EXPECT_TRUE(menu.closed);
            EXPECT_EQ(menu.result, 0);
            EXPECT_EQ(menu.autoCloseTimer(), -1) << "the timer is stopped once it closed the menu";
        }
        menu.killTimers();
    }
}

TEST_F(MenuDlgTest, TouchHoldsTheCountAndTheLiftRestartsIt) {
    setHideMenuTime(10);
    FullScreenMenu menu(nullptr, 3, true);
    menu.open();
    clock_.advance(9000);
    menu.pointerDown(5, 400);
    clock_.advance(20000);
    EXPECT_FALSE(menu.closed) << "a finger on the menu stops the count";
    menu.pointerUp(5, 400);
    clock_.advance(9999);
    EXPECT_FALSE(menu.closed);
    clock_.advance(1);
    EXPECT_TRUE(menu.closed);
    menu.killTimers();
}

TEST_F(MenuDlgTest, KeysDownAndUpHoldAndRestartTheCountUnlessFlagged) {
    setHideMenuTime(10);
    FullScreenMenu menu(nullptr, 3, true);
    menu.open();
    clock_.advance(9000);
    menu.keyBinding(0x2601, true, 0);
    clock_.advance(5000);
    EXPECT_FALSE(menu.closed);
    menu.keyBinding(0x2601, false, MenuDlg::kKeepTimerFlag);
    clock_.advance(5000);
    EXPECT_FALSE(menu.closed) << "a flagged release leaves the timer stopped";
    menu.keyBinding(0x2601, false, 0);
    clock_.advance(10000);
    EXPECT_TRUE(menu.closed);
    menu.killTimers();
}

TEST_F(MenuDlgTest, MenusWithoutAutoCloseAndSuspendedMenusStayOpen) {
    setHideMenuTime(10);
    FullScreenMenu still(nullptr, 3, false);
    still.open();
    FullScreenMenu below(nullptr, 3, true);
    below.open();
    below.suspend();  // another window came over it
    clock_.advance(60000);
    EXPECT_FALSE(still.closed);
    EXPECT_FALSE(below.closed);
    below.resume();
    clock_.advance(10000);
    EXPECT_TRUE(below.closed);
    below.killTimers();
    still.killTimers();
}

TEST_F(MenuDlgTest, TimeoutClosesEveryOpenMenuWhenAsked) {
    setHideMenuTime(10);
    FullScreenMenu first(nullptr, 3, false);
    first.open();
    FullScreenMenu second(nullptr, 3, true, true);
    second.open();
    clock_.advance(10000);
    EXPECT_TRUE(first.closed);
    EXPECT_TRUE(second.closed);
    second.killTimers();
    first.killTimers();
}

TEST_F(MenuDlgTest, OpenMenusJoinTheListAndLeaveItInReverseOrder) {
    EXPECT_EQ(stack_.count(), 0u) << "no menu while only the map is shown";
    RecordingOwner owner;
    FullScreenMenu first(&owner, 3, false);
    first.open();
    FullScreenMenu second(&owner, 3, false);
    second.open();
    ASSERT_EQ(stack_.count(), 2u);
    EXPECT_EQ(stack_.at(0), &first);
    EXPECT_EQ(stack_.at(1), &second);
    EXPECT_EQ(owner.opened, (std::vector<MenuDlg*>{&first, &second}));
    EXPECT_EQ(first.menu()->parent(), first.contentWidget()) << "the menu is the dialog's body";

    second.killTimers();
    ASSERT_EQ(stack_.count(), 1u);
    EXPECT_EQ(stack_.at(0), &first);
    second.killTimers();
    EXPECT_EQ(stack_.count(), 1u) << "a second tear-down takes nothing more";
    first.killTimers();
    EXPECT_EQ(stack_.count(), 0u);
    EXPECT_EQ(owner.closedMenus.size(), 3u);

    {
        FullScreenMenu dropped(&owner, 3, false);
        dropped.open();
        EXPECT_EQ(stack_.count(), 1u);
    }
    EXPECT_EQ(stack_.count(), 0u) << "a menu that goes without its tear-down leaves no dangling entry";
}

TEST_F(MenuDlgTest, ChosenItemClosesThePopupOnlyOrEveryMenu) {
    RecordingOwner owner;
    {
        SCOPED_TRACE("a popup closes itself");
        FullScreenMenu below(&owner, 3, false);
        below.open();
        PopupMenuDlg popup(&owner, {u"Map object", nullptr}, std::uint16_t{7}, false);
        popup.setScreenSize(kScreenWidth, kScreenHeight);
        popup.create();
        popup.resume();
        EXPECT_EQ(std::u16string(popup.kindName()), u"popup");
        EXPECT_TRUE(popup.isOverlay()) << "the screens beneath a popup stay visible";
        choose(popup, 42);
        EXPECT_EQ(owner.commands, std::vector<std::uint16_t>{42});
        EXPECT_TRUE(popup.closed);
        EXPECT_FALSE(below.closed);
        popup.killTimers();
        below.killTimers();
    }
    {
        SCOPED_TRACE("a menu that does not close itself closes every menu");
        FullScreenMenu first(&owner, 3, false);
        first.open();
        FullScreenMenu second(&owner, 3, false);
        second.open();
        choose(second, 43);
        EXPECT_TRUE(first.closed);
        EXPECT_TRUE(second.closed);
        second.killTimers();
        first.killTimers();
    }
    {
        SCOPED_TRACE("the owner keeps the menu open");
        owner.keepOpen = true;
        FullScreenMenu menu(&owner, 3, false);
        menu.open();
        choose(menu, 44);
        EXPECT_FALSE(menu.closed);
        menu.killTimers();
    }
}

TEST_F(MenuDlgTest, BackKeyGoesBackAPageThenClosesAndTheCloseKeyCloses) {
    RecordingOwner owner;
    FullScreenMenu menu(&owner, 9, false);
    menu.open();
    menu.grid().nextPage(true);
    ASSERT_TRUE(menu.grid().isPastFirstPage());

    pressKey(menu, MenuDlg::kBackKey);
    EXPECT_FALSE(menu.grid().isPastFirstPage());
    EXPECT_FALSE(menu.closed);
    pressKey(menu, MenuDlg::kBackKey);
    EXPECT_TRUE(menu.closed);
    EXPECT_TRUE(owner.commands.empty()) << "back is the menu's own";
    menu.killTimers();

    FullScreenMenu other(&owner, 3, false);
    other.open();
    pressKey(other, MenuDlg::kCloseKey);
    EXPECT_TRUE(other.closed);
    other.killTimers();
}

TEST_F(MenuDlgTest, PageBackCommandOnTheFirstPageDoesNothingAndBackIdCloses) {
    RecordingOwner owner;
    FullScreenMenu menu(&owner, 9, false);
    menu.open();
    choose(menu, MenuGrid::kPageBackId);
    EXPECT_FALSE(menu.closed);
    EXPECT_TRUE(owner.commands.empty());
    choose(menu, kBackId);
    EXPECT_TRUE(menu.closed);
    EXPECT_TRUE(owner.commands.empty());
    menu.killTimers();
}

TEST_F(MenuDlgTest, CloseAllAndCloseWhereAllowed) {
    FullScreenMenu stays(nullptr, 3, false);
    stays.open();
    FullScreenMenu goes(nullptr, 3, false);
    goes.closesItself = true;
    goes.open();
    stack_.closeWhereAllowed();
    EXPECT_FALSE(stays.closed);
    EXPECT_TRUE(goes.closed);
    stack_.closeAll();
    EXPECT_TRUE(stays.closed);
    goes.killTimers();
    stays.killTimers();
}

TEST_F(MenuDlgTest, CaptionBecomesTheMenuTitle) {
    FullScreenMenu menu(nullptr, 3, false);
    EXPECT_EQ(menu.grid().titleLabel()->text(), os::String(u"Main menu"));
    menu.setCaption(u"Settings");
    EXPECT_EQ(menu.grid().titleLabel()->text(), os::String(u"Settings"));
}

}  // namespace
}  // namespace ui
