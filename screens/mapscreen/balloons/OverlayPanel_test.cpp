// The balloon over the map with skin pictures of known sizes: where its
// parts and tail halves go for anchors across the screen (and when it no
// longer fits), the balloon following its map point as the view pans and
// leaving and coming back with it, and the codes its parts' taps post.
#include "screens/mapscreen/balloons/OverlayPanel.h"

#include <gtest/gtest.h>

#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/balloons/BalloonParts.h"
#include "screens/testing/BalloonFixture.h"
#include "ui/core/PictureTools.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

namespace img = graphics::img;
using testing::kArrowWidth;
using testing::kBodyMargin;
using testing::kFaceSide;
using testing::kTailHeight;
using testing::kTailWidth;

class PlainPanel final : public OverlayPanel {
public:
    PlainPanel(const BalloonArea& area, const os::Point& anchor, bool sides) : OverlayPanel(area, anchor) {
        auto* item = new PanelTextItem(img::kNpEventMessageBody, img::kNpEventMessageBodyP, 21);
        item->setText(os::String(u"Two words"));
        ui::Widget* left = sides ? makeFaceButton(img::kNpPoiBalloonIcon, img::kNpPoiBalloonIconP) : nullptr;
        ui::Widget* right =
            sides ? makeFaceButton(img::kNpPoiBalloonArrow, img::kNpPoiBalloonArrowP) : nullptr;
        setContents(item, left, right);
    }
    std::int32_t kind() const override { return kMapObject; }
    std::uint16_t leftCode() const override { return 5; }
    std::uint16_t rightCode() const override { return 6; }
    std::uint16_t middleCode() const override { return 7; }
};

class OverlayPanelTest : public testing::BalloonFixture {};

TEST_F(OverlayPanelTest, TheFixturePicturesHaveTheirSizes) {
    graphics::Picture tail;
    ui::setPictureImage(cache_, tail, img::kNpBalloonCursorL);
    EXPECT_EQ(tail.naturalWidth, kTailWidth);
    EXPECT_EQ(tail.naturalHeight, kTailHeight);
}

TEST_F(OverlayPanelTest, LayoutKeepsTheBalloonOnTheScreenAndMovesTheTip) {
    // Area 320 wide: sides 20 + 24, middle 2 * 320 / 3 - 44 = 169, W = 213,
    // half 106.  The text is one line (10) in 3-pixel margins: H = 16 + 10.
    PlainPanel panel(area_, centre_, true);
    ASSERT_EQ(panel.sideWidth(), kFaceSide + kArrowWidth);
    const std::int32_t middle = 2 * 320 / 3 - (kFaceSide + kArrowWidth);
    ASSERT_EQ(panel.middlePart()->width(), middle);
    const std::int32_t w = middle + kFaceSide + kArrowWidth;
    const std::int32_t rowHeight = 10 + 2 * kBodyMargin;
    ASSERT_EQ(panel.middlePart()->height(), rowHeight);
    struct Case {
        const char* what;
        std::int32_t ax;
        std::int32_t x;
        std::int32_t leftTail;
        std::int32_t rightTail;
        bool fits;
    };
    const Case cases[] = {
        // Both halves W / 2: an odd width leaves the last pixel without tail.
        {"in the middle: the tip under the middle", 160, 160 - w / 2, w / 2, w / 2, true},
        {"10 px from the left with a 30 px tail", 10, -20, kTailWidth, w - kTailWidth, false},
        {"left of half the width: against the left edge", 60, 0, 60, w - 60, true},
        {"exactly half the width from the left", w / 2, 0, w / 2, w / 2, true},
        {"right of the last half width: against the right edge", 250, 320 - w, w - (320 - 250), 320 - 250,
         true},
        {"nearer the right edge than the tail", 300, 300 - w + kTailWidth, w - kTailWidth, kTailWidth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.placeAt(os::Point{c.ax, 200});
        EXPECT_EQ(panel.x(), c.x);
        EXPECT_EQ(panel.y(), 200 - rowHeight - kTailHeight);
        EXPECT_EQ(panel.width(), w);
        EXPECT_EQ(panel.height(), rowHeight + kTailHeight);
        EXPECT_EQ(panel.fits(), c.fits);
        // The halves meet at the tip (or at the tail's edge when it is off).
        EXPECT_EQ(panel.leftTail().x(), c.x);
        EXPECT_EQ(panel.leftTail().width(), c.leftTail);
        EXPECT_EQ(panel.rightTail().x(), c.x + c.leftTail);
        EXPECT_EQ(panel.rightTail().width(), c.rightTail);
        EXPECT_EQ(panel.leftTail().y(), panel.y() + rowHeight);
        EXPECT_EQ(panel.leftTail().height(), kTailHeight);
        // The parts in a row above the tail.
        EXPECT_EQ(panel.leftPart()->x(), c.x);
        EXPECT_EQ(panel.middlePart()->x(), c.x + kFaceSide);
        EXPECT_EQ(panel.rightPart()->x(), c.x + kFaceSide + middle);
        EXPECT_EQ(panel.leftPart()->height(), rowHeight) << "the sides fill the row";
    }
    // Too near the top: laid out all the same, but it does not fit.
    panel.placeAt(os::Point{160, 20});
    EXPECT_FALSE(panel.fits());
    EXPECT_EQ(panel.y(), 20 - rowHeight - kTailHeight);
    // An anchor at the ends of the 32-bit range (where the view may map a far
    // point at a close zoom) lays out off the screen, without overflow.
    for (const os::Point far : {os::Point{INT32_MIN, INT32_MIN}, os::Point{INT32_MAX, INT32_MAX}}) {
        panel.placeAt(far);
        EXPECT_FALSE(panel.fits());
        EXPECT_TRUE(panel.x() + panel.width() <= 0 || panel.x() >= 320);
        EXPECT_TRUE(panel.y() + panel.height() <= 0 || panel.y() >= 240);
    }
}

TEST_F(OverlayPanelTest, WithoutSidesTheMiddleTakesTwoThirds) {
    PlainPanel panel(area_, centre_, false);
    EXPECT_EQ(panel.sideWidth(), 0);
    EXPECT_EQ(panel.middlePart()->width(), 2 * 320 / 3);
    // A wider area gives a wider middle at the next layout.
    area_.width = 480;
    panel.placeAt(os::Point{240, 200});
    EXPECT_EQ(panel.middlePart()->width(), 320);
}

TEST_F(OverlayPanelTest, TheBalloonFollowsItsMapPointAsTheViewMoves) {
    PlainPanel panel(area_, centre_, true);
    panel.reposition(view_);
    os::Point tip;
    view_.mapToScreenInt(centre_.x, centre_.y, tip);
    EXPECT_EQ(panel.anchorOnScreen(), tip);
    EXPECT_FALSE(panel.isHidden());
    const std::int32_t x = panel.x(), y = panel.y();

    // Pan: the map point moves 40 px right and 30 px down on the screen.
    os::Point moved;
    view_.screenToMap(tip.x - 40, tip.y - 30, moved);
    view_.setCenter(nullptr, os::Point{view_.center.x + (moved.x - centre_.x),
                                       view_.center.y + (moved.y - centre_.y)});
    os::Point now;
    view_.mapToScreenInt(centre_.x, centre_.y, now);
    panel.reposition(view_);
    EXPECT_EQ(panel.anchorOnScreen(), now);
    EXPECT_EQ(panel.x() - x, now.x - tip.x);
    EXPECT_EQ(panel.y() - y, now.y - tip.y);

    // Far away: hidden, kept, and back when the view returns.
    const os::Point back = view_.center;
    view_.setCenter(nullptr, os::Point{back.x + 50'000'000, back.y});
    panel.reposition(view_);
    EXPECT_TRUE(panel.isHidden());
    view_.setCenter(nullptr, back);
    panel.reposition(view_);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.anchorOnScreen(), now);
}

TEST_F(OverlayPanelTest, ATapOnAPartPostsItsCode) {
    PlainPanel panel(area_, centre_, true);
    panel.placeAt(os::Point{160, 200});
    struct Case {
        ui::Widget* part;
        std::uint16_t code;
    };
    const Case cases[] = {{panel.leftPart(), 5}, {panel.rightPart(), 6}, {panel.middlePart(), 7}};
    for (const Case& c : cases) {
        const os::Rect r = c.part->bounds();
        ui::UIEvent tap(ui::UIEvent::kClick, os::Point{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
        ui::Widget::offerEvent(&panel, tap);
        ASSERT_EQ(tap.commands.size(), 2u);
        auto* command = dynamic_cast<BalloonCommand*>(tap.commands[1]);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->id, BalloonCommand::kId);
        EXPECT_EQ(command->balloon(), &panel);
        EXPECT_EQ(command->code, c.code);
    }
    // The tail is no part: nothing more than what the widgets posted.
    const os::Rect tail = panel.leftTail().bounds();
    ui::UIEvent miss(ui::UIEvent::kClick, os::Point{tail.x0 + 2, tail.y0 + 2});
    ui::Widget::offerEvent(&panel, miss);
    for (std::uint32_t i = 0; i < miss.commands.size(); ++i) {
        EXPECT_EQ(dynamic_cast<BalloonCommand*>(miss.commands[i]), nullptr);
    }
}

}  // namespace
}  // namespace screens
