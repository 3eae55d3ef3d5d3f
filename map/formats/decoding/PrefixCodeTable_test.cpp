/*
 * Checks the prefix code table against tables that the writer's PrefixCode produced or that were
 * put together bit by bit in a BitSink. The usual path writes a table and some symbols into a
 * sink, opens a Stream on a copy of its bytes, reads the table, then decodes and compares values
 * and often the stream position. Table and data share one stream, so reads must follow the order
 * of the writes. Skipping runs on a second Stream over the same bytes and must end, or throw, as
 * reading does. Damage goes through expectBadCode. The tests share no state.
 */
#include "map/formats/decoding/PrefixCodeTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace map {
namespace {

using writer::BitSink;
using writer::CodeLength;
using writer::PrefixCode;

// A bit stream over written bytes; the bytes live as long as the reader.
struct Stream {
    explicit Stream(const BitSink& sink) : bytes(sink.bytes()) { open(); }
    explicit Stream(std::vector<std::uint8_t> b) : bytes(std::move(b)) { open(); }
    void open() {
        // An empty sink therefore reads as eight zero bits; a stream of no bytes at all cannot be
        // had from this helper.
        if (bytes.empty()) bytes.push_back(0);  // a stream needs a block
        input = std::make_unique<os::CMemoryInputStream>(bytes.data(), std::uint32_t(bytes.size()));
        bits = std::make_unique<os::BitReader>(os::BitReader::BitReaderAt(*input, 0, 0));
    }
    // The absolute position in bits from the start of the stream. The word offset counts bytes,
    // hence the factor 8. Comparing two of these shows whether reading and skipping consumed the
    // same amount.
    std::uint64_t at() const { return std::uint64_t(bits->wordOffset) * 8 + bits->bitPosition; }
    // The order of these three members matters: the input is opened on this buffer and the reader
    // on the input, and members are destroyed in reverse, so the reader goes first and the bytes
    // last. The buffer must not grow after open(), as that could move it.
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<os::CMemoryInputStream> input;
    std::unique_ptr<os::BitReader> bits;
};

// Writes the bare table without a form flag, so it pairs with read and skip; for readOrFixed and
// skipOrFixed the writer's writeCodedWithFlag is used instead. Whatever is not 0 or 1 is written
// as canonical, so callers must keep to 0, 1 and 2.
void writeTable(BitSink& out, const PrefixCode& code, int encoding) {
    switch (encoding) {
    case 0:
        code.writeEntries(out);
        break;
    case 1:
        code.writeWidthPrefixed(out);
        break;
    default:
        code.writeCanonical(out);
        break;
    }
}

TEST(PrefixCodeTable, DecodesWhatTheWriterEncodedInEveryEncoding) {
    // The weights 40, 20, 10, 5, 5 merge two at a time to 10, 20, 40 and 80, so an optimal code
    // has the lengths 1, 2, 3, 4 and 4. The nine symbols below then take 19 bits, and short and
    // long codes follow each other directly.
    const PrefixCode code = PrefixCode::fromFrequencies({{3, 40}, {7, 20}, {100, 10}, {4000, 5}, {4001, 5}});
    const std::vector<std::uint32_t> symbols{3, 7, 3, 4001, 100, 4000, 3, 3, 7};
    for (int encoding = 0; encoding <= 2; ++encoding) {
        SCOPED_TRACE(encoding);
        BitSink out;
        writeTable(out, code, encoding);
        for (std::uint32_t s : symbols) code.encode(out, s);
        out.put(0, 32);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, encoding));
        EXPECT_TRUE(table.isLoaded());
        EXPECT_EQ(table.largestValue(), 4001u);
        for (std::uint32_t expected : symbols) EXPECT_EQ(table.decode(*s.bits), expected);
    }
}

// Values 1..count (plus offset) with equal weights: a complete code of lengths
// within one of each other.
PrefixCode evenCode(std::uint32_t count, std::uint32_t first) {
    std::map<std::uint32_t, std::uint64_t> f;
    // The keys are distinct by construction. For 40 values, the count the tests ask for, 24 codes
    // get 5 bits and 16 get 6, since 24/32 + 16/64 = 1.
    for (std::uint32_t i = 0; i < count; ++i) f[first + i] = 1;
    return PrefixCode::fromFrequencies(f);
}

// Runs f and demands the one error that damaged data gives. A cut stream and an uncovered bit
// sequence throw the same type, text and code, so this cannot tell them apart: a test after one
// cause has to build its stream so that the other cannot occur. An exception of another type is
// not caught here and fails the test.
void expectBadCode(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const os::IOException& e) {
        EXPECT_EQ(e.message(), os::String(u"IO Exception"));
        EXPECT_EQ(e.errorCode(), -1);
    }
}

// Each limit is tested from both sides: 63 entries against 64, 0x7FFF against 0x8000, 0xFFFF
// against 0x10000, 0x7FFFFFFF against 0x80000000. The number of entries matters as well as the
// largest value: 16,383 entries over 0xFFFF still take Relative32, one more takes Pairs32. The
// codes are complete, so n entries make 2n - 1 nodes, for example 125 for 63 entries.
TEST(PrefixCodeTable, CanonicalTablesTakeTheSmallestFormThatFits) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> values;
        PrefixCodeTable::Form form;
    };
    // Gives count values: count - 1 consecutive ones from "from", then top. So run(0, 3, 0x8000)
    // is 0, 1, 0x8000. top must lie above the consecutive ones, because the checks take the last
    // value as the largest and a duplicate would merge in the frequency map and upset the node
    // count.
    auto run = [](std::uint32_t from, std::uint32_t count, std::uint32_t top) {
        std::vector<std::uint32_t> v;
        for (std::uint32_t i = 0; i + 1 < count; ++i) v.push_back(from + i);
        v.push_back(top);
        return v;
    };
    const std::vector<Case> cases{
        {"63 entries up to 0x7FFF", run(0, 63, 0x7FFF), PrefixCodeTable::Relative8},
        {"64 entries up to 0x7FFF", run(0, 64, 0x7FFF), PrefixCodeTable::Pairs16},
        {"few entries up to 0x8000", run(0, 3, 0x8000), PrefixCodeTable::Pairs16},
        {"few entries up to 0xFFFF", run(0, 3, 0xFFFF), PrefixCodeTable::Pairs16},
        {"few entries up to 0x10000", run(0, 3, 0x10000), PrefixCodeTable::Relative32},
        {"few entries up to 0x7FFFFFFF", run(5, 3, 0x7FFFFFFF), PrefixCodeTable::Relative32},
        {"few entries up to 0x80000000", run(5, 3, 0x80000000u), PrefixCodeTable::Pairs32},
        {"one entry 0x80000000", {0x80000000u}, PrefixCodeTable::Pairs32},
        {"16,384 small entries", run(0, 16384, 16383), PrefixCodeTable::Pairs16},
        {"16,383 entries over 0xFFFF", run(0, 16383, 0x20000), PrefixCodeTable::Relative32},
        {"16,384 entries over 0xFFFF", run(0, 16384, 0x20000), PrefixCodeTable::Pairs32},
        {"32,768 small entries", run(0, 32768, 32767), PrefixCodeTable::Pairs32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::uint32_t, std::uint64_t> f;
        // Weights from 1 to 7 that depend on the value, so the codes are not simply all of one
        // length.
        for (std::uint32_t v : c.values) f[v] = 1 + v % 7;
        const PrefixCode code = PrefixCode::fromFrequencies(f);
        BitSink out;
        code.writeCanonical(out);
        for (std::uint32_t v : c.values) code.encode(out, v);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, 2));
        EXPECT_EQ(table.form(), c.form);
        EXPECT_EQ(table.largestValue(), c.values.back());
        // A complete code of n entries is a full binary tree.
        EXPECT_EQ(table.nodeCount(), 2 * c.values.size() - 1);
        // No padding follows the symbols, so the last value has to decode right at the end of the
        // stream. The loop stops at the first mismatch, since after a wrong length the values
        // behind it would start at the wrong bit.
        for (std::uint32_t v : c.values) ASSERT_EQ(table.decode(*s.bits), v);
    }
}

TEST(PrefixCodeTable, ForEachCodeNamesEveryValueWithItsLengthInEveryForm) {
    using Codes = std::set<std::pair<std::uint32_t, std::uint32_t>>;
    // Collects the visits in a set because forEachCode promises no order.
    auto codesOf = [](const PrefixCodeTable& table) {
        Codes codes;
        table.forEachCode([&](std::uint32_t value, std::uint32_t length) { codes.emplace(value, length); });
        return codes;
    };
    // Values chosen so that the four node forms are all walked.
    const std::vector<std::vector<std::uint32_t>> valueSets{
        {0, 1, 2, 0x7FFF}, {0, 1, 0xFFFF}, {5, 6, 0x10000}, {5, 6, 0x80000000u}, {9}};
    std::set<PrefixCodeTable::Form> forms;
    for (const auto& values : valueSets) {
        std::map<std::uint32_t, std::uint64_t> f;
        // Rising weights give unequal lengths: 1, 2, 3, 4 lead to 3, 3, 2, 1 bits. A walk that
        // reported the wrong depth for a leaf would therefore not match the writer's lengths.
        for (std::size_t i = 0; i < values.size(); ++i) f[values[i]] = 1 + i;
        const PrefixCode code = PrefixCode::fromFrequencies(f);
        BitSink out;
        code.writeCanonical(out);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, 2));
        forms.insert(table.form());
        Codes expected;
        for (const CodeLength& c : code.lengths()) expected.emplace(c.value, c.length);
        EXPECT_EQ(codesOf(table), expected) << values.size() << " values up to " << values.back();
    }
    // Makes sure that the value sets still reach all four forms. If the limits between the forms
    // move, this fails and the sets have to be chosen anew.
    EXPECT_EQ(forms.size(), 4u);

    // A lone value of length 0 is a code of no bits; the empty and the
    // fixed-width tables have none.
    BitSink rest;
    PrefixCode::writeEmpty(rest);
    PrefixCode::writeFixed(rest, 1, 40);
    Stream s(rest);
    PrefixCodeTable empty;
    // The empty canonical table is one bit plus padding to the byte, so the fixed table's flag is
    // the first bit of the second byte. The two reads share the stream and depend on this order.
    ASSERT_TRUE(empty.read(*s.bits, 2));
    EXPECT_TRUE(codesOf(empty).empty());
    PrefixCodeTable fixed;
    ASSERT_TRUE(fixed.readOrFixed(*s.bits, 1));
    EXPECT_TRUE(codesOf(fixed).empty());
}

// Values this small would take Relative8 in the canonical encoding; the two entry encodings do not
// look for a smaller form. Lengths 1, 2 and 2 make three leaves and two inner nodes, five in all.
TEST(PrefixCodeTable, EntryEncodingsAlwaysUseThirtyTwoBitPairs) {
    const PrefixCode code = PrefixCode::fromLengths({{1, 1}, {2, 2}, {3, 2}});
    for (int encoding : {0, 1}) {
        SCOPED_TRACE(encoding);
        BitSink out;
        writeTable(out, code, encoding);
        code.encode(out, 3);
        code.encode(out, 1);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, encoding));
        EXPECT_EQ(table.form(), PrefixCodeTable::Pairs32);
        EXPECT_EQ(table.nodeCount(), 5u);
        EXPECT_EQ(table.decode(*s.bits), 3u);
        EXPECT_EQ(table.decode(*s.bits), 1u);
    }
}

TEST(PrefixCodeTable, WidthPrefixedEntriesKeepTheLowSixteenBitsOfValues) {
    // Value width 17: 0x1FFFE loses its top bit, and the largest value is
    // taken over what is kept.  Made by hand, as the writer refuses such
    // values.
    BitSink out;
    // The header is 5 bits of value width, 6 bits of length width and 16 bits of count. Each entry
    // follows as its length, its value and its code, the code taking exactly as many bits as the
    // length says.
    out.put(17, 5);
    out.put(1, 6);
    out.put(2, 16);
    out.put(1, 1);
    out.put(0x0007, 17);
    out.put(0b0, 1);
    out.put(1, 1);
    out.put(0x1FFFE, 17);
    out.put(0b1, 1);
    // The data behind the table: code 1 is the second entry, code 0 the first. 0x1FFFE without its
    // seventeenth bit is 0xFFFE.
    out.put(0b1, 1);
    out.put(0b0, 1);
    Stream s(out);
    PrefixCodeTable table;
    ASSERT_TRUE(table.read(*s.bits, 1));
    EXPECT_EQ(table.largestValue(), 0xFFFEu);
    EXPECT_EQ(table.decode(*s.bits), 0xFFFEu);
    EXPECT_EQ(table.decode(*s.bits), 0x0007u);
}

TEST(PrefixCodeTable, WidthPrefixedLengthsKeepTheirLowEightBitsEvenFromWideFields) {
    // Length width 40: the lengths 0x100 + 1 and 0x0300000001 become 1.
    for (std::uint64_t extra : {std::uint64_t(0x100), std::uint64_t(0x300) << 32}) {
        BitSink out;
        // Value width 4, length width 40, two entries. In the first round the length field holds
        // 0x101, whose low eight bits are 1, so one code bit follows each value.
        out.put(4, 5);
        out.put(40, 6);
        out.put(2, 16);
        out.put(extra | 1, 40);
        out.put(9, 4);
        out.put(0, 1);
        out.put(extra | 1, 40);
        out.put(12, 4);
        out.put(1, 1);
        // Written lowest bit first, so the stream holds code 1 and then code 0, which gives 12
        // before 9.
        out.put(0b01, 2);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, 1));
        EXPECT_EQ(table.largestValue(), 12u);
        EXPECT_EQ(table.decode(*s.bits), 12u);
        EXPECT_EQ(table.decode(*s.bits), 9u);
    }
}

// The only code is the root itself. Decoding returns its value at once and leaves the reader where
// it was, so the number of values cannot be found by reading until the stream ends; the caller has
// to know it.
TEST(PrefixCodeTable, OneEntryOfLengthZeroDecodesWithoutReadingABit) {
    const PrefixCode code = PrefixCode::fromFrequencies({{42, 9}});
    ASSERT_EQ(code.lengths()[0].length, 0u);
    for (int encoding = 0; encoding <= 2; ++encoding) {
        SCOPED_TRACE(encoding);
        BitSink out;
        writeTable(out, code, encoding);
        out.alignToByte();
        const std::uint64_t tableEnd = out.bitCount();
        // Ones after the table, so the stream has bits to offer. The position check at the end
        // shows that none of them was taken.
        out.put(0xFFFFFFFF, 32);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, encoding));
        // Encodings 0 and 1 end unaligned; step to the byte written next.
        s.bits->skip(std::uint32_t(tableEnd - s.at()));
        EXPECT_EQ(table.nodeCount(), 1u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(table.decode(*s.bits), 42u);
        EXPECT_EQ(s.at(), tableEnd);
    }
}

// Three bits stand before the table. The flag bit is the fourth, and the padding runs to bit 8,
// measured from the start of the stream and not of the table. Skipping has to land on the same
// bit.
TEST(PrefixCodeTable, EmptyCanonicalTableTakesOneBitAndThePadding) {
    BitSink out;
    out.put(0b101, 3);
    PrefixCode::writeEmpty(out);
    out.put(0xAB, 8);
    Stream s(out);
    s.bits->skip(3);
    PrefixCodeTable table;
    ASSERT_TRUE(table.read(*s.bits, 2));
    // Loaded means that a read succeeded, not that there is something to decode: this table is
    // loaded and still throws on decode.
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(table.nodeCount(), 0u);
    EXPECT_EQ(table.largestValue(), 0u);
    EXPECT_EQ(s.at(), 8u);
    EXPECT_EQ(s.bits->read(8), 0xABu);
    expectBadCode([&] { table.decode(*s.bits); });

    Stream again(out);
    again.bits->skip(3);
    PrefixCodeTable::skip(*again.bits, 2);
    EXPECT_EQ(again.at(), 8u);
}

// The width is the bit length of N, not of the largest value N - 1. For N = 4 the values 0 to 3
// would fit in 2 bits, yet each takes 3, because 4 is 100 in binary. N = 0 gives width 0: every
// value decodes as 0 and no bit is read.
TEST(PrefixCodeTable, FixedWidthFormReadsTheCountsOwnWidth) {
    struct Case {
        std::uint32_t n;
        std::uint32_t width;
    };
    for (const Case c :
         {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{4, 3}, Case{256, 9}, Case{0x80000000u, 32}}) {
        for (int encoding = 0; encoding <= 2; ++encoding) {
            SCOPED_TRACE(::testing::Message() << "n " << c.n << " encoding " << encoding);
            BitSink out;
            PrefixCode::writeFixed(out, encoding, c.n);
            const std::uint64_t tableEnd = out.bitCount();
            // For N = 0 there is no largest value to encode, and c.n - 1 would wrap around, so two
            // zeros stand in for the usual largest, smallest and middle value.
            const std::vector<std::uint32_t> values =
                c.n == 0 ? std::vector<std::uint32_t>{0, 0} : std::vector<std::uint32_t>{c.n - 1, 0, c.n / 2};
            for (std::uint32_t v : values) PrefixCode::encodeFixed(out, c.n, v);
            out.put(0x5A, 8);
            Stream s(out);
            PrefixCodeTable table;
            ASSERT_TRUE(table.readOrFixed(*s.bits, encoding));
            EXPECT_EQ(s.at(), tableEnd);
            EXPECT_TRUE(table.isLoaded());
            EXPECT_TRUE(table.isFixedWidth());
            EXPECT_EQ(table.fixedWidth(), c.width);
            // For N = 0 both sides wrap to 0xFFFFFFFF, so a largest value of all ones can also
            // come from an empty fixed-width table.
            EXPECT_EQ(table.largestValue(), c.n - 1);
            EXPECT_EQ(table.nodeCount(), 0u);
            for (std::uint32_t v : values) EXPECT_EQ(table.decode(*s.bits), v);
            // The byte only comes out whole if the values before it took exactly their width in
            // bits.
            EXPECT_EQ(s.bits->read(8), 0x5Au);

            // Skipping passes over the flag and the count only. The values behind them belong to
            // the data, not to the table.
            Stream skipped(out);
            PrefixCodeTable::skipOrFixed(*skipped.bits, encoding);
            EXPECT_EQ(skipped.at(), tableEnd);
        }
    }
}

TEST(PrefixCodeTable, FormFlagIsEightBitsForEncodingZeroAndOneBitOtherwise) {
    const PrefixCode code = PrefixCode::fromLengths({{10, 1}, {20, 1}});
    for (int encoding = 0; encoding <= 2; ++encoding) {
        SCOPED_TRACE(encoding);
        BitSink out;
        code.writeCodedWithFlag(out, encoding);
        // For encoding 0 the whole first byte has to be zero. For the others only the lowest bit
        // is the flag, and the bits above it already belong to the table.
        EXPECT_EQ(out.bytes()[0] & (encoding == 0 ? 0xFF : 0x01), 0);
        code.encode(out, 20);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.readOrFixed(*s.bits, encoding));
        EXPECT_FALSE(table.isFixedWidth());
        // Taken before the decode below, which moves the reader on by one code.
        const std::uint64_t afterRead = s.at();
        EXPECT_EQ(table.decode(*s.bits), 20u);

        Stream skipped(out);
        PrefixCodeTable::skipOrFixed(*skipped.bits, encoding);
        EXPECT_EQ(skipped.at(), afterRead);
    }
}

// The flags 2 and 0x80 have a clear lowest bit, so a test of that bit alone would take them for
// coded tables. Flag and count make 8 + 32 = 40 bits; N = 5 has width 3, and the three bits 011
// are the value 3.
TEST(PrefixCodeTable, EveryNonZeroEightBitFlagIsTheFixedFormForReadAndSkip) {
    for (std::uint32_t flag : {1u, 2u, 0x80u, 0xFFu}) {
        SCOPED_TRACE(flag);
        BitSink out;
        out.put(flag, 8);
        out.put(5, 32);
        out.put(0b011, 3);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.readOrFixed(*s.bits, 0));
        EXPECT_EQ(table.fixedWidth(), 3u);
        EXPECT_EQ(s.at(), 40u);
        EXPECT_EQ(table.decode(*s.bits), 3u);

        Stream skipped(out);
        PrefixCodeTable::skipOrFixed(*skipped.bits, 0);
        EXPECT_EQ(skipped.at(), 40u);
    }
}

// An unknown encoding is reported by the return value, not by an exception, and the table stays
// unloaded. The stream is all ones, so any attempt to parse it would move the position.
TEST(PrefixCodeTable, UnknownEncodingsConsumeAndChangeNothing) {
    BitSink out;
    out.put(0xFFFFFFFF, 32);
    for (int encoding : {3, 4, -1}) {
        SCOPED_TRACE(encoding);
        Stream s(out);
        PrefixCodeTable table;
        EXPECT_FALSE(table.read(*s.bits, encoding));
        EXPECT_FALSE(table.isLoaded());
        EXPECT_EQ(s.at(), 0u);
        PrefixCodeTable::skip(*s.bits, encoding);
        EXPECT_EQ(s.at(), 0u);
    }
    // With a coded-table flag the flag itself is consumed, nothing more.
    BitSink flagged;
    flagged.put(0, 1);
    flagged.put(0xFF, 8);
    Stream s(flagged);
    PrefixCodeTable table;
    // Encoding 3 is not 0, so its form flag is one bit. The flag says coded table, the encoding is
    // then refused, and the reader stays behind the flag.
    EXPECT_FALSE(table.readOrFixed(*s.bits, 3));
    EXPECT_EQ(s.at(), 1u);
}

// Each damaged stream is read over a table that already holds something, once nodes and once a
// fixed width, because the two keep different fields that a failed read has to reset.
TEST(PrefixCodeTable, DamagedReadsLeaveTheTableEmptyAndItsLoadedFlagAsItWas) {
    // Cut at the form flag (the one byte is taken before the read), inside
    // the fixed form's 32-bit count, and inside the coded table after the
    // flag.
    BitSink fixed;
    PrefixCode::writeFixed(fixed, 0, 9);
    BitSink coded;
    evenCode(40, 100).writeCodedWithFlag(coded, 2);
    const std::vector<std::uint8_t> flagCut{0xFF};
    // Three bytes hold the 8-bit flag and 16 of the count's 32 bits.
    const std::vector<std::uint8_t> countCut(fixed.bytes().begin(), fixed.bytes().begin() + 3);
    const std::vector<std::uint8_t> tableCut(coded.bytes().begin(), coded.bytes().begin() + 6);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int encoding;
        std::uint32_t takenBefore;
    };
    for (const Case& c :
         {Case{"flag", flagCut, 0, 8}, Case{"count", countCut, 0, 0}, Case{"table", tableCut, 2, 0}}) {
        for (bool wasFixed : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << (wasFixed ? " over a fixed table" : " over a coded one"));
            BitSink good;
            if (wasFixed)
                PrefixCode::writeFixed(good, 1, 9);
            else
                PrefixCode::fromLengths({{3, 1}, {4, 1}}).writeCodedWithFlag(good, 1);
            Stream first(good);
            PrefixCodeTable table;
            ASSERT_TRUE(table.readOrFixed(*first.bits, 1));

            Stream damaged(c.bytes);
            damaged.bits->skip(c.takenBefore);
            expectBadCode([&] { table.readOrFixed(*damaged.bits, c.encoding); });
            // The flag still tells of the earlier successful read. After an exception it is no
            // sign that the table can be used.
            EXPECT_TRUE(table.isLoaded());
            EXPECT_FALSE(table.isFixedWidth());
            EXPECT_EQ(table.fixedWidth(), 0u);
            EXPECT_EQ(table.nodeCount(), 0u);
            EXPECT_EQ(table.largestValue(), 0u);
            // Both earlier tables would give a value for zero bits, as the coded one is complete
            // and the fixed one has 4-bit values. Only an empty table throws here, so nothing of
            // them is left.
            Stream zeros(std::vector<std::uint8_t>{0, 0, 0, 0});
            expectBadCode([&] { table.decode(*zeros.bits); });
        }
    }
    // A table never loaded stays unloaded, as read leaves it.
    Stream damaged(countCut);
    PrefixCodeTable table;
    expectBadCode([&] { table.readOrFixed(*damaged.bits, 0); });
    EXPECT_FALSE(table.isLoaded());
}

// Three tables of different kinds stand back to back in one stream and go through the same object.
// Each read has to consume exactly its own bits, or the next one starts in the wrong place.
TEST(PrefixCodeTable, ClearEmptiesTheTableButKeepsItLoaded) {
    BitSink out;
    PrefixCode::fromLengths({{1, 1}, {0x10000, 1}}).writeCanonical(out);
    PrefixCode::writeFixed(out, 1, 9);
    PrefixCode::fromLengths({{3, 1}, {4, 1}}).writeEntries(out);
    PrefixCode::encodeFixed(out, 9, 7);
    out.put(0b1, 1);
    Stream s(out);
    PrefixCodeTable table;
    ASSERT_TRUE(table.read(*s.bits, 2));
    EXPECT_EQ(table.form(), PrefixCodeTable::Relative32);
    table.clear();
    EXPECT_TRUE(table.isLoaded());
    // Pairs32 is also the form of a table that was never read, so clearing brings back the initial
    // form and not just an empty array.
    EXPECT_EQ(table.form(), PrefixCodeTable::Pairs32);
    EXPECT_EQ(table.nodeCount(), 0u);
    EXPECT_EQ(table.largestValue(), 0u);

    // A second read replaces, never merges into, what was there.
    ASSERT_TRUE(table.readOrFixed(*s.bits, 1));
    EXPECT_TRUE(table.isFixedWidth());
    ASSERT_TRUE(table.read(*s.bits, 0));
    EXPECT_FALSE(table.isFixedWidth());
    // A root and two leaves. Nodes or a largest value left over from the earlier tables would show
    // in this count or in the next line.
    EXPECT_EQ(table.nodeCount(), 3u);
    EXPECT_EQ(table.largestValue(), 4u);
    table.clear();
    EXPECT_EQ(table.fixedWidth(), 0u);
    // Nothing of the last code may decode once it is gone.
    Stream zeros(std::vector<std::uint8_t>{0, 0, 0, 0});
    expectBadCode([&] { table.decode(*zeros.bits); });
    // An empty table fails before it takes a bit, unlike an uncovered sequence, which is only
    // noticed after bits were read.
    EXPECT_EQ(zeros.at(), 0u);
}

TEST(PrefixCodeTable, ReverseBitsTurnsTheLowLengthBits) {
    struct Case {
        std::uint32_t code, length, reversed;
    };
    // The cases cover length 0, which gives 0; bits above the length, which are ignored, as in
    // 0xFFFFFFF0 with length 4; the full 32 bits; and length 40, which counts as 32.
    for (const Case c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{0b110, 3, 0b011}, Case{0b1011, 4, 0b1101},
                         Case{0xFFFFFFF0u, 4, 0}, Case{0x80000000u, 32, 1}, Case{1, 32, 0x80000000u},
                         Case{1, 40, 0x80000000u}}) {
        EXPECT_EQ(PrefixCodeTable::reverseBits(c.code, c.length), c.reversed) << c.code << "/" << c.length;
    }
}

// Random codes in every encoding: what the writer encodes comes back, and
// skipping a table ends where reading it did.
TEST(PrefixCodeTable, RandomCodesRoundTripAndSkipMatchesRead) {
    // With a fixed seed, a failing round comes back on the next run of the same build. The draws
    // depend on each other's order, so an added or removed one changes all rounds after it.
    std::mt19937 rng(27121);
    std::set<PrefixCodeTable::Form> forms;
    for (int round = 0; round < 300; ++round) {
        const int encoding = round % 3;
        SCOPED_TRACE(::testing::Message() << "round " << round << " encoding " << encoding);
        // One round in ten has up to 3,000 values, the others at most 40, so small and large trees
        // both occur.
        const std::uint32_t count = 1 + rng() % (round % 10 == 0 ? 3000 : 40);
        // Canonical tables over every value range, so every node form is built.
        const std::uint32_t limits[] = {0x7FFF, 0xFFFF, 0x3FFFF, 0xFFFFFFFEu};
        // Entry encodings keep to 16-bit values. The limit is picked by round / 3, as round % 3
        // already chose the encoding; that way the canonical rounds go through all four limits in
        // turn.
        const std::uint32_t valueLimit = encoding == 2 ? limits[(round / 3) % 4] : 0xFFFF;
        std::map<std::uint32_t, std::uint64_t> frequencies;
        // Draws until there are count different values, as a repeated one only replaces its
        // weight. This ends because the smallest limit, 0x7FFF, is far above 3,000. In every
        // seventh round the values are moved up by one, so that the limit itself can occur and 0
        // cannot.
        while (frequencies.size() < count)
            frequencies[rng() % valueLimit + (round % 7 == 0)] = 1 + rng() % 1000;
        // From 12 to 32 bits. 12 is enough for any round, since 4,096 codes of that length exist
        // and at most 3,000 are needed.
        const std::uint32_t maxLength = count > 1 ? 12 + rng() % 21 : 32;
        const PrefixCode code = PrefixCode::fromFrequencies(frequencies, maxLength, round % 5 == 0);
        std::vector<std::uint32_t> values;
        // The map is ordered, so the values come out ascending and the last one is the largest
        // that the table should report.
        for (const auto& [value, frequency] : frequencies) values.push_back(value);

        const bool flagged = round % 2 == 1;
        // round % 6 == 1 implies round % 3 == 1, so the fixed-width rounds all use encoding 1. The
        // 8-bit flag with a fixed-width table is covered by the tests above.
        const bool fixed = flagged && round % 6 == 1;
        BitSink out;
        // Up to seven random bits first, so the table can start at any bit of a byte.
        out.put(rng(), int(rng() % 8));
        const std::size_t start = out.bitCount();
        if (fixed)
            PrefixCode::writeFixed(out, encoding, count);
        else if (flagged)
            code.writeCodedWithFlag(out, encoding);
        else
            writeTable(out, code, encoding);
        std::vector<std::uint32_t> symbols;
        for (int i = 0; i < 200; ++i) {
            const std::uint32_t pick = rng() % count;
            // In a fixed-width table the index itself is the value, as it lies below N = count; in
            // a coded one it selects one of the values.
            symbols.push_back(fixed ? pick : values[pick]);
            if (fixed)
                PrefixCode::encodeFixed(out, count, pick);
            else
                code.encode(out, symbols.back());
        }

        Stream s(out);
        s.bits->skip(std::uint32_t(start));
        PrefixCodeTable table;
        ASSERT_TRUE(flagged ? table.readOrFixed(*s.bits, encoding) : table.read(*s.bits, encoding));
        if (!fixed) forms.insert(table.form());
        const std::uint64_t afterRead = s.at();
        EXPECT_EQ(table.largestValue(), fixed ? count - 1 : values.back());
        for (std::uint32_t expected : symbols) ASSERT_EQ(table.decode(*s.bits), expected);
        // Equality here means that 200 decodes took exactly the bits the writer put out, with no
        // padding to hide a read that goes too far.
        EXPECT_EQ(s.at(), out.bitCount());

        Stream skipped(out);
        skipped.bits->skip(std::uint32_t(start));
        if (flagged)
            PrefixCodeTable::skipOrFixed(*skipped.bits, encoding);
        else
            PrefixCodeTable::skip(*skipped.bits, encoding);
        EXPECT_EQ(skipped.at(), afterRead);
    }
    EXPECT_EQ(forms.size(), 4u);
}

TEST(PrefixCodeTable, BitsNoCodeCoversAreAnErrorInEveryForm) {
    // Codes 0 and 10: the sequence 11 leads nowhere.
    struct Case {
        int encoding;
        std::uint32_t second;
        PrefixCodeTable::Form form;
    };
    for (const Case c :
         {Case{2, 2, PrefixCodeTable::Relative8}, Case{2, 0x9000, PrefixCodeTable::Pairs16},
          Case{2, 0x10000, PrefixCodeTable::Relative32}, Case{2, 0x80000000u, PrefixCodeTable::Pairs32},
          Case{0, 2, PrefixCodeTable::Pairs32}, Case{1, 2, PrefixCodeTable::Pairs32}}) {
        SCOPED_TRACE(::testing::Message() << c.encoding << " " << c.second);
        const PrefixCode code = PrefixCode::fromLengths({{1, 1}, {c.second, 2}});
        BitSink out;
        writeTable(out, code, c.encoding);
        code.encode(out, c.second);
        out.put(0b11, 2);
        // Zeros follow so that the stream does not end at the uncovered bits. A read past the end
        // would throw the same exception and the test would pass for the wrong reason.
        out.put(0, 32);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, c.encoding));
        EXPECT_EQ(table.form(), c.form);
        EXPECT_EQ(table.decode(*s.bits), c.second);
        expectBadCode([&] { table.decode(*s.bits); });
    }
    PrefixCodeTable unread;
    Stream s(std::vector<std::uint8_t>{0, 0, 0, 0});
    expectBadCode([&] { unread.decode(*s.bits); });
}

TEST(PrefixCodeTable, LengthsOverThirtyTwoAreRejectedByReadAndSkip) {
    std::vector<std::pair<int, BitSink>> tables;
    {
        BitSink out;  // encoding 0: one entry, length byte 33
        out.put(1, 16);
        out.put(7, 16);
        out.put(33, 8);
        // A 33-bit code would be stored in five whole bytes, and these 40 bits are there. The
        // entry is complete, so the length alone is what gets rejected.
        out.put(0, 40);
        tables.emplace_back(0, out);
    }
    {
        BitSink out;  // encoding 1: length field 33
        out.put(3, 5);
        // The length field has 6 bits and can hold up to 63, so 33 arrives uncut.
        out.put(6, 6);
        out.put(1, 16);
        out.put(33, 6);
        out.put(7, 3);
        out.put(0, 33);
        tables.emplace_back(1, out);
    }
    {
        BitSink out;  // encoding 2: base length 30 plus 3
        out.put(1, 1);
        out.put(3, 6);
        out.put(0, 6);
        out.put(30, 6);
        out.put(2, 6);
        out.put(7, 3);
        // The length is stored as an offset from the base length: 30 + 3 = 33. Neither number is
        // over the limit by itself, so the check has to look at the sum.
        out.put(3, 2);
        out.put(0, 32);
        tables.emplace_back(2, out);
    }
    for (const auto& [encoding, out] : tables) {
        SCOPED_TRACE(encoding);
        Stream s(out);
        PrefixCodeTable table;
        // The init capture is needed because a structured binding cannot be captured by name
        // before C++20.
        expectBadCode([&, encoding = encoding] { table.read(*s.bits, encoding); });
        EXPECT_FALSE(table.isLoaded());
        EXPECT_EQ(table.nodeCount(), 0u);
        Stream skipped(out);
        expectBadCode([&, encoding = encoding] { PrefixCodeTable::skip(*skipped.bits, encoding); });
    }
}

TEST(PrefixCodeTable, TruncatedTablesAreRejectedByReadAndSkip) {
    const PrefixCode code = evenCode(40, 100);
    for (int encoding = 0; encoding <= 2; ++encoding) {
        BitSink out;
        writeTable(out, code, encoding);
        // Every shorter size is tried, so the cut falls into the header, into lengths, values and
        // codes, and before the end of the list. In encoding 0 the 40 entries take 16 + 40 * 32 =
        // 1,296 bits, which makes 161 cuts of a 162-byte table.
        for (std::size_t size = 1; size < out.bytes().size(); ++size) {
            SCOPED_TRACE(::testing::Message() << "encoding " << encoding << " size " << size);
            const std::vector<std::uint8_t> cut(out.bytes().begin(),
                                                out.bytes().begin() + std::ptrdiff_t(size));
            Stream s(cut);
            PrefixCodeTable table;
            expectBadCode([&, encoding = encoding] { table.read(*s.bits, encoding); });
            Stream skipped(cut);
            expectBadCode([&, encoding = encoding] { PrefixCodeTable::skip(*skipped.bits, encoding); });
        }
    }
}

TEST(PrefixCodeTable, HugeCountsInTinyStreamsAreRejectedBeforeAnyAllocation) {
    std::vector<std::pair<int, BitSink>> tables;
    {
        BitSink out;
        // 65,535 entries of at least 24 bits each, value and length alone, would need more than
        // 1.5 million bits. Only 24 bits follow the count.
        out.put(0xFFFF, 16);
        out.put(0, 24);
        tables.emplace_back(0, out);
    }
    {
        BitSink out;  // 94 bits an entry announced, 8 there
        out.put(31, 5);
        out.put(63, 6);
        out.put(0xFFFF, 16);
        out.put(0, 13);
        tables.emplace_back(1, out);
    }
    {
        BitSink out;  // entries run on until the stream ends
        out.put(1, 1);
        out.put(1, 6);
        out.put(1, 6);
        out.put(1, 6);
        out.put(0, 6);
        for (int i = 0; i < 39; ++i) out.put(1, 1);  // to the last bit of the stream
        tables.emplace_back(2, out);
    }
    for (const auto& [encoding, out] : tables) {
        SCOPED_TRACE(encoding);
        Stream s(out);
        PrefixCodeTable table;
        expectBadCode([&, encoding = encoding] { table.read(*s.bits, encoding); });
        Stream skipped(out);
        expectBadCode([&, encoding = encoding] { PrefixCodeTable::skip(*skipped.bits, encoding); });
    }
}

// In encoding 0 the first bit of a code is the lowest one, so 0b10 means 0, then 1. The first two
// cases hold the same two codes in opposite order: once the longer code runs into a leaf, once the
// shorter one ends on a node that already has a child. The insertion needs a check for each.
TEST(PrefixCodeTable, CodeSetsThatAreNotPrefixFreeAreRejected) {
    struct Entry {
        std::uint32_t value, length, code;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    const std::vector<Case> cases{
        {"through a leaf", {{1, 1, 0b0}, {2, 2, 0b10}}},
        {"ending on an inner node", {{1, 2, 0b10}, {2, 1, 0b0}}},
        {"the same code twice", {{1, 2, 0b01}, {2, 2, 0b01}}},
        {"a root leaf with more", {{1, 0, 0}, {2, 1, 0b1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitSink out;
        out.put(c.entries.size(), 16);
        for (const Entry& e : c.entries) {
            out.put(e.value, 16);
            out.put(e.length, 8);
            // The code field is rounded up to whole bytes: none for length 0, 8 bits for lengths 1
            // to 8.
            out.put(e.code, int((e.length + 7) / 8 * 8));
        }
        Stream s(out);
        PrefixCodeTable table;
        expectBadCode([&] { table.read(*s.bits, 0); });
        EXPECT_EQ(table.nodeCount(), 0u);
    }
}

// The node count is the root plus one node for each distinct code prefix. Lengths 1 and 3 give the
// codes 0 and 100: root, 0, 1, 10 and 100, five nodes for two entries. The single 32-bit code is a
// chain of 33.
TEST(PrefixCodeTable, IncompleteCodesDecodeInEveryEncoding) {
    struct Case {
        const char* what;
        std::vector<CodeLength> lengths;
        std::uint32_t nodes;
    };
    // More nodes than twice the entries: the tree is not a full binary one.
    const std::vector<Case> cases{
        {"lengths 1 and 3", {{1, 1}, {2, 3}}, 5},
        {"one code of length 2", {{5, 2}}, 3},
        {"one code of length 32", {{9, 32}}, 33},
    };
    for (const Case& c : cases) {
        for (int encoding = 0; encoding <= 2; ++encoding) {
            SCOPED_TRACE(::testing::Message() << c.what << ", encoding " << encoding);
            const PrefixCode code = PrefixCode::fromLengths(c.lengths);
            BitSink out;
            writeTable(out, code, encoding);
            for (const CodeLength& l : c.lengths) code.encode(out, l.value);
            out.put(0b11, 2);  // covered by no code of these sets
            // Keeps the end of the stream away from the uncovered bits, so the error comes from
            // the code.
            out.put(0, 32);
            Stream s(out);
            PrefixCodeTable table;
            ASSERT_TRUE(table.read(*s.bits, encoding));
            EXPECT_EQ(table.form(), encoding == 2 ? PrefixCodeTable::Relative8 : PrefixCodeTable::Pairs32);
            EXPECT_EQ(table.nodeCount(), c.nodes);
            EXPECT_EQ(table.largestValue(), c.lengths.back().value);
            for (const CodeLength& l : c.lengths) EXPECT_EQ(table.decode(*s.bits), l.value);
            expectBadCode([&] { table.decode(*s.bits); });
        }
    }
}

// Values 0 .. count-1, all of one length, each entry one bit of the stream.
BitSink equalLengthCanonical(std::uint32_t count, std::uint32_t length) {
    // After the 25 header bits each entry is a single bit, the step from the value before it, and
    // a step of 0 ends the list. That is 26 + count bits before padding. count must be at least 1
    // and, for a sound code, at most 2 to the power of length.
    BitSink out;
    out.put(1, 1);
    out.put(1, 6);  // first delta width
    out.put(1, 6);  // delta width
    out.put(length, 6);
    out.put(0, 6);  // length width: every length is the base length
    out.put(0, 1);  // value 0
    for (std::uint32_t i = 1; i < count; ++i) out.put(1, 1);
    out.put(0, 1);  // the end of the list
    out.alignToByte();
    return out;
}

TEST(PrefixCodeTable, IncompleteCodesWhoseTreeOutgrowsItsFormAreRejected) {
    // 32,767 small values take the 16-bit pairs.  At length 16 the codes fill
    // all but one leaf of a subtree under the root: 65,535 nodes.  Each bit
    // more adds a node to the shared path: length 17 ends at index 0xFFFF,
    // the last a 16-bit half can hold, length 18 at 0x10000.
    for (const std::uint32_t length : {16u, 17u}) {
        SCOPED_TRACE(length);
        Stream s(equalLengthCanonical(32767, length));
        // The table stays readable although the stream is opened on a temporary sink, because
        // Stream copies the bytes.
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, 2));
        EXPECT_EQ(table.form(), PrefixCodeTable::Pairs16);
        EXPECT_EQ(table.nodeCount(), 65535u + (length - 16));
    }
    Stream s(equalLengthCanonical(32767, 18));
    PrefixCodeTable table;
    // The lengths themselves are sound: 32,767 codes of 18 bits use about an eighth of the code
    // space. What fails is the node index 0x10000, which a 16-bit half cannot hold.
    expectBadCode([&] { table.read(*s.bits, 2); });
    EXPECT_EQ(table.nodeCount(), 0u);
}

TEST(PrefixCodeTable, OverfullCanonicalLengthsStopAtTheEntryThatBreaksKraft) {
    // One-bit entries of length 1 fill the code after two; a long run of
    // them must end at the third, not at the end of the stream.
    BitSink out;
    out.put(1, 1);
    out.put(1, 6);
    out.put(1, 6);
    out.put(1, 6);
    out.put(0, 6);
    for (int i = 0; i < 8 * 4096; ++i) out.put(1, 1);
    const std::uint64_t third = 25 + 3;  // header, then three entries
    Stream s(out);
    PrefixCodeTable table;
    expectBadCode([&] { table.read(*s.bits, 2); });
    // Three entries end at bit 28, so the limit is bit 60 of more than 32,000. A reader that
    // collected the whole list first and checked it afterwards would end far beyond it.
    EXPECT_LE(s.at(), third + 32);  // the reader's word buffer may run ahead
    Stream skipped(out);
    expectBadCode([&] { PrefixCodeTable::skip(*skipped.bits, 2); });
    EXPECT_LE(skipped.at(), third + 32);
}

// At length 32 each entry takes only 1/2^32 of the code space, so Kraft's inequality cannot be
// what stops the longer list. The cap is the only difference between the two streams.
TEST(PrefixCodeTable, CanonicalEntryListsEndAtTheEntryCap) {
    {
        Stream s(equalLengthCanonical(maxPrefixCodeEntries, 32));
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, 2));
        EXPECT_EQ(table.largestValue(), maxPrefixCodeEntries - 1);
    }
    const BitSink over = equalLengthCanonical(maxPrefixCodeEntries + 1, 32);
    Stream s(over);
    PrefixCodeTable table;
    expectBadCode([&] { table.read(*s.bits, 2); });
    Stream skipped(over);
    expectBadCode([&] { PrefixCodeTable::skip(*skipped.bits, 2); });
}

TEST(PrefixCodeTable, CanonicalDamageBeyondTheEntryListIsRejected) {
    // Three codes of length 1 break Kraft's inequality; a delta carrying the
    // value past 32 bits is no ascending value.
    std::vector<BitSink> tables(2);
    tables[0].put(1, 1);
    tables[0].put(2, 6);
    tables[0].put(1, 6);
    tables[0].put(1, 6);
    tables[0].put(0, 6);
    // Lowest bits first: the 2-bit first value is 01 = 1, then come two steps of 1. Three codes of
    // length 1 add up to 3/2.
    tables[0].put(0b1101, 4);  // values 1, 2, 3 then the end
    tables[0].put(0, 1);
    tables[1].put(1, 1);
    tables[1].put(32, 6);
    tables[1].put(1, 6);
    tables[1].put(1, 6);
    tables[1].put(0, 6);
    // The first value already fills 32 bits, so the step of 1 that follows would wrap to 0 and
    // break the ascending order.
    tables[1].put(0xFFFFFFFF, 32);
    tables[1].put(0b011, 3);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(i);
        Stream s(tables[i]);
        PrefixCodeTable table;
        expectBadCode([&] { table.read(*s.bits, 2); });
    }
    Stream skipped(tables[1]);
    expectBadCode([&] { PrefixCodeTable::skip(*skipped.bits, 2); });
}

// What decoding bits starting at one place gives, from the writer's codes
// alone: the value and where it ended, or where the bit no code covers is.
struct Decoded {
    bool uncovered;
    std::uint32_t value;
    // Counted in bits from the start of the data. For an uncovered sequence the bit that failed is
    // included: with the codes 0 and 10, the bits 11 end at 2.
    std::size_t end;
};

// A second decoder that uses neither a tree nor a lookup, so it does not share the table's
// mistakes. It extends a prefix bit by bit until that is a code or can no longer become one. Codes
// must have at least one bit; a code of length 0 would match without moving on, and the loop would
// not end.
std::vector<Decoded> decodeByCodes(const PrefixCode& code, const std::vector<bool>& bits, std::size_t stop) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> leaves;  // (length, code) -> value
    std::set<std::pair<std::uint32_t, std::uint64_t>> prefixes;
    for (std::size_t i = 0; i < code.lengths().size(); ++i) {
        const std::uint32_t length = code.lengths()[i].length;
        leaves[{length, code.codes()[i]}] = code.lengths()[i].value;
        // All proper prefixes, the empty one included. Here the first code bit is the highest, so
        // shifting by length - l leaves the first l bits. The code is widened to 64 bits because
        // for length 32 and l = 0 the shift is 32, which a 32-bit type does not allow.
        for (std::uint32_t l = 0; l < length; ++l)
            prefixes.insert({l, std::uint64_t(code.codes()[i]) >> (length - l)});
    }
    std::vector<Decoded> out;
    std::size_t at = 0;
    // Only the start of a value has to lie before stop; its last bits may lie behind it.
    while (at < stop) {
        std::uint32_t length = 0;
        std::uint64_t prefix = 0;
        for (;;) {
            const auto leaf = leaves.find({length, std::uint32_t(prefix)});
            if (leaf != leaves.end()) {
                out.push_back({false, leaf->second, at});
                break;
            }
            // Bits past the end count as zeros. The caller has to put zeros behind the real stream
            // as well, or the last value could differ.
            prefix = prefix << 1 | (at < bits.size() && bits[at]);
            ++length;
            ++at;
            // Checked after each bit, so the failure is placed at the first bit that makes the
            // sequence hopeless. Decoding ends there, which is why an uncovered result can only be
            // the last one.
            if (!prefixes.count({length, prefix}) && !leaves.count({length, std::uint32_t(prefix)})) {
                out.push_back({true, 0, at});
                return out;
            }
        }
    }
    return out;
}

// Decoding looks several bits up at once when the reader's word holds them
// and walks the tree bit by bit otherwise.  The same bits placed at every
// offset in the word must decode alike either way, for complete and
// incomplete codes, codes shorter and longer than a lookup, in every form.
TEST(PrefixCodeTable, EveryStartInTheWordDecodesTheSameValuesAndPositions) {
    std::mt19937 rng(27301);
    std::set<PrefixCodeTable::Form> forms;
    // Random rounds prove nothing about cases that did not occur. These flags and the set of forms
    // are checked at the end, so that a changed seed or limit cannot quietly drop one of them.
    bool sawShortCodes = false, sawLongCodes = false, sawIncomplete = false, sawUncovered = false;
    for (int round = 0; round < 240; ++round) {
        const int encoding = round % 3;
        SCOPED_TRACE(::testing::Message() << "round " << round << " encoding " << encoding);
        const std::uint32_t longestAllowed = std::vector<std::uint32_t>{2, 5, 8, 9, 12, 20, 32}[rng() % 7];
        const std::uint32_t limits[] = {0x7FFF, 0xFFFF, 0x3FFFF, 0xFFFFFFFEu};
        const std::uint32_t valueLimit = encoding == 2 ? limits[(round / 3) % 4] : 0xFFFF;
        const std::uint32_t count = 1 + rng() % (round % 4 == 0 ? 400 : 50);
        // Values start at 1, and the limit itself can be drawn. The set keeps them distinct and
        // ascending.
        std::set<std::uint32_t> valueSet;
        while (valueSet.size() < count) valueSet.insert(rng() % valueLimit + 1);
        const std::vector<std::uint32_t> values(valueSet.begin(), valueSet.end());

        PrefixCode code;
        if (round % 2 == 0) {
            std::map<std::uint32_t, std::uint64_t> frequencies;
            for (std::uint32_t v : values) frequencies[v] = 1 + rng() % 1000;
            // At least 12 bits are allowed here, because up to 400 values cannot be told apart
            // with codes of 2, 5 or 8 bits.
            code =
                PrefixCode::fromFrequencies(frequencies, std::max<std::uint32_t>(longestAllowed, 12), true);
        } else {
            // Random lengths while Kraft's sum allows them: mostly incomplete.
            std::vector<CodeLength> lengths;
            // The sum in units of 1/2^32, so it stays exact in integers: a code of length L costs
            // 2^(32 - L), and 2^32 is a full code. Two codes of length 1 fill it.
            std::uint64_t kraft = 0;
            for (std::uint32_t v : values) {
                const std::uint32_t length = 1 + rng() % longestAllowed;
                // A value whose length no longer fits is left out, so the code can have fewer
                // values than were drawn. The first one fits in any case, as it costs at most
                // half, so the code is not empty.
                if (kraft + (std::uint64_t(1) << (32 - length)) > (std::uint64_t(1) << 32)) continue;
                kraft += std::uint64_t(1) << (32 - length);
                lengths.push_back({v, length});
            }
            sawIncomplete |= kraft < (std::uint64_t(1) << 32);
            code = PrefixCode::fromLengths(lengths);
        }
        std::uint32_t longest = 0;
        for (const CodeLength& l : code.lengths()) longest = std::max(longest, l.length);
        sawShortCodes |= longest < 8;
        sawLongCodes |= longest > 8;

        BitSink tableBits;
        writeTable(tableBits, code, encoding);
        tableBits.put(0, 32);
        Stream tableStream(tableBits);
        PrefixCodeTable table;
        // Long random codes with few entries can make more nodes than the form chosen for them can
        // index, and such a table is rightly refused. The round is then dropped.
        try {
            ASSERT_TRUE(table.read(*tableStream.bits, encoding));
        } catch (const os::IOException&) {
            continue;  // an incomplete tree its form cannot hold
        }
        forms.insert(table.form());

        // Whole codes, so the longest ones occur, between runs of random bits.
        std::vector<bool> bits;
        for (int i = 0; i < 150; ++i) {
            if (rng() % 4 != 0) {
                const std::size_t pick = rng() % code.lengths().size();
                const std::uint32_t length = code.lengths()[pick].length;
                // From the highest bit down, as the writer's codes keep their first bit on top.
                // The vector holds the bits in stream order.
                for (std::uint32_t b = length; b-- > 0;) bits.push_back((code.codes()[pick] >> b) & 1);
            } else {
                for (std::uint32_t n = 1 + rng() % 12; n-- > 0;) bits.push_back(rng() & 1);
            }
        }
        // Worked out once, as the 32 placements below differ only in where the same bits lie.
        const std::vector<Decoded> expected = decodeByCodes(code, bits, bits.size());
        sawUncovered |= expected.back().uncovered;

        for (std::uint32_t offset = 0; offset < 32; ++offset) {
            SCOPED_TRACE(::testing::Message() << "offset " << offset);
            BitSink data;
            // Random bits fill the space before the data, so a decode that looked at bits before
            // its start would not get the same result at each offset.
            data.put(rng(), int(offset));
            for (bool b : bits) data.putBit(b);
            // These match the zeros that decodeByCodes assumes past the end, and they are enough
            // for a code of 32 bits that begins at the last data bit.
            data.put(0, 64);
            Stream s(data);
            s.bits->skip(offset);
            for (const Decoded& d : expected) {
                if (d.uncovered) {
                    expectBadCode([&] { table.decode(*s.bits); });
                } else {
                    ASSERT_EQ(table.decode(*s.bits), d.value);
                }
                // The position is compared after an error too. A lookup that reaches an uncovered
                // sequence must leave the reader just behind the failing bit, as the bitwise walk
                // does.
                ASSERT_EQ(s.at() - offset, d.end);
            }
        }
    }
    EXPECT_EQ(forms.size(), 4u);
    EXPECT_TRUE(sawShortCodes && sawLongCodes && sawIncomplete && sawUncovered);
}

// The fuzz target's seed corpus: a first byte choosing the encoding (bits 0-1)
// and readOrFixed (bit 2), then a table and symbols.  Sound, truncated and
// damaged forms.  ORVALIS_WRITE_FUZZ_SEEDS=1 rewrites the folder.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> prefixCodeTableSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    // Puts the mode byte before the table, so the table starts at byte 1 of the seed. A keep of 0
    // takes all bytes of the sink; another number takes that many of its first bytes, not counting
    // the mode byte, and must not exceed the sink's size.
    auto add = [&](const std::string& name, std::uint8_t mode, const BitSink& out, std::size_t keep = 0) {
        std::vector<std::uint8_t> bytes{mode};
        bytes.insert(bytes.end(), out.bytes().begin(),
                     keep ? out.bytes().begin() + std::ptrdiff_t(keep) : out.bytes().end());
        seeds.emplace_back(name, std::move(bytes));
    };
    const PrefixCode small = PrefixCode::fromFrequencies({{3, 40}, {7, 20}, {100, 10}, {4000, 5}, {4001, 5}});
    const std::vector<std::uint32_t> symbols{3, 7, 3, 4001, 100, 4000, 3, 3, 7, 100};
    auto coded = [&](const PrefixCode& code, int encoding, bool flagged,
                     const std::vector<std::uint32_t>& values) {
        BitSink out;
        if (flagged)
            code.writeCodedWithFlag(out, encoding);
        else
            writeTable(out, code, encoding);
        for (std::uint32_t v : values) code.encode(out, v);
        return out;
    };
    for (int encoding = 0; encoding <= 2; ++encoding) {
        add("entries" + std::to_string(encoding), std::uint8_t(encoding),
            coded(small, encoding, false, symbols));
        add("flagged" + std::to_string(encoding), std::uint8_t(4 | encoding),
            coded(small, encoding, true, symbols));
    }
    // With these top values the tables take Pairs16, Relative32 and Pairs32. The name carries the
    // number in decimal, for example canonical_36864 for 0x9000, so another value also means
    // another file.
    for (std::uint32_t top : {0x9000u, 0x10000u, 0x80000000u}) {
        const PrefixCode code = PrefixCode::fromLengths({{1, 1}, {2, 2}, {top, 2}});
        add("canonical_" + std::to_string(top), 2, coded(code, 2, false, {top, 1, 2, top}));
    }
    BitSink empty;
    PrefixCode::writeEmpty(empty);
    // Gives decoding bits to work on, so that the failure comes from the empty table and not from
    // the end of the stream.
    empty.put(0xFFFF, 16);
    add("empty", 2, empty);
    const PrefixCode single = PrefixCode::fromFrequencies({{42, 1}});
    add("single_length_zero", 1, coded(single, 1, false, {42}));
    BitSink fixed;
    PrefixCode::writeFixed(fixed, 1, 5);
    for (std::uint32_t v : {4u, 0u, 2u}) PrefixCode::encodeFixed(fixed, 5, v);
    add("fixed", 4 | 1, fixed);
    BitSink oddFlag;
    oddFlag.put(7, 8);
    // 300 lies between 256 and 511, so values take 9 bits. The one below is 511, above the largest
    // value 299 that the count stands for.
    oddFlag.put(300, 32);
    oddFlag.put(0x1FF, 9);
    add("fixed_flag7", 4, oddFlag);
    add("truncated", 2, coded(evenCode(40, 100), 2, false, {}), 12);
    BitSink longCode;
    longCode.put(1, 16);
    longCode.put(7, 16);
    longCode.put(33, 8);
    longCode.put(0, 40);
    add("length33", 0, longCode);
    BitSink uncovered = coded(PrefixCode::fromLengths({{1, 1}, {2, 2}}), 2, false, {2, 1});
    uncovered.put(0b11, 2);
    add("uncovered", 2, uncovered);
    BitSink huge;
    huge.put(0xFFFF, 16);
    huge.put(0, 24);
    add("huge_count", 0, huge);
    // The low two bits of the mode are 3, an encoding that read refuses, so the table behind it is
    // not parsed.
    add("unknown_encoding", 3, coded(small, 2, false, symbols));
    const PrefixCode incomplete = PrefixCode::fromLengths({{1, 1}, {2, 3}});
    for (int encoding = 0; encoding <= 2; ++encoding)
        add("incomplete" + std::to_string(encoding), std::uint8_t(encoding),
            coded(incomplete, encoding, false, {2, 1, 2}));
    add("single_length32", 1, coded(PrefixCode::fromLengths({{9, 32}}), 1, false, {9, 9}));
    BitSink overfull;
    overfull.put(1, 1);
    overfull.put(1, 6);
    overfull.put(1, 6);
    overfull.put(1, 6);
    overfull.put(0, 6);
    for (int i = 0; i < 256; ++i) overfull.put(1, 1);
    add("overfull_kraft", 2, overfull);
    // The same table that the test above shows to outgrow its 16-bit halves by one node.
    add("outgrows_pairs16", 2, equalLengthCanonical(32767, 18));
    return seeds;
}

TEST(PrefixCodeTable, FuzzSeedCorpusIsTheWritersTables) {
    // The seeds are built anew on each run from the writer and the tables above. A change to
    // either alters the bytes or names, and the stored folder has to be rewritten along with it.
    testing::expectCommittedFuzzSeeds(__FILE__, "prefixcode_fuzz", prefixCodeTableSeeds());
}

}  // namespace
}  // namespace map
