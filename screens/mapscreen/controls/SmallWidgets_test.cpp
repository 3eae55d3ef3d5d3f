// The small shared widgets and records in the default skin: the colour
// box's fill inside its margins and the taps it swallows, the tap-absorbing
// base, the value-and-unit drawing (single pair and a row of pairs, measured
// and drawn) and the counted picture-handle record.
#include "screens/mapscreen/controls/SmallWidgets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

// The blank is opaque and differs from the fill and the text colour, so that a painted pixel can
// be told from an untouched one.
constexpr graphics::Color kSmallBlank = 0xFF000000u;
constexpr graphics::Color kSmallFill = 0xFF30C060u;
constexpr graphics::Color kSmallText = 0xFFFFFFFFu;

// The bounding box of the pixels that differ from the blank.
graphics::Rect smallInk(const graphics::Painter& page) {
    // The default rectangle has to start inside out for min and max to work: if its left edge
    // began at 0, it would stay 0 and not become the 14 expected below. A page without ink returns
    // it unchanged, which the tests read with isNull.
    graphics::Rect ink;
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x)
            if (page.target->pixel32(x, y)[0] != kSmallBlank)
                ink = graphics::Rect(std::min(ink.x0, x), std::min(ink.y0, y), std::max(ink.x1, x + 1),
                                     std::max(ink.y1, y + 1));
    return ink;
}

// Gives each test a blank page of 200 by 80 pixels; the 800 by 480 belongs to the skin's set-up
// and not to the page.
class SmallWidgetsTest : public skin::testing::DefaultSkinLook {
protected:
    SmallWidgetsTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        page_.fillRect({0, 0, page_.width(), page_.height()}, kSmallBlank);
    }
    // 32-bit pixels are required, since the ink search and the tests read the page through
    // pixel32.
    graphics::Painter page_{graphics::Argb32, 200, 80};
};

TEST_F(SmallWidgetsTest, AColorBoxFillsInsideItsMarginsOrWhole) {
    ColorBox box(nullptr, 4, 4, false, kSmallFill);
    box.setSize(ui::Size{40, 30});
    box.setPosition(ui::Point{10, 10});
    graphics::PainterCanvas canvas(&page_);
    box.paint(canvas);
    // The box spans 10 to 50 across and 10 to 40 down; 4 off each side leaves 14 to 46 and 14 to
    // 36.
    EXPECT_EQ(smallInk(page_), graphics::Rect(14, 14, 46, 36)) << "8 pixels narrower and lower";
    ColorBox whole(nullptr, 4, 4, true, kSmallFill);
    whole.setSize(ui::Size{40, 30});
    whole.setPosition(ui::Point{100, 10});
    whole.paint(canvas);
    EXPECT_EQ(page_.target->pixel32(100, 10)[0], kSmallFill);
    // The last pixel inside the box: 100 + 40 - 1 across and 10 + 30 - 1 down, so the fill reaches
    // the far corner despite the margins given.
    EXPECT_EQ(page_.target->pixel32(139, 39)[0], kSmallFill);
    for (std::int32_t type : {ui::UIEvent::kClick, ui::UIEvent::kPress, ui::UIEvent::kRelease}) {
        ui::UIEvent event(type);
        event.target = &box;
        ui::Widget::offerEvent(&box, event);
        EXPECT_TRUE(event.handled) << type;
    }
}

// The smallest concrete subclass: the base leaves paint pure, and the size of 20 by 20 makes the
// events at (5, 5) land inside it.
class SmallAbsorber final : public TapAbsorbingWidget {
public:
    SmallAbsorber() : TapAbsorbingWidget(nullptr) {
        width_ = 20;
        height_ = 20;
    }
    void paint(graphics::Canvas&) override {}
};

TEST_F(SmallWidgetsTest, TheTapAbsorbingBaseSwallowsWhatWouldReachTheMap) {
    SmallAbsorber widget;
    for (std::int32_t type : {ui::UIEvent::kClick, ui::UIEvent::kPress, ui::UIEvent::kRelease,
                              ui::UIEvent::kType9, ui::UIEvent::kFling}) {
        ui::UIEvent event(type, ui::Point{5, 5});
        ui::Widget::offerEvent(&widget, event);
        EXPECT_TRUE(event.handled) << type;
    }
    // The counter-check: a drag has no override in the base, so the mark must stay unset even at
    // the same point.
    ui::UIEvent drag(ui::UIEvent::kDrag, ui::Point{5, 5});
    ui::Widget::offerEvent(&widget, drag);
    EXPECT_FALSE(drag.handled) << "drags still pan the map";
}

TEST_F(SmallWidgetsTest, ValuesAndUnitsAreMeasuredAndDrawnInTheirRectangle) {
    graphics::PainterCanvas canvas(&page_);
    const graphics::Rect box(10, 10, 190, 70);
    // Measuring has to come before drawing, while the page is still blank; otherwise the check for
    // no ink could not tell the two calls apart.
    const graphics::Rect measured = drawValueUnit(canvas, box, os::String(u"120"), os::String(u"km/h"), 37,
                                                  24, kSmallText, 0, 0, 1, true);
    EXPECT_FALSE(measured.isEmpty());
    EXPECT_TRUE(smallInk(page_).isNull()) << "measuring draws nothing";
    const graphics::Rect drawn = drawValueUnit(canvas, box, os::String(u"120"), os::String(u"km/h"), 37, 24,
                                               kSmallText, 0, 0, 1, false);
    // Callers may lay out by the measured rectangle only if drawing takes exactly the same one.
    EXPECT_EQ(drawn, measured);
    const graphics::Rect ink = smallInk(page_);
    EXPECT_FALSE(ink.isNull());
    EXPECT_GE(ink.x0, box.x0);
    EXPECT_LE(ink.x1, box.x1);
    graphics::testing::saveForLooking(page_, "value_unit_single");

    // Wipes the first drawing, which would otherwise count as ink of the row below.
    page_.fillRect({0, 0, page_.width(), page_.height()}, kSmallBlank);
    os::Vector<os::String> values;
    os::Vector<os::String> units;
    for (const char16_t* v : {u"12", u"30"}) values.pushBack(os::String(v));
    for (const char16_t* u : {u"h", u"min"}) units.pushBack(os::String(u));
    // 60 pixels wide where the first rectangle had 180, to force the two pairs to shrink.
    const graphics::Rect narrow(10, 10, 70, 70);
    drawValueUnit(canvas, narrow, values, units, 37, 24, kSmallText, 0, 0, 1, false);
    const graphics::Rect row = smallInk(page_);
    EXPECT_FALSE(row.isNull());
    // One pixel beyond the right edge is tolerated.
    EXPECT_LE(row.x1, narrow.x1 + 1) << "the row shrinks to fit";
    // Leaves two values against one unit, which the size check turns away.
    units.popBack();
    EXPECT_TRUE(drawValueUnit(canvas, narrow, values, units, 37, 24, kSmallText, 0, 0, 1, true).isNull())
        << "lists of different lengths draw nothing";
}

TEST(SmallRecords, TheLastReleaseFreesAPictureHandleAndEveryReleaseClearsItsHolder) {
    auto* shared = new ImageHandleRef;
    // A new record counts one holder, so the second is entered by hand before both pointers are
    // released.
    shared->references = 2;
    shared->first = os::String(u"a");
    ImageHandleRef* one = shared;
    ImageHandleRef* two = shared;
    ImageHandleRef::release(one);
    EXPECT_EQ(one, nullptr);
    // Reading through the second pointer is valid here because the first release took the count
    // from 2 to 1 and deleted nothing.
    EXPECT_EQ(two->references, 1) << "still held";
    ImageHandleRef::reset(two);  // frees it; the leak check would see it otherwise
    EXPECT_EQ(two, nullptr);
    ImageHandleRef::release(two);  // a null holder stays null
    EXPECT_EQ(two, nullptr);
    const TextPairWithId pair;
    EXPECT_EQ(pair.id, -1);
    EXPECT_EQ(pair.first.length() + pair.second.length(), 0u);
}

}  // namespace
}  // namespace screens
