// The notification balloon's look and queueing, the map screen's own
// remark, and the balloons of the online services with their texts and
// buttons, over fake services.
#include "screens/mapscreen/balloons/NotificationBalloon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/mapscreen/balloons/ServiceNotices.h"
#include "screens/testing/NoticeFixture.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using testing::narrow;

namespace img = graphics::img;

// A balloon whose presses are only counted.
class PlainBalloon final : public NotificationBalloon {
public:
    // Every balloon here gets the captions "Yes" and "No" and no parent, so a test can build one
    // on the stack and vary just the title, the text and the icon.
    PlainBalloon(const os::String& title, const os::String& text, const graphics::ImageSpec& icon)
        : NotificationBalloon(nullptr, title, text, u"Yes", u"No", icon, NoticeFont::kBold,
                              NoticeFont::kFont) {
        // The button row is not part of what the base constructor builds; the kind asks for it. A
        // virtual call made inside the base constructor would not reach a derived class's
        // override, so a kind with its own row has to make this call from its own constructor too.
        addButtons();
    }
    // The pressed widgets in order. They belong to the balloon and are compared by address, so the
    // entries mean nothing once the balloon is gone.
    std::vector<ui::Widget*> pressed;

protected:
    // Unlike the real kinds, this one does not close itself on a press, so a test can press
    // several widgets of the same balloon and look at it afterwards.
    void onPressed(ui::Widget* widget) override { pressed.push_back(widget); }
};

// Googletest builds a new fixture object for each test, so the fake window, anchor, services and
// timers start afresh. The settings are reached through a global instance instead, so a test that
// depends on a setting assigns it itself before it shows anything.
class NotificationBalloonTest : public testing::NoticeFixture {};

TEST_F(NotificationBalloonTest, TitleRoomLeavesAQuarterTenUnitsAndTheIcon) {
    struct Case {
        std::int32_t screen, unit, icon, title, wrap;
    };
    // The title gets three quarters of the screen, less ten logical pixels and the icon: 320 * 3 /
    // 4 - 10 * 2 - 16 = 204. The width 321 pins the rounding: 240.75 is cut to 240, and less 10
    // that leaves 230. The wrap width takes off eight logical pixels and ignores the icon: 800 - 8
    // * 3 = 776.
    for (const Case& c :
         {Case{320, 2, 16, 204, 304}, Case{321, 1, 0, 230, 313}, Case{800, 3, 40, 530, 776}}) {
        EXPECT_EQ(NotificationBalloon::titleWidthFor(c.screen, c.unit, c.icon), c.title) << c.screen;
        EXPECT_EQ(NotificationBalloon::textWrapWidthFor(c.screen, c.unit), c.wrap) << c.screen;
    }
}

TEST_F(NotificationBalloonTest, LongTextWrapsAtTheScreenLessEightUnitsAndShortTextKeepsItsWidth) {
    // 320 - 8 * 2 = 304 pixels: 38 characters a line.
    const std::u16string longText(100, u'x');
    PlainBalloon wrapped(u"T", os::String(longText.c_str()), graphics::ImageSpec::noImage());
    EXPECT_EQ(wrapped.textLabel()->width(), 304);
    // The 100 characters fall into lines of 38, 38 and 24, hence three line heights. The label
    // stays 304 wide although the last line is shorter.
    EXPECT_EQ(wrapped.textLabel()->height(), 3 * ui::testing::FixedTextLayout::kLineHeight);

    PlainBalloon shortOne(u"T", u"Twelve chars", graphics::ImageSpec::noImage());
    // A text under the limit is not stretched to the wrap width: the label is 12 characters wide,
    // so the balloon can stay narrow.
    EXPECT_EQ(shortOne.textLabel()->width(), 12 * ui::testing::FixedTextLayout::kUnitWidth);
    EXPECT_EQ(shortOne.textLabel()->height(), ui::testing::FixedTextLayout::kLineHeight);

    // Exactly the wrap width still fits on one line.
    const std::u16string fits(38, u'y');
    // 38 characters of 8 pixels make exactly 304. This guards the comparison at the limit: text as
    // wide as the room must not be broken into a second line.
    PlainBalloon atTheEdge(u"T", os::String(fits.c_str()), graphics::ImageSpec::noImage());
    EXPECT_EQ(atTheEdge.textLabel()->width(), 304);
    EXPECT_EQ(atTheEdge.textLabel()->height(), ui::testing::FixedTextLayout::kLineHeight);
}

TEST_F(NotificationBalloonTest, AnEmptyTitleOrTextHidesItsRows) {
    struct Case {
        const char16_t* title;
        const char16_t* text;
        bool header, separator, body;
    };
    // The title decides the header and the separator together, and the text decides the body
    // alone. With no text the separator therefore still stands under the header, and with no title
    // the body stands without one.
    for (const Case& c : {Case{u"Title", u"Text", true, true, true}, Case{u"", u"Text", false, false, true},
                          Case{u"Title", u"", true, true, false}, Case{u"", u"", false, false, false}}) {
        PlainBalloon balloon(c.title, c.text, graphics::ImageSpec::noImage());
        SCOPED_TRACE(narrow(os::String(c.title)) + "/" + narrow(os::String(c.text)));
        EXPECT_EQ(!balloon.headerFrame()->isHidden(), c.header);
        EXPECT_EQ(!balloon.separator()->isHidden(), c.separator);
        EXPECT_EQ(!balloon.bodyFrame()->isHidden(), c.body);
        // The buttons are there whatever the texts.
        ASSERT_NE(balloon.leftButton(), nullptr);
        EXPECT_FALSE(balloon.leftButton()->isHidden());
        EXPECT_FALSE(balloon.rightButton()->isHidden());
        // Action images start hidden even where their row is visible; they appear through
        // showHeaderAction and showBodyAction.
        EXPECT_TRUE(balloon.headerAction()->isHidden());
        EXPECT_TRUE(balloon.bodyAction()->isHidden());
    }
}

TEST_F(NotificationBalloonTest, SeparatorIsADarkBarOverALightOneAsWideAsTheScreen) {
    PlainBalloon balloon(u"Title", u"Text", graphics::ImageSpec::noImage());
    // The separator wraps a grid of one column, addressed as column, then row: (0, 0) is the
    // upper, dark bar and (0, 1) the lower, light one. The casts are checked before use, so a
    // changed structure fails the test instead of crashing it.
    auto* bars = dynamic_cast<ui::GridLayout*>(balloon.separator()->childAt(0));
    ASSERT_NE(bars, nullptr);
    auto* dark = dynamic_cast<ColourBar*>(bars->widgetAt(0, 0));
    auto* light = dynamic_cast<ColourBar*>(bars->widgetAt(0, 1));
    ASSERT_NE(dark, nullptr);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(dark->colour(), 0xFF656565u);
    EXPECT_EQ(light->colour(), 0xFFFAFAFAu);
    EXPECT_EQ(dark->height(), 1);
    EXPECT_EQ(balloon.separator()->left(), 2);
    EXPECT_EQ(balloon.separator()->top(), 4);
}

TEST_F(NotificationBalloonTest, LabelsTakeTheBodyPicturesTextColourAtLayout) {
    PlainBalloon balloon(u"Title", u"Text", img::kSmsUnread);
    // The size comes first because layout works on the size already set. The labels are checked
    // after layout, the step that reads the colour from the skin, so a style change reaches an
    // open balloon at its next layout.
    balloon.setSize({300, 200});
    balloon.layout();
    EXPECT_EQ(balloon.titleLabel()->colour(), testing::kNoticeTextColour);
    EXPECT_EQ(balloon.textLabel()->colour(), testing::kNoticeTextColour);
}

TEST_F(NotificationBalloonTest, ActionImagesShowTheirRowsAndAnEmptyTextReadsPoint) {
    // With both texts empty all three rows start hidden, so whatever is visible below was brought
    // up by the show functions and not by the constructor.
    PlainBalloon balloon(u"", u"", graphics::ImageSpec::noImage());
    balloon.showHeaderAction(img::kPmMessageBalloonGotoUser, img::kPmMessageBalloonGotoUserP);
    EXPECT_FALSE(balloon.headerFrame()->isHidden());
    EXPECT_FALSE(balloon.separator()->isHidden());
    EXPECT_FALSE(balloon.headerAction()->isHidden());
    EXPECT_EQ(balloon.headerAction()->image().named.id, img::kPmMessageBalloonGotoUser.named.id);

    balloon.showBodyAction(img::kPmMessageBalloonGotoCoords, img::kPmMessageBalloonGotoCoordsP);
    EXPECT_FALSE(balloon.bodyFrame()->isHidden());
    EXPECT_EQ(narrow(balloon.textLabel()->text()), "(Point)");

    // The replacement depends on the text being empty: a message that has words keeps them when
    // the action image is added.
    PlainBalloon withText(u"", u"Here", graphics::ImageSpec::noImage());
    withText.showBodyAction(img::kPmMessageBalloonGotoCoords, img::kPmMessageBalloonGotoCoordsP);
    EXPECT_EQ(narrow(withText.textLabel()->text()), "Here");
}

TEST_F(NotificationBalloonTest, ButtonsCarryTheCaptionsAndStayOutOfTheFocusChain) {
    PlainBalloon balloon(u"Title", u"Text", graphics::ImageSpec::noImage());
    // The accessors return plain widgets because the kinds differ in their buttons: the base row
    // is made of CompoundButton, while the news balloon uses OverlayButton. Code that needs the
    // picture or the icon has to cast to the right one.
    auto* left = dynamic_cast<ui::CompoundButton*>(balloon.leftButton());
    auto* right = dynamic_cast<ui::CompoundButton*>(balloon.rightButton());
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(narrow(balloon.leftCaption()), "Yes");
    EXPECT_EQ(narrow(balloon.rightCaption()), "No");
    EXPECT_EQ(left->button()->image().named.id, img::kPmOkPopup.named.id);
    EXPECT_EQ(right->button()->image().named.id, img::kPmCloseMenuPopup.named.id);
    // An index of -1 means the button is not in the focus list.
    EXPECT_EQ(balloon.focusListIndexOf(left), -1);
    EXPECT_EQ(balloon.focusListIndexOf(right), -1);
    // The row comes under the three rows of the texts.
    EXPECT_EQ(balloon.rootGrid()->rows(), 4u);

    // Only the balloon's own widgets count as its presses.
    press(&balloon, balloon.titleLabel());
    press(&balloon, left);
    EXPECT_EQ(balloon.pressed, std::vector<ui::Widget*>{left});
}

TEST_F(NotificationBalloonTest, OneBalloonAtATimeTheOthersWaitInOrderForTheMenuTime) {
    settings::Settings::instance().HideMenuTime.set(7);
    // One event of each kind is enough for two calls of showFriendsNotice. The first call uses up
    // the friendship; the second finds none left and falls through to the group.
    services_.friendships = {{0, 0, 5, u"Ann"}};
    services_.groups = {{9, GroupEvent::kJoined, -1, u"Hikers"}};
    showFriendsNotice(anchor_);
    showFriendsNotice(anchor_);
    showMessageBalloon(anchor_, {320, 240}, u"Route", u"With jams: 12 min", 3);

    ASSERT_NE(shownBalloon(), nullptr);
    EXPECT_EQ(narrow(shownBalloon()->textLabel()->text()), "Ann wants to be your friend.");
    EXPECT_EQ(window_.pendingPopupCount(), 2u);
    // The first balloon was shown with 0 seconds, which stands for the menu time: 7 seconds become
    // a timer period of 7000 milliseconds. The popups still waiting have no influence on it.
    EXPECT_EQ(timers_.period(window_.popupTimer()), 7000u);
    EXPECT_EQ(anchor_.popupSeconds, (std::vector<std::int32_t>{0, 0, 3}));

    // "Hide" closes it and brings up the next one.
    press(shownBalloon(), shownBalloon()->rightButton());
    ASSERT_NE(shownBalloon(), nullptr);
    EXPECT_EQ(narrow(shownBalloon()->textLabel()->text()), "You have joined the group Hikers.");
    EXPECT_EQ(window_.pendingPopupCount(), 1u);

    // Its time runs out; the remark is last.
    timers_.advance(7000);
    // The remark is a plain box and not a NotificationBalloon, so shownBalloon gives null while
    // the window does have a popup. Its own 3 seconds apply from the moment it comes up, not from
    // when it was queued.
    EXPECT_EQ(shownBalloon(), nullptr);
    ASSERT_NE(window_.popup(), nullptr);
    EXPECT_EQ(timers_.period(window_.popupTimer()), 3000u);
    // The friendship was dropped by the press on "Hide". The group balloon ran out by itself and
    // added no "drop groups": a timeout closes a balloon without answering for the user.
    EXPECT_EQ(services_.calls, std::vector<std::string>{"drop friendships"});
}

TEST_F(NotificationBalloonTest, BalloonsStayThirtySecondsWhenTheMenuTimeIsZero) {
    // Zero in the setting does not mean "close at once" or "never close"; the balloon falls back
    // to 30 seconds, seen below as 30000 milliseconds.
    settings::Settings::instance().HideMenuTime.set(0);
    services_.friendships = {{1, 1, 5, u"Bo"}};
    showFriendsNotice(anchor_);
    ASSERT_NE(shownBalloon(), nullptr);
    EXPECT_EQ(timers_.period(window_.popupTimer()), 30000u);
}

TEST_F(NotificationBalloonTest, MessageBalloonWithoutTextIsAHintForTheDefaultTime) {
    // The 12 seconds are deliberately different from the 0 that must reach the hint. The window
    // stays without a popup because the title goes out through showHint and not through showPopup.
    showMessageBalloon(anchor_, {320, 240}, u"Too often", u"", 12);
    EXPECT_EQ(anchor_.hints, std::vector<std::string>{"Too often"});
    EXPECT_EQ(anchor_.hintSeconds, std::vector<std::int32_t>{0});
    EXPECT_EQ(window_.popup(), nullptr);

    showMessageBalloon(anchor_, {320, 240}, u"Route", u"With jams", 12);
    auto* box = dynamic_cast<ui::PaddingBox*>(window_.popup());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->left(), 8);
    auto* grid = dynamic_cast<ui::GridLayout*>(box->childAt(0));
    ASSERT_NE(grid, nullptr);
    auto* title = dynamic_cast<ui::TextLabel*>(grid->widgetAt(0, 0));
    auto* text = dynamic_cast<ui::TextLabel*>(grid->widgetAt(0, 1));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(narrow(title->text()), "Route");
    EXPECT_EQ(narrow(text->text()), "With jams");
    EXPECT_EQ(text->colour(), testing::kNoticeTextColour);
    // One entry, although two messages were shown: the hint before it never passed through
    // showPopup. With a text present the caller's 12 seconds are kept.
    EXPECT_EQ(anchor_.popupSeconds, std::vector<std::int32_t>{12});
}

TEST_F(NotificationBalloonTest, MessageBalloonTitleShrinksToTheWindowAtMostTheFontsApart) {
    // Both fonts are the same size here, so the title may shrink two steps;
    // one that never fits ends a step past them.  The window is 200 wide:
    // 176 pixels are left for the title, whose font advances its pixel size
    // (10, then 9, 8) a character.
    struct Case {
        const char16_t* title;
        std::uint32_t steps;
    };
    // At 10 pixels a character, 17 characters take 170 of the 176 and need no step. 19 take 190,
    // then 171 after one step. 30 still take 240 at size 8, so the search runs out of sizes and
    // the count ends at 3.
    for (const Case& c : {Case{u"Hi", 0}, Case{u"xxxxxxxxxxxxxxxxx", 0}, Case{u"xxxxxxxxxxxxxxxxxxx", 1},
                          Case{u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 3}}) {
        showMessageBalloon(anchor_, {200, 240}, c.title, u"Text", 0);
        auto* box = dynamic_cast<ui::PaddingBox*>(window_.popup());
        ASSERT_NE(box, nullptr);
        auto* title =
            dynamic_cast<ui::TextLabel*>(static_cast<ui::GridLayout*>(box->childAt(0))->widgetAt(0, 0));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->shrinkSteps(), c.steps) << narrow(os::String(c.title));
        // Without this the next case's box would wait in the queue, and popup() would still give
        // the title of the case before.
        window_.closePopup(false, false);
    }
}

// --- Friends and groups -----------------------------------------------------------------------------

TEST_F(NotificationBalloonTest, FriendshipTextsByKindAndAnswer) {
    struct Case {
        std::int32_t kind, answer;
        const char* text;
    };
    // Kind 0 is a request and has a text only while unanswered (answer 0). Kind 1 reports the
    // reply, with 1 for agreed and 2 for disagreed. The other pairs tried give an empty text,
    // which the notice functions take as nothing to show.
    for (const Case& c :
         {Case{0, 0, "Ann wants to be your friend."}, Case{1, 1, "Ann has agreed to be your friend."},
          Case{1, 2, "Ann has disagreed to be your friend."}, Case{0, 1, ""}, Case{0, 2, ""}, Case{1, 0, ""},
          Case{1, 3, ""}, Case{2, 1, ""}}) {
        FriendshipEvent event{c.kind, c.answer, 5, u"Ann"};
        EXPECT_EQ(narrow(friendshipText(event)), c.text) << c.kind << "/" << c.answer;
    }
}

TEST_F(NotificationBalloonTest, GroupTextsByKindAndInviter) {
    struct Case {
        std::int32_t kind, inviter;
        const char16_t* knownNick;
        const char* text;
    };
    // The inviter is named only when the services know that id and have a nick for it. An unknown
    // id (8), no inviter (-1) or an empty nick falls back to the impersonal sentence. Joining
    // never names anyone, and kind 2 has no text, so no balloon goes up.
    for (const Case& c :
         {Case{GroupEvent::kInvited, 7, u"Cy", "Cy invites you to group Hikers."},
          Case{GroupEvent::kInvited, 7, u"", "You have been invited to group Hikers."},
          Case{GroupEvent::kInvited, 8, u"Cy", "You have been invited to group Hikers."},
          Case{GroupEvent::kInvited, -1, u"Cy", "You have been invited to group Hikers."},
          Case{GroupEvent::kJoined, 7, u"Cy", "You have joined the group Hikers."}, Case{2, 7, u"Cy", ""}}) {
        services_.knownUser = 7;
        services_.knownNick = c.knownNick;
        services_.groups = {{9, c.kind, c.inviter, u"Hikers"}};
        const bool shown = showGroupNotice(anchor_);
        EXPECT_EQ(shown, c.text[0] != 0) << c.text;
        if (shown) {
            ASSERT_NE(shownBalloon(), nullptr);
            EXPECT_EQ(narrow(shownBalloon()->textLabel()->text()), c.text);
        }
        // The event goes even when it raised no balloon. If it stayed, an event without a text
        // would block the ones behind it at each later call.
        EXPECT_TRUE(services_.groups.empty()) << "the event is used up";
        window_.closePopup(false, true);
    }
}

TEST_F(NotificationBalloonTest, FriendsNoticeTriesGroupsWhenTheFriendshipEventSaysNothing) {
    // Kind 1 with answer 0 has no text. The event is consumed all the same, and the same call goes
    // on to the groups, so the user sees one balloon and no empty one waits behind it.
    services_.friendships = {{1, 0, 5, u"Ann"}};
    services_.groups = {{9, GroupEvent::kJoined, -1, u"Hikers"}};
    showFriendsNotice(anchor_);
    ASSERT_NE(shownBalloon(), nullptr);
    EXPECT_NE(dynamic_cast<GroupBalloon*>(shownBalloon()), nullptr);
    EXPECT_TRUE(services_.friendships.empty());
    EXPECT_EQ(window_.pendingPopupCount(), 0u);

    // A friendship with a text raises only its own balloon.
    window_.closePopup(false, false);
    services_.friendships = {{0, 0, 5, u"Ann"}};
    services_.groups = {{9, GroupEvent::kJoined, -1, u"Hikers"}};
    showFriendsNotice(anchor_);
    EXPECT_NE(dynamic_cast<FriendshipBalloon*>(shownBalloon()), nullptr);
    // The group event stays with the services for a later call, because the first notice that goes
    // up ends the attempt.
    EXPECT_EQ(services_.groups.size(), 1u);
    EXPECT_EQ(narrow(shownBalloon()->titleLabel()->text()), "Orvalis.Friends");
}

TEST_F(NotificationBalloonTest, FriendAndGroupButtonsOpenOrDropAndClose) {
    services_.friendships = {{0, 0, 5, u"Ann"}};
    services_.groups = {{9, GroupEvent::kJoined, -1, u"Hikers"}};
    showFriendshipNotice(anchor_);
    showGroupNotice(anchor_);
    // The friendship balloon is up and the group balloon waits. The first press opens the user and
    // closes, which brings the group balloon up, so the identical second line presses a different
    // balloon.
    press(shownBalloon(), shownBalloon()->leftButton());
    press(shownBalloon(), shownBalloon()->leftButton());
    EXPECT_EQ(window_.popup(), nullptr);
    // Showing the notices used up the events, so they are filled in again for the right buttons.
    // The call list is not cleared, and the check at the end therefore covers both rounds in
    // order.
    services_.friendships = {{0, 0, 5, u"Ann"}};
    services_.groups = {{9, GroupEvent::kJoined, -1, u"Hikers"}};
    showFriendshipNotice(anchor_);
    showGroupNotice(anchor_);
    press(shownBalloon(), shownBalloon()->rightButton());
    press(shownBalloon(), shownBalloon()->rightButton());
    EXPECT_EQ(window_.popup(), nullptr);
    EXPECT_EQ(services_.calls,
              (std::vector<std::string>{"user Ann 5", "group 9", "drop friendships", "drop groups"}));
}

// --- News -----------------------------------------------------------------------------------------

TEST_F(NotificationBalloonTest, NewsBalloonTextAndReadNowByUnreadCount) {
    settings::Settings::instance().ShowOrvalisNewsNotifications.set(true);
    struct Case {
        bool hasMessage;
        const char16_t* title;
        std::int32_t unread;
        const char* text;
        const char* opened;
    };
    // The title is used only when the event has a message and the title is not empty; otherwise
    // the text reads "Notice". With one unread item the left button opens that very message by its
    // id 1.2.3; with two it opens the list, since one message would not cover them all.
    for (const Case& c :
         {Case{true, u"Storm ahead", 1, "Storm ahead", "news 1.2.3"},
          Case{true, u"", 1, "Notice", "news 1.2.3"}, Case{false, u"Ignored", 1, "Notice", "news 1.2.3"},
          Case{true, u"Storm ahead", 2, "Storm ahead", "news list"}}) {
        services_.calls.clear();
        // Throws away commands left from earlier cases, so the single command counted below comes
        // from showing, pressing and closing this one balloon.
        takeCommands();
        NewsEvent event{c.hasMessage, c.title, NewsMessageId{{1, 2, 3}}};
        showNewsNotice(anchor_, event, c.unread);
        auto* news = dynamic_cast<NewsBalloon*>(shownBalloon());
        ASSERT_NE(news, nullptr);
        EXPECT_EQ(narrow(news->textLabel()->text()), c.text);
        EXPECT_EQ(narrow(news->titleLabel()->text()), "Orvalis.News");
        EXPECT_EQ(news->textLabel()->fontIndex(), NoticeFont::kNewsBody);
        press(news, news->leftButton());
        EXPECT_EQ(window_.popup(), nullptr);
        EXPECT_EQ(services_.calls, std::vector<std::string>{c.opened});
        const auto commands = takeCommands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].first, 2);
    }
}

TEST_F(NotificationBalloonTest, NewsCloseOnlyClosesAndNotificationsOffRaiseNothing) {
    settings::Settings::instance().ShowOrvalisNewsNotifications.set(true);
    showNewsNotice(anchor_, NewsEvent{true, u"A", {}}, 1);
    auto* news = dynamic_cast<NewsBalloon*>(shownBalloon());
    ASSERT_NE(news, nullptr);
    // The spacer under the buttons is twice the wider button.
    news->setSize({0, 0});
    auto* left = dynamic_cast<ui::OverlayButton*>(news->leftButton());
    auto* right = dynamic_cast<ui::OverlayButton*>(news->rightButton());
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->icon().named.id, img::kNpNewsRead.named.id);
    EXPECT_EQ(right->icon().named.id, img::kNpNewsDoNotShow.named.id);
    const std::int32_t widest = std::max(left->invoke(false, 0).width, right->invoke(false, 0).width);
    // Guards the next check: if both buttons measured 0, a spacer of width 0 would pass for twice
    // the wider one.
    EXPECT_GT(widest, 0);
    EXPECT_EQ(news->spacer()->width(), 2 * widest);
    // The width is worked out from the buttons each time and not added to the old value, so
    // repeated sizing does not make the balloon grow.
    news->setSize({0, 0});
    EXPECT_EQ(news->spacer()->width(), 2 * widest) << "sizing again keeps it";
    press(news, news->rightButton());
    EXPECT_EQ(window_.popup(), nullptr);
    EXPECT_TRUE(services_.calls.empty());

    settings::Settings::instance().ShowOrvalisNewsNotifications.set(false);
    showNewsNotice(anchor_, NewsEvent{true, u"A", {}}, 1);
    EXPECT_EQ(window_.popup(), nullptr);
    // The one entry is from the first notice. With the setting off the news never reaches the
    // anchor, so nothing is queued to appear later either.
    EXPECT_TRUE(anchor_.popupSeconds.size() == 1u);
}

// --- Chat messages ----------------------------------------------------------------------------------

os::RefPtr<ChatMessage> chatMessage(std::int32_t kind, bool located, const char16_t* text = u"Hi there") {
    auto message = os::RefPtr<ChatMessage>::adopt(new ChatMessage());
    message->senderKind = kind;
    message->senderId = 42;
    message->senderPhone = u"+49 (30) 123-45";
    message->senderName = u"Dora";
    message->text = text;
    message->hasLocation = located ? 1 : 0;
    message->locationX = 100;
    message->locationY = 200;
    return message;
}

TEST_F(NotificationBalloonTest, MessageBalloonActionsBySenderKindAndLocation) {
    struct Case {
        std::int32_t kind;
        std::int32_t phoneLevel;
        bool friendKnown;
        bool friendValid;
        bool located;
        const graphics::ImageSpec* header;  // null: hidden
    };
    // The header action depends on the sender. From a phone it is the call image, present at phone
    // level 0 and absent at 2. From a friend it needs a position that is both known and valid;
    // either one missing hides it. Kind 1 gets none even with a valid position. The body action
    // follows the location alone, whatever the sender.
    for (const Case& c :
         {Case{ChatMessage::kFromPhone, 0, false, false, false, &img::kPmMessageBalloonCall},
          Case{ChatMessage::kFromPhone, 2, false, false, true, nullptr},
          Case{ChatMessage::kFromFriend, 0, true, true, false, &img::kPmMessageBalloonGotoUser},
          Case{ChatMessage::kFromFriend, 0, true, false, true, nullptr},
          Case{ChatMessage::kFromFriend, 0, false, false, false, nullptr},
          Case{1, 0, true, true, false, nullptr}}) {
        services_.phoneLevel = c.phoneLevel;
        // The sender's id is 42, so -1 makes the position lookup fail for this friend.
        services_.positionOf = c.friendKnown ? 42 : -1;
        services_.position = FriendDevicePosition{c.friendValid, 7, 8, 9, 10};
        MessageBalloon balloon(nullptr, chatMessage(c.kind, c.located));
        SCOPED_TRACE(std::to_string(c.kind) + " level " + std::to_string(c.phoneLevel));
        EXPECT_EQ(narrow(balloon.titleLabel()->text()), "Dora");
        EXPECT_EQ(balloon.headerAction()->isHidden(), c.header == nullptr);
        if (c.header != nullptr) {
            EXPECT_EQ(balloon.headerAction()->image().named.id, c.header->named.id);
        }
        EXPECT_EQ(balloon.bodyAction()->isHidden(), !c.located);
    }
}

TEST_F(NotificationBalloonTest, MessageBalloonPressesReachTheServicesAndClose) {
    services_.phoneLevel = 0;
    services_.positionOf = 42;
    services_.position = FriendDevicePosition{true, 7, 8, 9, 10};
    struct Case {
        std::int32_t kind;
        int widget;  // 0 left, 1 right, 2 header action, 3 body action
        const char* call;
    };
    for (const Case& c :
         {Case{ChatMessage::kFromPhone, 0, "talk Dora"}, Case{ChatMessage::kFromPhone, 1, "forget"},
          Case{ChatMessage::kFromPhone, 2, "call +493012345"},
          Case{ChatMessage::kFromFriend, 2, "point 7,8 Dora 9,10"},
          Case{ChatMessage::kFromFriend, 3, "received Dora: Hi there at 100,200 flags 65535"}}) {
        services_.calls.clear();
        // Located in all cases, so that the body action exists and can be pressed whichever widget
        // the case picks.
        services_.newest = chatMessage(c.kind, true);
        showMessageNotice(anchor_);
        NotificationBalloon* balloon = shownBalloon();
        ASSERT_NE(balloon, nullptr);
        // The widgets are fetched before the press because the press closes and deletes the
        // balloon. After it, only the window and the recorded calls may be looked at.
        ui::Widget* widgets[] = {balloon->leftButton(), balloon->rightButton(), balloon->headerAction(),
                                 balloon->bodyAction()};
        press(balloon, widgets[c.widget]);
        EXPECT_EQ(window_.popup(), nullptr) << c.call;
        EXPECT_EQ(services_.calls, std::vector<std::string>{c.call});
    }
    // No unread message, no balloon.
    services_.newest = nullptr;
    showMessageNotice(anchor_);
    EXPECT_EQ(window_.popup(), nullptr);
}

TEST_F(NotificationBalloonTest, MessageBalloonKeepsItsMessageAlive) {
    os::RefPtr<ChatMessage> message = chatMessage(ChatMessage::kFromFriend, false);
    services_.newest = message;
    showMessageNotice(anchor_);
    // The services and the test both let go of the message while the balloon is up, which leaves
    // the balloon's own reference as the one that keeps it. Were it to hold a bare pointer, a
    // message read elsewhere in the meantime would be gone when a button is pressed.
    services_.newest = nullptr;
    ChatMessage* raw = message.get();
    message = nullptr;
    auto* balloon = dynamic_cast<MessageBalloon*>(shownBalloon());
    ASSERT_NE(balloon, nullptr);
    // The same object and not a copy: the address taken before the test released its reference
    // still matches.
    EXPECT_EQ(&balloon->message(), raw);
    EXPECT_EQ(narrow(balloon->message().text), "Hi there");
}

}  // namespace
}  // namespace screens
