// Text labels: placement of the text rectangle, growth to the text, insets
// of a framed label, drawing flags and colours, and shrinking to a width.
#include "ui/layouts/TextLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/testing/ScopedInterfaceLanguage.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextTypes.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

using testing::FixedTextLayout;

// The slot that the fixture fills with its own font, so the labels do not depend on what the fake
// skin holds by default.
constexpr std::int32_t kFont = 3;
// Its four bytes all differ, so a colour with swapped channels would not compare equal.
constexpr graphics::Color kInk = 0xFF204060u;

// Fixed metrics that also log the flags of every measure.
class LoggingLayout : public FixedTextLayout {
public:
    void measureString(const os::String& text, graphics::Font& font, graphics::TextSize& size,
                       std::uint32_t flags) override {
        // Logged before the base measures, and passed on unchanged, so the sizes remain those of
        // the fixed metrics.
        measureFlags.push_back(flags);
        FixedTextLayout::measureString(text, font, size, flags);
    }
    // Grows with every measure, also with those made while a label is being set up, so a test
    // clears it just before the step it checks.
    std::vector<std::uint32_t> measureFlags;
};

// One line whose units are as wide as the font's pixel size, so that a
// smaller font makes a narrower text.
class SizedLayout : public FixedTextLayout {
public:
    void measureString(const os::String& text, graphics::Font& font, graphics::TextSize& size,
                       std::uint32_t) override {
        // "abcd" is 64 wide at 16 pixels and 56 at 14. The flags are ignored, so this text never
        // wraps, and its height stays 10 at every font size.
        size = {static_cast<std::int32_t>(text.length() * font.descriptor()->pixelSize), 10};
    }
};

class TextLabelTest : public ::testing::Test {
protected:
    TextLabelTest() {
        // A 16-pixel bold font with an outline width of 2. The fitting test expects this style
        // back from the shrunk font.
        skin_.skin().setFont(kFont, skin_.skin().getFont(16, 1, 1, 2));
        // Drops whatever the setup logged, so the list holds only what a test causes.
        skin_.skin().requests.clear();
    }

    // A label at (100, 50), 100 x 30, with a logging drawer.
    TextLabel* label(const char16_t* text, std::int32_t flags, bool singleLine = true, bool framed = false) {
        layout_ = new LoggingLayout();
        auto* l = new TextLabel(&root_, text, 30, flags, kFont, kInk, singleLine, layout_, framed);
        l->setPosition({100, 50});
        l->setSize({100, 30});
        return l;
    }

    // Declared before root_ and therefore destroyed after it, so the skin is still there while the
    // widgets are torn down.
    graphics::testing::ScopedSkin skin_;
    Widget root_;
    // Borrowed: the label that was given the drawer deletes it.
    LoggingLayout* layout_ = nullptr;
};

// Right and bottom subtract the text size from the far edge: 200 - 32 = 168 and 80 - 10 = 70. With
// no flag on an axis the spare is halved: 68 / 2 = 34 gives 134, and 20 / 2 = 10 gives 60. The
// last case sets no vertical flag, so it is centred vertically.
TEST_F(TextLabelTest, TextRectIsPlacedByTheLayoutFlags) {
    struct Case {
        const char* what;
        std::int32_t flags;
        Rect expected;
    };
    // "abcd" is 32 x 10 in the 100 x 30 label at (100, 50).
    const Case cases[] = {
        {"left top", Widget::kAlignLeft | Widget::kAlignTop, {100, 50, 132, 60}},
        {"right bottom", Widget::kAlignRight | Widget::kAlignBottom, {168, 70, 200, 80}},
        {"centred both ways", 0, {134, 60, 166, 70}},
        {"right wins the spare when both are set",
         Widget::kAlignLeft | Widget::kAlignRight,
         {168, 60, 200, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextLabel* l = label(u"abcd", c.flags);
        EXPECT_EQ(l->textRect(), c.expected);
        // Without autoWidth or autoHeight the text never changes the size of the label.
        EXPECT_EQ(l->size(), (Size{100, 30}));
    }
}

TEST_F(TextLabelTest, ATextWiderThanTheLabelIsMeasuredAgainWithoutWrapAndClampedToTheInsets) {
    TextLabel* l = label(u"abcdefgh", Widget::kAlignLeft);
    // Setting the label up has measured already; only the measures of the next setSize() are to be
    // compared.
    layout_->measureFlags.clear();
    l->setSize({40, 30});
    // Measured 64 wide into 40: once more with the no-wrap bit.
    EXPECT_EQ(layout_->measureFlags,
              (std::vector<std::uint32_t>{TextLabel::kTextSingleRun,
                                          TextLabel::kTextSingleRun | TextLabel::kTextNoWrap}));
    // The width is cut from 64 to the label's 40, while the height stays one line of 10, centred
    // in 30.
    EXPECT_EQ(l->textRect(), (Rect{100, 60, 140, 70}));

    // A paragraph that wraps into the width needs no second measure.
    TextLabel* p = label(u"abcdefgh", Widget::kAlignLeft, false);
    layout_->measureFlags.clear();
    p->setSize({40, 30});
    EXPECT_EQ(layout_->measureFlags, std::vector<std::uint32_t>{TextLabel::kTextParagraph});
    // Five units of 8 fill the width of 40, so eight units take two lines, 20 high. Half of the
    // remaining 10 puts the top at 55.
    EXPECT_EQ(p->textRect(), (Rect{100, 55, 140, 75}));
}

TEST_F(TextLabelTest, AutoWidthGrowsByTheTextGrowthAndAutoHeightTakesTheTextHeight) {
    TextLabel* l = label(u"ab", Widget::kAlignLeft);
    l->autoWidth = 1;
    // autoWidth is a plain field, so setting it lays nothing out. The growth can be negative: the
    // 100 wide label shrinks to the 16 of its text.
    l->layout();
    EXPECT_EQ(l->size(), (Size{16, 30}));
    l->setText(u"abcde");
    // setText() lays out by itself: five units of 8 make 40, and the height stays 30 until
    // autoHeight is set.
    EXPECT_EQ(l->size(), (Size{40, 30}));
    EXPECT_EQ(l->textRect(), (Rect{100, 60, 140, 70}));
    l->autoHeight = 1;
    l->setText(u"abcdef");
    // The height drops from 30 to the text's 10, which leaves no vertical spare, so the text
    // starts at the top of the label, at 50.
    EXPECT_EQ(l->size(), (Size{48, 10}));
    EXPECT_EQ(l->textRect(), (Rect{100, 50, 148, 60}));
    // An empty text takes no room and draws nothing.
    l->setText(u"");
    EXPECT_EQ(l->size(), (Size{0, 0}));
    testing::RecordingCanvas canvas;
    layout_->draws.clear();
    l->paint(canvas);
    EXPECT_TRUE(layout_->draws.empty());
}

TEST_F(TextLabelTest, MovingTheLabelMovesTheTextWithoutMeasuring) {
    TextLabel* l = label(u"abcd", Widget::kAlignLeft | Widget::kAlignTop);
    // Taken after the label was set up, since that measures too; only a measure caused by the move
    // would change the count.
    const std::int32_t measures = layout_->measures;
    l->setPosition({10, 20});
    // Both corners move by the label's own shift of (-90, -30), and the text keeps its 32 x 10.
    EXPECT_EQ(l->textRect(), (Rect{10, 20, 42, 30}));
    EXPECT_EQ(layout_->measures, measures);
    EXPECT_FALSE(l->canFocus(l));
}

// Left and top have no drawing bit of their own, so their cases expect only the run flag or 0. A
// missing horizontal or vertical flag turns into the centre or middle bit. Shortening needs a
// single line as well as the shorten field.
TEST_F(TextLabelTest, PaintPassesAlignmentRunAndShortenFlagsAndTheScrolledRect) {
    struct Case {
        const char* what;
        std::int32_t flags;
        bool singleLine;
        std::uint8_t shorten, noWrap;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"left top", Widget::kAlignLeft | Widget::kAlignTop, true, 0, 0, TextLabel::kTextSingleRun},
        {"centred", 0, true, 0, 0, graphics::kTextCenter | graphics::kTextMiddle | TextLabel::kTextSingleRun},
        {"right bottom, shortened", Widget::kAlignRight | Widget::kAlignBottom, true, 1, 0,
         graphics::kTextRight | graphics::kTextBottom | TextLabel::kTextSingleRun | TextLabel::kTextShorten},
        {"a paragraph is not shortened", Widget::kAlignLeft | Widget::kAlignTop, false, 1, 0, 0},
        // The drawer would read the no-wrap bit as strike-through.
        {"no wrap", Widget::kAlignLeft | Widget::kAlignTop, false, 0, 1, 0},
        {"no wrap, single line", Widget::kAlignLeft | Widget::kAlignTop, true, 0, 1,
         TextLabel::kTextSingleRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextLabel* l = label(u"abcd", c.flags, c.singleLine);
        l->shorten = c.shorten;
        l->noWrap = c.noWrap;
        // Two different amounts with opposite signs, so swapped axes or a subtracted offset would
        // show in the drawn rectangle.
        l->setScrollOffset({-5, 7});
        testing::RecordingCanvas canvas;
        l->paint(canvas);
        // An ASSERT, because the next line reads the first entry and must not run on an empty
        // list.
        ASSERT_EQ(layout_->draws.size(), 1u);
        const FixedTextLayout::Draw& d = layout_->draws[0];
        EXPECT_EQ(d.flags, c.expected);
        EXPECT_EQ(d.text, u"abcd");
        EXPECT_EQ(d.textColour, kInk);
        const Rect t = l->textRect();
        // The scroll offset is added only for drawing; textRect() itself stays unscrolled.
        EXPECT_EQ(d.rect, (Rect{t.x0 - 5, t.y0 + 7, t.x1 - 5, t.y1 + 7}));
    }
}

TEST_F(TextLabelTest, SetColorsTakesTextOutlineShadowInThatOrderWithoutLayout) {
    struct Case {
        TextColors colours;
        graphics::Color shadow, outline;
    };
    // The second field of TextColors is the outline and the third the shadow. Each effect is set
    // alone in one case, so exchanging the two fails both cases.
    const Case cases[] = {
        {{0xFF010203u, 0, 0}, 0, 0},
        {{0xFF010203u, 0, 0xFF112233u}, 0xFF112233u, 0},
        {{0xFF010203u, 0xFF445566u, 0}, 0, 0xFF445566u},
    };
    TextLabel* l = label(u"ab", Widget::kAlignLeft);
    for (const Case& c : cases) {
        // Counted before render(), so the comparison below covers both calls: neither rendering
        // nor a change of colours measures the text again.
        const std::int32_t measures = layout_->measures;
        l->render(*std::make_unique<testing::RecordingCanvas>());
        l->setColors(c.colours);
        EXPECT_TRUE(l->isDirty());
        EXPECT_EQ(layout_->measures, measures);
        // One drawer serves all rounds, so earlier draws must go before a count of one can hold.
        layout_->draws.clear();
        testing::RecordingCanvas canvas;
        l->paint(canvas);
        ASSERT_EQ(layout_->draws.size(), 1u);
        EXPECT_EQ(layout_->draws[0].textColour, 0xFF010203u);
        EXPECT_EQ(layout_->draws[0].shadowColour, c.shadow);
        EXPECT_EQ(layout_->draws[0].outlineColour, c.outline);
    }
    // The styled constructor takes both effect colours at once.
    TextLabel* styled = TextLabel::TextLabelWithStyle(&root_, u"x", kInk, 0xFF000001u, 0xFF000002u, 20, 0,
                                                      kFont, true, new FixedTextLayout());
    // The shadow comes before the outline in this argument list, the reverse of their order in
    // TextColors.
    EXPECT_EQ(styled->shadowColour(), 0xFF000001u);
    EXPECT_EQ(styled->outlineColour(), 0xFF000002u);
    EXPECT_EQ(styled->height(), 20);
}

// The left flag is replaced by the right one. When both are set, left is simply dropped, and when
// neither is set the text stays centred. Vertical flags pass through unchanged.
TEST_F(TextLabelTest, RightToLeftInterfacesTurnOnlyLeftAlignmentToRight) {
    struct Case {
        std::uint16_t language;
        std::int32_t flags, expected;
    };
    const Case cases[] = {
        {1025, Widget::kAlignLeft | Widget::kAlignTop, Widget::kAlignRight | Widget::kAlignTop},
        {1065, Widget::kAlignLeft, Widget::kAlignRight},
        {1025, Widget::kAlignLeft | Widget::kAlignRight, Widget::kAlignRight},
        {1025, Widget::kAlignTop, Widget::kAlignTop},
        {1033, Widget::kAlignLeft, Widget::kAlignLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SCOPED_TRACE(c.flags);
        // Holds for one round only; the label is both made and painted while this language is in
        // force.
        os::testing::ScopedInterfaceLanguage language(c.language);
        TextLabel* l = label(u"abcd", c.flags);
        EXPECT_EQ(l->getFlags(), c.expected);
        testing::RecordingCanvas canvas;
        l->paint(canvas);
        ASSERT_EQ(layout_->draws.size(), 1u);
        // The mask keeps just the horizontal bits, as the vertical and run bits are not what this
        // test is about. Left is the absence of both bits, hence the 0.
        EXPECT_EQ(layout_->draws[0].flags & (graphics::kTextCenter | graphics::kTextRight),
                  (c.expected & Widget::kAlignRight)  ? graphics::kTextRight
                  : (c.expected & Widget::kAlignLeft) ? 0u
                                                      : graphics::kTextCenter);
    }
}

// The count starts at 1 and goes up until the text fits or the count has passed maxSteps. For a
// width of 56, step 2 gives 14 pixels and 4 x 14 = 56 fits. For a width of 10 with 3 steps
// allowed, nothing fits and the count ends at 4.
TEST_F(TextLabelTest, FitToWidthShrinksAPointAStepAndStopsAfterMaxStepsPlusOne) {
    struct Case {
        const char* what;
        std::int32_t width;
        // before is the step count already stored in the label. It survives only where
        // fitToWidth() has nothing to do, as with the 7 of the text that already fits.
        std::uint32_t maxSteps, before, after;
    };
    // "abcd" is 4 x 16 = 64 wide in the 16-pixel skin font.
    const Case cases[] = {
        {"fits at 14 pixels", 56, 3, 0, 2},
        {"never fits", 10, 3, 0, 4},
        {"counting starts at 1 whatever was there", 40, 2, 5, 3},
        {"already fits: untouched", 64, 3, 7, 7},
        {"no steps allowed", 10, 0, 0, 0},
        {"no width", 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* l = new TextLabel(&root_, u"abcd", 20, 0, kFont, kInk, true, new SizedLayout());
        l->setShrinkSteps(c.before);
        l->fitToWidth(c.width, c.maxSteps);
        EXPECT_EQ(l->shrinkSteps(), c.after);
    }
    // The shrunk font keeps the style of the skin font.
    auto* l = new TextLabel(&root_, u"abcd", 20, 0, kFont, kInk, true, new SizedLayout());
    // Leaves only the font requests made by the fit, so the last one is the font it settled on.
    skin_.skin().requests.clear();
    l->fitToWidth(56, 3);
    ASSERT_FALSE(skin_.skin().requests.empty());
    // A copy, because the measure further down may add to the list and move its entries.
    const graphics::FontDescriptor last = skin_.skin().requests.back();
    EXPECT_EQ(last.pixelSize, 14u);
    EXPECT_EQ(last.bold, 1);
    EXPECT_EQ(last.outlineWidth, 2u);
    // More steps than the font has points: the smallest font, not a wrapped size.
    l->setShrinkSteps(40);
    Rect r;
    l->measure(r, true);
    EXPECT_EQ(skin_.skin().requests.back().pixelSize, 1u);
    // Four units at a pixel size of 1.
    EXPECT_EQ(r.width(), 4);
}

// A framed label finds its insets through the toolkit's image cache, so cache, frame service and
// picture are all in place before the label is made.
TEST_F(TextLabelTest, AFramedLabelTakesTheTextFrameMarginsAsInsets) {
    testing::FixtureImageCache cache;
    WidgetFrames frames(cache);
    graphics::FrameServices::setCurrent(&frames);
    Toolkit::setImageCache(&cache);
    testing::NinePatchBuilder text(20, 10);
    // Of 20 columns, 12 from column 3 on are content, which leaves margins of 3 on the left and 5
    // on the right. All 10 rows are content, so there is no vertical margin.
    text.contentColumns(3, 12).contentRows(0, 10);
    cache.add(graphics::img::kNpText.named.id, text.build());

    TextLabel* l = label(u"abcdefgh", Widget::kAlignLeft, true, true);
    EXPECT_EQ(l->leftInset(), 3);
    EXPECT_EQ(l->rightInset(), 5);
    // The available width leaves the insets out; the text is clamped to them.
    l->setSize({40, 30});
    // 40 - 3 - 5 leaves 32 for a text of 64, which therefore runs from 103 to 135.
    EXPECT_EQ(l->textRect(), (Rect{103, 60, 135, 70}));
    // Centred: the spare leaves the insets out, so the text sits 3 right of
    // the middle.
    l->setFlags(0);
    l->setText(u"abcd");
    l->setSize({100, 30});
    // (100 - 32) / 2 = 34 plus the left inset of 3 gives 137. Centring between the insets would
    // give 133 instead.
    EXPECT_EQ(l->textRect(), (Rect{137, 60, 169, 70}));
    l->autoWidth = 1;
    l->layout();
    EXPECT_EQ(l->width(), 3 + 32 + 5);

    // Both globals point at objects on this test's stack and must be reset before it ends. The
    // checks above are EXPECTs, which do not return early, so a failed one still gets here.
    Toolkit::setImageCache(nullptr);
    graphics::FrameServices::setCurrent(nullptr);
    // Without an image cache there is no frame to take insets from.
    TextLabel* bare = label(u"ab", Widget::kAlignLeft, true, true);
    EXPECT_EQ(bare->leftInset(), 0);
    EXPECT_EQ(bare->rightInset(), 0);
}

// Counts the drawers alive, so that a replaced one is seen to go.
class CountedLayout : public FixedTextLayout {
public:
    explicit CountedLayout(int& alive) : alive_(alive) { ++alive_; }
    // Overrides a virtual destructor, so a deletion through a base pointer is counted too.
    ~CountedLayout() override { --alive_; }

private:
    // Refers to the counter of the test, which has to outlive every drawer.
    int& alive_;
};

TEST_F(TextLabelTest, ReplacingTheDrawerDeletesTheOldOneAndLaysOutWithTheNew) {
    int alive = 0;
    auto* first = new CountedLayout(alive);
    auto* l = new TextLabel(&root_, u"abc", 20, Widget::kAlignLeft, kFont, kInk, true, first);
    auto* second = new CountedLayout(alive);
    EXPECT_EQ(alive, 2);
    l->setTextLayout(second);
    // Handing over the second drawer deletes the first at once, not when the label goes.
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(l->textLayout(), second);
    // The replacement causes exactly one measure by the new drawer.
    EXPECT_EQ(second->measures, 1);
    // Setting the same drawer again keeps it.
    l->setTextLayout(second);
    // Deleting the old drawer without comparing the pointers first would leave the label with a
    // dead one here.
    EXPECT_EQ(alive, 1);
    // Null gives a plain drawer of the label's own.
    l->setTextLayout(nullptr);
    // The label's own plain drawer is not a CountedLayout, so the count falls to zero although a
    // drawer exists.
    EXPECT_EQ(alive, 0);
    EXPECT_NE(l->textLayout(), nullptr);
    auto* third = new CountedLayout(alive);
    l->setTextLayout(third);
    // The label deletes the drawer it holds at the end as well.
    delete l;
    EXPECT_EQ(alive, 0);
}

TEST_F(TextLabelTest, PostClickCommandPostsCommand6WithTheLabelAndTakesTheEvent) {
    TextLabel* l = label(u"ok", 0);
    UIEvent event(UIEvent::kClick, {120, 60});
    l->postClickCommand(event);
    EXPECT_EQ(event.handled, 1);
    ASSERT_EQ(event.commands.size(), 1u);
    EXPECT_EQ(event.commands[0]->id, TextLabel::kClickedCommand);
    // The command carries the label's address as an integer, which lets a receiver tell which
    // label was clicked.
    EXPECT_EQ(event.commands[0]->value, reinterpret_cast<std::intptr_t>(l));
}

}  // namespace
}  // namespace ui
