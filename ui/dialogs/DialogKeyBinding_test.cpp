// Bound keys reach the dialog's actions before any widget sees them.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/testing/FakeSkin.h"
#include "settings/Settings.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/dialogs/KeyBindings.h"

namespace ui {
namespace {

// Puts the code in the high byte over a low byte of 1, so Tab, code 9, becomes 0x0901.
constexpr std::uint16_t keyWord(std::uint8_t code) { return static_cast<std::uint16_t>(code << 8 | 1); }

// Records every action offered and accepts only the one in takes, which tells an action refused
// apart from one never offered. The default of -1 stands for accepting nothing.
class ActionDialog : public BaseDlg {
public:
    ActionDialog() : BaseDlg(u"", u"", false, false, false, false) {}
    bool runAction(std::int32_t action) override {
        offered.push_back(action);
        return action == takes;
    }
    std::vector<std::int32_t> offered;
    std::int32_t takes = -1;
};

class DialogKeyBindingTest : public ::testing::Test {
protected:
    // The settings and the bindings are shared by the whole process. The saved bindings are
    // therefore put back after each test, and init runs again so that they take effect.
    void SetUp() override {
        saved_ = settings::Settings::instance().KeyBinds.get();
        settings::Settings::instance().KeyBinds.set(os::ByteBuffer());
        KeyBindings::init();  // the defaults
    }
    void TearDown() override {
        settings::Settings::instance().KeyBinds.set(saved_);
        KeyBindings::init();
    }

    graphics::testing::ScopedSkin skin_;
    os::ByteBuffer saved_;
};

// Code 3 is bound, so action 4 is offered, but the dialog refuses it and keyBinding reports false.
// In the last three rows no binding matches and nothing is offered.
TEST_F(DialogKeyBindingTest, ABoundKeyReachesRunActionAndAnUnboundOneFallsThrough) {
    const struct Case {
        const char* what;
        std::uint16_t key;
        bool pressed;
        std::int32_t extra;
        std::int32_t takes;
        bool handled;
        std::vector<std::int32_t> offered;
    } cases[] = {
        {"Tab up runs next page", keyWord(9), false, 0, 31, true, {31}},
        {"Down pressed runs Down", keyWord(40), true, 0, 1, true, {1}},
        {"a bound action the screen does not offer", keyWord(3), false, 0, -1, false, {4}},
        {"Tab going down is not the bound press", keyWord(9), true, 0, 31, false, {}},
        {"an unbound key", keyWord(65), false, 0, 31, false, {}},
        {"a modifier in extra", keyWord(9), false, 2, 31, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case starts with an empty record.
        ActionDialog dlg;
        dlg.takes = c.takes;
        EXPECT_EQ(dlg.keyBinding(c.key, c.pressed, c.extra), c.handled);
        EXPECT_EQ(dlg.offered, c.offered);
    }
}

TEST_F(DialogKeyBindingTest, TheDialogBaseRunsNoActionItself) {
    struct Plain : BaseDlg {
        Plain() : BaseDlg(u"", u"", false, false, false, false) {}
    } dlg;
    // Tab's release is bound by default, so the false comes from the base class's runAction and
    // not from a missing binding.
    EXPECT_FALSE(dlg.keyBinding(keyWord(9), false, 0));
}

}  // namespace
}  // namespace ui
