// The conversation screen over the chat service and a quiet friends
// service: its caption, the counter under the list near the limit, the
// keyboard that stops at the limit, "Send" and "Ok" past it, a location
// sent without text, the keyboard's commands, "Ok" on an empty field, the
// actions of a moderated group and the resend question of a failed SMS.
#include "screens/friends/chat/TalkWithDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/Encoding.h"
#include "screens/friends/chat/MessageListView.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/layouts/ImageWidgets.h"

namespace screens {
namespace {

using services::ChatKey;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

class TalkWithDlgTest : public testing::FriendsScreensFixture {
protected:
    // Group 3 carries the moderator right, which is what gives its dialog the edit, map and delete
    // buttons. The user and SMS conversations of the other tests need no entry here.
    TalkWithDlgTest() {
        friends.groups[3] =
            services::ChatGroupFacts{os::String(u"G"), false, services::GroupConversation::kModerator};
    }
    // The question hook outlives a single dialog, so it is cleared here; otherwise answerYes would
    // go on answering in whichever test runs next.
    ~TalkWithDlgTest() override { ui::setUnseenQuestions(nullptr); }

    // Hands a key straight to the dialog, with no press on the drawn keyboard. Type 1 carries a
    // character in text; the editing types used below (3, 9, 10 and 20) leave it empty.
    void key(TalkWithDlg& dialog, std::int32_t type, const char16_t* text = u"") {
        dialog.onKeyCommand(ui::KeyDelegate(dialog.keyboard(), type, os::String(text)));
    }
    // Sends one command per UTF-16 unit, so a character outside the basic plane would arrive as
    // two keys. The texts here are plain ASCII.
    void typeKeys(TalkWithDlg& dialog, const std::u16string& text) {
        for (char16_t c : text) {
            const char16_t one[2] = {c, 0};
            key(dialog, 1, one);
        }
    }

    // Declared before chat, which takes it in its constructor. Members are destroyed in reverse
    // order, so the service goes first.
    services::testing::FakeChatFriends friends;
    services::ChatService chat{friends, os::String(), services::ChatHooks()};
    FriendsUi ui{*service_, nullptr};
};

TEST_F(TalkWithDlgTest, TheCaptionNamesTheConversationAndTheInputStartsHidden) {
    TalkWithDlg dialog(*chat.getOrCreate(ChatKey::user(7), u"Anna"), chat, ui);
    EXPECT_EQ(utf8(dialog.caption()), "Chat with Anna");
    EXPECT_EQ(utf8(dialog.sourceCaption()), "Talk with");
    EXPECT_FALSE(dialog.composing());
    EXPECT_TRUE(dialog.keyboard()->isHidden());
    EXPECT_TRUE(dialog.sendButton()->isHidden());
    EXPECT_TRUE(dialog.counterOverlay()->isHidden());
    EXPECT_EQ(dialog.editButton(), nullptr) << "a user conversation is not moderated";

    // The command is passed to the handler directly, so the result can be checked at once without
    // running an event loop.
    ui::Command fieldTap(ui::TextEdit::kClickedCommand, dialog.textField());
    dialog.onWidgetCommand(dialog.textField(), fieldTap);
    EXPECT_TRUE(dialog.composing()) << "a tap on the field opens the keyboard";
    EXPECT_FALSE(dialog.keyboard()->isHidden());
    EXPECT_FALSE(dialog.sendButton()->isHidden());
}

TEST_F(TalkWithDlgTest, TheCounterShowsFrom20LeftWithTheKeyboardOpenAndTheLimitStopsTyping) {
    services::Conversation& sms = *chat.getOrCreate(ChatKey::sms(u"555"), u"555");
    TalkWithDlg dialog(sms, chat, ui);
    dialog.setComposing(true);
    ASSERT_FALSE(dialog.keyboard()->isHidden());
    typeKeys(dialog, u"a");
    // The count is read from the composer after the first letter, so the test does not depend on
    // the SMS limit. With 60 left, for example, 39 more letters leave 21. The result must not be
    // negative, because the cast to size_t would make it a huge length.
    const std::int32_t toTwentyOne = dialog.composer().charsLeft() - 21;
    typeKeys(dialog, std::u16string(static_cast<std::size_t>(toTwentyOne), u'b'));
    EXPECT_EQ(dialog.composer().charsLeft(), 21);
    EXPECT_TRUE(dialog.counterOverlay()->isHidden());
    // Crosses the threshold by one character: 21 left keeps the counter hidden, 20 left shows it.
    typeKeys(dialog, u"c");
    EXPECT_FALSE(dialog.counterOverlay()->isHidden());
    EXPECT_EQ(utf8(dialog.counterLabel()->text()), "20 symbols left");
    EXPECT_TRUE(dialog.keyboard()->isCharAllowed(u'e'));

    dialog.setComposing(false);
    EXPECT_TRUE(dialog.counterOverlay()->isHidden()) << "only with the keyboard open";
    dialog.setComposing(true);

    // Twenty more letters use up exactly what was left. At 0 the keyboard stops offering
    // characters, yet the text still fits, so Send stays enabled.
    typeKeys(dialog, std::u16string(20, u'd'));
    EXPECT_EQ(dialog.composer().charsLeft(), 0);
    EXPECT_FALSE(dialog.keyboard()->isCharAllowed(u'e')) << "0 left types nothing on the keyboard";
    EXPECT_FALSE(dialog.sendButton()->isDisabled());

    // charInput is not held back by the keyboard's allowed characters, so the count goes to -1.
    // That picks the singular wording and disables both Send and Ok.
    EXPECT_TRUE(dialog.charInput(u'x'));  // a hardware keyboard types on
    EXPECT_EQ(utf8(dialog.counterLabel()->text()), "1 excess symbol");
    EXPECT_TRUE(dialog.sendButton()->isDisabled());
    EXPECT_TRUE(dialog.okButton()->isDisabled());
    // The excess character is kept in both places: field and composer must agree even past the
    // limit, or the user would send something other than what is shown.
    EXPECT_EQ(utf8(dialog.textField()->text()), utf8(dialog.composer().text()));
}

TEST_F(TalkWithDlgTest, AnEmptyFieldWithALocationSendsTheNameAndOkOnNothingCloses) {
    services::Conversation& user = *chat.getOrCreate(ChatKey::user(7), u"Anna");
    // Takes the place of the position source menu, which an empty callback would run. Returning
    // true reports that a place was chosen, with the point and name filled in.
    TalkWithDlg dialog(user, chat, ui, [](os::Point& point, os::String& name) {
        point = os::Point{11, 22};
        name = os::String(u"Pier 9");
        return true;
    });
    dialog.setComposing(true);
    // onWidgetCommand takes a non-const reference, which a plain temporary cannot bind to.
    // Dereferencing the unique_ptr gives an lvalue that lives until the call has returned.
    dialog.onWidgetCommand(dialog.attachButton(),
                           *std::make_unique<ui::Command>(ui::ClickableImage::kClickCommand,
                                                          dialog.attachButton()));
    EXPECT_EQ(utf8(dialog.textField()->hint()), "(Pier 9)");
    EXPECT_TRUE(dialog.attachButton()->isSelected());
    // The field itself is still empty; Send is enabled because the location name stands in as the
    // text to send.
    EXPECT_FALSE(dialog.sendButton()->isDisabled());
    key(dialog, 20);  // enter
    ASSERT_EQ(dialog.model().count(), 1);
    EXPECT_EQ(utf8(dialog.model().messageAt(0)->text), "(Pier 9)");
    EXPECT_EQ(dialog.model().messageAt(0)->hasLocation, 1);
    // Sending also drops the attached location, so the next message does not carry it by accident.
    EXPECT_TRUE(dialog.textField()->hint().isEmpty());
    EXPECT_FALSE(dialog.attachButton()->isSelected());

    // Set to a known value first, so that the kAccepted read below was put there by accept(). The
    // unchanged message count then shows that closing sent nothing.
    dialog.answer = -1;
    dialog.accept();
    EXPECT_EQ(dialog.answer, ui::StdDlg::kAccepted) << "Ok with nothing to send closes";
    EXPECT_EQ(dialog.model().count(), 1);
}

TEST_F(TalkWithDlgTest, TheKeyboardCommandsEditTheFieldAndKeepTheDraft) {
    services::Conversation& user = *chat.getOrCreate(ChatKey::user(7), u"Anna");
    TalkWithDlg dialog(user, chat, ui);
    dialog.setComposing(true);
    EXPECT_TRUE(dialog.keyboard()->shift()) << "capitals at the start";
    typeKeys(dialog, u"H");
    EXPECT_FALSE(dialog.keyboard()->shift());
    // The caret is now at 4 in "Hi. ", with a space before it and a full stop before that, which
    // is the pattern that turns shift on.
    typeKeys(dialog, u"i. ");
    EXPECT_TRUE(dialog.keyboard()->shift()) << "capitals after a sentence";
    typeKeys(dialog, u"yo");
    // From "Hi. yo" with the caret at 6, left moves it to 5, delete removes the character before
    // it, and right moves from 4 to 5, the end of "Hi. o".
    key(dialog, 9);   // caret left
    key(dialog, 3);   // delete the 'y'
    key(dialog, 10);  // caret right
    EXPECT_EQ(utf8(dialog.textField()->text()), "Hi. o");
    EXPECT_EQ(utf8(user.draftText()), "Hi. o");

    // Hardware keys: the key code in the high byte, a non-zero low byte.
    const auto hardware = [](std::uint8_t code) { return static_cast<std::uint16_t>((code << 8) | 1); };
    // Left takes the caret from 5 to 4, so Backspace removes the space rather than the last
    // letter. The caret is then at 3, and Right brings it to 4, the end of "Hi.o".
    EXPECT_TRUE(dialog.unhandledKey(hardware(0x25)));  // Left
    EXPECT_TRUE(dialog.unhandledKey(hardware(8)));     // Backspace
    EXPECT_EQ(utf8(dialog.textField()->text()), "Hi.o");
    EXPECT_TRUE(dialog.unhandledKey(hardware(0x27)));  // Right
    EXPECT_EQ(dialog.composer().caret(), 4u);
    // Four presses empty the field. The fifth has nothing to delete and must report the key as not
    // handled.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(dialog.unhandledKey(hardware(8)));
    EXPECT_FALSE(dialog.unhandledKey(hardware(8))) << "an empty field leaves Backspace to the dialog";
    EXPECT_FALSE(dialog.unhandledKey(static_cast<std::uint16_t>(8 << 8))) << "no low byte, no key";
}

TEST_F(TalkWithDlgTest, AModeratedGroupShowsItsActionsAndASecondTapHidesThem) {
    services::Conversation& group = *chat.getOrCreate(ChatKey::group(3), u"G");
    TalkWithDlg dialog(group, chat, ui);
    ASSERT_NE(dialog.editButton(), nullptr);
    EXPECT_TRUE(dialog.editButton()->isHidden());
    EXPECT_FALSE(dialog.listView()->highlight());
    // A sent message with a location is needed here: talkShowsOnMap refuses a record without one,
    // and a failed record too.
    MessageRecord sent(MessageRecord::kUnread);
    sent.id = 70;
    sent.text = os::String(u"here");
    sent.time = os::DateTime::fromUnixTime(1750000000);
    sent.hasLocation = 1;
    sent.setSendState(MessageRecord::kStateSent);
    dialog.model().addMessage(sent);
    // The actions work on the model's current message. The tap below is built by hand, so the
    // current row is set beforehand.
    dialog.model().setCurrent(0);

    ui::Command tap(MessageListView::kBodyTapCommand, static_cast<std::intptr_t>(0));
    dialog.onWidgetCommand(dialog.listView(), tap);
    EXPECT_TRUE(dialog.actionsShown());
    EXPECT_FALSE(dialog.editButton()->isHidden());
    EXPECT_FALSE(dialog.mapButton()->isHidden());
    EXPECT_TRUE(dialog.listView()->highlight()) << "the message acted on is highlighted";
    dialog.onWidgetCommand(dialog.listView(), tap);
    EXPECT_FALSE(dialog.actionsShown());
    EXPECT_FALSE(dialog.listView()->highlight());
    EXPECT_TRUE(dialog.editButton()->isHidden());

    // The third tap shows the actions again, so that the edit command starts from a selected
    // message.
    dialog.onWidgetCommand(dialog.listView(), tap);
    // Counted before editing because requests have already gone out by now; the check below looks
    // for growth, not for an empty list.
    const std::size_t requests = friends.sender.lines().size();  // the history's first page
    ui::Command edit(TalkWithDlg::kEditCommand, static_cast<std::intptr_t>(0));
    dialog.onWidgetCommand(nullptr, edit);
    EXPECT_TRUE(dialog.composing());
    EXPECT_TRUE(dialog.composer().editing());
    EXPECT_EQ(utf8(dialog.textField()->text()), "here");
    EXPECT_FALSE(dialog.actionsShown());
    // Enter ends the edit. Text and location match the unedited record, so talkEditChanges finds
    // no difference and the message keeps its sent state.
    key(dialog, 20);
    EXPECT_FALSE(dialog.composer().editing());
    EXPECT_EQ(friends.sender.lines().size(), requests) << "an unchanged edit sends nothing";
    EXPECT_EQ(dialog.model().messageAt(0)->sendState(), MessageRecord::kStateSent);
}

// Answers 1 to whatever is asked, without a message box that would wait for a user.
std::int32_t answerYes(const ui::UnseenQuestion&) { return 1; }

TEST_F(TalkWithDlgTest, AFailedSmsTappedAsksToResend) {
    ui::setUnseenQuestions(&answerYes);
    services::Conversation& sms = *chat.getOrCreate(ChatKey::sms(u"555"), u"555");
    TalkWithDlg dialog(sms, chat, ui);
    dialog.setComposing(true);
    typeKeys(dialog, u"lost");
    key(dialog, 20);
    ASSERT_EQ(dialog.model().count(), 1);
    // Copied before the tap, since row 0 holds the resent message afterwards. A count that stays
    // at 1 shows that the failed message was replaced and not joined by a second one.
    const std::int32_t first = dialog.model().messageAt(0)->requestId;
    dialog.model().setCurrent(0);
    ui::Command tap(MessageListView::kBodyTapCommand, static_cast<std::intptr_t>(0));
    dialog.onWidgetCommand(dialog.listView(), tap);
    ASSERT_EQ(dialog.model().count(), 1);
    EXPECT_NE(dialog.model().messageAt(0)->requestId, first) << "sent again under a new request";
}

}  // namespace
}  // namespace screens
