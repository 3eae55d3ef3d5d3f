/*
 * Checks how a composed text joins parts, records optional spans and survives saving and loading.
 * In a part, codes 27 and 30 make the text before them optional, codes 28 and 31 the text after
 * them. A span is a start and an end one past its last character, counted in UTF-16 units from the
 * beginning of the whole text, so each joining step has to shift it. The helpers saved() and
 * loaded() pass a text through memory streams in the string mode the test chooses.
 */
#include "map/formats/objects/ComposedText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/collections/Vector.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "mapwriter/ByteSink.h"

namespace map {
namespace {

using Spans = std::vector<ComposedSpan>;

std::u16string str(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Passes the length explicitly, because some parts here hold a character 0 in the middle.
os::String text(const std::u16string& s) {
    return os::String(s.data(), static_cast<std::uint32_t>(s.size()));
}

// Returns a copy of the bytes, because the stream they were written to ends with the function.
std::vector<std::uint8_t> saved(const ComposedText& composed, std::int32_t mode) {
    os::CBufferOutputStream stream(64);
    os::DataWriter writer(stream);
    writer.setMode(mode);
    composed.write(writer);
    const os::Vector<std::uint8_t>& bytes = stream.bytes();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

ComposedText loaded(const std::vector<std::uint8_t>& bytes, std::int32_t mode) {
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::DataReader reader(stream);
    reader.setStringMode(mode);
    ComposedText composed;
    composed.read(reader);
    return composed;
}

// With offset 5, the code 30 at index 3 of the first part gives 5 + 0 to 5 + 3. After a code 31 at
// index 4 the span starts one past the code and runs to the part's end, {5, 11}. Empty spans are
// left out. Some literals are split because a hex escape would take a following letter such as B
// or C as another digit.
TEST(ComposedText, MarkOptionalSpansOfOnePart) {
    struct Case {
        const char* name;
        std::u16string part;
        int offset;
        Spans expected;
    } cases[] = {
        {"before a code 30", u"Old\x1ENew", 5, {{5, 8}}},
        {"code 30 first adds nothing", u"\x1ENew", 5, {}},
        {"after a code 31", u"Main\x1FStreet", 0, {{5, 11}}},
        {"code 31 last adds nothing", u"Main\x1F", 0, {}},
        {"every code 27 or 30 adds its own span",
         u"A\x1B"
         u"B\x1E"
         u"C",
         2,
         {{2, 3}, {2, 5}}},
        {"only the last code 28 or 31 counts",
         u"A\x1F"
         u"B\x1C"
         u"CD",
         0,
         {{4, 6}}},
        {"character 0 ends the part",
         std::u16string(u"A\x1F"
                        u"B\0CD",
                        6),
         0,
         {{2, 3}}},
        {"both kinds in one part", u"Old\x1ENew\x1FSt", 0, {{0, 3}, {8, 10}}},
        {"no codes", u"Main Street", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spans spans{{100, 101}};
        ComposedText::markOptionalSpans(c.part.data(), static_cast<std::uint32_t>(c.part.size()), spans,
                                        c.offset);
        Spans expected{{100, 101}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(spans, expected) << "appends after what was there";
    }
}

TEST(ComposedText, AppendPutsSeparatorsOnlyBetweenParts) {
    ComposedText composed;
    composed.appendWithSeparator(os::String(u"A"), ComposedText::kCommaSeparator);
    EXPECT_EQ(str(composed.text()), u"A") << "no separator before the first part";
    composed.appendWithSeparator(os::String(), ComposedText::kCommaSeparator);
    EXPECT_EQ(str(composed.text()), u"A") << "an empty part adds not even the separator";
    composed.appendWithSeparator(os::String(u"B"), ComposedText::kCommaSeparator);
    EXPECT_EQ(str(composed.text()), u"A, B");
    EXPECT_TRUE(composed.spans().empty());
    composed.appendWithSeparator(os::String(u"C"), ComposedText::kLineSeparator);
    composed.appendWithSeparator(os::String(u"D"), ComposedText::kBlankSeparator);
    composed.append(os::String(u"E"), os::String(u" / "));
    composed.append(os::String(u"F"), os::String());
    EXPECT_EQ(str(composed.text()), u"A, B\nC D / EF");
    // None of these numbers names a separator; the part is then dropped with it, not joined
    // without one.
    for (int index : {3, 4, -1}) {
        composed.appendWithSeparator(os::String(u"X"), index);
        composed.appendComposedWithSeparator(composed, index);
    }
    EXPECT_EQ(str(composed.text()), u"A, B\nC D / EF") << "unknown separator numbers add nothing";
}

TEST(ComposedText, AppendRecordsSpansAtTheirLinePosition) {
    ComposedText composed;
    composed.appendWithSeparator(text(u"Main\x1FStreet"), ComposedText::kCommaSeparator);
    composed.appendWithSeparator(text(u"Old\x1ENew"), ComposedText::kCommaSeparator);
    EXPECT_EQ(str(composed.text()), u"Main\x1FStreet, Old\x1ENew");
    // The first part has 11 characters and the separator 2, so "Old" covers 13 to 16. The control
    // codes stay in the text and count as characters.
    EXPECT_EQ(composed.spans(), (Spans{{5, 11}, {13, 16}}));
}

TEST(ComposedText, AppendComposedMovesTheOthersSpans) {
    ComposedText street;
    street.appendWithSeparator(text(u"Main\x1FStreet"), ComposedText::kCommaSeparator);
    ComposedText composed;
    composed.appendWithSeparator(text(u"Old\x1ENew"), ComposedText::kCommaSeparator);
    composed.appendComposedWithSeparator(street, ComposedText::kCommaSeparator);
    EXPECT_EQ(str(composed.text()), u"Old\x1ENew, Main\x1FStreet");
    // The 7 characters of the first part and 2 of the separator move street's own {5, 11} by 9.
    EXPECT_EQ(composed.spans(), (Spans{{0, 3}, {14, 20}}));

    composed.appendComposed(ComposedText(), os::String(u"; "));
    EXPECT_EQ(composed.text().length(), 20u) << "an empty text adds not even the separator";

    ComposedText empty;
    empty.appendComposedWithSeparator(street, ComposedText::kCommaSeparator);
    EXPECT_EQ(str(empty.text()), u"Main\x1FStreet");
    EXPECT_EQ(empty.spans(), (Spans{{5, 11}}));

    // Appending a text to itself reads the spans it had before.
    street.appendComposedWithSeparator(street, ComposedText::kBlankSeparator);
    EXPECT_EQ(str(street.text()), u"Main\x1FStreet Main\x1FStreet");
    // The second half begins after 11 characters and a blank, so {5, 11} returns as {17, 23}. A
    // loop that also took up the spans it had just added would give more than two.
    EXPECT_EQ(street.spans(), (Spans{{5, 11}, {17, 23}}));
}

// Code 30 counts even as the last character, since there is text before it. The newline takes
// position 0, so start and end both move by one.
TEST(ComposedText, PrependNewlineMovesEverySpan) {
    ComposedText composed;
    composed.appendWithSeparator(text(u"Abc\x1E"), ComposedText::kCommaSeparator);
    ASSERT_EQ(composed.spans(), (Spans{{0, 3}}));
    composed.prependNewline();
    EXPECT_EQ(str(composed.text()), u"\nAbc\x1E");
    EXPECT_EQ(composed.spans(), (Spans{{1, 4}}));
}

// The assignment goes to an object that already holds text, which has to vanish. The original
// changes only afterwards, so a shared text or span list would show up as a leading newline or as
// {1, 4}.
TEST(ComposedText, CopiesAreIndependent) {
    ComposedText original;
    original.appendWithSeparator(text(u"Old\x1ENew"), ComposedText::kCommaSeparator);
    ComposedText copy(original);
    ComposedText assigned;
    assigned.appendWithSeparator(os::String(u"gone"), ComposedText::kCommaSeparator);
    assigned = original;
    original.prependNewline();
    for (const ComposedText* c : {&copy, &assigned}) {
        EXPECT_EQ(str(c->text()), u"Old\x1ENew");
        EXPECT_EQ(c->spans(), (Spans{{0, 3}}));
    }
}

// The layout is a 32-bit character count, the characters without a byte-order mark, a 32-bit span
// count, then a 16-bit start and end for each span. Code 30 at index 2 gives the span {0, 2}. In
// UTF-8 only the characters shrink, here from 8 bytes to 4, so the form takes 16 bytes instead of
// 20.
TEST(ComposedText, SavedFormLayout) {
    ComposedText composed;
    composed.appendWithSeparator(text(u"Ab\x1E"
                                      u"C"),
                                 ComposedText::kCommaSeparator);
    writer::ByteSink expected;
    expected.u32(4);
    for (char16_t c : std::u16string(u"Ab\x1E"
                                     u"C"))
        expected.u16(c);
    expected.u32(1);
    expected.u16(0);
    expected.u16(2);
    EXPECT_EQ(saved(composed, os::DataWriter::kUtf16LittleEndian), expected.data());

    writer::ByteSink utf8;
    utf8.u32(4);
    for (char c : std::string("Ab\x1E"
                              "C"))
        utf8.u8(static_cast<std::uint8_t>(c));
    utf8.u32(1);
    utf8.u16(0);
    utf8.u16(2);
    EXPECT_EQ(saved(composed, os::DataWriter::kUtf8), utf8.data());
}

// The string modes a saved form is written and read back in.
struct StringMode {
    std::int32_t write, read;
};
// Little-endian output is read twice, once with the byte order left to detection. No mark is
// written in front, so detection has to settle on little-endian without one.
constexpr StringMode kStringModes[] = {{os::DataWriter::kUtf16LittleEndian, os::DataReader::kUtf16Detect},
                                       {os::DataWriter::kUtf16LittleEndian,
                                        os::DataReader::kUtf16LittleEndian},
                                       {os::DataWriter::kUtf16BigEndian, os::DataReader::kUtf16BigEndian},
                                       {os::DataWriter::kUtf8, os::DataReader::kUtf8}};

TEST(ComposedText, SavedFormRoundTrips) {
    ComposedText composed;
    composed.appendWithSeparator(text(u"Main\x1FStra\u00DF"
                                      u"e"),
                                 ComposedText::kCommaSeparator);
    composed.appendWithSeparator(text(u"Old\x1ENew"), ComposedText::kCommaSeparator);
    composed.prependNewline();
    // The sharp s is two bytes in UTF-8 but one UTF-16 unit. The spans {6, 12} and {14, 17} must
    // come back unchanged in every mode, so they may not count encoded bytes.
    for (const StringMode& m : kStringModes) {
        SCOPED_TRACE(m.write);
        const ComposedText back = loaded(saved(composed, m.write), m.read);
        EXPECT_EQ(str(back.text()), str(composed.text()));
        EXPECT_EQ(back.spans(), composed.spans());
    }
    const ComposedText empty = loaded(saved(ComposedText(), os::DataWriter::kUtf8), os::DataReader::kUtf8);
    EXPECT_TRUE(empty.text().isEmpty());
    EXPECT_TRUE(empty.spans().empty());
}

TEST(ComposedText, SavedMarksReadBackAndLeaveWhatFollowsInPlace) {
    // Byte-order marks inside a part are characters of the text: reading
    // them back must take exactly the saved count, or the next record of a
    // saved history is read from the wrong place.
    ComposedText first;
    first.appendWithSeparator(text(u"A\uFEFFB"), ComposedText::kCommaSeparator);
    first.appendWithSeparator(text(u"Old\x1ENew"), ComposedText::kCommaSeparator);
    first.appendWithSeparator(text(u"\uFFFEZ\x1F"
                                   u"y"),
                              ComposedText::kCommaSeparator);
    // The first part has 3 characters, mark included, so "Old" starts at 5. The third part starts
    // at 14 with its mark, its code 31 is at 16 and "y" fills {17, 18}. A lost mark would shift
    // all that follows.
    ASSERT_EQ(first.spans(), (Spans{{5, 8}, {17, 18}}));
    ComposedText second;
    second.appendWithSeparator(text(u"Harbour\x1FRoad"), ComposedText::kCommaSeparator);
    for (const StringMode& m : kStringModes) {
        SCOPED_TRACE(m.write);
        os::CBufferOutputStream out(64);
        os::DataWriter writer(out);
        writer.setMode(m.write);
        first.write(writer);
        second.write(writer);
        // This word shows where the reader stands after two records: a read that takes a byte too
        // many or too few makes it come back wrong or not at all.
        writer.writeU32(0xA5A5A5A5u);
        const os::Vector<std::uint8_t>& bytes = out.bytes();
        os::CMemoryInputStream stream(bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
        os::DataReader reader(stream);
        reader.setStringMode(m.read);
        ComposedText back;
        back.read(reader);
        EXPECT_EQ(str(back.text()), str(first.text()));
        EXPECT_EQ(back.spans(), first.spans());
        // Reading into a used object replaces its text and spans.
        back.read(reader);
        EXPECT_EQ(str(back.text()), str(second.text()));
        EXPECT_EQ(back.spans(), second.spans());
        EXPECT_EQ(reader.readU32(), 0xA5A5A5A5u);
        EXPECT_TRUE(stream.atEnd());
    }
}

// The 0 stands at index 7 of 14, so the code 31 at index 12 marks nothing. No 0 may get into the
// stored text, because reading refuses a saved form that contains one.
TEST(ComposedText, AppendStopsAtACharacterZero) {
    ComposedText composed;
    composed.appendWithSeparator(text(std::u16string(u"Old\x1ENew\0tail\x1F"
                                                     u"x",
                                                     14)),
                                 ComposedText::kCommaSeparator);
    EXPECT_EQ(str(composed.text()), u"Old\x1ENew");
    EXPECT_EQ(composed.spans(), (Spans{{0, 3}}));
    composed.appendWithSeparator(text(std::u16string(u"\0B", 2)), ComposedText::kCommaSeparator);
    EXPECT_EQ(str(composed.text()), u"Old\x1ENew") << "a part empty before its 0 adds not even the separator";
    composed.appendWithSeparator(text(std::u16string(u"Town\0", 5)), ComposedText::kCommaSeparator);
    EXPECT_EQ(str(composed.text()), u"Old\x1ENew, Town");

    const ComposedText back = loaded(saved(composed, os::DataWriter::kUtf8), os::DataReader::kUtf8);
    EXPECT_EQ(str(back.text()), u"Old\x1ENew, Town");
    EXPECT_EQ(back.spans(), composed.spans());
}

// Both ends of the span are beyond a 16-bit field, so saving keeps them modulo 65536: 65541
// becomes 5 and 65544 becomes 8. The 32-bit character count still holds the full 65544.
TEST(ComposedText, SavedSpansKeepTheirLow16Bits) {
    ComposedText composed;
    std::u16string part(65540, u'a');
    part +=
        u"\x1F"
        u"xyz";
    composed.appendWithSeparator(text(part), ComposedText::kCommaSeparator);
    ASSERT_EQ(composed.spans(), (Spans{{65541, 65544}}));
    const ComposedText back =
        loaded(saved(composed, os::DataWriter::kUtf16LittleEndian), os::DataReader::kUtf16LittleEndian);
    EXPECT_EQ(back.text().length(), 65544u);
    EXPECT_EQ(back.spans(), (Spans{{5, 8}}));
}

TEST(ComposedText, DamagedSavedFormsAreRefused) {
    ComposedText composed;
    composed.appendWithSeparator(text(u"Old\x1ENew"), ComposedText::kCommaSeparator);
    const std::vector<std::uint8_t> good = saved(composed, os::DataWriter::kUtf16LittleEndian);
    // The parts are the length, 7 characters of 2 bytes, the span count and one span. The offsets
    // used below follow from this: the count stands at 18, the span at 22.
    ASSERT_EQ(good.size(), 4u + 14u + 4u + 4u);
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
    auto patched = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    };
    // A length of 12 asks for 24 bytes where 22 are left, a count of 2 for 8 where 4 are left. The
    // huge count also tests the size arithmetic: 0x40000000 spans of 4 bytes come to 0 in 32 bits.
    // The cut at 24 falls between a span's start and end.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"length cut", cut(3)},
        {"characters cut", cut(10)},
        {"count missing", cut(18)},
        {"spans cut", cut(24)},
        {"huge length", patched(0, 0xFFFFFFFFu)},
        {"length past the data", patched(0, 12)},
        {"huge count", patched(18, 0x40000000u)},
        {"count past the data", patched(18, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::CMemoryInputStream stream(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        os::DataReader reader(stream);
        ComposedText target;
        // The target starts with a text and a span, so the checks show that a failed read empties
        // it and leaves nothing old or half read.
        target.appendWithSeparator(text(u"Old\x1ENew"), ComposedText::kCommaSeparator);
        EXPECT_THROW(target.read(reader), MapFormatException);
        EXPECT_TRUE(target.text().isEmpty());
        EXPECT_TRUE(target.spans().empty());
    }
    // A character 0 inside the text would leave the count misread.
    std::vector<std::uint8_t> zero = good;
    // Bytes 6 and 7 are the second character, after the 4-byte length and the first. All sizes
    // still fit, so the 0 alone must cause the refusal.
    zero[6] = 0;
    zero[7] = 0;
    os::CMemoryInputStream stream(zero.data(), static_cast<std::uint32_t>(zero.size()));
    os::DataReader reader(stream);
    ComposedText target;
    EXPECT_THROW(target.read(reader), MapFormatException);
}

}  // namespace
}  // namespace map
