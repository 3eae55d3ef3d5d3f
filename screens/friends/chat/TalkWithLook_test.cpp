// The conversation screen drawn with the default skin at 800 x 480 and
// saved for looking (talk_with.png): a few sent and received messages, the
// input row with the keyboard open and the counter over the list's bottom
// edge near the limit of an SMS.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/friends/chat/MessageListView.h"
#include "screens/friends/chat/TalkWithDlg.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/friends/testing/FakeChatFriends.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

constexpr std::int32_t kLookWidth = 800;
constexpr std::int32_t kLookHeight = 480;
constexpr graphics::Color kLookBlank = 0xFF00FF00u;

class TalkWithLook : public skin::testing::DefaultSkinLook {
protected:
    TalkWithLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kLookWidth, kLookHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kLookWidth, kLookHeight);
        rig_ = std::make_unique<testing::FriendsServiceRig>();
        ui_ = std::make_unique<FriendsUi>(rig_->service(), nullptr);
        chat_ = std::make_unique<services::ChatService>(friends_, os::String(), services::ChatHooks());
    }
    void TearDown() override {
        chat_.reset();
        ui_.reset();
        rig_.reset();
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kLookWidth, kLookHeight};
    app::testing::FakeDisplay display_{nativeWindow_,
                                       {kLookWidth, kLookHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::ScriptedApplication app_;
    services::testing::FakeChatFriends friends_;
    std::unique_ptr<testing::FriendsServiceRig> rig_;
    std::unique_ptr<FriendsUi> ui_;
    std::unique_ptr<services::ChatService> chat_;
};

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
    TalkWithDlg dialog(sms, *chat_, *ui_);
    dialog.model().addMessage(message(1, MessageRecord::kIncoming, u"Where are you?", 1750000000, 0));
    dialog.model().addMessage(
        message(2, 0, u"On the bridge, five minutes away.", 1750000060, MessageRecord::kStateSent));
    dialog.model().sortByDate();
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.setComposing(true);
    const std::u16string text = u"See you at the gate by the old lamp.";
    for (char16_t c : text) dialog.charInput(c);
    dialog.setScreenSize(kLookWidth, kLookHeight);
    ASSERT_LE(dialog.composer().charsLeft(), 20);
    ASSERT_FALSE(dialog.counterOverlay()->isHidden());

    graphics::Painter picture(graphics::Argb32, kLookWidth, kLookHeight);
    picture.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
    dialog.paint(picture);
    graphics::testing::saveForLooking(picture, "talk_with");

    const graphics::Rect list = dialog.listView()->bounds();
    ASSERT_GT(list.width(), 0) << "the list is laid out";
    EXPECT_GT(pixelsOtherThan(picture, list, kLookBlank), list.width() * list.height() / 2);
    const graphics::Rect keys = dialog.keyboard()->bounds();
    ASSERT_GT(keys.height(), 0) << "the keyboard is laid out";
    EXPECT_LE(keys.y1, kLookHeight);
    EXPECT_GE(keys.y0, list.y1) << "the keyboard lies under the list";
    const graphics::Rect counter = dialog.counterOverlay()->bounds();
    EXPECT_EQ(counter.y1, list.y1) << "the counter lies over the list's bottom edge";
}

}  // namespace
}  // namespace screens
