// The buttons at the foot of a balloon in the default skin: the picture
// pair in a row of its own after the balloon's rows, carrying the owner's
// handlers; the text pair made as high as each other; and the balloon label
// that holds the object it tells of.
#include "screens/mapscreen/controls/BalloonButtons.h"

#include <gtest/gtest.h>

#include "graphics/skin/NamedImages.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/GridLayout.h"

namespace screens {
namespace {

constexpr std::int32_t kBalloonKind = 2;
// A large font, so that a caption of two lines is higher than the picture.
constexpr std::int32_t kBalloonLargeKind = 37;

class BalloonButtonsTest : public skin::testing::DefaultSkinLook {
protected:
    BalloonButtonsTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        balloonGrid_ = std::make_unique<ui::GridLayout>(nullptr, 0, 0, ui::Widget::kFillBoth);
        balloonGrid_->addWidget(new ui::Widget(nullptr, 0), 0, 0);
        buttons_.grid = balloonGrid_.get();
        buttons_.firstCaption = os::String(u"Later");
        buttons_.secondCaption = os::String(u"Open");
    }
    void TearDown() override {
        balloonGrid_.reset();
        DefaultSkinLook::TearDown();
    }

    std::unique_ptr<ui::GridLayout> balloonGrid_;
    BalloonButtons buttons_;
};

TEST_F(BalloonButtonsTest, ThePicturePairIsARowOfItsOwnCarryingTheHandlers) {
    buttons_.addImageButtons(11, 1, 22, 2, kBalloonKind);
    ASSERT_EQ(balloonGrid_->rows(), 2u);
    auto* row = dynamic_cast<ui::GridLayout*>(balloonGrid_->widgetAt(0, 1));
    ASSERT_NE(row, nullptr) << "appended as a new row in column 0";
    ASSERT_NE(buttons_.first, nullptr);
    ASSERT_NE(buttons_.second, nullptr);
    EXPECT_EQ(row->widgetAt(0, 0), buttons_.first);
    EXPECT_EQ(row->widgetAt(1, 0), buttons_.second);
    EXPECT_EQ(buttons_.first->handler(), 11);
    EXPECT_EQ(buttons_.first->argument(), 1);
    EXPECT_EQ(buttons_.second->handler(), 22);
    EXPECT_EQ(buttons_.second->argument(), 2);
    EXPECT_EQ(buttons_.first->caption(), os::String(u"Later"));
    EXPECT_EQ(buttons_.second->caption(), os::String(u"Open"));
    EXPECT_TRUE(graphics::ImageSpec::equals(buttons_.second->image(), graphics::img::kNpBalloonButtonRight));
    EXPECT_GE(balloonGrid_->focusListIndexOf(buttons_.second), 0) << "both join the focus chain";
    EXPECT_GE(balloonGrid_->focusListIndexOf(buttons_.first), 0);
}

TEST_F(BalloonButtonsTest, TheTextPairEndsAsHighAsEachOther) {
    // The pictures are narrow: the long caption wraps to two lines, the
    // letter keeps to one.
    buttons_.firstCaption = os::String(u"Remind me later");
    buttons_.secondCaption = os::String(u"X");
    buttons_.addTextButtons(1, 0, 2, 0, kBalloonLargeKind);
    ui::OverlayButton* first = buttons_.first;
    ui::OverlayButton* second = buttons_.second;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(buttons_.textFirst, first);
    EXPECT_EQ(buttons_.textSecond, second);
    ASSERT_GT(first->height(), second->height()) << "the two-line caption is higher";
    EXPECT_NE(second->getFlags() & ui::Widget::kFillHeight, 0) << "the lower one fills the row's height";
    EXPECT_EQ(first->getFlags() & ui::Widget::kFillHeight, 0);
    auto* row = dynamic_cast<ui::GridLayout*>(balloonGrid_->widgetAt(0, 1));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->widgetAt(3, 0), second);
    EXPECT_EQ(row->widgetAt(2, 1), buttons_.spacer);
    balloonGrid_->setSize(ui::Size{400, 300});
    EXPECT_EQ(first->height(), second->height());
}

TEST_F(BalloonButtonsTest, EqualTextButtonsStretchTheRightOne) {
    buttons_.addTextButtons(1, 0, 2, 0, kBalloonKind);
    ASSERT_EQ(buttons_.first->height(), buttons_.second->height());
    EXPECT_NE(buttons_.second->getFlags() & ui::Widget::kFillHeight, 0);
    EXPECT_EQ(buttons_.first->getFlags() & ui::Widget::kFillHeight, 0);
}

class BalloonSubject final : public os::RefObject {};

TEST_F(BalloonButtonsTest, TheLabelHoldsItsObjectWhileItLives) {
    auto subject = os::RefPtr<BalloonSubject>::adopt(new BalloonSubject);
    {
        BalloonLabel label(os::String(u"News"), 2, 0xFFFFFFFFu, os::RefPtr<os::RefObject>(subject.get()));
        EXPECT_EQ(subject->refCount(), 2);
        EXPECT_EQ(label.attached(), subject.get());
    }
    EXPECT_EQ(subject->refCount(), 1) << "released with the label";
}

}  // namespace
}  // namespace screens
