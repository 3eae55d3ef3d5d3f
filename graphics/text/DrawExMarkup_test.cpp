// The list row whose secondary and third texts carry markup: beside or under
// the main text, left out when they do not fit, parsed by the installed
// parser and drawn through one rich layout.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/testing/ScopedInterfaceLanguage.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "graphics/testing/TextFixtures.h"
#include "graphics/text/RichText.h"
#include "graphics/text/RichTextDocument.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextLayout.h"

namespace graphics {
namespace {

using testing::FakeFont;

constexpr Color kWhite = 0xFFFFFFFFu;
constexpr Color kBlack = 0xFF000000u;
constexpr Color kRed = 0xFF0000FFu;
constexpr Color kBlue = 0xFFFF0000u;

// "<b>" and "</b>" become the bold spans; every other character is text.
void boldTagParser(const os::String& markup, RichTextDocument& out) {
    out = RichTextDocument{};
    out.text.reserve(markup.length());  // appended a unit at a time
    const char16_t* p = markup.c_str();
    while (*p != 0) {
        if (*p == u'<') {
            const bool closing = p[1] == u'/';
            while (*p != 0 && *p != u'>') ++p;
            if (*p == u'>') ++p;
            os::Vector<std::int32_t>& side = closing ? out.bold.ends : out.bold.starts;
            side.pushBack(static_cast<std::int32_t>(out.text.length()));
            continue;
        }
        out.text.appendChar(*p++);
    }
}

// Where a colour was drawn: {x0, y0, x1, y1} of its pixels, empty if none.
Rect inkOf(const Painter& painter, Color colour) {
    Rect r(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (std::int32_t y = 0; y < painter.target->height; ++y) {
        for (std::int32_t x = 0; x < painter.target->width; ++x) {
            if (testing::nativeAt(painter, x, y) != colour) continue;
            r.x0 = std::min(r.x0, x);
            r.y0 = std::min(r.y0, y);
            r.x1 = std::max(r.x1, x + 1);
            r.y1 = std::max(r.y1, y + 1);
        }
    }
    return r.x0 == INT32_MAX ? Rect(0, 0, 0, 0) : r;
}

bool inside(const Rect& ink, const Rect& area) {
    return !ink.isEmpty() && ink.x0 >= area.x0 && ink.y0 >= area.y0 && ink.x1 <= area.x1 && ink.y1 <= area.y1;
}

class DrawExMarkup : public ::testing::Test {
protected:
    void SetUp() override { setMarkupParser(&boldTagParser); }
    void TearDown() override { setMarkupParser(nullptr); }

    // Main text black, secondary red, third blue; gap 1 x LogPixel 2.
    Painter draw(Rect box, const char16_t* main, const char16_t* secondary, const char16_t* third,
                 TextSize icon = {}) {
        Painter painter = testing::makePainter(Argb32, box.x1, box.y1, kWhite);
        PainterCanvas canvas(&painter);
        const os::String mainText(main);
        BlockColours colours;
        colours.main.text = kBlack;
        colours.secondary.text = kRed;
        colours.third.text = kBlue;
        drawExMarkup(canvas, box, icon, TextRange(mainText), &font_, &mainLayout_, os::String(secondary),
                     &font_, &rich_, os::String(third), &font_, colours, 1);
        return painter;
    }

    testing::ScopedSkin skin_;
    FakeFont font_;  // 10 px a character, 12 a line
    TextLayout mainLayout_;
    RichTextLayout rich_{1};
};

TEST_F(DrawExMarkup, LowerTextsBesideTheMainTextAreRightAligned) {
    // Widths 40 + max(30, 30) + gap 2 < 300: beside.  Spacing (40 - 24) / 3.
    Painter painter = draw(Rect(0, 0, 300, 40), u"Main", u"<b>sec</b>", u"3rd");
    testing::saveForLooking(painter, "DrawExMarkup-beside");
    EXPECT_TRUE(inside(inkOf(painter, kBlack), Rect(0, 0, 40, 12)));
    // Secondary from 40 - 2 x 5 - 12 - 12 = 6, third from 40 - 12 - 5 = 23.
    EXPECT_TRUE(inside(inkOf(painter, kRed), Rect(270, 6, 300, 18)));
    EXPECT_TRUE(inside(inkOf(painter, kBlue), Rect(270, 23, 300, 35)));
    // The parser was used: "sec" and its bold span (a bold font asked for).
    EXPECT_EQ(inkOf(painter, kRed).x1 - inkOf(painter, kRed).x0, 28);
    bool boldAsked = false;
    for (const FontDescriptor& d : skin_.skin().requests) boldAsked |= d.bold == 1;
    EXPECT_TRUE(boldAsked);
    // The parsed documents are gone: the rich layout is left as it was.
    EXPECT_EQ(rich_.document(), nullptr);
}

TEST_F(DrawExMarkup, StackedTextsGoUnderTheMainText) {
    // 90 + 60 + 2 >= 100: stacked.  Third from 60 - 12 - 2, secondary 14 above.
    Painter painter = draw(Rect(0, 0, 100, 60), u"Main text", u"second", u"3rd");
    testing::saveForLooking(painter, "DrawExMarkup-stacked");
    EXPECT_TRUE(inside(inkOf(painter, kBlue), Rect(0, 46, 30, 58)));
    EXPECT_TRUE(inside(inkOf(painter, kRed), Rect(0, 32, 60, 44)));
    // No icon: the main text, taller than the icon box, starts at the top.
    EXPECT_TRUE(inside(inkOf(painter, kBlack), Rect(0, 0, 90, 12)));
}

TEST_F(DrawExMarkup, MainTextBesideATallIconSitsRightAboveTheLowerTexts) {
    // Beside the 20 x 30 icon the main text wraps into two lines (24 high,
    // not taller than the icon); it ends where the secondary text begins.
    Painter painter = draw(Rect(0, 0, 100, 90), u"Main text", u"second", u"3rd", TextSize{20, 30});
    testing::saveForLooking(painter, "DrawExMarkup-icon");
    const std::int32_t secondaryTop = 90 - 12 - 2 - 12 - 2;
    EXPECT_TRUE(inside(inkOf(painter, kRed), Rect(0, secondaryTop, 60, secondaryTop + 12)));
    const Rect main = inkOf(painter, kBlack);
    EXPECT_TRUE(inside(main, Rect(20, secondaryTop - 24, 100, secondaryTop)));
    EXPECT_GT(main.y1 - main.y0, 12);  // both lines
}

TEST_F(DrawExMarkup, LowerTextsAreLeftOutWhenTheyDoNotFit) {
    // Beside: needed height max(12, 24) plus gap 2 must stay below the box's.
    struct Case {
        std::int32_t height;
        bool drawn;
    };
    for (const Case c : {Case{26, false}, Case{27, true}}) {
        Painter painter = draw(Rect(0, 0, 300, c.height), u"Main", u"sec", u"3rd");
        EXPECT_EQ(!inkOf(painter, kRed).isEmpty(), c.drawn) << c.height;
        EXPECT_EQ(!inkOf(painter, kBlue).isEmpty(), c.drawn) << c.height;
        EXPECT_FALSE(inkOf(painter, kBlack).isEmpty()) << c.height;
    }
    // Nothing below the main text: it is centred in the box.
    Painter alone = draw(Rect(0, 0, 300, 40), u"Main", u"", u"");
    EXPECT_TRUE(inside(inkOf(alone, kBlack), Rect(0, 14, 40, 26)));
    EXPECT_TRUE(inkOf(alone, kRed).isEmpty());
}

TEST_F(DrawExMarkup, RightToLeftInterfaceRightAlignsTheMainText) {
    os::testing::ScopedInterfaceLanguage arabic(1025);
    Painter painter = draw(Rect(0, 0, 300, 40), u"Main", u"", u"");
    const Rect main = inkOf(painter, kBlack);
    EXPECT_TRUE(inside(main, Rect(260, 0, 300, 40)));
}

TEST_F(DrawExMarkup, HostileTexts) {
    for (const testing::HostileText& h : testing::hostileTexts()) {
        const os::String text(h.text.c_str(), static_cast<std::uint32_t>(h.text.size()));
        Painter painter = testing::makePainter(Argb32, 120, 40, kWhite);
        PainterCanvas canvas(&painter);
        Rect box(0, 0, 120, 40);
        drawExMarkup(canvas, box, TextSize{16, 16}, TextRange(text), &font_, &mainLayout_, text, &font_,
                     &rich_, text, &font_, BlockColours{}, 2);
        EXPECT_EQ(rich_.document(), nullptr) << h.name;
        EXPECT_EQ(box, Rect(0, 0, 120, 40)) << h.name;
        drawExMarkup(canvas, box, TextSize{}, TextRange(text), nullptr, nullptr, text, nullptr, nullptr, text,
                     &font_, BlockColours{}, 0);
    }
}

}  // namespace
}  // namespace graphics
