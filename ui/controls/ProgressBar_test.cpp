// Progress displays: the fill segment and its rounding, tiled fills, the text
// with its percentage and "...", the bar's height and the widget's fraction,
// through an image cache of marker-bordered test pictures.
#include "ui/controls/ProgressBar.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

using graphics::ImageSpec;
using graphics::Rect;
using testing::FixedTextLayout;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::RecordingCanvas;

namespace img = graphics::img;

constexpr graphics::Color kRun = 0x40000000u;
// The test layout gives each character the same width, 8 pixels, so expected text widths can be
// worked out by counting characters.
constexpr std::int32_t kUnit = FixedTextLayout::kUnitWidth;

// Installs the picture cache, the frame services and a skin for each test. Pictures are recorded
// by canvas_, while texts drawn through layout_ are recorded there with their rectangle and flags.
class ProgressBarTest : public ::testing::Test {
protected:
    ProgressBarTest() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        // The frame: 20 x 10, stretching inside a content area that keeps 2 pixels on every side.
        NinePatchBuilder line(20, 10);
        // Each pair is a start and a length: content columns 2..18 of 20 and rows 2..8 of 10 leave
        // the 2-pixel border that inner() subtracts.
        line.stretchColumns(4, 12).stretchRows(4, 2).contentColumns(2, 16, kRun).contentRows(2, 6, kRun);
        cache_.add(img::kNpProgressLine.named.id, line.build());
        // The fill: 6 x 6, stretching both ways.
        NinePatchBuilder load(6, 6);
        // The stretching columns make drawProgressFill take its stretched branch, so a fill shows
        // up as one image rather than a row of copies.
        load.stretchColumns(2, 2).stretchRows(2, 2);
        cache_.add(img::kNpProgressLoad.named.id, load.build());
        skin_.skin().setFont(kProgressBarFont, skin_.skin().getFont(10, 0, 0, 0));
        // The text margin differs from the frame's 2 pixels, so using one in place of the other
        // would shift the expected areas.
        skin_.skin().setLogPixel(3);
    }
    // The global pointers refer to members of this fixture, so they are cleared before those
    // members are destroyed.
    ~ProgressBarTest() override {
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // The frame's inner rectangle over rect.
    static Rect inner(const Rect& rect) { return Rect(rect.x0 + 2, rect.y0 + 2, rect.x1 - 2, rect.y1 - 2); }
    // The text area: the inner rectangle less LogPixel on the left and the right.
    static Rect area(const Rect& rect) {
        const Rect in = inner(rect);
        return Rect(in.x0 + 3, in.y0, in.x1 - 3, in.y1);
    }

    // Taking the calls also empties the recording, so every turn of a loop sees only its own
    // drawing. Calls other than images, such as text, are dropped with it.
    std::vector<Rect> imagesDrawn() {
        std::vector<Rect> out;
        for (const RecordingCanvas::Call& call : canvas_.take())
            if (call.op == "image") out.push_back(call.rect);
        return out;
    }

    // The cache must stay declared before frames_, which is constructed from it and, as members
    // die in reverse order, is destroyed first.
    FixtureImageCache cache_;
    WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
    RecordingCanvas canvas_;
    FixedTextLayout layout_;
};

// --- The fill ----------------------------------------------------------------------------

TEST_F(ProgressBarTest, TheFillSegmentIsClampedAndRoundedHalfUp) {
    // Inner rectangle 12..207 x 22..32: W = 195.
    const Rect rect(10, 20, 209, 34);
    // Equal x0 and x1 mean that no fill is expected. The edges follow from the width of 195: 0.2
    // gives 39, 0.5 gives 97.5 and so 98, and 0.25 gives 48.75 and so 49. A length of 0.7 after a
    // start of 0.5 is first cut to 0.5.
    struct Case {
        const char* what;
        double start, length;
        std::int32_t x0, x1;
    } cases[] = {
        {"a fraction of 1.5 fills everything", 0.0, 1.5, 12, 207},
        {"a start of -0.2 is taken as 0", -0.2, 0.2, 12, 12 + 39},
        {"the length stops at the end", 0.5, 0.7, 12 + 98, 12 + 98 + 98},
        {"97.5 and 48.75 round half up", 0.5, 0.25, 12 + 98, 12 + 98 + 49},
        {"a start past the end is the end", 1.4, 0.3, 0, 0},
        {"a negative length is nothing", 0.2, -0.1, 0, 0},
        {"NaN is nothing", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawProgressFill(canvas_, c.start, c.length, rect, img::kNpProgressLoad);
        const std::vector<Rect> drawn = imagesDrawn();
        if (c.x0 == c.x1) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        // One image proves the stretched branch; the vertical edges 22 and 32 are the rectangle's
        // 20 and 34 less the frame's border.
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0], Rect(c.x0, 22, c.x1, 32));
    }
}

TEST_F(ProgressBarTest, AFillThatDoesNotStretchIsDrawnInWholeCopies) {
    // 10 pixels wide, scaled to the segment's height.
    const ImageSpec tile = cache_.add(900, NinePatchBuilder(10, 4).build());
    struct Case {
        const char* what;
        std::int32_t segmentWidth;
        std::size_t copies;
    } cases[] = {
        {"95 pixels take 9 copies", 95, 9},
        {"exactly 30 pixels take 3", 30, 3},
        {"9 pixels take none", 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect rect(0, 0, 99, 14);  // inner width 95
        // Dividing by the inner width lets a case name its segment in pixels; the rounding in the
        // fill brings the product back to that whole number even if the division was inexact.
        drawProgressFill(canvas_, 0.0, c.segmentWidth / 95.0, rect, tile);
        const std::vector<Rect> drawn = imagesDrawn();
        ASSERT_EQ(drawn.size(), c.copies);
        // Copies start at the inner edge 2 and step by the natural width 10. Nine of them end at
        // 92, and a tenth would end at 102, past the segment's end at 97. The picture is 4 tall
        // but drawn 10 tall, the inner height.
        for (std::size_t i = 0; i < drawn.size(); ++i)
            EXPECT_EQ(drawn[i], Rect(2 + 10 * static_cast<std::int32_t>(i), 2,
                                     12 + 10 * static_cast<std::int32_t>(i), 12));
    }
}

// --- Text and percentage ------------------------------------------------------------------

TEST_F(ProgressBarTest, ThePercentageIsTheTruncatedFractionAtTheRight) {
    const Rect rect(0, 0, 206, 14);  // text area 5..201
    // The cases cover truncation (42.6 and 99.9 lose their fraction) and clamping at both ends,
    // where a negative number must not reach the unsigned conversion.
    struct Case {
        double fraction;
        const char16_t* shown;
    } cases[] = {
        {0.426, u" 42%"}, {0.999, u" 99%"}, {1.0, u" 100%"}, {1.5, u" 100%"}, {-0.5, u" 0%"}, {0.0, u" 0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        // The layout keeps adding to its list of draws, so it is emptied before each case.
        layout_.draws.clear();
        drawProgressTextPercent(canvas_, c.fraction, os::String(), rect, &layout_);
        // An empty text draws the percentage alone.
        ASSERT_EQ(layout_.draws.size(), 1u);
        EXPECT_EQ(layout_.draws[0].text, c.shown);
        EXPECT_EQ(layout_.draws[0].rect, area(rect));
        // The percentage gets the whole text area and is pushed to its right edge by the flags
        // alone.
        EXPECT_EQ(layout_.draws[0].flags, 6u);
    }
}

TEST_F(ProgressBarTest, TheTextNeverRunsUnderThePercentage) {
    const Rect rect(0, 0, 206, 14);  // text area 5..201, 196 wide; " 42%" is 32 wide
    const Rect whole = area(rect);
    // The four units taken off are the four characters of " 42%", its leading space included, so
    // this area ends at 169.
    const Rect beside(whole.x0, whole.y0, whole.x1 - 4 * kUnit, whole.y1);
    // One case for each way of placing the text. Centred in the whole area, 24 pixels end at 115,
    // well before 169. 160 pixels would run from 23 to 183, so they are centred in the narrower
    // area instead. 320 pixels are too wide for that as well and are cut to 20 characters, dots
    // included.
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string drawn;
        Rect drawnIn;
    } cases[] = {
        {"a short text is centred in the whole area", u"abc", u"abc", whole},
        // 20 units: 160 + 32 fits, but centred it would reach 178 + 16 > 169.
        {"a text that would reach under it moves beside it", std::u16string(20, u'x'),
         std::u16string(20, u'x'), beside},
        // 40 units into 164: 17 units and "...".
        {"a long text is shortened beside it", std::u16string(40, u'y'), std::u16string(17, u'y') + u"...",
         beside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layout_.draws.clear();
        drawProgressTextPercent(canvas_, 0.426, os::String(c.text.c_str()), rect, &layout_);
        ASSERT_EQ(layout_.draws.size(), 2u);
        // The text is drawn before the percentage, so the two are told apart by their order.
        const FixedTextLayout::Draw& text = layout_.draws[0];
        const FixedTextLayout::Draw& percent = layout_.draws[1];
        EXPECT_EQ(text.text, c.drawn);
        EXPECT_EQ(text.rect, c.drawnIn);
        EXPECT_EQ(text.flags, 5u);
        EXPECT_EQ(percent.text, u" 42%");
        // Right-aligned, the percentage starts 32 pixels before the area's end.
        const std::int32_t textRight =
            text.rect.x0 + (text.rect.width() + FixedTextLayout::sizeOf(text.text).width) / 2;
        EXPECT_LE(textRight, whole.x1 - 4 * kUnit);
    }
}

TEST_F(ProgressBarTest, TheTextAloneUsesTheWholeArea) {
    const Rect rect(0, 0, 106, 14);  // text area 5..101, 96 wide: 12 units
    // Twelve characters fill the 96 pixels exactly and stay whole, as a width equal to the room
    // still fits. Thirteen need 104, so nine remain, the space among them, and the dots make up
    // twelve again.
    struct Case {
        std::u16string text;
        std::u16string drawn;
    } cases[] = {
        {u"twelve units", u"twelve units"},
        {u"thirteen unit", u"thirteen ..."},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        layout_.draws.clear();
        drawProgressText(canvas_, os::String(c.text.c_str()), rect, &layout_);
        // An empty text returns before anything is measured or drawn, so not even an empty draw is
        // recorded.
        if (c.drawn.empty()) {
            EXPECT_TRUE(layout_.draws.empty());
            continue;
        }
        ASSERT_EQ(layout_.draws.size(), 1u);
        EXPECT_EQ(layout_.draws[0].text, c.drawn);
        EXPECT_EQ(layout_.draws[0].rect, area(rect));
        EXPECT_EQ(layout_.draws[0].flags, 5u);
    }
}

TEST_F(ProgressBarTest, WhenNotEvenTheDotsFitOnlyTheDotsAreDrawn) {
    // 26 less 2 * 2 for the frame and 2 * 3 for the margins leaves 16. The dots alone take 24, so
    // no prefix fits and the search ends at length 0.
    const Rect rect(0, 0, 26, 14);  // text area 16 wide: two units
    drawProgressText(canvas_, os::String(u"abcdef"), rect, &layout_);
    ASSERT_EQ(layout_.draws.size(), 1u);
    EXPECT_EQ(layout_.draws[0].text, u"...");
}

// --- The bar ---------------------------------------------------------------------------------

TEST_F(ProgressBarTest, TheBarDrawsFrameFillAndTextInOrder) {
    const Rect rect(0, 0, 104, 14);
    drawProgressBar(canvas_, 0.5, os::String(u"go"), rect, &layout_);
    // canvas_ and layout_ record separately: the frame must come before the fill in the first, and
    // the text before the percentage in the second.
    const std::vector<Rect> drawn = imagesDrawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], rect);                // the frame
    EXPECT_EQ(drawn[1], Rect(2, 2, 52, 12));  // half of the 100-pixel inner width
    ASSERT_EQ(layout_.draws.size(), 2u);
    EXPECT_EQ(layout_.draws[0].text, u"go");
    EXPECT_EQ(layout_.draws[1].text, u" 50%");
}

TEST_F(ProgressBarTest, AnEmptyBarDrawsNothing) {
    // No width, no height, and a right edge left of the left one: all three count as empty.
    for (const Rect& rect : {Rect(10, 10, 10, 24), Rect(10, 10, 90, 10), Rect(10, 10, 5, 24)}) {
        drawProgressBar(canvas_, 0.5, os::String(u"text"), rect, &layout_);
        // Looks at every recorded call, not just the images, so any other kind of drawing would
        // fail here too.
        EXPECT_TRUE(canvas_.calls().empty());
        EXPECT_TRUE(layout_.draws.empty());
    }
}

TEST_F(ProgressBarTest, TheHeightFitsTheTallerOfFillAndFont) {
    // The frame adds 2 above and 2 below; the fill image is 6 tall.
    EXPECT_EQ(progressBarHeight(), 12 + 4);  // the font's line is 12
    // The height is worked out anew on each call, so a font changed in the skin takes effect at
    // once.
    skin_.skin().setFont(kProgressBarFont, skin_.skin().getFont(2, 0, 0, 0));
    EXPECT_EQ(progressBarHeight(), 6 + 4);  // a line of 4 is lower than the fill
    // Without a font the fill image alone decides the height.
    skin_.skin().setFont(kProgressBarFont, nullptr);
    EXPECT_EQ(progressBarHeight(), 6 + 4);
}

// --- The widget ------------------------------------------------------------------------------

TEST_F(ProgressBarTest, TheWidgetFillsTheWidthAndKeepsTheBarsHeight) {
    ProgressBar bar(nullptr);
    EXPECT_EQ(bar.getFlags(), Widget::kFillWidth);
    EXPECT_TRUE(bar.text.isEmpty());
    EXPECT_EQ(bar.value, 0);
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 100);
    // A height of 5 is raised to 16, the font line of 12 plus the frame's 4, while the width is
    // kept. The 40 below is already above that minimum and stays.
    bar.setSize(Size{120, 5});
    EXPECT_EQ(bar.size(), (Size{120, 16}));
    bar.setSize(Size{120, 40});
    EXPECT_EQ(bar.size(), (Size{120, 40}));
}

TEST_F(ProgressBarTest, TheWidgetFillsByItsValueInItsRange) {
    ProgressBar bar(nullptr);
    bar.setSize(Size{104, 16});  // inner width 100
    // The members are plain fields, so the range can be changed after construction and is read at
    // the next paint.
    bar.minimum = 10;
    bar.maximum = 20;
    // 15 gives (15 - 10) / 10 = 0.5 and so 50 of 100 pixels. 35 gives 2.5 and 3 gives -0.7; paint
    // passes both on, and the fill clamps them to 1 and 0.
    struct Case {
        const char* what;
        std::int32_t value;
        std::int32_t filled;  // -1: no fill drawn
    } cases[] = {
        {"15 of 10..20 is half", 15, 50},      {"the maximum is full", 20, 100},
        {"past the maximum is full", 35, 100}, {"below the minimum is empty", 3, -1},
        {"the minimum is empty", 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar.value = c.value;
        bar.paint(canvas_);
        const std::vector<Rect> drawn = imagesDrawn();
        // The frame is drawn in every case, so a missing fill leaves one image and not none.
        ASSERT_EQ(drawn.size(), c.filled < 0 ? 1u : 2u);
        EXPECT_EQ(drawn[0], bar.bounds());
        if (c.filled >= 0) {
            EXPECT_EQ(drawn[1].width(), c.filled);
        }
    }
}

TEST_F(ProgressBarTest, AnEmptyRangeShowsNoFill) {
    ProgressBar bar(nullptr);
    bar.setSize(Size{104, 16});
    bar.minimum = bar.maximum = 7;
    // The value lies above both ends, so this also shows that an empty range counts as 0 and not
    // as full.
    bar.value = 9;
    bar.paint(canvas_);
    EXPECT_EQ(imagesDrawn().size(), 1u);  // the frame alone
}

// Bars at a few fractions drawn for real, for a person to look at.
TEST_F(ProgressBarTest, SavesDrawnBarsForALook) {
    constexpr graphics::Color kBackground = 0xFF101010u, kFrame = 0xFF606060u, kFill = 0xFF30A030u;
    NinePatchBuilder line(20, 10, kFrame);
    line.paint(Rect{2, 2, 18, 8}, 0xFF202020u);
    line.stretchColumns(4, 12).stretchRows(4, 2).contentColumns(2, 16, kRun).contentRows(2, 6, kRun);
    // Added under the ids the fixture already used, so the coloured pictures take the place of its
    // plain ones for this test.
    cache_.add(img::kNpProgressLine.named.id, line.build());
    NinePatchBuilder load(6, 6, kFill);
    load.stretchColumns(2, 2).stretchRows(2, 2);
    cache_.add(img::kNpProgressLoad.named.id, load.build());

    const os::RefPtr<graphics::Bitmap> bitmap =
        os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(240, 80));
    bitmap->fillRect(Rect{0, 0, 240, 80}, kBackground);
    graphics::PainterCanvas canvas(bitmap.get());
    // No layout is passed, so the text goes through the plain drawer and ends up in the bitmap
    // like the pictures.
    drawProgressBar(canvas, 0.0, os::String(u"idle"), Rect(10, 4, 230, 20));
    drawProgressBar(canvas, 0.426, os::String(u"loading"), Rect(10, 28, 230, 44));
    drawProgressBar(canvas, 1.0, os::String(u"a text far too long to fit beside its percentage"),
                    Rect(10, 52, 230, 68));

    const auto at = [&](std::int32_t x, std::int32_t y) {
        graphics::Color c = 0;
        bitmap->getPixel(c, x, y);
        return c;
    };
    // Inner width 216 from x 12: 0.426 fills 92 pixels.
    EXPECT_EQ(at(13, 30), kFill);
    // 216 * 0.426 = 92.016 rounds to 92, so the fill covers x 12 to 103: column 103 is the last
    // one filled and 104 the first that is not.
    EXPECT_EQ(at(12 + 91, 30), kFill);
    EXPECT_NE(at(12 + 92, 30), kFill);
    // The first bar is at 0, so even its leftmost inner column stays without fill.
    EXPECT_NE(at(13, 6), kFill);
    // The full bar reaches 227, the last column inside the frame, whose inner area ends before
    // 228.
    EXPECT_EQ(at(227, 54), kFill);
    EXPECT_EQ(at(5, 30), kBackground);
    EXPECT_FALSE(graphics::testing::saveForLooking(*bitmap, "progress_bars").empty());
}

}  // namespace
}  // namespace ui
