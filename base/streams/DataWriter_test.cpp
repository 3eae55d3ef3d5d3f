/*
 * Pins down the exact bytes that DataWriter produces and checks that DataReader turns them back
 * into the same values. The tests write into a fresh in-memory stream, then compare its buffer
 * with a literal list or read it back in the order of writing. The readers work straight on the
 * writer's buffer, so nothing more may be written while one is in use. Text is covered in two
 * forms: with a length in front, and raw, where the mode set beforehand picks the encoding.
 */
#include "base/streams/DataWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/String.h"

namespace os {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream has to be declared before the writer: members are initialised in order of
// declaration, and the writer is built on the stream.
struct Written {
    CBufferOutputStream stream{64};
    DataWriter writer{stream};

    Bytes bytes() const { return Bytes(stream.bytes().begin(), stream.bytes().end()); }
};

// Uses the explicit length, so zero units and lone surrogates take part in the comparison too.
std::u16string text(const String& s) { return std::u16string(s.c_str(), s.length()); }

TEST(DataWriterTest, FixedSizeValuesAreLittleEndian) {
    Written w;
    w.writer.writeU16(0x1234);
    w.writer.writeU32(0x89ABCDEFu);
    w.writer.writeU64(0x0102030405060708ull);
    w.writer.writeRepeated(0xEE, 3);
    w.writer.writeBytes("xy", 2);
    // A count of zero must add nothing, so the expected bytes end with 'y'.
    w.writer.writeRepeated(0xEE, 0);
    EXPECT_EQ(w.bytes(), (Bytes{0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 8, 7, 6, 5, 4, 3, 2, 1, 0xEE, 0xEE, 0xEE,
                                'x', 'y'}));
}

TEST(DataWriterTest, VarUIntGroupsRoundTrip) {
    // Seven bits go into each byte, lowest group first, and the top bit says that more follow. 300
    // has the low group 0x2C, written as 0xAC, and 300 >> 7 leaves 0x02. The largest value fills
    // four groups, and its last four bits give 0x0F.
    struct {
        std::uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const auto& c : cases) {
        Written w;
        w.writer.writeVarUInt(c.value);
        EXPECT_EQ(w.bytes(), c.bytes) << c.value;
    }

    std::mt19937 rng(11);
    std::vector<std::uint32_t> values;
    Written w;
    for (int i = 0; i < 500; ++i) {
        // The shift by 0 to 31 spreads the values over all encoded lengths; unshifted numbers
        // would nearly all take five bytes.
        values.push_back(rng() >> (rng() % 32));
        w.writer.writeVarUInt(values.back());
    }
    CMemoryInputStream in(w.stream.bytes().data(), w.stream.bytes().size());
    DataReader reader(in);
    // Stops at the first mismatch, because one value read with the wrong length puts all later
    // ones out of step.
    for (std::uint32_t v : values) ASSERT_EQ(reader.readVarUInt(), v);
    EXPECT_TRUE(in.atEnd());
}

TEST(DataWriterTest, StringsRoundTripWithEitherLength) {
    const String shortText(u"na\u00EFve \u20AC");
    // 70000 is more than 65535, so a length squeezed into 16 bits would show as a shorter text.
    std::u16string big(70000, u'k');
    // A high surrogate without its partner must come back unchanged, which shows that the units
    // are stored without conversion.
    big[1] = 0xD83D;
    const String longText(big.data(), std::uint32_t(big.size()));
    Written w;
    w.writer.writeString(shortText, false);
    w.writer.writeString(longText, true);
    w.writer.writeString(String(), false);
    w.writer.writeString(String(), true);
    // The length counts units, not bytes: the text has 7 units but takes 14 bytes.
    EXPECT_EQ(w.stream.bytes()[0], 7);
    EXPECT_EQ(w.stream.bytes()[1], 'n');
    EXPECT_EQ(w.stream.bytes()[2], 0);

    CMemoryInputStream in(w.stream.bytes().data(), w.stream.bytes().size());
    DataReader reader(in);
    String s;
    reader.readString(s, false);
    EXPECT_EQ(text(s), text(shortText));
    reader.readString(s, true);
    EXPECT_EQ(text(s), big);
    reader.readString(s, false);
    EXPECT_TRUE(s.isEmpty());
    // An empty text with the long length is just that length, so it can be read as a plain 32-bit
    // zero.
    EXPECT_EQ(reader.readU32(), 0u);
    EXPECT_TRUE(in.atEnd());
}

TEST(DataWriterTest, OneByteLengthCutsLongTextsToStayReadable) {
    const std::u16string source(300, u'r');
    Written w;
    w.writer.writeString(String(source.data(), 300), false);
    w.writer.writeU16(0xBEEF);
    // One length byte, 255 units of two bytes each, then the marker.
    EXPECT_EQ(w.stream.bytes().size(), 1u + 510u + 2u);
    CMemoryInputStream in(w.stream.bytes().data(), w.stream.bytes().size());
    DataReader reader(in);
    String s;
    reader.readString(s, false);
    EXPECT_EQ(text(s), std::u16string(255, u'r'));
    // The marker shows that length and payload were cut together. Had all 300 units followed a
    // length of 255, the reader would find leftover text here.
    EXPECT_EQ(reader.readU16(), 0xBEEF);
}

TEST(DataWriterTest, AlignToPadsWithZeros) {
    // Each row gives the size before, the alignment and the size after. 5 aligned to 4 grows to 8,
    // and 9 aligned to 100 grows to 100, so the alignment need not be a power of two. Sizes that
    // are already multiples, zero included, stay as they are.
    for (auto [from, n, to] : {std::tuple{4u, 4u, 4u}, {5u, 4u, 8u}, {0u, 8u, 0u}, {9u, 100u, 100u}}) {
        Written w;
        w.writer.writeRepeated(0xAA, from);
        w.writer.alignTo(n);
        ASSERT_EQ(w.stream.bytes().size(), to) << from << " to " << n;
        for (std::uint32_t i = from; i < to; ++i) EXPECT_EQ(w.stream.bytes()[i], 0);
    }
}

TEST(DataWriterTest, Utf8EncodesEveryUnitOnItsOwn) {
    // The second row walks the borders between lengths: 0x7F is the last unit that takes one byte,
    // 0x80 the first with two, 0x7FF the last with two and 0x800 the first with three.
    struct {
        std::u16string units;
        Bytes bytes;
    } cases[] = {
        {u"A\u00E9\u20AC", {'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
        {u"\u007F\u0080\u07FF\u0800\uFFFF",
         {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
        // U+1F600 as a pair: the high surrogate becomes U+FFFD, the low one
        // is written as it stands.
        {u"\U0001F600", {0xEF, 0xBF, 0xBD, 0xED, 0xB8, 0x80}},
        {std::u16string(1, char16_t(0xDC00)), {0xED, 0xB0, 0x80}},
    };
    for (const auto& c : cases) {
        Written w;
        w.writer.setMode(DataWriter::kUtf8);
        EXPECT_TRUE(w.writer.writeStringRaw(String(c.units.data(), std::uint32_t(c.units.size()))));
        EXPECT_EQ(w.bytes(), c.bytes);
    }
}

TEST(DataWriterTest, CharsTakeARangeOfUnits) {
    const String s(u"abcdef");
    // The count is clipped to what is left: from 4, a count of 100 gives 2. A start at or past the
    // end writes nothing and returns 0.
    struct {
        std::uint32_t start, count, written;
        const char* bytes;
    } cases[] = {
        {0, String::npos, 6, "abcdef"}, {2, 3, 3, "cde"}, {4, 100, 2, "ef"}, {6, 1, 0, ""}, {9, 2, 0, ""},
    };
    for (const auto& c : cases) {
        Written w;
        EXPECT_EQ(w.writer.writeChars(s, c.start, c.count), c.written);
        EXPECT_EQ(w.bytes(), Bytes(c.bytes, c.bytes + std::strlen(c.bytes)));
        Written w16;
        EXPECT_EQ(w16.writer.writeUtf16Chars(s, c.start, c.count), c.written);
        // The result counts units in both variants, so the UTF-16 buffer holds twice as many
        // bytes.
        EXPECT_EQ(w16.bytes().size(), 2 * c.written);
    }
}

TEST(DataWriterTest, Utf16ByModeWithMarks) {
    const String s(u"A\u20AC");
    Written big;
    big.writer.setMode(DataWriter::kUtf16BigEndian);
    big.writer.setWriteMark(true);
    EXPECT_TRUE(big.writer.writeStringRaw(s));
    EXPECT_EQ(big.bytes(), (Bytes{0xFE, 0xFF, 0x00, 'A', 0x20, 0xAC}));

    Written little;
    little.writer.setMode(1);
    EXPECT_EQ(little.writer.mode(), DataWriter::kUtf16LittleEndian);
    EXPECT_TRUE(little.writer.writeStringRaw(s));
    EXPECT_EQ(little.bytes(), (Bytes{'A', 0x00, 0xAC, 0x20}));

    // The flag puts a mark in front of every UTF-16 write.
    Written marked;
    // The line end goes out as a write of its own, which is why a second mark stands before '\r'.
    marked.writer.setWriteMark(true);
    EXPECT_TRUE(marked.writer.writeLine(String(u"x")));
    EXPECT_EQ(marked.bytes(), (Bytes{0xFF, 0xFE, 'x', 0, 0xFF, 0xFE, '\r', 0, '\n', 0}));

    // writeMark depends on the mode alone and needs no setWriteMark; mode 5 has no mark.
    for (auto [mode, mark] : {std::pair{0, Bytes{0xEF, 0xBB, 0xBF}},
                              {2, Bytes{0xFE, 0xFF}},
                              {3, Bytes{0xFF, 0xFE}},
                              {5, Bytes{}}}) {
        Written w;
        w.writer.setMode(mode);
        w.writer.writeMark();
        EXPECT_EQ(w.bytes(), mark) << mode;
    }

    Written other;
    other.writer.setMode(5);
    // A mode without an encoding is refused as a whole: false, and not one byte written.
    EXPECT_FALSE(other.writer.writeStringRaw(s));
    EXPECT_FALSE(other.writer.writeLine(s));
    EXPECT_TRUE(other.bytes().empty());
}

TEST(DataWriterTest, TextLinesReadBackInEveryMode) {
    const std::u16string lines[] = {u"first", u"", u"d\u00E9j\u00E0 vu \u20AC", std::u16string(600, u'L')};
    for (std::int32_t mode : {0, 2, 3}) {
        Written w;
        w.writer.setMode(mode);
        w.writer.writeMark();
        for (const auto& line : lines)
            EXPECT_TRUE(w.writer.writeLine(String(line.data(), std::uint32_t(line.size()))));
        // print adds no line end, so newLine has to complete the line for readLine.
        EXPECT_TRUE(w.writer.print(u"%d|%ls", 42, u"end"));
        EXPECT_TRUE(w.writer.newLine());

        CMemoryInputStream in(w.stream.bytes().data(), w.stream.bytes().size());
        DataReader reader(in);
        // With kUtf16Detect the mark at the start picks the byte order, so one setting serves
        // modes 2 and 3.
        reader.setStringMode(mode == 0 ? DataReader::kUtf8 : DataReader::kUtf16Detect);
        String s;
        for (const auto& line : lines) {
            reader.readLine(s);
            EXPECT_EQ(text(s), line) << "mode " << mode;
        }
        reader.readLine(s);
        EXPECT_EQ(text(s), u"42|end");
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(DataWriterTest, AnsiTextStopsAtTheTerminator) {
    // A count of -1 takes the whole text; 10 still ends at the terminator after three characters.
    struct {
        std::int32_t count;
        const char* bytes;
    } cases[] = {{-1, "abc"}, {2, "ab"}, {10, "abc"}, {0, ""}};
    for (const auto& c : cases) {
        Written w;
        w.writer.writeAnsi("abc", c.count);
        EXPECT_EQ(w.bytes(), Bytes(c.bytes, c.bytes + std::strlen(c.bytes))) << c.count;
    }
}

TEST(DataWriterTest, PrintAnsiWritesAtMost512Characters) {
    // 507 characters plus the five of "00042" make exactly 512; a sixth digit makes 513, and then
    // nothing is written at all.
    const std::string fits(507, 'f');
    Written w;
    EXPECT_TRUE(w.writer.printAnsi("%s%05d", fits.c_str(), 42));
    EXPECT_EQ(w.stream.bytes().size(), 512u);
    EXPECT_EQ(w.stream.bytes()[511], '2');

    Written tooLong;
    EXPECT_FALSE(tooLong.writer.printAnsi("%s%06d", fits.c_str(), 42));
    EXPECT_TRUE(tooLong.bytes().empty());
}

}  // namespace
}  // namespace os
