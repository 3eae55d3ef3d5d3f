// The program builds the list of open menus that the menu dialogs join.
#include <gtest/gtest.h>

#include <memory>

#include "app/core/Services.h"
#include "app/testing/HostFakes.h"
#include "program/Navigator.h"
#include "program/ProgramParts.h"
#include "ui/menus/MenuStack.h"

namespace program {
namespace {

TEST(MenuStackPart, TheProgramBuildsTheCurrentListOfOpenMenus) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramParts parts;
    // Declared after the parts it refers to, so it is destroyed before them.
    Navigator navigator{parts};

    std::unique_ptr<app::Service> member = parts.service(ServiceId::MenuStack, navigator);
    // The cast gives null for a missing member as well as for one of another type, so the
    // assertion below covers both.
    auto* stack = dynamic_cast<ui::MenuStack*>(member.get());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(ui::MenuStack::current(), stack) << "the menus join the application's list";
    EXPECT_EQ(stack->count(), 0u);
    // From here stack points to a destroyed object; only current() may still be asked.
    member.reset();
    EXPECT_EQ(ui::MenuStack::current(), nullptr);
}

}  // namespace
}  // namespace program
