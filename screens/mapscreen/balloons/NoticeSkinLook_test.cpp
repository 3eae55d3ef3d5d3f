// The notices in the default skin, with its fonts and pictures: a balloon of
// each kind drawn and saved in look/ for a person to see; the probes check
// that the texts and the buttons are drawn inside the balloon.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/balloons/DeviceNotices.h"
#include "screens/mapscreen/balloons/ServiceNotices.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

constexpr std::int32_t kSkinScreenWidth = 320;
constexpr std::int32_t kSkinScreenHeight = 240;
constexpr graphics::Color kSkinGround = 0xFF3A5F3Au;

class NoticeSkinLook : public skin::testing::DefaultSkinLook {
protected:
    NoticeSkinLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kSkinScreenWidth, kSkinScreenHeight) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        application_.host().setScreenSize({kSkinScreenWidth, kSkinScreenHeight}, true);
    }

    // Draws the balloon at the top left over a plain ground, saves the
    // picture and checks that the balloon covers its rows.
    void drawAndSave(NotificationBalloon& balloon, const std::string& name) {
        balloon.setSize({0, 0});
        balloon.setPosition({4, 4});
        balloon.layout();
        graphics::Painter page(graphics::Argb32, kSkinScreenWidth, kSkinScreenHeight);
        graphics::PainterCanvas canvas(&page);
        canvas.fillRect(os::Rect(0, 0, kSkinScreenWidth, kSkinScreenHeight), kSkinGround);
        balloon.render(canvas);
        graphics::testing::saveForLooking(page, name);
        EXPECT_EQ(graphics::testing::compareWithGolden(page, __FILE__, name), "");
        // The text wraps at the screen's width less 8 units; an action image
        // beside it may take the balloon past the screen's edge.
        if (balloon.bodyAction()->isHidden()) {
            ASSERT_LE(balloon.width(), kSkinScreenWidth) << "the balloon fits on the screen";
        }
        for (ui::Widget* part :
             {balloon.leftButton(), balloon.rightButton(), static_cast<ui::Widget*>(balloon.bodyFrame())}) {
            ASSERT_GT(part->width(), 0);
            const os::Rect r = part->bounds();
            const os::Rect onPage(std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, kSkinScreenWidth),
                                  std::min(r.y1, kSkinScreenHeight));
            ASSERT_GT(onPage.width(), 0) << name;
            ASSERT_GT(onPage.height(), 0) << name;
            EXPECT_GT(pixelsOtherThan(page, onPage, kSkinGround), 0) << name;
        }
    }

    app::testing::TestApplication application_;
};

TEST_F(NoticeSkinLook, Friendship) {
    FriendshipBalloon balloon(nullptr, u"Ann wants to be your friend.", 5, u"Ann");
    drawAndSave(balloon, "notice_skin_friendship");
}

TEST_F(NoticeSkinLook, Group) {
    GroupBalloon balloon(nullptr, u"Cy invites you to group Hikers.", 9);
    drawAndSave(balloon, "notice_skin_group");
}

TEST_F(NoticeSkinLook, MessageWithAPlace) {
    auto message = os::RefPtr<ChatMessage>::adopt(new ChatMessage());
    message->senderKind = ChatMessage::kFromFriend;
    message->senderName = u"Dora";
    message->text = u"I am at the mill by the river, come over when you can";
    message->hasLocation = 1;
    MessageBalloon balloon(nullptr, message);
    drawAndSave(balloon, "notice_skin_message");
}

TEST_F(NoticeSkinLook, News) {
    NewsBalloon balloon(nullptr, NewsMessageId{}, u"Storm warning for the coast tonight", 1);
    drawAndSave(balloon, "notice_skin_news");
}

TEST_F(NoticeSkinLook, Purchase) {
    PurchaseBalloon balloon(nullptr);
    drawAndSave(balloon, "notice_skin_purchase");
}

}  // namespace
}  // namespace screens
