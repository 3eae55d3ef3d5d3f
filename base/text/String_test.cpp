/*
 * Pins down the behaviour of String: length, capacity, text and reported failures are checked
 * after each kind of call. Capacity is checked as closely as text, because the rules differ by
 * call: appending a run of text sizes the buffer exactly, appending single characters grows it by
 * a factor, and formatting starts from a minimum size. Null, empty, past-the-end and
 * self-referring input recur throughout, since those are the cases that a change to the buffer
 * handling breaks first. The tests share no state apart from two small helpers, so they can run in
 * any order.
 */
#include "base/text/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "base/collections/Vector.h"
#include "base/memory/Memory.h"
#include "base/testing/Printers.h"
#include "base/testing/RefusingHeap.h"

namespace os {
namespace {

// Takes length() units instead of stopping at the first zero, so a wrong length or an embedded
// zero unit shows up in the comparison.
std::u16string str(const String& s) { return std::u16string(s.c_str(), s.length()); }

// A string whose buffer exists but holds no text.
String allocatedEmpty() {
    String s(u"xyz");
    // Shrinking to 0 leaves the three-unit buffer in place; assigning an empty text would free it.
    s.resize(0, u' ');
    // The buffer survives the return because the string is moved or built in place. A copy would
    // be sized to length 0 and have no buffer.
    return s;
}

// --- Empty strings ---------------------------------------------------------

TEST(StringEmpty, NullAndZeroLengthBuffersBehaveAlike) {
    const String null;
    String zero = allocatedEmpty();
    // Without a buffer here, the loop below would test the same state twice.
    ASSERT_GT(zero.capacity(), 0u) << "resize to 0 keeps the buffer";

    // The cast gives both list elements the type const String*, which the braced list needs to
    // deduce its element type.
    for (const String* s : {&null, static_cast<const String*>(&zero)}) {
        EXPECT_EQ(s->length(), 0u);
        EXPECT_TRUE(s->isEmpty());
        ASSERT_NE(s->c_str(), nullptr);
        EXPECT_EQ(s->c_str()[0], 0);
        EXPECT_EQ(s->hash(), 0u);
        EXPECT_EQ(s->find(u'a'), -1);
        EXPECT_EQ(s->findString(u"a"), -1);
        EXPECT_TRUE(s->startsWith(String()));
        EXPECT_FALSE(s->startsWith(u"a"));
        EXPECT_EQ(String::compare(*s, u"a"), -1);
        EXPECT_EQ(String::compare(String(u"a"), *s), 1);
        // An empty side gives a plain -1, not the unit difference of -97 that two non-empty texts
        // would lead one to expect.
        EXPECT_EQ(String::compareLocale(*s, u"a"), -1);
        EXPECT_TRUE(*s == u"");
        EXPECT_TRUE(*s == nullptr);
        // Index 0 is already past the end of an empty string, yet charAt still returns a pointer
        // that can be read, to a zero unit.
        EXPECT_EQ(*s->charAt(0), 0);
    }
    EXPECT_TRUE(null == zero);
    EXPECT_EQ(String::compare(null, zero), 0);
    EXPECT_EQ(String::compareLocale(null, zero), 0);
    EXPECT_FALSE(null < zero);
    EXPECT_TRUE(String::emptyString().isEmpty());
}

TEST(StringEmpty, ConstructionFromNothingAllocatesNothing) {
    EXPECT_EQ(String(nullptr).capacity(), 0u);
    // The count decides, not the text: a count of 0 takes nothing from a non-null pointer and so
    // needs no buffer.
    EXPECT_EQ(String(u"abc", 0).capacity(), 0u);
    EXPECT_EQ(String(u"").capacity(), 0u);
    const String zero = allocatedEmpty();
    // The source has capacity 3 but length 0, and a copy follows the length.
    EXPECT_EQ(String(zero).capacity(), 0u);
}

// --- Capacity --------------------------------------------------------------

TEST(StringCapacity, BuffersAreExactlyTheRequestedSize) {
    String s(u"hello");
    EXPECT_EQ(s.capacity(), 5u);
    // Appending a run of text asks for exactly 5 + 1 = 6 units, unlike appendChar, which leaves
    // room for more.
    s.appendChars(u"!", 1);
    EXPECT_EQ(s.capacity(), 6u) << "no growth factor";
    EXPECT_EQ(str(s), u"hello!");

    s.reserve(20);
    EXPECT_EQ(s.capacity(), 20u);
    EXPECT_EQ(str(s), u"hello!");
    s.reserve(4);
    EXPECT_EQ(s.capacity(), 20u) << "never shrinks";

    const String copy(s);
    EXPECT_EQ(copy.capacity(), 6u) << "a copy is sized to the source's length";
    String assigned;
    assigned = s;
    EXPECT_EQ(assigned.capacity(), 6u);

    EXPECT_EQ(String(u"ab").concat(u"cde").capacity(), 5u);
    EXPECT_EQ(String(u"hello").substr(1, 2).capacity(), 2u);
    // Five units lose three and gain one, so the result is allocated at 5 - 3 + 1 = 3.
    EXPECT_EQ(String(u"hello").replace(1, 3, u"X").capacity(), 3u);
}

// Text built one character at a time (a line being read, a value being
// unescaped) must not copy everything so far for each character: the buffer
// grows by a factor, so a million characters take a few dozen buffers.
TEST(StringCapacity, AppendingCharactersOneByOneGrowsTheBufferByAFactor) {
    String s;
    std::uint32_t buffers = 0;
    std::uint32_t capacity = 0;
    for (std::uint32_t i = 0; i < 1000000; ++i) {
        s.appendChar(static_cast<char16_t>(u'a' + i % 26));
        // A changed capacity stands for one new buffer, so this counts the reallocations.
        if (s.capacity() != capacity) {
            capacity = s.capacity();
            ++buffers;
        }
    }
    EXPECT_EQ(s.length(), 1000000u);
    // 999999 % 26 is 13, so the last unit is 'n'. Reading it shows that the text came through the
    // last reallocation.
    EXPECT_EQ(*s.charAt(999999), u'a' + 999999 % 26);
    // The bound leaves the exact factor open: doubling needs about 20 buffers and a factor of 1.5
    // about 35, while growing by one unit at a time would need a million.
    EXPECT_LT(buffers, 64u);
    // A copy is still sized to its text.
    EXPECT_EQ(String(s).capacity(), 1000000u);
    // One character into an empty string takes no more than it needs.
    String one;
    one.appendChar(u'x');
    EXPECT_EQ(one.capacity(), 1u);
}

TEST(StringCapacity, AssignOfEmptyFreesWhileResizeKeeps) {
    String s(u"text");
    s.assign(u"", 0);
    EXPECT_EQ(s.capacity(), 0u);

    s = String(u"text");
    s.resize(0, u'x');
    EXPECT_EQ(s.capacity(), 4u);
    EXPECT_TRUE(s.isEmpty());

    // A request below the capacity changes nothing, and a larger one grows to exactly that size.
    s.reserveIfNeeded(2);
    EXPECT_EQ(s.capacity(), 4u);
    s.reserveIfNeeded(9);
    EXPECT_EQ(s.capacity(), 9u);
    // Zero is a case of its own: it frees the buffer of this empty string, although 9 units would
    // have been enough for the request.
    s.reserveIfNeeded(0);
    EXPECT_EQ(s.capacity(), 0u);

    String n;
    n.reserve(0);
    EXPECT_EQ(n.capacity(), 0u);
    // Called without an argument on a string that has no buffer, reserve allocates nothing either.
    n.reserve();
    EXPECT_EQ(n.capacity(), 0u);
}

TEST(StringCapacity, AFailedGrowthKeepsTheText) {
    // On a thread that throws when memory runs out, a string whose new buffer
    // cannot be had keeps its old one (nothing is lost or leaked).
    String s(u"abc");
    {
        // Both guards last until the end of this block, so the checks after it run with the heap
        // working normally again.
        os::testing::RefusingHeap heap;
        ThrowOnOutOfMemory throwing;
        heap.refuseAll(true);
        EXPECT_THROW(s.reserve(100), std::bad_alloc);
        // 3 + 4 = 7 units do not fit the capacity of 3, so this append has to ask for a new
        // buffer. The old one may be given up only once the new one is there.
        EXPECT_THROW(s.appendChars(u"defg"), std::bad_alloc);
    }
    EXPECT_EQ(str(s), u"abc");
    EXPECT_EQ(s.capacity(), 3u);
}

TEST(StringCapacity, ResizeFillsFromTheOldLength) {
    String s(u"abc");
    s.reserve(10);
    // Only units 3 to 7 are filled. The length becomes 8 and the terminator goes to index 8, all
    // within the reserved 10, so no reallocation takes place.
    s.resize(8, u' ');
    EXPECT_EQ(s.capacity(), 10u);
    EXPECT_EQ(str(s), u"abc     ");
    EXPECT_EQ(s.c_str()[8], 0);
    // When the length shrinks, the fill character is not used.
    s.resize(2, u'-');
    EXPECT_EQ(str(s), u"ab");

    String grown;
    // With no buffer to start from, the fill begins at unit 0 and the allocation is exactly the
    // new length.
    grown.resize(3, u'z');
    EXPECT_EQ(str(grown), u"zzz");
    EXPECT_EQ(grown.capacity(), 3u);

    // A wrapped count (npos) leaves the string alone instead of filling far
    // past its buffer.
    grown.resize(String::npos, u'!');
    EXPECT_EQ(str(grown), u"zzz");
}

TEST(StringCapacity, SetLengthMeasuresWithinTheBuffer) {
    String s;
    s.setLength(5);  // no buffer: nothing
    EXPECT_EQ(s.capacity(), 0u);

    s.reserve(4);
    // The range is judged by length, not capacity: four units are reserved, but with length 0
    // index 0 is outside. Text therefore cannot be written through charAt into reserved space,
    // which is what StringBuffer is for.
    char16_t* p = s.charAt(0);
    EXPECT_EQ(*p, 0) << "out of range gives the static zero";
    {
        // The length is settled when the StringBuffer goes out of scope, so the string must not be
        // read before the block ends. Of the four units written here, measuring stops at the zero
        // in index 2 and gives length 2.
        StringBuffer buffer(s, 4);
        std::memcpy(buffer.data(), u"ab\0d", 4 * sizeof(char16_t));
    }
    EXPECT_EQ(str(s), u"ab");

    {
        // A writer that fills every unit leaves no terminator: the
        // measurement stops at the capacity.
        StringBuffer buffer(s, 4);
        std::memcpy(buffer.data(), u"wxyz", 4 * sizeof(char16_t));
    }
    EXPECT_EQ(str(s), u"wxyz");

    {
        // The third argument fixes the length instead of measuring it: six units are written but
        // only three count as text. Asking for 6 also grows the buffer from 4.
        StringBuffer buffer(s, 6, 3);
        std::memcpy(buffer.data(), u"123456", 6 * sizeof(char16_t));
    }
    EXPECT_EQ(s.capacity(), 6u);
    EXPECT_EQ(str(s), u"123");
}

// --- Construction and assignment -------------------------------------------

TEST(StringConstruction, ExplicitCountKeepsZeroUnitsMeasuredCountStops) {
    const char16_t text[] = u"ab\0cd";
    // The array holds six units, the last being the literal's own terminator. A count of 5 takes
    // the zero at index 2 and the two letters behind it.
    const String counted(text, 5);
    EXPECT_EQ(counted.length(), 5u);
    EXPECT_EQ(counted.c_str()[3], u'c');
    EXPECT_EQ(String(text).length(), 2u);

    // Terminated forms stop at the zero unit.
    const StringPair byText(counted.c_str(), u"x");
    EXPECT_EQ(str(byText.first), u"ab");
    // Built from String objects, the pair keeps all five units. Built from the bare pointer above,
    // it could only measure up to the first zero.
    const StringPair byCopy(counted, String(u"x"));
    EXPECT_EQ(byCopy.first.length(), 5u);
    EXPECT_EQ(str(byCopy.second), u"x");

    EXPECT_EQ(str(String::fromChar(u'Q')), u"Q");
    EXPECT_EQ(String::fromChar(u'Q').capacity(), 1u);
}

TEST(StringConstruction, AssignmentCopiesAndSwapExchanges) {
    String a(u"first"), b(u"second");
    const String& same = a;
    // Assigning a string to itself must keep the text; freeing the old buffer before copying would
    // destroy the source.
    a = same;
    EXPECT_EQ(str(a), u"first");
    a = b;
    EXPECT_EQ(str(a), u"second");
    EXPECT_NE(a.c_str(), b.c_str()) << "deep copy";
    a = String();
    EXPECT_EQ(a.capacity(), 0u);

    String c(u"c"), d(u"dd");
    // Remembering the pointer proves that swap exchanges the buffers themselves and does not copy
    // the text.
    const char16_t* cBuffer = c.c_str();
    c.swap(d);
    EXPECT_EQ(str(c), u"dd");
    EXPECT_EQ(d.c_str(), cBuffer);

    String moved(std::move(d));
    EXPECT_EQ(str(moved), u"c");
    // A moved-from string is guaranteed to be empty here, which is more than the valid but
    // unspecified state of the standard library's types.
    EXPECT_TRUE(d.isEmpty());

    // Assigning part of the string's own text.
    String self(u"abcdef");
    // Source and target overlap: units 2 to 4 end up at 0 to 2. The old text must not be freed or
    // overwritten before it has been read.
    self.assign(self.c_str() + 2, 3);
    EXPECT_EQ(str(self), u"cde");
}

TEST(StringAccess, CopyToTruncatesAndTerminates) {
    // The buffer starts without any zero, so a missing terminator cannot go unnoticed.
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    // The size includes the terminator: of 4 units, 3 go to text and 1 to the zero, which cuts
    // "hello" to "hel".
    String(u"hello").copyTo(buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"hel");
    String().copyTo(buffer, 4);
    EXPECT_EQ(buffer[0], 0);
    String(u"hi").copyTo(buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"hi");
}

// --- Appending ---------------------------------------------------------------

TEST(StringAppend, AppendingToItselfDoublesTheText) {
    String s(u"abc");
    // The six units do not fit the capacity of 3, so the buffer is replaced while it is also the
    // source. The old one must live until its text has been copied.
    s.append(s);
    EXPECT_EQ(str(s), u"abcabc");
    EXPECT_EQ(s.capacity(), 6u);

    s.reserve(20);
    // 6 + 6 = 12 units fit into 20. The source length has to be the one from before the append, as
    // the text grows over its own terminator.
    s.append(s);  // no reallocation this time
    EXPECT_EQ(str(s), u"abcabcabcabc");

    // Characters taken from the string's own buffer while it must grow.
    String t(u"xyz");
    // The pointer refers to "yz" inside the buffer that 3 + 2 = 5 units force to be replaced, so
    // it would dangle if the old buffer were freed first.
    t.appendChars(t.c_str() + 1);
    EXPECT_EQ(str(t), u"xyzyz");

    String empty;
    empty.append(empty);
    EXPECT_EQ(empty.capacity(), 0u);
    empty.appendChars(u"abc", 0);
    empty.appendChars(nullptr);
    EXPECT_EQ(empty.capacity(), 0u);
    empty.appendChars(u"abc", 2);
    EXPECT_EQ(str(empty), u"ab");
}

TEST(StringAppend, ConcatenationReturnsNewStrings) {
    const String a(u"ab");
    EXPECT_EQ(str(a + String(u"cd")), u"abcd");
    EXPECT_EQ(str(a + String()), u"ab");
    EXPECT_EQ(str(String() + a), u"ab");
    EXPECT_EQ(str(a.concatChar(u'!')), u"ab!");
    EXPECT_EQ(str(String().concatChar(u'!')), u"!");
    EXPECT_EQ(str(a), u"ab");
}

// --- Search --------------------------------------------------------------------

TEST(StringSearch, CharacterAndSetSearches) {
    // The units are h 0, e 1, l 2 and 3, o 4. Forward searches start at the given index; backward
    // ones go down from it, and an index beyond the text starts at the last unit. An empty set
    // yields -1 even from findFirstNotOf, although no unit is in it.
    const String s(u"hello");
    struct Case {
        const char* what;
        int got;
        int expected;
    } cases[] = {
        {"find l", s.find(u'l'), 2},
        {"find l from 3", s.find(u'l', 3), 3},
        {"find from past the end", s.find(u'h', 7), -1},
        {"find missing", s.find(u'z'), -1},
        {"findLast from -1", s.findLast(u'l'), 3},
        {"findLast from 2", s.findLast(u'l', 2), 2},
        {"findLast from 1", s.findLast(u'l', 1), -1},
        {"findLast from past the end", s.findLast(u'o', 99), 4},
        {"findAnyOf", s.findAnyOf(u"ol"), 2},
        {"findAnyOf from", s.findAnyOf(u"ol", 4), 4},
        {"findAnyOf empty set", s.findAnyOf(String()), -1},
        {"findFirstNotOf", s.findFirstNotOf(u"eh"), 2},
        {"findFirstNotOf all in set", s.findFirstNotOf(u"helo"), -1},
        {"findFirstNotOf empty set", s.findFirstNotOf(String()), -1},
        {"findLastAnyOf", s.findLastAnyOf(u"hl"), 3},
        {"findLastAnyOf from 1", s.findLastAnyOf(u"hl", 1), 0},
        {"findLastAnyOf empty set", s.findLastAnyOf(String()), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(StringSearch, TextSearches) {
    // "ab" lies at 0 and 2, "ba" at 1. For findStringLast the index bounds the last unit of a
    // match, not its first: from 2, the match at 2 would end at 3 and is refused, so the answer is
    // 0.
    const String abab(u"abab");
    struct Case {
        const char* what;
        int got;
        int expected;
    } cases[] = {
        {"findString", abab.findString(u"ba"), 1},
        {"findString from", abab.findString(u"ab", 1), 2},
        {"findString too few left", abab.findString(u"ab", 3), -1},
        {"findString longer than text", abab.findString(u"ababa"), -1},
        {"findString whole", abab.findString(u"abab"), 0},
        {"findString empty text", abab.findString(String()), -1},
        {"findStringLast", abab.findStringLast(u"ab"), 2},
        {"findStringLast must end by from", abab.findStringLast(u"ab", 2), 0},
        {"findStringLast ending at from", abab.findStringLast(u"ab", 3), 2},
        {"findStringLast before any", abab.findStringLast(u"ab", 0), -1},
        {"findStringLast missing", abab.findStringLast(u"bb"), -1},
        {"findStringLast empty", String().findStringLast(u"a"), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    const String s(u"prefix.ext");
    EXPECT_TRUE(s.startsWith(u"pre"));
    // An empty prefix or suffix matches, whereas findString reports -1 for an empty text.
    EXPECT_TRUE(s.startsWith(String()));
    EXPECT_TRUE(s.startsWith(s));
    EXPECT_FALSE(s.startsWith(u"prefix.ext!"));
    EXPECT_FALSE(s.startsWith(u"Pre"));
    EXPECT_TRUE(s.endsWith(u".ext"));
    EXPECT_TRUE(s.endsWith(String()));
    EXPECT_FALSE(s.endsWith(u"ext2"));
    EXPECT_FALSE(String().endsWith(u"x"));
    EXPECT_TRUE(String().endsWith(String()));
}

// --- Comparison ----------------------------------------------------------------

TEST(StringCompare, OrderAndRanges) {
    const String a(u"apple"), b(u"apricot");
    EXPECT_EQ(String::compare(a, b), -1);
    EXPECT_EQ(String::compare(b, a), 1);
    EXPECT_EQ(String::compare(a, String(u"apple")), 0);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(b >= a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a.less(b));
    EXPECT_TRUE(a.equals(String(u"apple")));
    EXPECT_TRUE(a.notEquals(b));
    // Units are unsigned: U+FFFF sorts after 'z'.
    EXPECT_TRUE(String(u"z") < String(u"\uffff"));
    // A proper prefix sorts first.
    EXPECT_TRUE(String(u"ab") < String(u"abc"));

    // Both texts from index, over count units.
    EXPECT_EQ(a.compareRange(b, 0, 2), 0);
    // The first two units, "ap", are equal; the third compares 'p' with 'r' and decides.
    EXPECT_LT(a.compareRange(b, 0, 3), 0);
    EXPECT_EQ(String(u"xxcd").compareRange(String(u"yycd"), 2), 0);
    // The index lies beyond both texts, so nothing is left on either side and they count as equal.
    EXPECT_EQ(String(u"xxcd").compareRange(String(u"yy"), 9), 0);
    EXPECT_EQ(a.compareRangeChars(u"apple"), 0);
    // A null pointer is treated as an empty text, so it sorts before "apple" and equals an empty
    // string.
    EXPECT_GT(a.compareRangeChars(nullptr), 0);
    EXPECT_GT(a.compareRangeChars(u""), 0);
    EXPECT_EQ(a.compareRangeChars(a.c_str()), 0);
    EXPECT_EQ(String().compareRangeChars(nullptr), 0);
    EXPECT_TRUE(u"apple" == a);
    EXPECT_TRUE(a != u"Apple");

    EXPECT_EQ(a.compareRangeNoCase(String(u"APPLE")), 0);
    EXPECT_LT(a.compareRangeNoCase(String(u"APRICOT")), 0);
    EXPECT_EQ(String(u"\u00c4BC").compareRangeNoCase(String(u"\u00e4bc")), 0);
}

TEST(StringCompare, LocaleComparisonGivesTheDifference) {
    // Case is folded before the units are subtracted: 'a' - 'b' is -1. By raw value 'a' (97) would
    // come after 'B' (66).
    EXPECT_EQ(String::compareLocale(u"a", u"B"), -1);
    EXPECT_EQ(String::compareLocale(u"Zeta", u"zeta"), 0);
    // The result is the raw difference, here -2, so callers must test its sign and not compare it
    // with -1 or 1.
    EXPECT_EQ(String::compareLocale(u"ab", u"ad"), u'b' - u'd');
    // The shorter one's terminator takes part.
    EXPECT_EQ(String::compareLocale(u"abc", u"AB"), u'c');
    EXPECT_EQ(String::compareLocale(u"AB", u"abc"), -u'c');
    EXPECT_EQ(String::compareLocale(u"\u00c9t\u00e9", u"\u00e9T\u00c9"), 0);
    // Against an empty string the result is 1, not the 120 of 'x'; here the difference rule does
    // not apply.
    EXPECT_EQ(String::compareLocale(u"x", String()), 1);
}

// --- Editing --------------------------------------------------------------------

TEST(StringEdit, SubstrInsertReplace) {
    // Each edit returns a new string, so one constant source serves all rows and is checked
    // unchanged at the end. Index 5, the length, is still a valid place to insert or replace;
    // index 6 returns the text as it was. A replace count of 0 does nothing at all, so it cannot
    // be used to insert.
    const String hello(u"hello");
    struct Case {
        const char* what;
        // The row owns its result, which keeps the text alive until the loop below reads it.
        String got;
        const char16_t* expected;
    } cases[] = {
        {"substr to the end", hello.substr(2), u"llo"},
        {"substr count", hello.substr(1, 3), u"ell"},
        {"substr count past the end", hello.substr(3, 50), u"lo"},
        {"substr past the end", hello.substr(9), u""},
        {"substr at the length", hello.substr(5), u""},
        {"substr count 0", hello.substr(1, 0), u""},
        {"substr whole", hello.substr(0), u"hello"},
        {"insert at the end", hello.insert(5, u"!"), u"hello!"},
        {"insert at the start", hello.insert(0, u">"), u">hello"},
        {"insert inside", hello.insert(2, u"--"), u"he--llo"},
        {"insert past the end", hello.insert(6, u"!"), u"hello"},
        {"insert empty", hello.insert(1, String()), u"hello"},
        {"insert into empty", String().insert(0, u"x"), u"x"},
        {"replace count 0", hello.replace(1, 0, u"X"), u"hello"},
        {"replace", hello.replace(1, 3, u"X"), u"hXo"},
        {"replace to the end", hello.replace(2, String::npos, u"y!"), u"hey!"},
        {"replace by nothing", hello.replace(0, 4, String()), u"o"},
        {"replace everything by nothing", hello.replace(0, 5, String()), u""},
        {"replace at the length", hello.replace(5, 1, u"!"), u"hello!"},
        {"replace past the end", hello.replace(6, 1, u"!"), u"hello"},
    };
    for (const Case& c : cases) EXPECT_EQ(str(c.got), c.expected) << c.what;
    EXPECT_EQ(str(hello), u"hello");
}

TEST(StringEdit, TrimRemovesSpaceAndControlsOnly) {
    struct Case {
        // Units up to 32 are removed at the ends, so U+007F and the no-break space U+00A0 stay.
        // Spaces between letters are kept as well.
        const char16_t* in;
        const char16_t* trimmed;
        const char16_t* right;
    } cases[] = {
        {u"\t a b \n", u"a b", u"\t a b"},
        {u" ", u"", u""},
        {u"\x01\x1f x\x7f", u"x\x7f", u"\x01\x1f x\x7f"},
        {u"\u00a0x\u00a0", u"\u00a0x\u00a0", u"\u00a0x\u00a0"},
        {u"abc", u"abc", u"abc"},
        {u"", u"", u""},
        {u"a ", u"a", u"a"},
        {u" a", u"a", u" a"},
    };
    for (const Case& c : cases) {
        const String s(c.in);
        EXPECT_EQ(str(s.trim()), c.trimmed);
        EXPECT_EQ(str(s.trimRight()), c.right);
    }
    // Zero units inside the length are trimmed too (they are <= 32).
    EXPECT_EQ(str(String(u"\0a\0", 3).trim()), u"a");
}

TEST(StringEdit, SplitKeepsEmptyPiecesAndAppends) {
    Vector<String> out;
    out.pushBack(String(u"kept"));
    // Each unit of the separator text separates on its own. Three separators give four pieces, one
    // of them empty, and these follow the element already in the vector, which makes five.
    String(u"a,,b;c").split(u",;", out);
    // Stops the test on a wrong count, before the lines below index past the end.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(str(out[0]), u"kept");
    EXPECT_EQ(str(out[1]), u"a");
    EXPECT_EQ(str(out[2]), u"");
    EXPECT_EQ(str(out[3]), u"b");
    EXPECT_EQ(str(out[4]), u"c");

    Vector<String> edges;
    String(u",x,").split(u",", edges);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_TRUE(edges[0].isEmpty());
    EXPECT_EQ(str(edges[1]), u"x");
    EXPECT_TRUE(edges[2].isEmpty());

    Vector<String> empty;
    // The number of pieces is the number of separators found plus one, so even an empty text adds
    // one empty piece.
    String().split(u",", empty);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].isEmpty());

    Vector<String> noSeparators;
    String(u"a,b").split(String(), noSeparators);
    ASSERT_EQ(noSeparators.size(), 1u);
    EXPECT_EQ(str(noSeparators[0]), u"a,b");
}

TEST(StringEdit, LowerCaseUsesTheProgramsMapping) {
    String s(u"Hello \u00c4\u03a3\u0130 42");
    const String lower = s.lowerCopy();
    EXPECT_EQ(str(s), u"Hello \u00c4\u03a3\u0130 42");
    s.toLower();
    EXPECT_EQ(str(s), str(lower));
    EXPECT_EQ(s.c_str()[0], u'h');
    EXPECT_EQ(s.c_str()[6], u'\u00e4');
    EXPECT_EQ(s.c_str()[7], u'\u03c3');
    // The mapping works unit for unit: U+0130 at index 8 still takes one unit, so the space stays
    // at index 9.
    EXPECT_EQ(str(s.substr(9)), u" 42");
    String none;
    none.toLower();
    EXPECT_TRUE(none.isEmpty());
}

TEST(StringEdit, UpperCaseUsesTheProgramsMapping) {
    String s(u"maps\\\u00e4\u03c3.ym7");
    const String upper = s.upperCopy();
    EXPECT_EQ(str(s), u"maps\\\u00e4\u03c3.ym7");
    s.toUpper();
    EXPECT_EQ(str(s), str(upper));
    EXPECT_EQ(str(s), u"MAPS\\\u00c4\u03a3.YM7");
    String none;
    none.toUpper();
    EXPECT_TRUE(none.isEmpty());
}

// --- Hashing -------------------------------------------------------------------

TEST(StringHash, PolynomialOverTheUnits) {
    EXPECT_EQ(String(u"a").hash(), 97u);
    // Each step multiplies by 31 and adds the unit: 97 * 31 + 98 = 3105.
    EXPECT_EQ(String(u"ab").hash(), 97u * 31 + 98);
    // Unsigned wrap-around, and units above 0x7FFF are not sign-extended.
    std::uint32_t h = 0;
    const String s(u"\uffff\u8000 long enough to wrap around 32 bits");
    for (std::uint32_t i = 0; i < s.length(); ++i) h = h * 31 + s.c_str()[i];
    EXPECT_EQ(s.hash(), h);
    // The two hashes agree because this text has no zero unit inside it.
    EXPECT_EQ(String::hashChars(s.c_str()), h);
    EXPECT_EQ(String::hashChars(nullptr), 0u);
    EXPECT_EQ(String::hashChars(u""), 0u);
    // Zero units inside the length count in hash but end hashChars.
    EXPECT_EQ(String(u"a\0b", 3).hash(), (97u * 31 + 0) * 31 + 98);
    EXPECT_EQ(String::hashChars(u"a\0b"), 97u);
}

// --- Formatting ---------------------------------------------------------------

TEST(StringFormat, FormatsWithTypedArguments) {
    // Narrow text goes with %s and wide text with %ls, where a String object can be passed as it
    // is.
    EXPECT_EQ(str(String::format(u"%d-%s-%ls", -5, "utf8", String(u"wide"))), u"-5-utf8-wide");
    EXPECT_EQ(str(String::format(u"no arguments")), u"no arguments");
    // A conversion with no argument left prints nothing.
    EXPECT_EQ(str(String::format(u"[%d]")), u"[]");

    String s(u"old text");
    EXPECT_EQ(&s.formatInto(u"%u+%u", 1u, 2u), &s);
    EXPECT_EQ(str(s), u"1+2");

    String empty = String::format(u"");
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.capacity(), 64u) << "an empty result keeps its buffer";
}

TEST(StringFormat, BufferSizingRunsAtMostTwice) {
    // The first run has 64 units, or the format's length + 1 if that is more. If the output and
    // its terminator do not fit, a second run gets exactly the length reported by the first, plus
    // 1. Width 64 thus leads to 65 units.
    struct Case {
        int width;
        std::uint32_t length;
        std::uint32_t capacity;
    } cases[] = {
        {1, 1, 64},
        {63, 63, 64},  // fits with its terminator
        {64, 64, 65},  // an exact fit needs a second run for the terminator
        {70, 70, 71},  // 70 units from a 4-unit format
        {65534, 65534, 65535},
        {65535, 0, 64},  // needs 65,536 units: empty, buffer kept
        {100000, 0, 64},
    };
    for (const Case& c : cases) {
        // The width comes from the first argument and the 7 is padded with spaces on the left, so
        // the last unit shows whether the end was written.
        const String s = String::format(u"%*d", c.width, 7);
        EXPECT_EQ(s.length(), c.length) << c.width;
        EXPECT_EQ(s.capacity(), c.capacity) << c.width;
        // With length 0 the index length - 1 would wrap around.
        if (c.length) {
            EXPECT_EQ(s.c_str()[c.length - 1], u'7');
            EXPECT_EQ(s.c_str()[c.length], 0);
        }
    }

    // A long format starts with its own length + 1.
    const std::u16string longFormat(100, u'f');
    const String s = String::format(longFormat.c_str());
    EXPECT_EQ(str(s), longFormat);
    EXPECT_EQ(s.capacity(), 101u);

    // The second run sees the same arguments as the first.
    const std::u16string wide(80, u'w');
    const String two = String::format(u"%ls|%d|%ls", wide.c_str(), 42, u"end");
    // The output is 80 + 1 + 2 + 1 + 3 = 87 units, too many for the first 64, so the arguments are
    // read twice.
    EXPECT_EQ(str(two), wide + u"|42|end");
}

TEST(StringFormat, OwnTextAsArgumentOrFormat) {
    // The first buffer is too small: the reserve moves the text away.
    String s(u"abc");
    s.formatInto(u"<%ls|%ls>", s, s.c_str() + 1);
    EXPECT_EQ(str(s), u"<abc|bc>");

    // Room enough: the engine would write over the text it reads.
    String t;
    t.reserve(100);
    t.assign(u"abc");
    t.formatInto(u"<%ls>", t);
    EXPECT_EQ(str(t), u"<abc>");

    String f(u"%d-%d");
    // Here the format itself is the text being replaced, so it must stay readable until the output
    // is complete.
    f.formatInto(f.c_str(), 1, 2);
    EXPECT_EQ(str(f), u"1-2");
}

TEST(StringFormat, FormattingIntoAStringWithABiggerBuffer) {
    String s;
    s.reserve(200);
    // A buffer that is already large enough is used as it is and does not shrink to the minimum of
    // 64.
    s.formatInto(u"%d", 12345);
    EXPECT_EQ(str(s), u"12345");
    EXPECT_EQ(s.capacity(), 200u);
}

// --- Number conversions ---------------------------------------------------------

TEST(StringNumbers, TextToNumber) {
    // Leading white space is skipped, U+3000 and U+00A0 included, although trim leaves U+00A0
    // alone. Digits are taken up to the first other unit and the rest is ignored. No digits or an
    // overflow gives 0 with the flag set.
    struct IntCase {
        const char16_t* text;
        std::int32_t value;
        bool failed;
    } ints[] = {
        {u" 42x", 42, false},
        {u"12abc", 12, false},
        {u"-17", -17, false},
        {u"+8", 8, false},
        {u"\u3000\u00a0 9", 9, false},
        {u"", 0, true},
        {u"abc", 0, true},
        {u"-", 0, true},
        {u"2147483647", INT_MAX, false},
        {u"-2147483648", INT_MIN, false},
        {u"2147483648", 0, true},
        {u"0x10", 0, false},  // decimal only: the 0 is taken
    };
    for (const IntCase& c : ints) {
        // The flag starts as the opposite of the expected value, so toInt has to write it on
        // success as well as on failure.
        bool failed = !c.failed;
        EXPECT_EQ(String(c.text).toInt(&failed), c.value) << str(String(c.text)).size();
        EXPECT_EQ(failed, c.failed);
    }
    EXPECT_EQ(String(u"7").toInt(), 7);

    bool failed = true;
    EXPECT_EQ(String(u"4294967295").toUInt(&failed), 4294967295u);
    EXPECT_FALSE(failed);
    EXPECT_EQ(String(u"4294967296").toUInt(&failed), 0u);
    EXPECT_TRUE(failed);
    // A negative number fails instead of wrapping round to 4294967295.
    EXPECT_EQ(String(u"-1").toUInt(&failed), 0u);
    EXPECT_TRUE(failed);
    EXPECT_EQ(String(u"4294967296").toUInt64(&failed), 4294967296ull);
    EXPECT_FALSE(failed);
    EXPECT_EQ(String(u"18446744073709551615").toUInt64(&failed), 18446744073709551615ull);
    EXPECT_FALSE(failed);
    EXPECT_EQ(String(u"18446744073709551616").toUInt64(&failed), 0u);
    EXPECT_TRUE(failed);
    EXPECT_EQ(String().toUInt64(&failed), 0u);
    EXPECT_TRUE(failed);

    EXPECT_EQ(String(u"0.5").toFloat(&failed), 0.5f);
    EXPECT_FALSE(failed);
    EXPECT_EQ(String(u" -2.25e2kg").toDouble(&failed), -225.0);
    EXPECT_FALSE(failed);
    // 1e-400 lies below the smallest positive double, about 4.9e-324.
    EXPECT_EQ(String(u"1e-400").toDouble(&failed), 0.0) << "a zero result out of range fails";
    EXPECT_TRUE(failed);
    EXPECT_EQ(String(u".").toDouble(&failed), 0.0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(String(u"3,5").toDouble(&failed), 3.0) << "the decimal point is always '.'";
    EXPECT_FALSE(failed);
}

TEST(StringNumbers, NumberToText) {
    EXPECT_EQ(str(String::fromInt(INT_MIN)), u"-2147483648");
    EXPECT_EQ(str(String::fromUInt(4294967295u)), u"4294967295");
    EXPECT_EQ(str(String::fromUInt64(18446744073709551615ull)), u"18446744073709551615");
    EXPECT_EQ(str(String::fromDouble(0.1)), u"0.1");
    EXPECT_EQ(str(String::fromFloat(0.5f)), u"0.5");
    // The float is widened first: 8 significant digits of its exact value.
    EXPECT_EQ(str(String::fromFloat(0.1f)), u"0.1");
    // 16 and 8 significant digits.
    EXPECT_EQ(str(String::fromDouble(1234.567890123456)), u"1234.567890123456");
    // The nearest float is 1234.5677490234375, which rounds to 1234.5677 at 8 digits, so the last
    // digit differs from the literal.
    EXPECT_EQ(str(String::fromFloat(1234.5678f)), u"1234.5677");

    for (std::uint32_t n : {0u, 1u, 9u, 10u, 42u, 63u, 64u, 1000u}) {
        const String s = String::fromSmallUInt(n);
        EXPECT_EQ(str(s), str(String::fromUInt(n)));
        // Numbers below 64 come from a table, and copying an entry gives a buffer of exactly its
        // length. Larger ones are checked for their text only.
        if (n < 64) {
            EXPECT_EQ(s.capacity(), s.length()) << "a copy of the table entry";
        }
    }
}

TEST(StringNumbers, RoundTrips) {
    for (std::int32_t v : {INT_MIN, -1000000, -1, 0, 1, 63, 64, 99999, INT_MAX}) {
        bool failed = true;
        EXPECT_EQ(String::fromInt(v).toInt(&failed), v);
        EXPECT_FALSE(failed);
    }
    for (std::uint64_t v : {0ull, 4294967296ull, 1234567890123456789ull, 18446744073709551615ull}) {
        EXPECT_EQ(String::fromUInt64(v).toUInt64(), v);
    }
    // Sixteen significant digits do not identify every double; some need 17. These values have
    // short decimal forms and so read back exactly, which would not hold for arbitrary ones.
    for (double v : {0.0, 0.1, -2.5, 1e300, 6.02214076e23, 123456.789, 1e-300}) {
        EXPECT_EQ(String::fromDouble(v).toDouble(), v) << v;
    }
    for (float v : {0.5f, -3.25f, 1.0e20f, 0.001f}) {
        EXPECT_EQ(String::fromFloat(v).toFloat(), v) << v;
    }
}

TEST(FindStringIndex, FirstEqualElementOrIndexUntouched) {
    Vector<String> none;
    // An arbitrary value shows that a failed search leaves the caller's index alone.
    std::uint32_t index = 77;
    EXPECT_FALSE(findStringIndex(none, String(u"a"), index));
    EXPECT_EQ(index, 77u);

    Vector<String> names;
    for (const char16_t* n : {u"alpha", u"", u"beta", u"alpha"}) ASSERT_TRUE(names.pushBack(String(n)));
    EXPECT_TRUE(findStringIndex(names, String(u"alpha"), index));
    EXPECT_EQ(index, 0u);  // the first of two equal elements
    // An empty string is searched for like any other and matches the empty element at 1.
    EXPECT_TRUE(findStringIndex(names, String(), index));
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(findStringIndex(names, String(u"beta"), index));
    EXPECT_EQ(index, 2u);
    index = 5;
    EXPECT_FALSE(findStringIndex(names, String(u"Beta"), index));  // case counts
    EXPECT_EQ(index, 5u);
}

}  // namespace
}  // namespace os
