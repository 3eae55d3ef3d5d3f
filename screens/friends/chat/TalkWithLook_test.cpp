// The conversation screen drawn with the default skin at 800 x 480 and
// saved for looking (talk_with.png): a few sent and received messages, the
// input row with the keyboard open and the counter over the list's bottom
// edge near the limit of an SMS.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/raster/core/Painter.h"
#include "screens/friends/chat/MessageListView.h"
#include "screens/friends/chat/TalkWithDlg.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/layouts/ImageWidgets.h"

namespace screens {
namespace {

using testing::kLookBlank;
using testing::kLookHeight;
using testing::kLookWidth;

// The chat service is created after the base fixture is set up and destroyed before it is torn
// down. chatFriends_ is a plain member, so it is still alive when the service goes.
class TalkWithLook : public testing::FriendsScreensLook {
protected:
    void SetUp() override {
        FriendsScreensLook::SetUp();
        chat_ = std::make_unique<services::ChatService>(chatFriends_, os::String(), services::ChatHooks());
    }
    void TearDown() override {
        chat_.reset();
        FriendsScreensLook::TearDown();
    }

    services::testing::FakeChatFriends chatFriends_;
    std::unique_ptr<services::ChatService> chat_;
};

// Builds a record with a fixed time, so the conversation does not depend on the clock. The flags
// tell received from sent: kIncoming for the first message below, 0 for the second.
MessageRecord message(std::uint64_t id, std::uint32_t flags, const char16_t* text, std::uint32_t seconds,
                      std::uint32_t state) {
    MessageRecord made(flags);
    made.id = id;
    made.text = os::String(text);
    made.time = os::DateTime::fromUnixTime(seconds);
    made.setSendState(state);
    return made;
}

TEST_F(TalkWithLook, AConversationWithTheKeyboardOpenAndTheCounterNearTheLimit) {
    services::Conversation& sms = *chat_->getOrCreate(services::ChatKey::sms(u"5550100"), u"Anna");
    TalkWithDlg dialog(sms, *chat_, *friends_);
    dialog.model().addMessage(message(1, MessageRecord::kIncoming, u"Where are you?", 1750000000, 0));
    dialog.model().addMessage(
        message(2, 0, u"On the bridge, five minutes away.", 1750000060, MessageRecord::kStateSent));
    // The two times are 60 seconds apart, so the question sorts before its answer.
    dialog.model().sortByDate();
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.setComposing(true);
    const std::u16string text = u"See you at the gate by the old lamp.";
    // These 36 characters go in through charInput, as from a hardware keyboard, and must bring the
    // SMS to 20 or fewer left so that the counter shows.
    for (char16_t c : text) dialog.charInput(c);
    // Sized a second time now that the keyboard and counter are visible, so the bounds read below
    // belong to the layout with both in place.
    dialog.setScreenSize(kLookWidth, kLookHeight);
    ASSERT_LE(dialog.composer().charsLeft(), 20);
    ASSERT_FALSE(dialog.counterOverlay()->isHidden());

    const std::unique_ptr<graphics::Painter> shown = draw(dialog, "talk_with");
    const graphics::Painter& picture = *shown;

    const graphics::Rect list = dialog.listView()->bounds();
    ASSERT_GT(list.width(), 0) << "the list is laid out";
    // More than half of the list must differ from the blank colour. A list of 800 x 200, for
    // example, needs over 80000 such pixels.
    EXPECT_GT(pixelsOtherThan(picture, list, kLookBlank), list.width() * list.height() / 2);
    const graphics::Rect keys = dialog.keyboard()->bounds();
    ASSERT_GT(keys.height(), 0) << "the keyboard is laid out";
    EXPECT_LE(keys.y1, kLookHeight);
    // Touching edges are allowed, overlap is not: the keyboard may start exactly where the list
    // ends.
    EXPECT_GE(keys.y0, list.y1) << "the keyboard lies under the list";
    const graphics::Rect counter = dialog.counterOverlay()->bounds();
    EXPECT_EQ(counter.y1, list.y1) << "the counter lies over the list's bottom edge";
}

}  // namespace
}  // namespace screens
