// A private conversation drawn with the default skin at 800 x 480 and saved
// for looking (chat_message_list.png): two runs of incoming messages with
// their date headers, the user's sent replies on the right, an edited
// message with a location, one being sent and one whose delivery failed;
// and a group conversation (chat_group_message_list.png) whose runs carry
// the sender's picture, name and date.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "screens/friends/chat/MessageListModel.h"
#include "screens/friends/chat/MessageListView.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/layouts/GridLayout.h"

namespace screens {
namespace {

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;

// Reports its first page as loaded and fetches nothing, so the pictures show only the messages
// added by the tests.
class LoadedHistory final : public services::MessageHistory {
public:
    void fetchMore() override {}
    bool isFirstPageLoaded() const override { return true; }
    void reset() override {}
};

// requestId is given only for messages that are still being sent or have failed; the others keep
// -1.
MessageRecord message(std::uint64_t id, std::uint32_t flags, std::uint32_t seconds, const char16_t* text,
                      std::int32_t requestId = -1) {
    MessageRecord made;
    made.id = id;
    made.flags = flags;
    made.time = os::DateTime::fromUnixTime(1700000000 + seconds);
    made.text = text;
    made.requestId = requestId;
    return made;
}

using MessageListLook = testing::FriendsScreensLook;

// Draws the list over model in a dialog of the look's size; the view.
MessageListView* drawList(ui::StdDlg& dialog, ui::ListAdapterBase& model, graphics::Painter& picture,
                          const std::string& name) {
    // The grid is built on the dialog's content widget and the view is added to the grid; neither
    // is deleted here. The view works on the caller's model, which has to outlive the dialog, so
    // both tests declare the model first.
    auto* grid = new ui::GridLayout(dialog.contentWidget(), 0, 0, ui::Widget::kFillBoth);
    auto* view = new MessageListView(nullptr, &model, false);
    view->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(view, 0, 0);
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.setScreenSize(kLookWidth, kLookHeight);
    // Painted over with the blank colour first, so that the tests can count the pixels the dialog
    // has drawn on.
    picture.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
    dialog.paint(picture);
    graphics::testing::saveForLooking(picture, name);
    // Returned for its bounds, which are meaningful once the dialog has been given its size.
    return view;
}

// Eight messages cover the incoming, sent, sending and failed states. The picture is for looking;
// the checks below cover the filled area, the row heights and the headers.
TEST_F(MessageListLook, AConversationShowsRunsHeadersAndEveryDeliveryState) {
    services::testing::FakeChatFriends friends;
    services::ChatService chat(friends, os::String(), services::ChatHooks());
    services::Conversation& anna = *chat.getOrCreate(services::ChatKey::user(40), u"Anna");
    MessageListModel model(anna, os::RefPtr<services::MessageHistory>::adopt(new LoadedHistory), chat);

    constexpr std::uint32_t kIn = MessageRecord::kIncoming;
    // The send state is a number inside the flags, so it is shifted to its place there. Without
    // kIncoming the message counts as the user's own.
    constexpr std::uint32_t kSent = MessageRecord::kStateSent << MessageRecord::kSendStateShift;
    constexpr std::uint32_t kSending = MessageRecord::kStateSending << MessageRecord::kSendStateShift;
    constexpr std::uint32_t kFailed = MessageRecord::kStateFailed << MessageRecord::kSendStateShift;
    model.addMessage(message(1, kIn, 0, u"Are you on the way?"));
    model.addMessage(message(2, kIn, 60, u"The road by the harbour is closed."));
    model.addMessage(message(3, kSent, 200, u"Yes, I am taking the bridge."));
    model.addMessage(message(4, kSent, 230, u"Twenty minutes."));
    // Row 4 comes 1770 seconds, or 29.5 minutes, after the reply at 230 and is from the other
    // side, so it starts a run. The row 30 seconds later continues it.
    MessageRecord here = message(5, kIn | MessageRecord::kEdited, 2000, u"We are here now.");
    here.hasLocation = 1;
    model.addMessage(here);
    model.addMessage(message(6, kIn, 2030, u"Table by the window."));
    // Neither of the last two messages has an id from the server yet; both carry 0 and differ in
    // their request ids, 7 and 8.
    model.addMessage(message(0, kSending, 2100, u"See you in a minute.", 7));
    model.addMessage(message(0, kFailed, 2110, u"Order me a tea, please.", 8));
    // The row numbers used below follow the order of the times, so the sorting comes before any of
    // them is used.
    model.sortByDate();

    ui::StdDlg dialog(os::TrText{u"Anna", nullptr}, true, true, false, true);
    graphics::Painter picture(graphics::Argb32, kLookWidth, kLookHeight);
    const MessageListView* view = drawList(dialog, model, picture, "chat_message_list");

    const graphics::Rect rows = view->bounds();
    ASSERT_GT(rows.width(), 0) << "the list is laid out";
    // More than half the list's area must be covered: for a view of 800 x 400 that is over 160000
    // pixels.
    EXPECT_GT(pixelsOtherThan(picture, rows, kLookBlank), rows.width() * rows.height() / 2);

    // A run's first row carries the date header above its bubble: row 0
    // is taller than row 1 of the same run, row 4 (after 29 minutes) starts
    // a run again.
    const auto heightOf = [&](std::int32_t row) {
        // measureRow works on the row chosen by setCurrent, and endIteration closes each
        // measurement before the next row is chosen.
        model.setCurrent(row);
        const std::int32_t height = model.measureRow(rows.width(), 0);
        model.endIteration();
        return height;
    };
    EXPECT_GT(heightOf(0), heightOf(1));
    EXPECT_TRUE(model.hasHeader(4));
    EXPECT_GT(heightOf(5), 0);
    // The text can be asked for at any time, even with eight messages in the model.
    EXPECT_EQ(os::toUtf8String(model.emptyText()), "Chat is empty.");
    // The dialog's timers are stopped before it and its model go out of scope.
    dialog.killTimers();
}

// Three kinds of sender are drawn: a friend, the user and someone whose name is not known. Each
// one's run has to begin with a header.
TEST_F(MessageListLook, AGroupConversationShowsEachSendersPictureAndName) {
    constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
    services::FriendsService& service = rig_->service();
    services::UserRecord me;
    me.id = 900;
    me.hasProfile = 1;
    me.profile = {services::ProfileChange{0, services::ProfileValue{u"Me", 0, -1}, 1}};
    // Gives the model the name "Me" for user 900, which is checked below.
    service.ownAccount()->setOwnUser(me, kOwnDevice, u"Phone");
    service.friendsList()->setOwnDeviceId(kOwnDevice);
    services::UserRecord anna;
    anna.id = 501;
    anna.hasProfile = 1;
    anna.profile = {services::ProfileChange{0, services::ProfileValue{u"Anna", 0, -1}, 1}};
    service.friendsList()->onFriends(true, {anna}, {});
    service.friendsList()->onPresence({}, {}, {}, {501});

    services::testing::FakeChatFriends chatFriends;
    services::ChatService chat(chatFriends, os::String(), services::ChatHooks());
    // The cast holds because the key asked for is a group's.
    auto& riders =
        static_cast<services::GroupConversation&>(*chat.getOrCreate(services::ChatKey::group(3), u"Riders"));
    struct Watching final : services::ConversationListener {
        void onMessages(const std::vector<MessageRecord>&) override {}
    } watching;
    // The group keeps its messages' senders only while someone listens, so this has to come before
    // rememberSender.
    riders.addListener(&watching);
    // Message 3 is the user's own and gets no sender. User 502 is not on the friends list, so
    // message 4 shows "<Unknown>".
    riders.rememberSender(1, 501);
    riders.rememberSender(2, 501);
    riders.rememberSender(4, 502);
    GroupMessageListModel model(riders, os::RefPtr<services::MessageHistory>::adopt(new LoadedHistory), chat,
                                *friends_);
    constexpr std::uint32_t kIn = MessageRecord::kIncoming;
    constexpr std::uint32_t kSent = MessageRecord::kStateSent << MessageRecord::kSendStateShift;
    model.addMessage(message(1, kIn, 0, u"Who rides on Sunday?"));
    model.addMessage(message(2, kIn, 30, u"Start at the old mill, nine o'clock."));
    model.addMessage(message(3, kSent, 90, u"Count me in."));
    model.addMessage(message(4, kIn, 120, u"Me too, if it does not rain."));
    model.sortByDate();

    ui::StdDlg dialog(os::TrText{u"Riders", nullptr}, true, true, false, true);
    graphics::Painter picture(graphics::Argb32, kLookWidth, kLookHeight);
    const MessageListView* view = drawList(dialog, model, picture, "chat_group_message_list");
    const graphics::Rect rows = view->bounds();
    ASSERT_GT(rows.width(), 0);
    // The same half of the area as for the private conversation.
    EXPECT_GT(pixelsOtherThan(picture, rows, kLookBlank), rows.width() * rows.height() / 2);
    EXPECT_EQ(os::toUtf8String(model.senderName(501)), "Anna");
    EXPECT_EQ(os::toUtf8String(model.senderName(900)), "Me");
    EXPECT_EQ(os::toUtf8String(model.senderName(502)), "<Unknown>");
    // Runs: Anna's two messages, the user's own, the unknown sender's.
    EXPECT_TRUE(model.hasHeader(0));
    // Row 1 is Anna's too, 30 seconds after row 0, so it goes on with her run.
    EXPECT_FALSE(model.hasHeader(1));
    EXPECT_TRUE(model.hasHeader(2));
    EXPECT_TRUE(model.hasHeader(3));
    // Row 0 starts a run, so some of its width must be set aside for the sender.
    EXPECT_GT(model.senderAreaWidth(0, rows.width()), 0);
    // watching is declared after chat and so is destroyed before it. Removed here, it leaves the
    // group no pointer to a listener that is gone.
    riders.removeListener(&watching);
    dialog.killTimers();
}

}  // namespace
}  // namespace screens
