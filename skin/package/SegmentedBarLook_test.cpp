// Storage bars as the market's storage panel shows them, drawn with the
// default skin and saved as a PNG to be looked at (segmented_bar_look.png in
// the look folder): the allocated and the reserved space side by side under
// the free-space text, a nearly full card and a card of no size.  The test
// checks where the fills went, not their pixels.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ProgressBar.h"
#include "ui/controls/SegmentedBar.h"
#include "ui/layouts/BoxLayout.h"

namespace skin {
namespace {

// The skin is chosen for the usual screen; the page is the panel's strip of it.
constexpr std::int32_t kScreenWidth = 800;
constexpr std::int32_t kScreenHeight = 480;
constexpr std::int32_t kWidth = 480;
constexpr std::int32_t kHeight = 120;
constexpr std::uint64_t kMiB = 1024u * 1024u;

class SegmentedBarLook : public testing::DefaultSkinLook {
protected:
    SegmentedBarLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kScreenWidth, kScreenHeight) {}
};

ui::SegmentedBar* storageBar(ui::VBox* column, std::uint64_t total, std::uint64_t allocated,
                             std::uint64_t reserved, const char16_t* text) {
    auto* bar = new ui::SegmentedBar(nullptr);
    column->addWidget(bar, 0);
    bar->addSegment(graphics::img::kNpSpaceAllocated);
    bar->addSegment(graphics::img::kNpSpaceReserved);
    bar->setRange(0, total);
    bar->setSegmentValue(allocated, 0);
    bar->setSegmentValue(reserved, 1);
    bar->text = os::String(text);
    return bar;
}

TEST_F(SegmentedBarLook, StorageBarsShowAllocatedAndReservedSpaceUnderTheFreeSpace) {
    ui::Widget root;
    auto* column = new ui::VBox(&root, 12, ui::Widget::kFillBoth);
    ui::SegmentedBar* card =
        storageBar(column, 16384 * kMiB, 6144 * kMiB, 4096 * kMiB, u"Free: 6.0 GB of 16.0 GB");
    ui::SegmentedBar* full =
        storageBar(column, 4096 * kMiB, 3900 * kMiB, 150 * kMiB, u"Free: 46 MB of 4.0 GB");
    ui::SegmentedBar* none = storageBar(column, 0, 0, 0, u"No storage card");
    root.setSize(ui::Size{kWidth, kHeight});

    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, kWidth, kHeight);
    page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
    graphics::PainterCanvas canvas(&page);
    root.render(canvas);
    graphics::testing::saveForLooking(page, "segmented_bar_look");

    for (const ui::SegmentedBar* bar : {card, full, none}) {
        EXPECT_EQ(bar->width(), kWidth);
        EXPECT_EQ(bar->height(), ui::progressBarHeight());
        EXPECT_GT(pixelsOtherThan(page, bar->bounds(), blank), 0);
    }

    // Columns at the same x inside and past the filled part of a bar look alike
    // only where neither was filled.
    const auto column_at = [&](const ui::SegmentedBar* bar, std::int32_t x) {
        std::uint64_t sum = 0;
        for (std::int32_t y = bar->y() + 4; y < bar->y() + bar->height() - 4; ++y)
            sum += *page.target->pixel32(x, y);
        return sum;
    };
    // The first card is filled to 10/16 of its width; the empty card nowhere.
    const std::int32_t inFill = kWidth * 3 / 16;
    const std::int32_t pastFill = kWidth * 14 / 16;
    EXPECT_NE(column_at(card, inFill), column_at(none, inFill));
    EXPECT_EQ(column_at(card, pastFill), column_at(none, pastFill));
    EXPECT_NE(column_at(full, pastFill), column_at(none, pastFill));
}

}  // namespace
}  // namespace skin
