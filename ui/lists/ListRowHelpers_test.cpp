// The row helpers: cutting a text to a width, the icon-and-text geometry in
// both reading directions, the value row's second line, stacked row texts,
// colour boxes and the row record copy.
#include "ui/lists/ListRowHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/ScopedInterfaceLanguage.h"
#include "graphics/raster/core/Image.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/text/TextTypes.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

using graphics::testing::FakeFont;
using testing::FixedTextLayout;
using testing::RecordingCanvas;

std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

constexpr std::int32_t kArabic = 1025;
constexpr std::int32_t kEnglish = 1033;

// An icon of a size; nothing draws it but the recording canvas.
class Icon : public graphics::Image {
public:
    Icon(std::int32_t width, std::int32_t height) : size_{width, height} {}
    graphics::Point size() const override { return size_; }
    graphics::ImageDrawable* drawable() override { return nullptr; }

private:
    graphics::Point size_;
};

// Every unit 10 pixels wide (the fake font's advance).
TEST(ElideTextTest, ATextIsCutOnlyWhenWiderThanTheWidth) {
    FakeFont font;
    struct Case {
        const char16_t* text;
        std::int32_t width;
        const char16_t* expected;
    } cases[] = {
        {u"abcd", 40, u"abcd"},  // exactly as wide: kept
        {u"abcd", 39, u"a.."},   // one pixel short: "ab.." would need 40
        {u"abcdef", 50, u"abc.."},
        {u"abcd", 5, u".."},  // not even one unit fits beside the dots
        {u"", 0, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(u16(elideText(os::String(c.text), font, c.width)), c.expected) << c.width;
    }
}

class RowTest : public ::testing::Test {
protected:
    RowTest() {
        for (std::int32_t id :
             {kRowValueFont, kRowLabelFont, kRowDetailFont, kRowThirdFont, kDefaultTextFont})
            skin_.skin().setFont(id, &font_);
        skin_.skin().setLogPixel(1);
    }

    graphics::testing::ScopedSkin skin_;
    FakeFont font_;
    FixedTextLayout layout_;
    RecordingCanvas canvas_;
};

TEST_F(RowTest, TheIconIsCentredAtTheLeadingSideAndTheTextFillsTheRest) {
    Icon icon(20, 10);
    struct Case {
        std::int32_t language;
        bool object;  // drawIconObject: a space's width between icon and text
        graphics::Point iconAt;
        graphics::Rect textRect;
        std::uint32_t side;
    } cases[] = {
        {kEnglish, false, {10, 15}, {30, 0, 210, 40}, 0},
        {kArabic, false, {190, 15}, {10, 0, 190, 40}, graphics::kTextRight},
        {kEnglish, true, {10, 15}, {30 + 10, 0, 210, 40}, 0},
    };
    for (const Case& c : cases) {
        os::testing::ScopedInterfaceLanguage language(c.language);
        canvas_.take();
        layout_.draws.clear();
        const graphics::Rect rect(10, 0, 210, 40);
        if (c.object) {
            drawIconObject(canvas_, rect, &icon, os::String(u"Go"), layout_, font_, 0xFF112233u);
        } else {
            drawIconText(canvas_, rect, &icon, os::String(u"Go"), layout_, font_, 0xFF112233u);
        }
        const auto images = canvas_.callsOf("image");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].rect.x0, c.iconAt.x) << c.language;
        EXPECT_EQ(images[0].rect.y0, c.iconAt.y) << c.language;
        ASSERT_EQ(layout_.draws.size(), 1u);
        EXPECT_EQ(layout_.draws[0].rect, c.textRect) << c.language;
        EXPECT_EQ(layout_.draws[0].text, u"Go");
        EXPECT_EQ(layout_.draws[0].textColour, 0xFF112233u);
        EXPECT_EQ(layout_.draws[0].flags & (graphics::kTextRight | graphics::kTextMiddle),
                  c.side | graphics::kTextMiddle);
    }
}

TEST_F(RowTest, WithoutAnIconTheTextTakesTheWholeRect) {
    drawIconText(canvas_, {0, 0, 100, 20}, nullptr, os::String(u"x"), layout_, font_, 1);
    EXPECT_TRUE(canvas_.callsOf("image").empty());
    ASSERT_EQ(layout_.draws.size(), 1u);
    EXPECT_EQ(layout_.draws[0].rect, graphics::Rect(0, 0, 100, 20));
}

TEST_F(RowTest, MeasureTakesTheTallerOfIconAndText) {
    Icon tall(20, 30), flat(20, 4);
    EXPECT_EQ(measureIconText(&tall, os::String(u"ab"), layout_, font_, 120).height, 30);
    EXPECT_EQ(measureIconText(&flat, os::String(u"ab"), layout_, font_, 120).height,
              FixedTextLayout::kLineHeight);
    EXPECT_EQ(measureIconText(&flat, os::String(u"ab"), layout_, font_, 120).width, 120);
    // Text laid out in what the icon leaves: 40 pixels hold five units a line.
    EXPECT_EQ(measureIconText(&flat, os::String(u"abcdefghij"), layout_, font_, 60).height,
              2 * FixedTextLayout::kLineHeight);
}

TEST_F(RowTest, ValuesStayBesideTheLabelWhileTheyFitElseTakeASecondLine) {
    ValueRowTexts texts{os::String(u"Speed"), os::String(u"12"), os::String(u"km"), os::String(),
                        os::String()};
    const TextColors label{1, 0, 0}, value{2, 0, 3};
    // "Speed" 40 px, "12 km" 40 px, a gap of 4: 84 pixels fit on one line.
    const std::int32_t oneLine = drawValueRow(&canvas_, {0, 0, 84, 50}, texts, layout_, label, value);
    EXPECT_EQ(oneLine, FixedTextLayout::kLineHeight);
    ASSERT_EQ(layout_.draws.size(), 2u);
    EXPECT_EQ(layout_.draws[0].text, u"Speed");
    EXPECT_EQ(layout_.draws[0].rect, graphics::Rect(0, 0, 40, 10));
    EXPECT_EQ(layout_.draws[1].text, u"12 km");
    EXPECT_EQ(layout_.draws[1].rect, graphics::Rect(44, 0, 84, 10));
    EXPECT_EQ(layout_.draws[1].shadowColour, 3u) << "the value is shadowed";

    // One pixel less: the values go below the label, right-aligned, half a gap apart.
    layout_.draws.clear();
    EXPECT_EQ(drawValueRow(nullptr, {0, 0, 83, 50}, texts, layout_, label, value), 22);
    EXPECT_TRUE(layout_.draws.empty()) << "measuring draws nothing";
    EXPECT_EQ(drawValueRow(&canvas_, {0, 0, 83, 50}, texts, layout_, label, value), 22);
    ASSERT_EQ(layout_.draws.size(), 2u);
    EXPECT_EQ(layout_.draws[0].rect, graphics::Rect(0, 0, 83, 10));
    EXPECT_EQ(layout_.draws[1].rect, graphics::Rect(43, 12, 83, 22));
}

TEST_F(RowTest, TheSecondValueFollowsTheSeparatorAtTheTrailingEdge) {
    ValueRowTexts texts{os::String(u"Alt"), os::String(u"7"), os::String(), os::String(u"30"),
                        os::String(u"m")};
    drawValueRow(&canvas_, {0, 0, 200, 30}, texts, layout_, {}, {});
    ASSERT_EQ(layout_.draws.size(), 3u);
    // "7" 8 px, the separator (no picture here) between gaps of 4, "30 m" 32 px.
    EXPECT_EQ(layout_.draws[1].text, u"7");
    EXPECT_EQ(layout_.draws[1].rect, graphics::Rect(200 - 48, 0, 200 - 40, 10));
    EXPECT_EQ(layout_.draws[2].text, u"30 m");
    EXPECT_EQ(layout_.draws[2].rect, graphics::Rect(168, 0, 200, 10));
    EXPECT_EQ(layout_.draws[0].rect, graphics::Rect(0, 0, 200 - 48 - 4, 10));

    // Mirrored in a right-to-left language.
    os::testing::ScopedInterfaceLanguage arabic(kArabic);
    layout_.draws.clear();
    drawValueRow(&canvas_, {0, 0, 200, 30}, texts, layout_, {}, {});
    ASSERT_EQ(layout_.draws.size(), 3u);
    EXPECT_EQ(layout_.draws[0].rect, graphics::Rect(52, 0, 200, 10));
    EXPECT_EQ(layout_.draws[0].flags & graphics::kTextRight, graphics::kTextRight);
    EXPECT_EQ(layout_.draws[1].rect, graphics::Rect(40, 0, 48, 10));
    EXPECT_EQ(layout_.draws[2].rect, graphics::Rect(0, 0, 32, 10));
}

TEST_F(RowTest, TitledRowsStackTheirLinesAndSkipEmptyOnes) {
    EXPECT_EQ(drawTitledRow(&canvas_, {0, 5, 100, 60}, os::String(u"T"), os::String(u"line"), layout_, {}),
              20);
    EXPECT_EQ(drawSubtitledRow(&canvas_, {0, 5, 100, 60}, os::String(u"T"), os::String(), os::String(u"x"),
                               layout_, {}),
              20);
    ASSERT_EQ(layout_.draws.size(), 4u);
    EXPECT_EQ(layout_.draws[1].rect, graphics::Rect(0, 15, 100, 25));
    EXPECT_EQ(layout_.draws[3].text, u"x");
    EXPECT_EQ(layout_.draws[3].rect, graphics::Rect(0, 15, 100, 25));
}

TEST_F(RowTest, IconRowTextsAreCentredAsABlock) {
    const os::String texts[3] = {os::String(u"a"), os::String(u"b"), os::String()};
    ListRow::drawIconRow(canvas_, {0, 0, 100, 40}, graphics::ImageSpec(), texts, layout_, {});
    ASSERT_EQ(layout_.draws.size(), 2u);
    EXPECT_EQ(layout_.draws[0].rect, graphics::Rect(0, 10, 100, 20));
    EXPECT_EQ(layout_.draws[1].rect, graphics::Rect(0, 20, 100, 30));
}

TEST_F(RowTest, StyledTextTakesTheStyleAndExpandsTabs) {
    TextStyle style;
    style.colours = {5, 6, 7};
    style.alignment = graphics::kTextCenter;
    drawStyledText(canvas_, {0, 0, 50, 10}, os::String(u"a\tb"), style, kRowLabelFont, 2, &layout_);
    drawStyledText(canvas_, {0, 0, 50, 10}, os::String(u"a\tb"), style, kRowLabelFont, 0, &layout_);
    drawStyledText(canvas_, {0, 0, 50, 10}, os::String(u"none"), style, 99, 0, &layout_);
    ASSERT_EQ(layout_.draws.size(), 2u) << "a font the skin lacks draws nothing";
    EXPECT_EQ(layout_.draws[0].text, u"a  b");
    EXPECT_EQ(layout_.draws[1].text, u"a\tb");
    EXPECT_EQ(layout_.draws[0].textColour, 5u);
    EXPECT_EQ(layout_.draws[0].outlineColour, 6u);
    EXPECT_EQ(layout_.draws[0].shadowColour, 7u);
    EXPECT_EQ(layout_.draws[0].flags, graphics::kTextCenter);
}

bool lookUp(const os::String& name, graphics::Color& colour) {
    if (name.equals(os::String(u"red")))
        colour = 0xFF0000FFu;
    else if (name.equals(os::String(u"default")))
        colour = 0xFF808080u;
    else
        return false;
    return true;
}

TEST_F(RowTest, ColourBoxesFallBackToDefaultAndToTheFontHeight) {
    SkinStyles::setColourLookup(&lookUp);
    graphics::ImageSpec box;
    SkinStyles::boxSpec(os::String(u"red"), box, 16);
    EXPECT_TRUE(graphics::ImageSpec::equals(box, graphics::ImageSpec::gradientBox({16, 16}, 0xFF0000FFu,
                                                                                  0xFF0000FFu, 0, 0, 1, 0)));
    SkinStyles::boxSpec(os::String(u"mauve"), box, 16);
    EXPECT_EQ(box.gradientBoxFields.colourA, 0xFF808080u);
    // Height 0: the default font's line height (the fake font's 12).
    SkinStyles::boxSpec(os::String(u"red"), box, 0);
    EXPECT_TRUE(graphics::ImageSpec::equals(box, graphics::ImageSpec::gradientBox({12, 12}, 0xFF0000FFu,
                                                                                  0xFF0000FFu, 0, 0, 1, 0)));
    SkinStyles::setColourLookup(nullptr);

    skin_.skin().setColourSetLead(0, 0xFF010203u);
    skin_.skin().setColourSetLead(1, 0xFF040506u);
    for (auto [index, colour] :
         {std::pair{0, 0xFF010203u}, {1, 0xFF040506u}, {2, 0xFF010203u}, {-1, 0xFF010203u}}) {
        SkinStyles::boxSpecForColor(index, box, 8);
        EXPECT_TRUE(graphics::ImageSpec::equals(box, graphics::ImageSpec::gradientBox({8, 8}, colour, colour,
                                                                                      0, 0, 1, 0)))
            << index;
    }
}

TEST(ListRowDataTest, CopyTakesEveryField) {
    ListRowData from{7, 1, 2, os::String(u"row"), -3};
    ListRowData to;
    to.copy(from);
    to.copy(to);
    EXPECT_EQ(to.id, 7);
    EXPECT_EQ(to.flag1, 1);
    EXPECT_EQ(to.flag2, 2);
    EXPECT_EQ(u16(to.text), u"row");
    EXPECT_EQ(to.value, -3);
}

}  // namespace
}  // namespace ui
