/*
 * Pins down the program's letter table, its lookups and the shaping built on them with literal
 * code values, so that a changed row, row order or joining rule fails a case. Two helpers send a
 * whole string through shaping unit by unit: shapeAll uses the table's own operation, which
 * answers '?' for a non-letter, and shapeCharAll the drawing step, which keeps it. The tests share
 * the table from program() and only read it, so they can run in any order.
 */
#include "graphics/text/ArabicLetters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace graphics {
namespace {

// Alef and Dal carry the non-joining flag, so a letter after them starts as if nothing stood
// before it. Be and Seen join on both sides.
constexpr char16_t kAlef = 0x0627;
constexpr char16_t kBe = 0x0628;
constexpr char16_t kSeen = 0x0633;
constexpr char16_t kDal = 0x062F;
// Lies inside the Arabic block but in no row of the table, so it counts as a non-letter and breaks
// joining.
constexpr char16_t kFathatan = 0x064B;

// Makes a failed comparison readable as codes, for example "FE91 FE90". A unit needs at most a
// space, four digits and the closing zero, six chars, so the buffer of eight never cuts one off.
std::string hex(const std::u16string& text) {
    std::string out;
    char buffer[8];
    for (char16_t c : text) {
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", unsigned(c));
        out += buffer;
    }
    return out;
}

// Every unit of the text through the table operation, the context being the whole text.
std::u16string shapeAll(const std::u16string& text) {
    const ArabicLetters& table = ArabicLetters::program();
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The last character is inclusive, hence size() - 1. An empty text would make that wrap
        // around, but then the loop body does not run.
        out += table.shape(text.data(), text.data() + text.size() - 1, text.data() + i);
    }
    return out;
}

std::u16string shapeCharAll(const std::u16string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += shapeChar(text.data(), text.data() + text.size() - 1, text.data() + i);
    }
    return out;
}

TEST(ArabicLetters, TableHoldsTheRowsInOrderWithTheirJoiningFlags) {
    const ArabicLetters& table = ArabicLetters::program();
    // Ends the test here on a wrong size, before the fixed indexes 5 and 41 are used on a shorter
    // table.
    ASSERT_EQ(table.size(), 42u);
    EXPECT_EQ(std::u16string(table.at(0).name), u"ABaKolah");
    EXPECT_EQ(table.at(0).code, 0x0622);
    EXPECT_EQ(std::u16string(table.at(5).name), u"Be");
    EXPECT_EQ(std::u16string(table.at(41).name), u"ArabicYe2");
    EXPECT_EQ(table.at(41).code, 0x0649);

    std::vector<char16_t> nonJoining;
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        const ArabicLetter& row = table.at(i);
        if (row.nonJoining) nonJoining.push_back(row.code);
        if (row.code == 0x0639) {
            EXPECT_EQ(row.alternate, 0xFECA) << "Ein";
        } else {
            EXPECT_EQ(row.alternate, row.code) << i;
        }
    }
    // Compared in table order, not code order: 0x0627 comes before 0x0623, and 0x0621 after
    // 0x0625. A new non-joining row has to be entered here at the place it has in the table.
    const std::vector<char16_t> expected = {0x0622, 0x0627, 0x0623, 0x0625, 0x0621, 0x062F, 0x0630,
                                            0x0631, 0x0632, 0x0698, 0x0648, 0x0624, 0x0629};
    EXPECT_EQ(nonJoining, expected);
}

TEST(ArabicLetters, IsLetterNeedsBothTheRangesAndATableCode) {
    struct Case {
        char16_t code;
        bool letter;
    };
    // Both ranges are probed at their first and last codes and one step outside. The codes inside
    // a range but in no row show that the range check alone does not make a letter.
    const Case cases[] = {
        {0x0620, false}, {0x0621, true},     {0x06CC, true},  {0x06CD, false}, {0xFB55, false},
        {0xFB56, true},  {0xFEF4, true},     {0xFEF5, false}, {0xFECA, true},  // Ein's alternate code
        {0x0640, false}, {kFathatan, false},                                   // inside the block, in no row
        {0xFB5A, false},  // inside the forms range, in no row
        {u'A', false},   {0x0000, false},    {0xFFFF, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArabicLetters::program().isLetter(c.code), c.letter) << std::hex << unsigned(c.code);
    }
}

TEST(ArabicLetters, FindReturnsTheFirstRowHoldingTheCode) {
    struct Case {
        char16_t code;
        const char16_t* name;  // null: no row
    };
    // Row order decides the shared codes. If ArabicKaf moved ahead of kaf, 0xFEDA would give the
    // other row, while 0x0643 finds ArabicKaf because no earlier row holds it.
    const Case cases[] =
        {
            {0x0628, u"Be"},  {0xFE92, u"Be"},       {0xFECA, u"Ein"},
            {0xFEDA, u"kaf"},  // shared with ArabicKaf, which comes later
            {0xFEF3, u"Ye"},   // shared with ArabicYe and ArabicYe2
            {0xFEF0, u"Ye"},  {0xFEF2, u"ArabicYe"}, {0x0643, u"ArabicKaf"},
            {0x0641, u"Fe"},  {u'?', nullptr},       {0x0660, nullptr},
        };
    for (const Case& c : cases) {
        const ArabicLetter* row = ArabicLetters::program().find(c.code);
        if (c.name == nullptr) {
            EXPECT_EQ(row, nullptr) << std::hex << unsigned(c.code);
        } else {
            // Has to be an ASSERT: it leaves the test on null, before row->name is read. The names
            // are compared as strings because comparing the pointers would compare addresses.
            ASSERT_NE(row, nullptr) << std::hex << unsigned(c.code);
            EXPECT_EQ(std::u16string(row->name), c.name) << std::hex << unsigned(c.code);
        }
    }
}

TEST(ArabicLetters, ShapeChoosesTheFormByTheNeighbours) {
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string forms;
    };
    // Two questions pick the form: is the unit before a letter that joins onward, and is the unit
    // after a letter. In three Be the first has only a next one (initial 0xFE91), the middle has
    // both (medial 0xFE92) and the last only a previous one (final 0xFE90). After Alef the first
    // answer is no, so a Be before Seen is initial again.
    const Case cases[] = {
        {"one Be between spaces", {u' ', kBe, u' '}, {u'?', 0xFE8F, u'?'}},
        {"two Be", {kBe, kBe}, {0xFE91, 0xFE90}},
        {"three Be", {kBe, kBe, kBe}, {0xFE91, 0xFE92, 0xFE90}},
        {"Be after Alef, before a letter", {kAlef, kBe, kSeen}, {0xFE8D, 0xFE91, 0xFEB2}},
        {"Be after Alef at the word end", {kAlef, kBe}, {0xFE8D, 0xFE8F}},
        {"Alef after Be", {kBe, kAlef}, {0xFE91, 0xFE8E}},
        {"Alef before Be", {kAlef, kBe}, {0xFE8D, 0xFE8F}},
        // Alef's own flag plays no part: between two letters it takes its medial code.
        {"Alef between Be", {kBe, kAlef, kBe}, {0xFE91, 0xFE8E, 0xFE8F}},
        {"Dal after Seen and before Be", {kSeen, kDal, kBe}, {0xFEB3, 0xFEAA, 0xFE8F}},
        // A Hamze after a joining letter still counts as a next letter.
        {"Be then Hamze", {kBe, 0x0621}, {0xFE91, 0xFE80}},
        {"TehMarbuta at word start", {0x0629, kBe}, {0xFE94, 0xFE8F}},
        {"a digit breaks the word", {kBe, 0x0661, kBe}, {0xFE8F, u'?', 0xFE8F}},
        // Presentation forms are letters of the table and take the form their neighbours ask for.
        {"an initial form alone", {0xFE91}, {0xFE8F}},
        {"initial forms in a row", {0xFE91, 0xFE91, 0xFE91}, {0xFE91, 0xFE92, 0xFE90}},
        {"a final form after Alef", {kAlef, 0xFE90}, {0xFE8D, 0xFE8F}},
        {"Ein's alternate code is shaped as Ein", {kBe, 0xFECA, kBe}, {0xFE91, 0xFECC, 0xFE90}},
        {"Farsi yeh", {kBe, 0x06CC}, {0xFE91, 0xFEF0}},
        {"keheh in a word", {kBe, 0x06A9, kBe}, {0xFE91, 0xFEDC, 0xFE90}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(shapeAll(c.text)), hex(c.forms)) << c.what;
    }
}

TEST(ArabicLetters, ShapeLooksNoFurtherThanTheContext) {
    // The middle Be has joining letters on both sides in memory, so a lookup that ignored the
    // bounds would answer 0xFE92 in all the cases. The other forms come only from the context
    // being cut.
    const std::u16string text = {kBe, kBe, kBe};
    const ArabicLetters& table = ArabicLetters::program();
    const char16_t* p = text.data();
    struct Case {
        int start;
        int last;
        int character;
        char16_t form;
    };
    const Case cases[] = {
        {1, 1, 1, 0xFE8F},                     // the middle Be alone
        {1, 2, 1, 0xFE91},                     // the context starts at it
        {0, 1, 1, 0xFE90},                     // the context ends at it (the last character is inclusive)
        {0, 2, 1, 0xFE92}, {0, 0, 1, 0xFE90},  // a context ending before the character hides the next one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.shape(p + c.start, p + c.last, p + c.character), c.form)
            << c.start << ".." << c.last << " at " << c.character;
    }
}

// The table operation turns every non-letter into '?'; the shaping step leaves
// non-letters alone, so harakat, digits, marks and tatweel come through.
TEST(ArabicLetters, ShapingStepLeavesNonLettersUnchanged) {
    struct Case {
        char16_t code;
        bool shaped;  // isArabicShaped
    };
    // Being shaped in this sense does not mean having a contextual form: 0x064B and 0x0640 are in
    // no row and still give true. The codes 0x065F and 0x066A enclose the digits, the first an
    // ordinary code of the block, the second one of the marks.
    const Case cases[] = {
        {kFathatan, true}, {0x0640, true},  {0x0600, true},  {0x077F, true},
        {0x0670, false},   {0x060C, false}, {0x061F, false}, {0x06E9, false},
        {0x0660, false},   {0x0669, false}, {0x065F, true},  {0x066A, false},
        {0x0780, false},   {u'a', false},   {0xFE91, true},  {0xFEF5, false},
    };
    for (const Case& c : cases) {
        // The same pointer serves as start, last and character, so the context is this one unit
        // and no terminator is needed.
        const char16_t one[] = {c.code};
        SCOPED_TRACE(std::to_string(unsigned(c.code)));
        EXPECT_EQ(isArabicShaped(c.code), c.shaped);
        // Letters are left out because they do change: 0xFE91 alone would come back as the
        // isolated 0xFE8F.
        if (!ArabicLetters::program().isLetter(c.code)) {
            EXPECT_EQ(shapeChar(one, one, one), c.code);
            EXPECT_EQ(ArabicLetters::program().shape(one, one, one), u'?');
        }
    }
    // A voweled word: the marks stay and, not being letters, break the joining.
    const std::u16string word = {kBe, kFathatan, kBe, u' ', 0x0661, kSeen, kBe};
    // The first Be is isolated because its neighbour is the mark, not the Be behind it. Seen
    // follows a digit and so starts a new word as initial 0xFEB3, with Be final after it.
    EXPECT_EQ(hex(shapeCharAll(word)), hex({0xFE8F, kFathatan, 0xFE8F, u' ', 0x0661, 0xFEB3, 0xFE90}));
    // The letters get the same forms as above; only the four units that are no letters differ,
    // being replaced by '?'.
    EXPECT_EQ(hex(shapeAll(word)), hex({0xFE8F, u'?', 0xFE8F, u'?', u'?', 0xFEB3, 0xFE90}));
}

TEST(ArabicLetters, NonJoiningMarksAreTheSixteen) {
    const std::vector<char16_t> marks = {0x060B, 0x060C, 0x061B, 0x061E, 0x061F, 0x066A, 0x066B, 0x066C,
                                         0x066D, 0x0670, 0x06D4, 0x06DD, 0x06DE, 0x06E5, 0x06E6, 0x06E9};
    std::vector<char16_t> found;
    // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would not end. Codes are met in rising order, so the expected list must stay
    // sorted.
    for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
        const auto code = static_cast<char16_t>(c);
        if (ArabicLetters::isNonJoiningMark(code)) found.push_back(code);
    }
    EXPECT_EQ(found, marks);
}

TEST(ArabicLetters, MirrorBracketExchangesPairs) {
    // Angle brackets are in the text to show that they are not exchanged. The hex escape stands
    // last because it would take in any hex digit written after it.
    const std::u16string in = u"()[]{}<>a\x0628";
    const std::u16string expected = u")(][}{<>a\x0628";
    std::u16string out;
    for (char16_t c : in) out += mirrorBracket(c);
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace graphics
