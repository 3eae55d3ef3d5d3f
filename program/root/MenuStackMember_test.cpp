// The program builds the list of open menus that the menu dialogs join.
#include <gtest/gtest.h>

#include <memory>

#include "app/core/Services.h"
#include "app/testing/HostFakes.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuStack.h"
#include "ui/menus/WizardMenuGrid.h"
#include "ui/testing/FakeDialogTimers.h"

namespace program {
namespace {

// The program's own factory builds the list here, not the test, so the check covers the wiring
// from the service id to the object as well as the list itself.
TEST(MenuStackMember, TheProgramBuildsTheCurrentListOfOpenMenus) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator{subsystems};

    std::unique_ptr<app::Service> member = subsystems.service(ServiceId::MenuStack, navigator);
    // The factory hands back a plain service, so the cast proves that this id yields a menu list.
    // The assertion ends the test on null because the count below goes through the pointer.
    auto* stack = dynamic_cast<ui::MenuStack*>(member.get());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(ui::MenuStack::current(), stack) << "the menus join the application's list";
    EXPECT_EQ(stack->count(), 0u);
    // Destroying the list must also withdraw it as the current one, or a menu opened later would
    // join a dead object.
    member.reset();
    EXPECT_EQ(ui::MenuStack::current(), nullptr);
}

class SilentOwner final : public ui::MenuOwner {
public:
    void onMenuCommand(std::uint16_t, bool&) override {}
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}
};

class OpenMenu final : public ui::MenuDlg {
public:
    // Creates and resumes itself, so the menu counts as open once the constructor returns. The
    // test's count of 2 rests on this.
    explicit OpenMenu(ui::MenuOwner* owner)
        : MenuDlg({u"Menu", nullptr}, makeGrid(), owner, false, false, false) {
        setScreenSize(800, 480);
        create();
        resume();
    }
    // A command leaves this menu open.
    bool closesOnCommand() override { return false; }

private:
    static ui::WizardMenuGrid* makeGrid() {
        auto* grid =
            new ui::WizardMenuGrid(false, nullptr, 0, nullptr, nullptr, nullptr,
                                   ui::WizardMenuGrid::kTitleFont, ui::WizardMenuGrid::kItemFont, 4, nullptr);
        grid->addItem(u"Item", graphics::img::kSmNext, graphics::img::kSmNextP, graphics::img::kSmNext, 100,
                      false);
        return grid;
    }
};

// Command 60 takes the user back to the map: every open menu closes.
TEST(MenuStackMember, TheCloseMenusStepClosesEveryOpenMenu) {
    app::testing::TestApplication application;
    application.host().setScreenSize({800, 480}, true);
    graphics::testing::ScopedSkin skin;
    ui::testing::FakeDialogTimers clock;
    // The request is shared static state. It is replaced by a no-op for the test and taken back at
    // the end, so that later tests don't inherit it.
    ui::DialogServices::setUpdateRequest([](bool) {});
    ProgramSubsystems subsystems;
    ui::MenuStack stack;
    SilentOwner owner;
    {
        // The inner block destroys both menus while the list, their owner and the update request
        // are still in place.
        OpenMenu first(&owner);
        OpenMenu second(&owner);
        ASSERT_EQ(stack.count(), 2u);
        subsystems.run(Step::CloseMenus);
        EXPECT_TRUE(first.closed);
        EXPECT_TRUE(second.closed);
    }
    ui::DialogServices::setUpdateRequest(nullptr);
}

}  // namespace
}  // namespace program
