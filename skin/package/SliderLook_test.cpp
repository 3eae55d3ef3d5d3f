// Slider rows, a value selector with two thumbs and a labelled check row,
// drawn with the default skin at 800 x 480 and saved as a PNG to be looked
// at (slider_look.png in the look folder).  The test checks that each part
// drew where the layout put it and that the selected part of a track differs
// from the rest.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/SliderRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace skin {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
constexpr std::int32_t kGroupBoxTitleFont = 55;

// Shows the volume in per cent.
class VolumeRow : public ui::SliderRow {
public:
    using SliderRow::SliderRow;
    os::String valueText(std::int32_t low, std::int32_t) override {
        return os::String::format(u"Volume %d%%", low);
    }
};

class SliderLook : public testing::DefaultSkinLook {
protected:
    SliderLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}
};

TEST_F(SliderLook, RowsSelectorsAndThumbsAreDrawn) {
    ui::Widget root;
    auto* column = new ui::VBox(&root, 6, ui::Widget::kFillBoth);

    auto* volume = new VolumeRow(nullptr, new ui::TrackBar(nullptr, 0, 100, false), u"0 %", u"100 %");
    column->addWidget(volume, 0);
    volume->trackBar()->setValue(65, 0);
    volume->refreshCaption();

    auto* range = new ui::ValueSelector(nullptr, 0, 24, u"0 h", u"24 h", true);
    column->addWidget(range, 0);
    range->trackBar()->setMinGap(2);
    range->trackBar()->setValue(18, 1);
    range->trackBar()->setValue(6, 0);

    auto* disabled = new VolumeRow(nullptr, new ui::TrackBar(nullptr, 0, 100, false), u"quiet", u"loud");
    column->addWidget(disabled, 0);
    disabled->trackBar()->setValue(30, 0);
    disabled->refreshCaption();
    disabled->selector()->setDisabled(true);

    auto* check = new ui::CheckButton(nullptr, os::String(u"Show the speed limit"), 1, 4);
    check->setFlags(ui::Widget::kFillWidth);
    auto* labelled = new ui::LabeledRow(nullptr, u"Warnings", check, true, 0, kGroupBoxTitleFont);
    column->addWidget(labelled, 0);

    root.setSize(ui::Size{kWidth, kHeight});

    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    graphics::PainterCanvas canvas(&page);
    root.render(canvas);
    graphics::testing::saveForLooking(page, "slider_look");

    for (const ui::Widget* w :
         {static_cast<const ui::Widget*>(volume), static_cast<const ui::Widget*>(range),
          static_cast<const ui::Widget*>(disabled), static_cast<const ui::Widget*>(labelled)}) {
        ASSERT_GT(w->height(), 0);
        EXPECT_EQ(w->width(), kWidth);
        EXPECT_GT(pixelsOtherThan(page, w->bounds(), blank), 0);
    }
    EXPECT_EQ(volume->captionLabel()->text(), os::String(u"Volume 65%"));

    // Each bar drew its track over its whole width.
    for (const ui::TrackBar* bar : {volume->trackBar(), range->trackBar(), disabled->trackBar()}) {
        ASSERT_GT(bar->width(), bar->thumbWidth());
        ASSERT_GT(bar->height(), 0);
        EXPECT_FALSE(bar->trackImage().isEmpty());
        EXPECT_GT(pixelsOtherThan(page,
                                  graphics::Rect(bar->x(), bar->y(), bar->x() + 4, bar->y() + bar->height()),
                                  blank),
                  0);
        EXPECT_GT(pixelsOtherThan(page,
                                  graphics::Rect(bar->x() + bar->width() - 4, bar->y(),
                                                 bar->x() + bar->width(), bar->y() + bar->height()),
                                  blank),
                  0);
    }

    // The selected track (before the thumb) looks different from the plain one (after it).
    const ui::TrackBar* bar = volume->trackBar();
    const std::int32_t middle = bar->y() + bar->height() / 2;
    const std::int32_t thumb = bar->valueToPixel(1);
    const graphics::Color selected = *page.target->pixel32(bar->x() + (thumb - bar->x()) / 2, middle);
    const graphics::Color plain = *page.target->pixel32(thumb + bar->thumbWidth() + 20, middle);
    EXPECT_NE(selected, plain);

    // Range mode: the stretch between the thumbs is selected, outside it is not.
    const ui::TrackBar* two = range->trackBar();
    const std::int32_t twoMiddle = two->y() + two->height() / 2;
    const std::int32_t lowPx = two->valueToPixel(1);
    const std::int32_t highPx = two->valueToPixel(0);
    ASSERT_GT(highPx - lowPx, two->thumbWidth() * 2);
    const graphics::Color between =
        *page.target->pixel32((lowPx + highPx) / 2 + two->thumbWidth() / 2, twoMiddle);
    const graphics::Color before = *page.target->pixel32(two->x() + 2 + (lowPx - two->x()) / 2, twoMiddle);
    EXPECT_NE(between, before);
}

}  // namespace
}  // namespace skin
