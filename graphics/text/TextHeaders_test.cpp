// Every text header compiles on its own, and the records whose layout other
// code and files rely on keep it.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <gtest/gtest.h>

#include "graphics/skin/SkinServices.h"
#include "graphics/text/BidiIterator.h"
#include "graphics/text/Font.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"
#include "graphics/text/GlyphRotation.h"
#include "graphics/text/HighlightTextLayout.h"
#include "graphics/text/RichTextDocument.h"
#include "graphics/text/RunFont.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextControlCodes.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "graphics/text/WordWrap.h"

namespace graphics {
namespace {

// Eight signed 16-bit values in a fixed order.
static_assert(sizeof(FontMetrics) == 16);
// offsetof is only sure to be supported for standard-layout types, so the offset checks below rest
// on this one.
static_assert(std::is_standard_layout_v<FontMetrics>);
// The offsets run from 0 to 14 in steps of 2, which leaves no gap in the 16 bytes. Swapping two
// fields would keep the size but fail here.
static_assert(offsetof(FontMetrics, lineHeight) == 0);
static_assert(offsetof(FontMetrics, xHeight) == 2);
static_assert(offsetof(FontMetrics, accentCapHeight) == 4);
static_assert(offsetof(FontMetrics, descender) == 6);
static_assert(offsetof(FontMetrics, accentGap) == 8);
static_assert(offsetof(FontMetrics, capHeight) == 10);
static_assert(offsetof(FontMetrics, underlinePosition) == 12);
static_assert(offsetof(FontMetrics, underlineThickness) == 14);

// is_same_v compares the exact type, so a change of signedness fails as well as a change of width.
static_assert(std::is_same_v<decltype(FontDescriptor::pixelSize), std::uint32_t>);
static_assert(std::is_same_v<decltype(FontDescriptor::bold), std::uint8_t>);
static_assert(std::is_same_v<decltype(FontDescriptor::antialias), std::uint8_t>);
static_assert(std::is_same_v<decltype(FontDescriptor::outlineWidth), std::uint32_t>);

static_assert(GlyphBitmap::kNodeBytes == 48);
static_assert(Glyph::kRotationSteps == 22);
// A code holds one 16-bit unit, so a character above 0xFFFF does not fit into one.
static_assert(std::is_same_v<decltype(Glyph::code), std::uint16_t>);

// A run's value carries a Font pointer as well as a colour.
static_assert(sizeof(StyleRun::value) >= sizeof(Font*));
static_assert(sizeof(StyleRun::value) >= sizeof(Color));
// With 16 bits, 0xFFFF is the largest start a run can have; a default run holds that value.
static_assert(std::is_same_v<decltype(StyleRun::start), std::uint16_t>);

// Each flag is a bit of its own, so flags can be joined with | and tested one by one:
// kTextSingleLine | kTextEllipsis is 0x1020.
static_assert(kTextCenter == 0x1 && kTextRight == 0x2 && kTextMiddle == 0x4 && kTextBottom == 0x8);
static_assert(kTextSingleLine == 0x20 && kTextJustify == 0x40 && kTextNoClip == 0x100);
static_assert(kTextMeasureOnly == 0x400 && kTextUnderline == 0x800);
static_assert(kTextEllipsis == 0x1000 && kTextStrikeThrough == 0x2000);

// The interfaces that later code fills in stay abstract; the concrete
// classes override every pure operation of their bases.
static_assert(std::is_abstract_v<Font> && std::has_virtual_destructor_v<Font>);
static_assert(std::is_abstract_v<SkinServices> && std::has_virtual_destructor_v<SkinServices>);
static_assert(std::is_abstract_v<AbstractTextLayout>);
static_assert(std::is_abstract_v<HighlightTextLayout>);
// A new pure virtual function in Font fails to compile here until both classes override it.
static_assert(!std::is_abstract_v<GlyphFont> && !std::is_abstract_v<RunFont>);
static_assert(!std::is_abstract_v<TextLayout> && !std::is_abstract_v<TextBlock>);
static_assert(!std::is_abstract_v<HyphenatingTextLayout>);
static_assert(!std::is_abstract_v<EditTextLayout> && !std::is_abstract_v<SearchTextLayout>);
static_assert(!std::is_abstract_v<StyledLayoutEngine>);
static_assert(!std::is_copy_constructible_v<Font> && !std::is_copy_constructible_v<FontCache>);
static_assert(std::is_base_of_v<TextLayoutBase, CachedTextLayout>);
static_assert(std::is_base_of_v<TextLayoutEngine, StyledLayoutEngine>);

// Being empty and having length 0 are separate questions: {0, 'x'} is empty because its first unit
// is zero, yet its length is 2. Code that needs real text has to ask both.
TEST(TextTypes, RangeEmptinessAndLength) {
    const char16_t text[] = u"abc";
    const char16_t zero[] = {0, u'x', 0};
    struct Case {
        const char* name;
        TextRange range;
        bool empty;
        std::int32_t length;
    };
    // The "null begin" case has an end that is not null, so length must test the pointers before
    // it subtracts them.
    const Case cases[] = {
        {"default", TextRange(), true, 0},
        {"null begin", TextRange(nullptr, text + 3), true, 0},
        {"begin == end", TextRange(text, text), true, 0},
        {"zero first unit", TextRange(zero, zero + 2), true, 2},
        {"whole text", TextRange(text, text + 3), false, 3},
        {"one unit", TextRange(text + 2, text + 3), false, 1},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message; the EXPECT checks let the loop go on to the
        // remaining cases.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.range.isEmpty(), c.empty);
        EXPECT_EQ(c.range.length(), c.length);
    }
}

TEST(TextTypes, DefaultsMeanNothingYet) {
    // Layout mode leaves records of characters it never reached at -1.
    const CharBox box;
    EXPECT_EQ(box.left, -1);
    EXPECT_EQ(box.right, -1);
    EXPECT_EQ(box.advance, -1);
    const StyleRun run;
    // Both ends hold the largest 16-bit value, so a run that was never filled in cannot pass for
    // one that starts at character 0.
    EXPECT_EQ(run.start, 0xFFFF);
    EXPECT_EQ(run.end, 0xFFFF);
    const SpanColours colours;
    EXPECT_EQ(colours.fill, 0u);
    EXPECT_EQ(colours.frame, 0u);
    // The parentheses around the braced value keep its comma from splitting the macro's arguments;
    // the StyleRun checks below need them too.
    EXPECT_EQ(TextSize{}, (TextSize{0, 0}));
}

// The braces fill value, start and end in that order. Each unequal case changes just one of them,
// so an operator that forgets a field fails on that field's line.
TEST(TextTypes, StyleRunsEqualOnlyInPlaceAndValue) {
    const StyleRun base{7, 1, 4};
    EXPECT_TRUE(base == (StyleRun{7, 1, 4}));
    EXPECT_FALSE(base == (StyleRun{8, 1, 4}));
    EXPECT_FALSE(base == (StyleRun{7, 0, 4}));
    EXPECT_FALSE(base == (StyleRun{7, 1, 5}));
    // A pointer survives the round trip through the value.
    int anything = 0;
    // Braces reject a narrowing conversion, so this line also stops compiling if value becomes
    // narrower than uintptr_t.
    const StyleRun withPointer{reinterpret_cast<std::uintptr_t>(&anything), 0, 1};
    EXPECT_EQ(reinterpret_cast<int*>(withPointer.value), &anything);
}

TEST(TextTypes, StyleRunsSortByStartThenEndThenValue) {
    struct Case {
        StyleRun a, b;
        int expected;
    };
    // In the first case start 1 < 2 gives -1, although value 9 and end 4 are the larger ones. In
    // the third the starts are equal and end 3 < 4 decides, again against the value.
    const Case cases[] = {
        {{9, 1, 4}, {1, 2, 3}, -1},                              // start decides before end and value
        {{1, 2, 3}, {9, 1, 4}, 1},  {{9, 1, 3}, {1, 1, 4}, -1},  // then end
        {{1, 1, 4}, {2, 1, 4}, -1},                              // then value, so only equal runs compare 0
        {{5, 1, 4}, {5, 1, 4}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StyleRun::compare(c.a, c.b), c.expected) << c.a.start << "," << c.a.end;
    }
}

TEST(TextTypes, RangesOfStringsAndTerminatedTexts) {
    const os::String text(u"abc");
    const TextRange whole(text);
    // The range points into the string's own buffer and copies nothing, so the string must outlive
    // it.
    EXPECT_EQ(whole.begin, text.c_str());
    EXPECT_EQ(whole.length(), 3);
    const os::String empty;
    EXPECT_TRUE(TextRange(empty).isEmpty());

    // The escape ends at 'c', which is no octal digit, so the array holds a, b, 0, c, d and the
    // closing 0.
    const char16_t units[] = u"ab\0cd";
    const TextRange upToZero = TextRange::terminated(units);
    EXPECT_EQ(upToZero.begin, units);
    // The end is exclusive: it points at the zero unit in index 2, which is not part of the range.
    EXPECT_EQ(upToZero.end, units + 2);
    EXPECT_TRUE(TextRange::terminated(nullptr).isEmpty());

    struct Case {
        const char* name;
        TextRange a, b;
        bool inside;
    };
    // Both ends count: {1, 3} begins inside {0, 2} but ends past it, so it is not within. An empty
    // range lies within another, but not the other way round.
    const Case cases[] = {
        {"same", {units, units + 2}, {units, units + 2}, true},
        {"tail", {units + 1, units + 2}, {units, units + 2}, true},
        {"past the end", {units + 1, units + 3}, {units, units + 2}, false},
        {"before the start", {units, units + 1}, {units + 1, units + 2}, false},
        {"empty inside anything", {}, {units, units + 1}, true},
        {"nothing inside empty", {units, units + 1}, {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TextRange::within(c.a, c.b), c.inside) << c.name;
}

}  // namespace
}  // namespace graphics
