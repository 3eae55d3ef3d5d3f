// The message card's information button in the default skin: its caption is
// the card's text, or nothing for an empty card; a new text makes the
// button changed; the caption is drawn inside the button's frame, over
// several lines where the text breaks (card_info_button.png).
#include "screens/mapscreen/controls/CardInfoButton.h"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/Printers.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/CursorCard.h"
#include "skin/testing/DefaultSkinLook.h"

namespace screens {
namespace {

// Opaque black, painted under the button so that pages from separate calls start out identical and
// differ just by what the button drew.
constexpr graphics::Color kInfoBlank = 0xFF000000u;

// A card whose text the test sets directly. It sends no notice when value changes, so the button
// has to find a new text by asking.
class CardInfoText final : public CardTextSource {
public:
    void text(os::String& out) override {
        // Counts calls to text() alone; isEmpty() leaves it as it is, which lets a test tell the
        // emptiness question from an actual read.
        ++reads;
        out = value;
    }
    bool isEmpty() override { return value.isEmpty(); }
    os::String value;
    std::int32_t reads = 0;
};

class CardInfoButtonTest : public skin::testing::DefaultSkinLook {
protected:
    CardInfoButtonTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

    // The button painted alone on a blank page.
    graphics::Painter paintAlone(CardInfoButton& button) {
        // The page leaves a margin of 10 around a button placed at (10, 10) with size 300 by 100,
        // so ink outside the frame would land on the page and be seen.
        graphics::Painter page(graphics::Argb32, 320, 120);
        page.fillRect(graphics::Rect(0, 0, 320, 120), kInfoBlank);
        graphics::PainterCanvas canvas(&page);
        button.paint(canvas);
        return page;
    }
    // Counts the pixels whose 32-bit values differ. Both pages must have the same size, since a's
    // width and height bound the loops for b as well.
    static std::int32_t differing(const graphics::Painter& a, const graphics::Painter& b) {
        std::int32_t count = 0;
        for (std::int32_t y = 0; y < a.height(); ++y)
            for (std::int32_t x = 0; x < a.width(); ++x)
                if (a.target->pixel32(x, y)[0] != b.target->pixel32(x, y)[0]) ++count;
        return count;
    }
};

TEST_F(CardInfoButtonTest, TheCaptionIsTheCardsTextOrNothing) {
    CardInfoText card;
    CardInfoButton button(nullptr, &card);
    EXPECT_EQ(button.caption().length(), 0u);
    EXPECT_EQ(card.reads, 0) << "an empty card is not asked for its text";
    card.value = u"Main Street\nRestaurant";
    EXPECT_EQ(os::testing::toUtf8(button.caption()), "Main Street\nRestaurant");
    EXPECT_EQ(os::testing::toUtf8(button.captionRecord()), "Main Street\nRestaurant");
    ASSERT_EQ(button.lineBreaks().size(), 1u);
    // "Main Street" has 11 characters, so the newline sits at index 11; the record holds the index
    // of the newline itself, not of the line after it.
    EXPECT_EQ(button.lineBreaks()[0], 11u);
    EXPECT_EQ(button.cursorCommand(), CardInfoButton::kCommand);
    EXPECT_EQ(button.normalImage().named.id, graphics::img::kInfo.named.id);
    EXPECT_EQ(button.pressedImage().named.id, graphics::img::kInfoP.named.id);
    button.setDisabled(true);
    EXPECT_EQ(button.normalImage().named.id, graphics::img::kInfo.named.id)
        << "disabled it shows info.png too";
    // A null source is a valid state and gives an empty caption without any call through it.
    CardInfoButton unattached(nullptr, nullptr);
    EXPECT_EQ(unattached.caption().length(), 0u);
}

TEST_F(CardInfoButtonTest, TheCaptionIsDrawnInTheFrameAndANewTextIsAChange) {
    CardInfoText card;
    CardInfoButton button(nullptr, &card);
    // Laid out over the card's width, as the message card places it.
    button.setFlags(ui::Widget::kFillBoth);
    button.setPosition(ui::Point{10, 10});
    button.setSize(ui::Size{300, 100});
    ASSERT_EQ(button.bounds(), ui::Rect(10, 10, 310, 110));
    // The first paint also stores the image and caption just drawn, which is what makes changed()
    // false on the next line.
    const graphics::Painter empty = paintAlone(button);
    EXPECT_FALSE(button.changed());

    card.value = u"Main Street";
    // changed() reads the caption again and compares it with the empty one from the last paint.
    EXPECT_TRUE(button.changed()) << "the card got a text";
    const graphics::Painter one = paintAlone(button);
    EXPECT_FALSE(button.changed());
    EXPECT_GT(differing(empty, one), 20) << "the caption is drawn";

    card.value = u"Main Street\nRestaurant";
    EXPECT_TRUE(button.changed());
    const graphics::Painter two = paintAlone(button);
    graphics::testing::saveForLooking(two, "card_info_button");
    // The second line adds ink below the first line's.
    std::int32_t lowestOne = -1;
    // Minus one stands for no differing row. Rows are visited from top to bottom, so the last
    // assignment leaves the lowest row that differs from the empty button.
    std::int32_t lowestTwo = -1;
    for (std::int32_t y = 0; y < two.height(); ++y)
        for (std::int32_t x = 0; x < two.width(); ++x) {
            // Comparing with the empty button rather than the blank page keeps the frame's own
            // pixels out of the measurement.
            if (one.target->pixel32(x, y)[0] != empty.target->pixel32(x, y)[0]) lowestOne = y;
            if (two.target->pixel32(x, y)[0] != empty.target->pixel32(x, y)[0]) lowestTwo = y;
        }
    EXPECT_GT(lowestTwo, lowestOne) << "the line break is honoured";
    const ui::Rect box = button.bounds();
    EXPECT_LE(lowestTwo, box.y1) << "inside the button";
}

}  // namespace
}  // namespace screens
