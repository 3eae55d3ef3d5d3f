/*
 * Checks the standard value drawing by comparing each text drawn, with its font, position and
 * colour, against positions worked out by hand. Most layout tests go through drawField, which
 * gives a fixed value and unit to drawValue and collects the result from a recording text, so they
 * need neither a skin nor pixels. The last two tests use the skin's own texts and the altitude
 * arrow images instead. Those place pointers to local fakes in static services and must take them
 * out again before the fakes are destroyed.
 */
#include "screens/gauges/GaugeField.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageProducerKinds.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "screens/gauges/testing/RecordingGaugeText.h"
#include "ui/core/Toolkit.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

// Metric units; the fields here do not format with them.
class FieldTestUnits final : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

using RecordingText = testing::RecordingGaugeText;

// Gives the same value and unit on every call, in colours that tell text and shadow apart. It
// keeps only the pointers, so the texts must outlive the field; the tests pass string literals.
class FixedField final : public GaugeField {
public:
    FixedField(const char16_t* value, const char16_t* unit) : value_(value), unit_(unit) {
        textColour = kText;
        shadowColour = kShadow;
    }
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        value = os::String(value_);
        unit = os::String(unit_);
    }

    static constexpr graphics::Color kText = 0xFF102030u;
    static constexpr graphics::Color kShadow = 0xFF808080u;

private:
    const char16_t* value_;
    const char16_t* unit_;
};

constexpr graphics::Color kT = FixedField::kText;
constexpr graphics::Color kS = FixedField::kShadow;
using D = RecordingText::Draw;

// Runs one drawValue and returns the draws in the order they were made, which is how the tests see
// that a shadow comes before its text. The old draws are cleared first, so one recording text can
// serve several calls. The canvas must stay untouched, because drawValue may reach it only through
// the given GaugeText.
std::vector<D> drawField(RecordingText& text, const char16_t* value, const char16_t* unit, std::int32_t mode,
                         std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    FixedField field(value, unit);
    ui::testing::RecordingCanvas canvas;
    text.draws.clear();
    field.drawValue(text, canvas, mode, x, y, w, h, FieldTestUnits());
    EXPECT_TRUE(canvas.calls().empty());
    return text.draws;
}

TEST(GaugeFieldTest, StartsWithTheGaugeFontsAndBlackText) {
    const FixedField probe(u"", u"");
    const GaugeField& field = probe;
    EXPECT_EQ(field.unitsBigFont, 66);
    EXPECT_EQ(field.unitsSmallFont, 65);
    EXPECT_EQ(field.dataBigFont, 64);
    EXPECT_EQ(field.dataSmallFont, 63);
    // FixedField sets its own colours in its constructor, so the default black has to be read from
    // a field that leaves them alone.
    class Plain final : public GaugeField {
        void valueText(os::String&, os::String&, const os::UnitPreferences&) override {}
    } plain;
    EXPECT_EQ(plain.textColour, 0xFF000000u);
}

TEST(GaugeFieldTest, AnEmptyValueIsADashInTheMiddle) {
    RecordingText text;
    // "-" is 12 wide in the big value font; "0" is 24 high.
    const std::vector<D> expected = {{64, "-", 10 + 44 + 1, 20 + 32 + 1, kS},
                                     {64, "-", 10 + 44, 20 + 32, kT}};
    // The dash is centred like a value without a unit: (100 - 12) / 2 = 44 from the left, and its
    // baseline is (40 + 24) / 2 = 32 below the top. No unit is drawn, not even an empty one.
    EXPECT_EQ(drawField(text, u"", u"", 0, 10, 20, 100, 40), expected);
}

TEST(GaugeFieldTest, SideBySideCentredOnTheBaselineShadowFirst) {
    RecordingText text;
    // The gap is four pixel units with the big fonts and two with the small ones, so 8 and 4
    // pixels here. That puts the unit at 30 + 36 + 8 = 74 in mode 0 and at 42 + 21 + 4 = 67 in
    // mode 1.
    text.unit = 2;
    // Mode 0: value "123" 36 x 24, unit "km" in the big unit font (16 <= 40) 16 x 16, gap 2 x 4.
    // x0 = 10 + (100 - 36 - 8 - 16) / 2 = 30; baseline 20 + (40 + 24) / 2 = 52.
    const std::vector<D> expected = {{64, "123", 31, 53, kS},
                                     {64, "123", 30, 52, kT},
                                     {66, "km", 75, 53, kS},
                                     {66, "km", 74, 52, kT}};
    EXPECT_EQ(drawField(text, u"123", u"km", 0, 10, 20, 100, 40), expected);

    // Mode 1: the small fonts, gap 2 x 2.  "123" 21 x 14, "km" 10 x 10.
    // x0 = 10 + (100 - 21 - 4 - 10) / 2 = 42 (65 / 2 truncated); baseline 20 + (40 + 14) / 2 = 47.
    const std::vector<D> small = {{63, "123", 43, 48, kS},
                                  {63, "123", 42, 47, kT},
                                  {65, "km", 68, 48, kS},
                                  {65, "km", 67, 47, kT}};
    EXPECT_EQ(drawField(text, u"123", u"km", 1, 10, 20, 100, 40), small);
}

TEST(GaugeFieldTest, TheBigUnitFontOnlyWhenItFitsTheHeight) {
    RecordingText text;
    // The value fonts are made smaller than the unit font, so that the cell height of 15 or 16 is
    // tight for the unit font alone.
    text.fonts[GaugeField::kDataBigFont] = {4, 8};
    text.fonts[GaugeField::kDataSmallFont] = {3, 6};
    const struct Case {
        std::int32_t mode;
        std::int32_t height;
        std::int32_t unitFont;
        std::int32_t valueFont;
    } cases[] = {
        {0, 16, 66, 64}, {0, 15, 65, 64}, {2, 16, 66, 64}, {1, 100, 65, 63}, {1, 16, 65, 63},
    };
    // The big unit font is 16 high and still fits a cell of exactly 16; at 15 the small one
    // replaces it while the value keeps its big font. Mode 1 takes the small fonts even in a cell
    // 100 high, and mode 2 behaves as mode 0. Draws 0 and 2 are the shadows of the value and the
    // unit.
    for (const Case& c : cases) {
        const std::vector<D> draws = drawField(text, u"1", u"m", c.mode, 0, 0, 200, c.height);
        ASSERT_EQ(draws.size(), 4u) << c.mode << " " << c.height;
        EXPECT_EQ(draws[0].font, c.valueFont) << c.mode << " " << c.height;
        EXPECT_EQ(draws[2].font, c.unitFont) << c.mode << " " << c.height;
    }
}

TEST(GaugeFieldTest, StackedOnlyWhenSideBySideFailsAndStackedFits) {
    RecordingText text;
    text.unit = 1;
    // Value "12345" 60 x 24 and unit "km/h" 32 x 16 with gap 4 need 96: too wide for 80.
    // Stacked fits: 24 + 4 + 16 < 50 and 60 < 80.
    // y0 = 5 + (24 + 50 - 4 - 16) / 2 = 32; x0 = 0 + (80 - 60) / 2 = 10;
    // ux = (80 - 32) / 2 = 24, uy = 32 + 4 + 16 = 52.
    const std::vector<D> stacked = {{64, "12345", 11, 33, kS},
                                    {64, "12345", 10, 32, kT},
                                    {66, "km/h", 25, 53, kS},
                                    {66, "km/h", 24, 52, kT}};
    EXPECT_EQ(drawField(text, u"12345", u"km/h", 0, 0, 5, 80, 50), stacked);

    // One pixel less height: stacked needs vh + g + uh < H, so 44 fails and the
    // texts stay side by side from x; the unit starts at 64 < 80 and is drawn.
    const std::vector<D> neither = {{64, "12345", 1, 5 + 34 + 1, kS},
                                    {64, "12345", 0, 5 + 34, kT},
                                    {66, "km/h", 65, 40, kS},
                                    {66, "km/h", 64, 39, kT}};
    // The baseline is 5 + (44 + 24) / 2 = 39, as for any side by side drawing. There is no spare
    // width to centre with, so the value starts at the cell's left edge.
    EXPECT_EQ(drawField(text, u"12345", u"km/h", 0, 0, 5, 80, 44), neither);

    // Exactly fitting side by side (96 wide) is not stacked.
    const std::vector<D> exact = drawField(text, u"12345", u"km/h", 0, 0, 5, 96, 50);
    // Stacking would fit here too, since 44 < 50 and 60 < 96, but it is considered only when the
    // 96 pixels needed are more than the width. The spare width is 0, so the value starts at 0.
    ASSERT_EQ(exact.size(), 4u);
    EXPECT_EQ(exact[1], (D{64, "12345", 0, 5 + 37, kT}));
    EXPECT_EQ(exact[3], (D{66, "km/h", 64, 5 + 37, kT}));
}

TEST(GaugeFieldTest, TheUnitIsSkippedWhenItWouldStartAtTheRightEdge) {
    RecordingText text;
    text.unit = 1;
    // "12345" is 60 wide; gap 4: the unit starts at x + 64.  Too high to stack.
    const struct Case {
        std::int32_t width;
        bool unitDrawn;
    } cases[] = {{65, true}, {64, false}, {50, false}};
    // The limit is the cell's right edge, and x = 7 shows that it is not taken from 0: the unit
    // starts at 71, which is inside a cell ending at 72 but not one ending at 71. At width 50 even
    // the value is wider than the cell and is drawn all the same.
    for (const Case& c : cases) {
        const std::vector<D> draws = drawField(text, u"12345", u"km/h", 0, 7, 0, c.width, 30);
        ASSERT_EQ(draws.size(), c.unitDrawn ? 4u : 2u) << c.width;
        // Too wide to centre: the value starts at x.
        EXPECT_EQ(draws[1].x, 7) << c.width;
        if (c.unitDrawn) {
            EXPECT_EQ(draws[3], (D{66, "km/h", 7 + 64, (30 + 24) / 2, kT})) << c.width;
        }
    }
}

TEST(GaugeFieldTest, TheSkinTextsUseTheSkinFontsAndPixelUnit) {
    GaugeText& skinText = GaugeText::skin();
    // One object serves with and without a skin, because it looks up the current skin at each
    // call; the same reference gives other answers below once a skin is set.
    graphics::SkinServices::setCurrent(nullptr);
    EXPECT_EQ(skinText.measure(64, os::String(u"12")).width, 0);
    EXPECT_EQ(skinText.pixelUnit(), 0);

    graphics::testing::FakeFont::Shape shape;
    shape.advance = 9;
    shape.lineHeight = 17;
    graphics::testing::FakeFont font(shape);
    os::RefPtr<graphics::testing::FakeSkin> skin =
        os::RefPtr<graphics::testing::FakeSkin>::adopt(new graphics::testing::FakeSkin());
    skin->setFont(64, &font);
    skin->setLogPixel(3);
    graphics::SkinServices::setCurrent(skin.get());
    // All readings are taken before the skin is removed and checked only afterwards. Two
    // characters with an advance of 9 give the width 18.
    const GaugeText::Size size = skinText.measure(64, os::String(u"12"));
    const std::int32_t height = skinText.fontHeight(64);
    const std::int32_t unit = skinText.pixelUnit();
    graphics::SkinServices::setCurrent(nullptr);
    EXPECT_EQ(size.width, 18);
    EXPECT_GT(size.height, 0);
    EXPECT_EQ(height, 17);
    EXPECT_EQ(unit, 3);
}

TEST(GaugeFieldTest, TheAltitudeArrowIsTheSkinImageOfItsDirection) {
    ui::testing::FixtureImageCache cache;
    // The two images differ in size, so the drawn rectangles alone tell which arrow was used: 7 x
    // 9 at (5, 6) ends at (12, 15), and 11 x 4 at (20, 30) ends at (31, 34).
    cache.add(graphics::img::kAltitudeArrowUp.named.id, graphics::newClearedBitmap(7, 9));
    cache.add(graphics::img::kAltitudeArrowDown.named.id, graphics::newClearedBitmap(11, 4));
    ui::Toolkit::setImageCache(&cache);
    ui::testing::RecordingCanvas canvas;
    GaugeField::drawAltitudeArrow(canvas, {5, 6}, true);
    GaugeField::drawAltitudeArrow(canvas, {20, 30}, false);
    ui::Toolkit::setImageCache(nullptr);
    const auto images = canvas.callsOf("image");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].rect, (graphics::Rect{5, 6, 12, 15}));
    EXPECT_EQ(images[1].rect, (graphics::Rect{20, 30, 31, 34}));
    // The recorded extra value of an image is its opacity, and 255 is fully opaque.
    for (const auto& call : images) EXPECT_EQ(call.extra, 255u);
}

}  // namespace
}  // namespace screens
