// The one-line progress bar: as high as the skin says and as wide as its
// parent, wherever it is attached, and drawn with its text and fill in the
// default skin (look: progress_status_bar.png).
#include "screens/dialogs/route/ProgressStatusBar.h"

#include <gtest/gtest.h>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/SettingsSkinLook.h"
#include "ui/layouts/BoxLayout.h"

namespace screens {
namespace {

TEST(ProgressStatusBarTest, AttachedItIsTheSkinsBarHeightHighAndAsWideAsItsParent) {
    struct Case {
        std::int32_t skinHeight;
        std::int32_t parentWidth;
    };
    // Three skins and parent widths with no relation between them, so neither a fixed size nor one
    // left from the round before could pass.
    for (const Case& c : {Case{31, 300}, Case{18, 640}, Case{44, 120}}) {
        SCOPED_TRACE(c.skinHeight);
        auto skin = os::RefPtr<graphics::testing::FakeSkin>::adopt(new graphics::testing::FakeSkin());
        skin->setMapProgressBarHeight(c.skinHeight);
        graphics::SkinServices::setCurrent(skin.get());
        {
            // The inner block ends the column's life before the skin is withdrawn, so the widgets
            // have a skin for as long as they exist.
            ui::VBox column(nullptr, 0, ui::Widget::kFillBoth);
            column.setSize(ui::Size{c.parentWidth, 400});
            // Built without a parent: its width can come from nothing but the column it is added
            // to.
            auto* bar = new ProgressStatusBar(nullptr);
            column.addWidget(bar, 0);
            column.layout();
            EXPECT_EQ(bar->height(), c.skinHeight);
            EXPECT_EQ(bar->width(), c.parentWidth);
            EXPECT_NE(bar->getFlags() & ui::Widget::kFillWidth, 0);
        }
        graphics::SkinServices::setCurrent(nullptr);
    }
}

class ProgressStatusBarLook : public testing::SettingsSkinLook {
protected:
    ProgressStatusBarLook() : SettingsSkinLook(800, 480) {}
};

TEST_F(ProgressStatusBarLook, ItDrawsTheOperationsTextAndFillAndForgetsThemAtTheEnd) {
    ui::VBox column(nullptr, 0, ui::Widget::kFillBoth);
    column.setSize(ui::Size{380, 60});
    auto* bar = new ProgressStatusBar(nullptr);
    column.addWidget(bar, 0);
    column.layout();
    // With a height of 0 there would be no bar to look at, so the test stops here.
    ASSERT_GT(bar->height(), 0);

    bar->begin(os::String(u"Calculating route..."));
    EXPECT_TRUE(bar->active());
    EXPECT_EQ(bar->setProgress(60), 1);
    // Neither the text nor the 60 has been drawn yet.
    EXPECT_TRUE(bar->changed());
    // The bar is 380 wide and is placed at 10, 10, which leaves a margin of 10 pixels on each side
    // of the page.
    graphics::Painter page(graphics::Argb32, 400, bar->height() + 20);
    page.fillRect({0, 0, page.width(), page.height()}, 0xFF202830u);
    graphics::PainterCanvas canvas(&page);
    bar->setPosition(os::Point{10, 10});
    bar->paint(canvas);
    graphics::testing::saveForLooking(page, "progress_status_bar");
    EXPECT_FALSE(bar->changed()) << "drawn as it is";
    bar->setText(os::String(u"Second route..."));
    // The text alone is enough to ask for a new drawing; the percentage is still 60.
    EXPECT_TRUE(bar->changed());
    // Ending clears the text and the percentage together, so the next operation starts from
    // nothing.
    bar->end();
    EXPECT_FALSE(bar->active());
    EXPECT_EQ(bar->progress(), 0);
    EXPECT_TRUE(bar->progressText().isEmpty());
}

}  // namespace
}  // namespace screens
