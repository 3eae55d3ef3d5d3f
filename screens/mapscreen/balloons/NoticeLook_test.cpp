// A balloon of each notice kind drawn on the software path and saved in
// look/; the drawing keeps the order of the rows, which the probes check.
#include <gtest/gtest.h>

#include <string>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/balloons/DeviceNotices.h"
#include "screens/mapscreen/balloons/ServiceNotices.h"
#include "screens/testing/NoticeFixture.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ImageWidgets.h"

namespace screens {
namespace {

constexpr std::int32_t kLookWidth = 320;
constexpr std::int32_t kLookHeight = 160;
constexpr graphics::Color kLookGround = 0xFF406080u;

class NoticeLook : public testing::NoticeFixture {
protected:
    // Lays the balloon out at the top left, draws it over a plain ground and
    // saves the picture; the painter stays for probing.
    void drawBalloon(NotificationBalloon& balloon, const std::string& name) {
        balloon.setSize({0, 0});
        balloon.setPosition({0, 0});
        balloon.layout();
        graphics::PainterCanvas canvas(&painter_);
        canvas.fillRect(os::Rect(0, 0, kLookWidth, kLookHeight), kLookGround);
        balloon.render(canvas);
        EXPECT_FALSE(graphics::testing::saveForLooking(painter_, name).empty());
    }
    graphics::Color pixelAt(std::int32_t x, std::int32_t y) const {
        graphics::Color out = 0;
        painter_.getPixel(out, x, y);
        return out;
    }
    graphics::Color at(const ui::Widget* widget, std::int32_t dx, std::int32_t dy) const {
        return pixelAt(widget->x() + dx, widget->y() + dy);
    }

    graphics::Painter painter_{graphics::Argb32, kLookWidth, kLookHeight};
};

TEST_F(NoticeLook, FriendshipBalloonHasItsSeparatorBarsBetweenHeaderAndBody) {
    FriendshipBalloon balloon(nullptr, u"Ann wants to be your friend.", 5, u"Ann");
    drawBalloon(balloon, "notice_friendship");
    const ui::Widget* separator = balloon.separator();
    ASSERT_GT(separator->height(), 0);
    EXPECT_LT(balloon.headerFrame()->y(), separator->y());
    EXPECT_LT(separator->y(), balloon.bodyFrame()->y());
    const ui::Widget* bars = separator->childAt(0);
    EXPECT_EQ(at(bars, 0, 0), NotificationBalloon::kDarkBar);
    EXPECT_EQ(at(bars, 0, 1), NotificationBalloon::kLightBar);
}

TEST_F(NoticeLook, GroupBalloon) {
    GroupBalloon balloon(nullptr, u"You have joined the group Hikers.", 9);
    drawBalloon(balloon, "notice_group");
    EXPECT_FALSE(balloon.separator()->isHidden());
}

TEST_F(NoticeLook, MessageBalloonWithItsActions) {
    auto message = os::RefPtr<ChatMessage>::adopt(new ChatMessage());
    message->senderKind = ChatMessage::kFromPhone;
    message->senderName = u"Dora";
    message->text = u"See you at the mill";
    message->hasLocation = 1;
    services_.phoneLevel = 0;
    MessageBalloon balloon(nullptr, message);
    drawBalloon(balloon, "notice_message");
    EXPECT_GT(balloon.headerAction()->width(), 0);
    EXPECT_GT(balloon.bodyAction()->width(), 0);
}

TEST_F(NoticeLook, NewsBalloon) {
    NewsBalloon balloon(nullptr, NewsMessageId{}, u"Storm ahead", 2);
    drawBalloon(balloon, "notice_news");
    EXPECT_GT(balloon.spacer()->width(), 0);
}

TEST_F(NoticeLook, PurchaseBalloonShowsNoHeaderAndNoBars) {
    PurchaseBalloon balloon(nullptr);
    drawBalloon(balloon, "notice_purchase");
    // Nothing of the hidden rows is drawn above the body.
    for (std::int32_t y = 0; y < balloon.bodyFrame()->y(); ++y) ASSERT_EQ(pixelAt(2, y), kLookGround) << y;
}

}  // namespace
}  // namespace screens
