// The friends dialog base over a friends service that never connects: the
// unavailable bar while the service is not authorized, taps on the content
// swallowed meanwhile, and the answers and close codes a friends screen
// ends with (look: friends_unavailable_bar.png).
#include "screens/friends/common/FriendsDlg.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/window/Window.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "screens/friends/testing/QuietFriendsService.h"
#include "screens/testing/SettingsSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListRowHelpers.h"

namespace screens {
namespace {

using services::FriendsService;

// A friends screen with one button in its content that counts its taps.
class CountingDlg final : public FriendsDlg {
public:
    explicit CountingDlg(FriendsService& service)
        : FriendsDlg(service, os::TrText{u"Orvalis.Friends", nullptr}) {
        // The button sits in the content widget because that is the part the dialog disables; a
        // button elsewhere would not show whether taps are swallowed.
        button = new ui::ImageButton(contentWidget(), os::String(u"Friend"), graphics::img::kSmMenuButton,
                                     &graphics::img::kSmMenuButtonP, ui::kDefaultTextFont);
        button->setFlags(ui::Widget::kAlignTop | ui::Widget::kFillWidth);
        // Gives the button its bounds, which tapButton needs to find a point inside it.
        root()->layout();
    }
    // The base class handles the command first, so counting adds to the normal handling and does
    // not replace it.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override {
        FriendsDlg::onWidgetCommand(widget, command);
        if (widget == button && command.id == ui::ClickableImage::kClickCommand) ++taps;
    }
    // Presses and releases at the middle of the button. The bounds are read anew for each tap,
    // because a state change lays the dialog out again and may move the button.
    void tapButton() {
        const ui::Rect r = button->bounds();
        const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
        pointerDown(x, y);
        pointerUp(x, y);
    }
    // Counts the bars among the content's children instead of trusting unavailableBar(), so a
    // second bar, or one left behind after its removal, would show up.
    std::int32_t barsInContent() const {
        std::int32_t bars = 0;
        // The cast only reaches contentWidget() from a const method; nothing is changed through
        // it.
        ui::Widget* content = const_cast<CountingDlg*>(this)->contentWidget();
        for (std::uint32_t i = 0; i < content->childCount(); ++i)
            if (dynamic_cast<ServiceUnavailableBar*>(content->childAt(i)) != nullptr) ++bars;
        return bars;
    }

    ui::ImageButton* button = nullptr;
    std::int32_t taps = 0;
};

class FriendsDlgTest : public testing::SettingsSkinLook {
protected:
    FriendsDlgTest() : SettingsSkinLook(800, 480) {}
    void SetUp() override {
        SettingsSkinLook::SetUp();
        // The service is made only after the skin is set up, which is why it lives in an optional
        // and not in a plain member.
        friends_.emplace();
    }
    void TearDown() override {
        // The reverse of SetUp. Dialogs are locals of the test bodies and are gone by now, so
        // their destructors have already removed themselves from a living service.
        friends_.reset();
        SettingsSkinLook::TearDown();
    }
    FriendsService& service() { return friends_->service(); }

    std::optional<testing::QuietFriendsService> friends_;
};

TEST_F(FriendsDlgTest, ShownWhileTheServiceIsOffItIsCoveredAtOnceAndIgnoresTaps) {
    // The test rests on a service that is not authorized; without this the missing bar below would
    // prove nothing.
    ASSERT_EQ(service().state(), FriendsService::kTurnedOff);
    CountingDlg dlg(service());
    EXPECT_EQ(dlg.unavailableBar(), nullptr) << "nothing before the dialog is shown";
    // As the window layer runs it.
    dlg.setScreenSize(800, 480);
    // The first reading of the state: the constructor only registered the listener, and no event
    // has arrived.
    dlg.show();
    ASSERT_NE(dlg.unavailableBar(), nullptr);
    EXPECT_EQ(dlg.unavailableBar()->label()->text(), os::String(u"Service is unavailable"));
    EXPECT_TRUE(dlg.contentWidget()->isDisabled());
    EXPECT_GT(dlg.unavailableBar()->height(), 0);
    EXPECT_NE(dlg.unavailableBar()->label()->colour(), 0u) << "the panel's text colour";
    EXPECT_EQ(dlg.unavailableBar()->width(), dlg.contentWidget()->width());

    // The drawing is saved for a person to look at; no assertion checks its pixels.
    graphics::Painter page(graphics::Argb32, 800, 480);
    graphics::PainterCanvas canvas(&page);
    dlg.renderTo(canvas);
    graphics::testing::saveForLooking(page, "friends_unavailable_bar");

    dlg.tapButton();
    EXPECT_EQ(dlg.taps, 0) << "the content ignores taps while the service is down";
    // The event is delivered by hand, since this service never connects. The same dialog must
    // recover without being shown again.
    dlg.onStateChanged(FriendsService::kAuthorized);
    EXPECT_EQ(dlg.unavailableBar(), nullptr);
    EXPECT_FALSE(dlg.contentWidget()->isDisabled());
    dlg.tapButton();
    EXPECT_EQ(dlg.taps, 1);
}

// Feeds a run of states straight to onStateChanged, without show, and checks after each step that
// the flag, the number of bars and the disabled content agree.
TEST_F(FriendsDlgTest, EqualStateEventsMakeOrRemoveTheBarOnlyOnce) {
    struct Step {
        std::int32_t state;
        bool bar;
        // True where the bar must be the very same object as after the previous step. False only
        // means that this is not checked.
        bool sameBarAsBefore;
    };
    // The first step already matches a new dialog, so it must do nothing. kStarting then makes a
    // bar, which the repeated kStarting and the change to kTurnedOff both keep; kAuthorized
    // removes it, and the last kTurnedOff needs a bar again.
    const std::vector<Step> steps = {
        {FriendsService::kAuthorized, false, false},  // usable from the start: nothing to do
        {FriendsService::kStarting, true, false},    {FriendsService::kStarting, true, true},
        {FriendsService::kTurnedOff, true, true},    {FriendsService::kAuthorized, false, false},
        {FriendsService::kAuthorized, false, false}, {FriendsService::kTurnedOff, true, false},
    };
    CountingDlg dlg(service());
    ServiceUnavailableBar* before = nullptr;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        dlg.onStateChanged(steps[i].state);
        EXPECT_EQ(dlg.isUnavailable(), steps[i].bar);
        EXPECT_EQ(dlg.barsInContent(), steps[i].bar ? 1 : 0);
        EXPECT_EQ(dlg.contentWidget()->isDisabled(), steps[i].bar);
        if (steps[i].sameBarAsBefore) {
            EXPECT_EQ(dlg.unavailableBar(), before);
        }
        before = dlg.unavailableBar();
    }
}

TEST_F(FriendsDlgTest, AnswersAndCloseCodesAndOnlyTheWayToTheMapClosesTheWindowsBeneath) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*close)(FriendsDlg&);
        std::int32_t answer;
        std::int32_t code;
        std::int32_t windowResult;
    };
    // The expected answers and codes are written as numbers, so changing the value of a constant
    // in FriendsDlg fails here too.
    const Case cases[] = {
        {"accept", [](FriendsDlg& d) { d.accept(); }, 1, 0, 0},
        {"reject", [](FriendsDlg& d) { d.reject(); }, 0, 0, 0},
        {"ordinary close", [](FriendsDlg& d) { d.closeWith(1, FriendsDlg::kCloseOrdinary); }, 1, -1, 0},
        {"to the map", [](FriendsDlg& d) { d.closeWith(1, FriendsDlg::kCloseToMap); }, 1, -2,
         app::Window::kCloseAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, because closed stays true once it is set.
        CountingDlg dlg(service());
        c.close(dlg);
        EXPECT_TRUE(dlg.closed);
        EXPECT_EQ(dlg.answer, c.answer);
        EXPECT_EQ(dlg.closeCode(), c.code);
        EXPECT_EQ(dlg.result, c.windowResult);
    }
}

TEST_F(FriendsDlgTest, AChildThatWentToTheMapClosesItsParentTheSameWay) {
    struct Case {
        std::int32_t childAnswer;
        std::int32_t childCode;
        bool follows;
    };
    // Of the four pairs only answer 1 with code -2 is followed. The pair 0 and -2 shows that the
    // code alone is not enough, the other two that the answer alone is not.
    for (const Case& c : {Case{1, -2, true}, Case{0, -2, false}, Case{1, -1, false}, Case{1, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.childAnswer << "/" << c.childCode);
        CountingDlg parent(service());
        CountingDlg child(service());
        // Stands in for running the child: followChild reads only the answer and the close code,
        // and closeWith sets both.
        child.closeWith(c.childAnswer, c.childCode);
        EXPECT_EQ(parent.followChild(child), c.follows);
        // A child that is not followed must leave its parent open.
        EXPECT_EQ(parent.closed, c.follows);
        if (c.follows) {
            EXPECT_EQ(parent.answer, 1);
            EXPECT_EQ(parent.closeCode(), FriendsDlg::kCloseToMap);
            // The parent's own window result is set as well, so the closing goes on to the windows
            // beneath the parent.
            EXPECT_EQ(parent.result, app::Window::kCloseAll);
        }
    }
}

}  // namespace
}  // namespace screens
