// The search screens' base: the composed caption, the pick and step-back
// keys, Ok and Back as the screen's own, and the hidden button bar.
#include "screens/dialogs/objects/SearchScreenDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/testing/FakeSkin.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/testing/TestWidget.h"

namespace screens {
namespace {

std::u16string text16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// The code goes in the high byte, so 128 becomes 0x8001. The low byte is set to 1 to show that the
// key is recognised without regard to it.
std::uint16_t keyWord(std::uint8_t code) { return static_cast<std::uint16_t>(code << 8 | 1); }

// The hooks only count and never close the dialog, so a closed screen in these tests means that
// the base dialog closed it.
class CountingScreen final : public SearchScreenDlg {
public:
    explicit CountingScreen(const os::TrText& caption) : SearchScreenDlg(caption, true) {}

    ui::Widget* currentList() override { return nullptr; }
    void onPick() override { ++picks; }
    void onAccept() override { ++accepts; }
    void onStepBack() override { ++stepsBack; }
    std::int32_t screenState() override { return 0; }

    int picks = 0;
    int accepts = 0;
    int stepsBack = 0;
};

class SearchScreen : public ::testing::Test {
protected:
    // Belongs to the fixture, so the skin exists before a test builds its screen and outlasts it.
    graphics::testing::ScopedSkin skin_;
};

TEST_F(SearchScreen, KeysReachThePickTheStepBackOrTheDialogsOwnHandling) {
    // The pick and step-back keys are taken before any widget sees them. Back and the accept key
    // pass through the dialog's own handling, where the focused widget is offered the key first,
    // and only then arrive at the screen's hooks.
    const struct Case {
        const char* what;
        std::uint8_t down, up;
        bool handled;
        int picks, accepts, stepsBack;
        bool widgetSawKey;
        bool closed;
    } cases[] = {
        {"a key whose down was not seen", 40, SearchScreenDlg::kPickKey, false, 0, 0, 0, false, false},
        {"the pick key", SearchScreenDlg::kPickKey, SearchScreenDlg::kPickKey, true, 1, 0, 0, false, false},
        {"the step-back key", SearchScreenDlg::kStepBackKey, SearchScreenDlg::kStepBackKey, true, 0, 0, 1,
         false, false},
        {"Back steps back instead of closing", ui::StdDlg::kBackKey, ui::StdDlg::kBackKey, true, 0, 0, 1,
         true, false},
        {"the accept key is the screen's accept", ui::StdDlg::kAcceptKey, ui::StdDlg::kAcceptKey, true, 0, 1,
         0, true, false},
        {"Escape still rejects", ui::StdDlg::kRejectKey, ui::StdDlg::kRejectKey, true, 0, 0, 0, true, true},
        {"another key goes to the widgets", 40, 40, false, 0, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the screen, so it outlives the widget that writes to it.
        ui::testing::TestWidget::Log log;
        CountingScreen screen({u"Find", nullptr});
        screen.setScreenSize(800, 480);
        auto* field = new ui::testing::TestWidget(screen.contentWidget(), "field", &log);
        field->focusable = true;
        ASSERT_TRUE(screen.setFocus(field));
        // Drops whatever building the screen and moving the focus may have logged, leaving only
        // what the keys cause.
        log.clear();
        // The first case presses 40 but releases the pick key; the codes differ, so the release is
        // refused and no hook runs.
        screen.keyDown(keyWord(c.down));
        EXPECT_EQ(screen.keyUp(keyWord(c.up)), c.handled);
        EXPECT_EQ(screen.picks, c.picks);
        EXPECT_EQ(screen.accepts, c.accepts);
        EXPECT_EQ(screen.stepsBack, c.stepsBack);
        EXPECT_EQ(std::count(log.begin(), log.end(), "field.onKey") != 0, c.widgetSawKey);
        EXPECT_EQ(static_cast<bool>(screen.closed), c.closed);
    }
}

TEST_F(SearchScreen, TheRightAndThirdActionsAreTheScreensAcceptAndStepBack) {
    CountingScreen screen({u"Find", nullptr});
    screen.accept();
    screen.back();
    EXPECT_EQ(screen.accepts, 1);
    EXPECT_EQ(screen.stepsBack, 1);
    // Neither action closes the dialog by itself; that is left to the screen. Only reject() keeps
    // the dialog's own behaviour.
    EXPECT_FALSE(screen.closed);
    screen.reject();
    EXPECT_TRUE(screen.closed);
    EXPECT_EQ(screen.answer, ui::StdDlg::kRejected);
}

TEST_F(SearchScreen, TheCaptionIsKeptAsComposedWithinItsBuffer) {
    CountingScreen screen({u"Search by address", nullptr});
    EXPECT_EQ(text16(screen.keptCaption()), u"Search by address");
    EXPECT_EQ(text16(screen.caption()), u"Search by address");
    // From here the two captions differ: the kept one changes while the shown one stays.
    screen.setKeptCaption(os::String(u"Ring, Oldtown"));
    EXPECT_EQ(text16(screen.keptCaption()), u"Ring, Oldtown");
    EXPECT_EQ(text16(screen.caption()), u"Search by address");

    const std::u16string longText(1500, u'x');
    CountingScreen longScreen({longText.c_str(), nullptr});
    // Of the 1500 characters 1023 remain, since the limit of 1024 includes the end mark. The shown
    // caption is cut in the same way.
    EXPECT_EQ(longScreen.keptCaption().length(), SearchScreenDlg::kCaptionLimit - 1);
    EXPECT_EQ(longScreen.caption().length(), SearchScreenDlg::kCaptionLimit - 1);
}

TEST_F(SearchScreen, HidingTheBarLaysTheDialogOutOnlyWhenItsStateChanges) {
    CountingScreen screen({u"Find", nullptr});
    screen.setScreenSize(800, 480);
    // Before there is a bar nothing happens.
    screen.setButtonBarHidden(true, 0);

    // Creates the bar; the call above came before it and must have been ignored without harm.
    screen.setButtonBar(true, false);
    // Counts how often the dialog's column lays it out.
    auto* counter = new ui::testing::TestWidget(nullptr, "counter");
    screen.mainBox()->addWidget(counter, 1);
    // Adding the widget may already have caused a layout, so the count starts again from zero.
    counter->layouts = 0;
    screen.setButtonBarHidden(true, 0);
    EXPECT_TRUE(screen.barBox()->isHidden());
    EXPECT_EQ(counter->layouts, 1);
    // Only the extra value differs from the call before. The bar is hidden already, so the count
    // stays at 1.
    screen.setButtonBarHidden(true, 5);
    EXPECT_EQ(counter->layouts, 1);
    screen.setButtonBarHidden(false, 0);
    EXPECT_FALSE(screen.barBox()->isHidden());
    // Showing the bar again is a real change and adds the second layout.
    EXPECT_EQ(counter->layouts, 2);
}

}  // namespace
}  // namespace screens
