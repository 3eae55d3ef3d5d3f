/*
 * Feeds byte arrays through memory streams to a DataReader and compares what comes back with
 * values written out by hand. Many tests also check where the stream stands afterwards, because
 * the next read of a real file starts there. The decoding tests are tables of bytes, mode and
 * expected characters, run through a fresh stream and reader per row so that a byte order detected
 * in one row can't leak into the next. The helpers readAll and readLines drain a whole input by
 * character or by line, and text turns the program's strings into standard ones that the test
 * macros can compare.
 */
#include "base/streams/DataReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/text/String.h"

namespace os {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Passes the length explicitly, so a character 0 inside the string stays part of the comparison
// instead of ending it.
std::u16string text(const String& s) { return std::u16string(s.c_str(), s.length()); }

// A memory stream whose readUInt32 reports the end as a buffered stream does.
class AllOnesAtEndStream : public CMemoryInputStream {
public:
    using CMemoryInputStream::CMemoryInputStream;
    // Only the end differs: while data is left the call goes to the memory stream. With this
    // override readS32 and readU32 can be told apart at the end, since just the former uses the
    // stream's readUInt32.
    std::uint32_t readUInt32() override { return atEnd() ? 0xFFFFFFFFu : CMemoryInputStream::readUInt32(); }
};

TEST(DataReaderTest, FixedSizeValuesAreLittleEndian) {
    // The 26 bytes are laid out in the order of the reads below: 1, 2, 2, 3, 4, 4 and 8 bytes,
    // with two left over for the short read at the end. A read that took a wrong number of bytes
    // would shift all the later values.
    const Bytes bytes = {0x81, 0x34, 0x12, 0xFE, 0xFF, 0x03, 0x02, 0x01, 0x78, 0x56, 0x34, 0x12, 0xFF,
                         0xFF, 0xFF, 0xFF, 1,    2,    3,    4,    5,    6,    7,    0x88, 0xAA, 0xBB};
    CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
    DataReader reader(stream);
    EXPECT_EQ(reader.readU8(), 0x81);
    EXPECT_EQ(reader.readU16(), 0x1234);
    // FE FF is 0xFFFE, which as a signed 16-bit number is -2.
    EXPECT_EQ(reader.readS16(), -2);
    EXPECT_EQ(reader.readU24(), 0x010203u);
    EXPECT_EQ(reader.readU32(), 0x12345678u);
    EXPECT_EQ(reader.readS32(), -1);
    // The bytes 1 to 7 and 0x88 come lowest first, so the last one lands on top. Its set high bit
    // shows that the upper half is not sign-extended or cut.
    EXPECT_EQ(reader.readU64(), 0x8807060504030201ull);
    // Two bytes left: the 24-bit read gives them in a zeroed word.
    EXPECT_EQ(reader.readU24(), 0xBBAAu);
    EXPECT_TRUE(stream.atEnd());
}

TEST(DataReaderTest, ReadS32TakesTheStreamsOwnEndOfData) {
    const Bytes bytes = {1, 0, 0, 0};
    AllOnesAtEndStream buffered(bytes.data(), 4);
    DataReader reader(buffered);
    EXPECT_EQ(reader.readS32(), 1);
    // The four bytes are used up, so the stream's 0xFFFFFFFF comes back as -1. A caller can't tell
    // this from a stored -1 by the value alone.
    EXPECT_EQ(reader.readS32(), -1);
    EXPECT_EQ(reader.readU32(), 0u);  // the plain reads see no bytes

    CMemoryInputStream memory(bytes.data(), 4);
    // Offset 4 is the size of the data, so this reader starts at the end and its first read
    // already finds nothing.
    DataReader fromMemory = DataReader::DataReaderAt(memory, 4);
    EXPECT_EQ(fromMemory.readS32(), 0);
}

// Groups add up from the low end: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300. The fifth byte is
// shifted by 28 and whatever passes bit 31 is lost, so 0x21 leaves 0x10000000, and with the 1 from
// the first byte the result is 0x10000001.
TEST(DataReaderTest, VarUIntTakesAtMostFiveBytes) {
    struct {
        Bytes bytes;
        std::uint32_t value;
        std::int64_t consumed;
    } cases[] = {
        {{0x00}, 0, 1},
        {{0x7F}, 127, 1},
        {{0x80, 0x01}, 128, 2},
        {{0xAC, 0x02}, 300, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, 5},
        // The fifth byte is taken whole: its top bit continues nothing.
        {{0x80, 0x80, 0x80, 0x80, 0xFF, 0x01}, 0xF0000000u, 5},
        {{0x81, 0x80, 0x80, 0x80, 0x21, 0x01}, 0x10000001u, 5},
    };
    for (const auto& c : cases) {
        CMemoryInputStream stream(c.bytes.data(), std::uint32_t(c.bytes.size()));
        DataReader reader(stream);
        EXPECT_EQ(reader.readVarUInt(), c.value);
        // In the last two rows a sixth byte follows. The position 5 shows it was left for the next
        // read, although the fifth byte of one row has its top bit set.
        EXPECT_EQ(stream.tell(), c.consumed);
    }
}

TEST(DataReaderTest, StringsCarryTheirLengthInUnits) {
    const Bytes bytes = {
        3,  'a', 0, 0xAC, 0x20, 0x3D, 0xD8,     // one-byte length: a, euro sign, lone high surrogate
        2,  0,   0, 0,    'x',  0,    'y',  0,  // four-byte length
        0,                                      // empty
        10, 'p', 0, 'q',                        // length 10, but only one and a half units are left
    };
    CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
    DataReader reader(stream);
    // Starts with old content, so the first check also shows that readString replaces the string
    // rather than appending to it.
    String s(u"old");
    reader.readString(s, false);
    EXPECT_EQ(text(s), std::u16string(u"a\u20AC") + char16_t(0xD83D));
    reader.readString(s, true);
    EXPECT_EQ(text(s), u"xy");
    reader.readString(s, false);
    EXPECT_TRUE(s.isEmpty());
    // Three bytes remain for a claimed length of 10. The unit 'p' is complete and kept; the single
    // byte of 'q' is consumed but gives no character, so the stream ends up at its end.
    reader.readString(s, false);
    EXPECT_EQ(text(s), u"p");
    EXPECT_TRUE(stream.atEnd());
}

// The length field claims 0x7FFFFFFF units while 40000 follow. The string must hold just those.
TEST(DataReaderTest, DamagedLongLengthReadsOnlyWhatIsThere) {
    Bytes bytes = {0xFF, 0xFF, 0xFF, 0x7F};
    for (int i = 0; i < 40000; ++i) {
        bytes.push_back(std::uint8_t('a' + i % 26));
        bytes.push_back(0);
    }
    CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
    DataReader reader(stream);
    String s;
    reader.readString(s, true);
    // An assertion that stops the test here, because the next line reads the character at index
    // 39999.
    ASSERT_EQ(s.length(), 40000u);
    EXPECT_EQ(*s.charAt(39999), u'a' + 39999 % 26);
    // The bound on the capacity shows that memory grows with the data that arrives and is not
    // reserved from the claimed length, which would be about 4 GB of units.
    EXPECT_LT(s.capacity(), 100000u);
}

TEST(DataReaderTest, AlignToMovesToTheNextMultiple) {
    Bytes bytes(16);
    CMemoryInputStream stream(bytes.data(), 16);
    DataReader reader(stream);
    // Each row is start, n and expected position. A position that is already a multiple stays, as
    // 4 with n 4 or 0 with n 8, while 9 with n 8 goes on to 16. Naming the tuple in the first row
    // fixes the element type, so the others can be plain braces.
    for (auto [from, n, to] :
         {std::tuple{4, 4u, 4}, {5, 4u, 8}, {7, 4u, 8}, {0, 8u, 0}, {9, 8u, 16}, {3, 1u, 3}}) {
        stream.seek(from, kSeekBegin);
        reader.alignTo(n);
        EXPECT_EQ(stream.tell(), to) << from << " to " << n;
    }
}

// Decodes to the end with one reader, so a byte order found by mode 1 holds for the rest of the
// input.
std::u16string readAll(const Bytes& bytes, std::int32_t mode) {
    CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
    DataReader reader(stream);
    reader.setStringMode(mode);
    std::u16string out;
    for (;;) {
        const char16_t c = reader.readChar();
        // readChar gives the same value for a stored U+FFFF as for the end, so inputs for this
        // helper must not contain that character.
        if (c == DataReader::kEndOfData) break;
        out += c;
    }
    // Catches a loop that ended on such a value with bytes still unread.
    EXPECT_TRUE(stream.atEnd());
    return out;
}

// Continuation bytes are not masked but enter with their full value less 0x80. For C3 'A' that is
// (3 << 6) + 0x41 - 0x80 = 0x81, where masking would have given 0xC1. The surrogate row holds D800
// and DFFF in three bytes each, and each sequence yields one replacement character, as does the
// four-byte form of U+1F600.
TEST(DataReaderTest, Utf8DecodingIsTheLegacyOffsetKind) {
    struct {
        Bytes bytes;
        std::u16string chars;
    } cases[] = {
        {{'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, u"A\u00E9\u20AC"},
        {{0xEF, 0xBB, 0xBF, 'x', 0xEF, 0xBB, 0xBF, 'y'}, u"xy"},  // marks skipped anywhere
        {{'x', 0xEF, 0xBB, 0xBF}, u"x"},                          // a mark at the end is the end
        {{0xF0, 0x9F, 0x98, 0x80}, u"\uFFFD"},                    // beyond U+FFFF
        {{0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF}, u"\uFFFD\uFFFD"},  // surrogates
        {{0xC3, 'A'}, u"\u0081"},                                 // continuation not checked
        {{0x80}, u"\u0080"},                                      // a stray continuation byte is a lead
        {{0xC0, 0x80}, std::u16string(1, u'\0')},                 // overlong forms are not refused
        {{'a', 0xE2, 0x82}, u"a"},                                // cut off by the end
        {{0xFD, 0x80, 0x80, 0x80, 0x80, 0x81}, u"\uFFFD"},        // six-byte form, wrapped to 32 bits
    };
    for (const auto& c : cases) EXPECT_EQ(readAll(c.bytes, DataReader::kUtf8), c.chars);
}

// FE FF read in little-endian order is 0xFFFE, the swapped mark, which switches mode 1 to
// big-endian. Any other first unit, such as 'A' 00, means little-endian. With modes 2 and 3 the
// order is fixed, and marks change nothing.
TEST(DataReaderTest, Utf16ModeOneDetectsTheByteOrderFromTheFirstCharacter) {
    struct {
        Bytes bytes;
        std::int32_t mode;
        std::u16string chars;
    } cases[] = {
        {{0xFE, 0xFF, 0x00, 'A', 0x20, 0xAC}, 1, u"A\u20AC"},
        {{0xFF, 0xFE, 'A', 0x00, 0xAC, 0x20}, 1, u"A\u20AC"},
        {{'A', 0x00, 'B', 0x00}, 1, u"AB"},
        {{0x00, 'A', 0x00, 'B'}, 2, u"AB"},
        {{'A', 0x00, 0xFF, 0xFE, 'B', 0x00, 0xFE, 0xFF, 'C', 0x00},
         3,
         u"ABC"},                     // marks of both orders skipped
        {{'A', 0x00, 'B'}, 3, u"A"},  // lone last byte dropped
        {{0x3D, 0xD8, 0x00, 0xDE}, 3, std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
    };
    for (const auto& c : cases) EXPECT_EQ(readAll(c.bytes, c.mode), c.chars);

    // Looks at the mode itself. One readChar detects the order, skips the mark and returns the 'A'
    // behind it, and the detected order replaces mode 1 in the reader.
    const Bytes bigEndian = {0xFE, 0xFF, 0x00, 'A'};
    CMemoryInputStream stream(bigEndian.data(), 4);
    DataReader reader(stream);
    EXPECT_EQ(reader.stringMode(), DataReader::kUtf16Detect);
    EXPECT_EQ(reader.readChar(), u'A');
    EXPECT_EQ(reader.stringMode(), DataReader::kUtf16BigEndian);
}

TEST(DataReaderTest, TerminatedStringsStopAtZeroEndOrCount) {
    const Bytes bytes = {'a', 'b', 0xC3, 0xA9, 0, 'c', 'd', 'e', 'f', 0, 'g'};
    CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
    DataReader reader(stream);
    reader.setStringMode(DataReader::kUtf16LittleEndian);  // readTerminated is UTF-8 whatever the mode
    String s;
    reader.readTerminated(s, 100);
    EXPECT_EQ(text(s), u"ab\u00E9");
    EXPECT_EQ(stream.tell(), 5);  // the zero is consumed
    // Ended by the count, so no terminator is looked for and 'e' is the next byte. The following
    // read therefore begins with "ef".
    reader.readTerminated(s, 2);
    EXPECT_EQ(text(s), u"cd");
    reader.setStringMode(DataReader::kUtf8);
    reader.readStringByMode(s, 100);
    EXPECT_EQ(text(s), u"ef");
    reader.readStringByMode(s, 100);
    EXPECT_EQ(text(s), u"g");
    EXPECT_TRUE(stream.atEnd());

    // Long texts grow past the first 16 characters.
    std::string longText(1000, 'z');
    CMemoryInputStream longStream(longText.data(), 1000);
    DataReader longReader(longStream);
    // The limit of 5000 is not reached and there is no zero, so the end of data ends this text.
    longReader.readTerminated(s, 5000);
    EXPECT_EQ(s.length(), 1000u);
}

TEST(DataReaderTest, StringByModeUsesUtf16ForModesOneToThree) {
    const Bytes bytes = {'h', 0, 'i', 0, 0, 0, 'x', 0};
    // Mode 1 behaves like mode 3 here because the first unit 'h' is no mark.
    for (std::int32_t mode : {1, 3}) {
        CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
        DataReader reader(stream);
        reader.setStringMode(mode);
        String s;
        reader.readStringByMode(s, 10);
        EXPECT_EQ(text(s), u"hi");
        // Two characters and the zero unit make six bytes; 'x' is untouched.
        EXPECT_EQ(stream.tell(), 6);
    }
    CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
    DataReader reader(stream);
    reader.setStringMode(DataReader::kUtf16BigEndian);
    String s;
    // The bytes 68 00 in big-endian order are U+6800, which shows that the mode decides the order.
    // A count of 1 leaves the position at 2.
    reader.readUtf16Chars(s, 1);
    EXPECT_EQ(text(s), u"\u6800");
    // With an unknown mode the old text must be cleared although nothing is read, hence the
    // position is still 2.
    reader.setStringMode(7);
    s = String(u"old");
    reader.readStringByMode(s, 10);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(stream.tell(), 2);
}

// Counts are in characters, end positions in bytes: the first row takes 1 + 3 + 1 + 3 + 1 = 9
// bytes for five characters and leaves 'x'. Expected texts holding a zero are given a length,
// since the literal would otherwise stop there. The U+FFFF rows need the end to be reported
// separately from the character.
TEST(DataReaderTest, ReadCharactersKeepsMarksAndZerosAndTakesExactlyTheCount) {
    struct {
        const char* name;
        std::int32_t mode;
        Bytes bytes;
        std::uint32_t count;
        std::u16string chars;
        std::int64_t endsAt;
        std::int32_t modeAfter;
    } cases[] = {
        {"UTF-8 keeps a mark and a zero",
         DataReader::kUtf8,
         {'A', 0xEF, 0xBB, 0xBF, 0, 0xEF, 0xBF, 0xBE, 'B', 'x'},
         5,
         std::u16string(u"A\uFEFF\0\uFFFEB", 5),
         9,
         DataReader::kUtf8},
        {"UTF-8 U+FFFF is a character",
         DataReader::kUtf8,
         {0xEF, 0xBF, 0xBF},
         1,
         u"\uFFFF",
         3,
         DataReader::kUtf8},
        {"UTF-8 cut by the end", DataReader::kUtf8, {'a', 0xE2, 0x82}, 2, u"a", 3, DataReader::kUtf8},
        {"little-endian keeps marks of both orders",
         DataReader::kUtf16LittleEndian,
         {'A', 0, 0xFF, 0xFE, 0xFE, 0xFF, 0, 0, 'x', 0},
         4,
         std::u16string(u"A\uFEFF\uFFFE\0", 4),
         8,
         DataReader::kUtf16LittleEndian},
        {"big-endian",
         DataReader::kUtf16BigEndian,
         {0xFE, 0xFF, 0, 'A', 0xFF, 0xFF},
         3,
         u"\uFEFFA\uFFFF",
         6,
         DataReader::kUtf16BigEndian},
        {"detect: a plain first unit means little-endian",
         DataReader::kUtf16Detect,
         {'A', 0, 0xFF, 0xFE, 0xFE, 0xFF},
         3,
         u"A\uFEFF\uFFFE",
         6,
         DataReader::kUtf16LittleEndian},
        {"detect: a swapped mark means big-endian and is kept",
         DataReader::kUtf16Detect,
         {0xFE, 0xFF, 0, 'A', 0xFE, 0xFF},
         3,
         u"\uFEFFA\uFEFF",
         6,
         DataReader::kUtf16BigEndian},
        {"detect: a mark in order is kept",
         DataReader::kUtf16Detect,
         {0xFF, 0xFE, 'A', 0},
         2,
         u"\uFEFFA",
         4,
         DataReader::kUtf16LittleEndian},
        {"UTF-16 lone last byte is the end",
         DataReader::kUtf16LittleEndian,
         {'A', 0, 'B'},
         5,
         u"A",
         3,
         DataReader::kUtf16LittleEndian},
        {"count 0 reads nothing",
         DataReader::kUtf16LittleEndian,
         {'A', 0},
         0,
         u"",
         0,
         DataReader::kUtf16LittleEndian},
        {"unknown mode reads nothing", 7, {'A', 0}, 1, u"", 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryInputStream stream(c.bytes.data(), std::uint32_t(c.bytes.size()));
        DataReader reader(stream);
        reader.setStringMode(c.mode);
        // Old content shows that a count of 0 and an unknown mode also leave the string empty.
        String s(u"old");
        reader.readCharacters(s, c.count);
        EXPECT_EQ(text(s), c.chars);
        EXPECT_EQ(stream.tell(), c.endsAt);
        // Mode 1 has turned into 2 or 3 after its first unit; the other modes stay as set, the
        // unknown 7 included.
        EXPECT_EQ(reader.stringMode(), c.modeAfter);
    }
}

std::vector<std::u16string> readLines(const Bytes& bytes, std::int32_t mode) {
    CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
    DataReader reader(stream);
    reader.setStringMode(mode);
    std::vector<std::u16string> lines;
    // Tests the end before each line, so a final line feed does not produce an extra empty line,
    // and an empty input gives no lines at all.
    while (!stream.atEnd()) {
        String line;
        reader.readLine(line);
        lines.push_back(text(line));
    }
    return lines;
}

using Lines = std::vector<std::u16string>;

// A carriage return can be judged only when the next character is known. In "a\r\r\n" the first
// one turns out to be text and the second belongs to the line end; in "x\r\r\ry\n" all three are
// text because 'y' follows. The input with a zero is built with its length of 4 so that the zero
// and 'q' are included.
TEST(DataReaderTest, ReadLineHoldsBackCarriageReturns) {
    struct {
        std::string input;
        Lines lines;
    } cases[] = {
        {"ab\r\ncd\n", {u"ab", u"cd"}},
        {"a\rb\n", {u"a\rb"}},
        {"a\r\r\n", {u"a\r"}},
        {"a\r", {u"a"}},  // dropped before the end of data
        {"x\r\r\ry\n", {u"x\r\r\ry"}},
        {"\n\nz", {u"", u"", u"z"}},
        {std::string("p\r\0q", 4), {u"p", u"q"}},  // a zero ends the line too
    };
    for (const auto& c : cases)
        EXPECT_EQ(readLines(Bytes(c.input.begin(), c.input.end()), 0), c.lines) << c.input;

    // UTF-16 little-endian behind its mark.
    const Bytes utf16 = {0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 0xAC, 0x20, '\r', 0};
    // The order found from the mark on the first line still holds for the second, whose carriage
    // return is dropped at the end of data.
    EXPECT_EQ(readLines(utf16, 1), (Lines{u"a", u"\u20AC"}));
}

TEST(DataReaderTest, ReadLineGathersLongLines) {
    std::string input;
    for (int i = 0; i < 700; ++i) input += char('a' + i % 26);
    input += "\r\n";
    // The carriage return is character 256 in the line of 'q'. In the line of 'w' the two fall at
    // 255 and 256, and only the last is dropped.
    input += std::string(255, 'q') + "\r\n" + std::string(254, 'w') + "\r\r\n";
    const Lines lines = readLines(Bytes(input.begin(), input.end()), 0);
    // Stops the test before the lines are indexed.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 700u);
    EXPECT_EQ(lines[0][699], u'a' + 699 % 26);
    EXPECT_EQ(lines[1], std::u16string(255, u'q'));
    EXPECT_EQ(lines[2], std::u16string(254, u'w') + u"\r");
}

// A line of megabytes (a long stored value) is read whole, in both text
// modes, in time that grows with its length.
TEST(DataReaderTest, ReadLineReadsAFourMegabyteLine) {
    const std::uint32_t length = 4u << 20;
    Bytes utf8(length, 'v');
    // A single odd character far inside the line reveals text that was shifted, lost or repeated
    // while the line grew.
    utf8[12345] = 'x';
    utf8.push_back('\r');
    utf8.push_back('\n');
    utf8.push_back('z');
    Lines lines = readLines(utf8, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), length);
    EXPECT_EQ(lines[0][12345], u'x');
    EXPECT_EQ(lines[1], u"z");

    // This input has no line end, so the one line is finished by the end of data. Unit 777 is AC
    // 20, the euro sign, so both bytes of a unit are checked.
    Bytes utf16 = {0xFF, 0xFE};
    for (std::uint32_t i = 0; i < length; ++i) {
        utf16.push_back(i == 777 ? 0xAC : 'w');
        utf16.push_back(i == 777 ? 0x20 : 0);
    }
    lines = readLines(utf16, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), length);
    EXPECT_EQ(lines[0][777], u'\u20AC');
}

}  // namespace
}  // namespace os
