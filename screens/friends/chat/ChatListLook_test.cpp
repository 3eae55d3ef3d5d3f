// The chat list drawn with the default skin at 800 x 480 and saved for
// looking: chat_list.png while the friends service is authorized (unread
// badges on an SMS row, cut to "10..", and on a friend's row), and
// chat_list_unavailable.png while it is not (the private and group rows on
// the unavailable background, without their last messages).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/raster/core/Painter.h"
#include "screens/friends/chat/ChatListDlg.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"

namespace screens {
namespace {

using services::ChatKey;
using services::MessageRecord;

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;
// Every time in this file is counted from here: Anna's messages at +1 to +3 seconds, the delivery
// service's at +0 to +999 and Bob's at -100, which makes his the oldest.
constexpr std::uint32_t kBaseTime = 1700000000;
constexpr std::uint32_t kIncomingUnread = MessageRecord::kIncoming | MessageRecord::kUnread;
constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
// Given twice below, in Anna's device record and in onPresence, and both must name the same
// device.
constexpr std::uint64_t kAnnaPhone = 0x0000000700000009ull;

MessageRecord message(std::uint64_t id, std::uint32_t time, std::uint32_t flags, const char16_t* text) {
    MessageRecord made(flags);
    made.id = id;
    made.time = os::DateTime::fromUnixTime(time);
    made.text = text;
    return made;
}

graphics::Color pixelAt(const graphics::Painter& picture, std::int32_t x, std::int32_t y) {
    graphics::Color colour = 0;
    picture.getPixel(colour, x, y);
    return colour;
}

// Adds a chat service over a fake friends service to the look fixture, and fills it with four
// conversations before each test.
class ChatListLook : public testing::FriendsScreensLook {
protected:
    // The base is set up first because fillChats works on its rig_ and app_. The hooks are filled
    // in before the chat service is made, since they are handed to its constructor; post drops
    // whatever it is given.
    void SetUp() override {
        FriendsScreensLook::SetUp();
        hooks_.post = [](std::int32_t, std::intptr_t) {};
        chat_ = std::make_unique<services::ChatService>(fake_, os::String(), hooks_);
        fillChats();
    }
    // The reverse order of SetUp: the chat service goes while the base's objects still stand.
    void TearDown() override {
        chat_.reset();
        FriendsScreensLook::TearDown();
    }

    // Anna (online) wrote three unread messages; an SMS number has 1000
    // unread; another SMS and a group have none.
    void fillChats() {
        services::UserRecord anna;
        anna.id = 501;
        anna.hasProfile = 1;
        anna.profile = {services::ProfileChange{0, services::ProfileValue{u"Anna", 0, -1}, 1}};
        services::DeviceRecord phone;
        phone.id = kAnnaPhone;
        phone.hasListed = 1;
        phone.listed = 1;
        anna.hasDevices = 1;
        anna.devices = {phone};
        services::FriendsListManager& list = *rig_->service().friendsList();
        list.setOwnDeviceId(kOwnDevice);
        list.onFriends(true, {anna}, {});
        list.onPresence({}, {kAnnaPhone}, {}, {501});
        // Pumped before the chats are filled, so that whatever the friends list has queued by now
        // has run.
        app::testing::pumpAll(app_.host().pump());

        fake_.currentState = 1;
        std::vector<services::IncomingMessage> fromAnna;
        // Ids and times grow together: id 3, at 1700000003, is Anna's newest.
        for (std::uint64_t id = 1; id <= 3; ++id) {
            services::IncomingMessage entry;
            entry.message = message(id, kBaseTime + static_cast<std::uint32_t>(id), kIncomingUnread,
                                    u"See you at the harbour");
            entry.userId = 501;
            fromAnna.push_back(entry);
        }
        chat_->receiveUserMessages(fromAnna);
        // The same number and name every time, with ids 1 to 1000, so that all of them collect in
        // one conversation whose unread count the test expects to be exactly 1000.
        for (std::uint32_t i = 0; i < 1000; ++i)
            chat_->addSmsMessage(u"+15550100", u"Delivery service",
                                 message(i + 1, kBaseTime + i, kIncomingUnread,
                                         u"Your parcel is on its way"));
        chat_->addSmsMessage(u"+15550101", u"Bob",
                             message(1, kBaseTime - 100, MessageRecord::kIncoming, u"Call me back"));
        // No message is added here; the group still counts as a row of the list.
        chat_->getOrCreate(ChatKey::group(12), u"Hikers");
    }

    // The size is given again after showListPage, so that the page now showing is placed for it
    // before the picture is drawn.
    std::unique_ptr<graphics::Painter> draw(ChatListDlg& dialog, const std::string& name) {
        dialog.setScreenSize(kLookWidth, kLookHeight);
        dialog.list()->showListPage(false);
        dialog.setScreenSize(kLookWidth, kLookHeight);
        return FriendsScreensLook::draw(dialog, name);
    }

    // chat_ is built from fake_ and hooks_, so it is declared after them and is destroyed before
    // them.
    services::testing::FakeChatFriends fake_;
    services::ChatHooks hooks_;
    std::unique_ptr<services::ChatService> chat_;
};

TEST_F(ChatListLook, TheRowsShowTheirBadgesAndTheUnavailableOnesTheirOwnBackground) {
    ChatListContext context{*friends_, *chat_, {}, nullptr};
    ChatListDlg online(context, false);
    // Anna, two SMS numbers and the group.
    ASSERT_EQ(online.model().count(), 4);
    EXPECT_EQ(chat_->find(ChatKey::sms(u"+15550100"))->unreadCount(), 1000);
    EXPECT_EQ(chat_->find(ChatKey::user(501))->unreadCount(), 3);
    const std::unique_ptr<graphics::Painter> shown = draw(online, "chat_list");
    // Read after draw, which gives the dialog its size. The same rectangle serves for both
    // pictures, as both dialogs are drawn at one size.
    const graphics::Rect rows = online.list()->listView()->bounds();
    ASSERT_GT(rows.width(), 0) << "the list is laid out";
    // At least something must be drawn on a quarter of the area: a view of 800 x 400 needs more
    // than 80000 pixels that are not blank.
    EXPECT_GT(pixelsOtherThan(*shown, rows, kLookBlank), rows.width() * rows.height() / 4);

    // Changed before the second dialog is made, so that its items are built with the new state.
    fake_.currentState = 2;
    ChatListDlg offline(context, false);
    ASSERT_EQ(offline.model().count(), 4);
    // Both sides are booleans: true is expected for the two SMS rows, false for Anna and the
    // group.
    for (const ChatListItem& item : offline.model().items())
        EXPECT_EQ(item.available, item.conversation->key().kind == ChatKey::kSms)
            << os::toUtf8String(item.title);
    const std::unique_ptr<graphics::Painter> unavailable = draw(offline, "chat_list_unavailable");
    // The same list, with the private and group rows on another ground.
    std::int64_t differing = 0;
    // x1 and y1 are exclusive, as the loops stop before them.
    for (std::int32_t y = rows.y0; y < rows.y1; ++y)
        for (std::int32_t x = rows.x0; x < rows.x1; ++x)
            if (pixelAt(*shown, x, y) != pixelAt(*unavailable, x, y)) ++differing;
    // For rows 800 pixels wide, more than 3200 pixels have to differ.
    EXPECT_GT(differing, rows.width() * 4);
}

}  // namespace
}  // namespace screens
