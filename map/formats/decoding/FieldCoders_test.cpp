/*
 * Checks the field coders by writing tables and values into a bit sink, opening the result as a
 * stream and reading it back. One list of cases drives the coder kinds through the same steps,
 * with a factory and a decoding function hiding their different types. The other tests each settle
 * one rule, such as wrapping, damaged tables or a field of width zero. Bit positions are compared
 * as well as values, because a coder that stops at the wrong bit spoils everything read after it.
 */
#include "map/formats/decoding/FieldCoders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/FieldCoderWriter.h"

namespace map {
namespace {

namespace w = writer;
using w::CoderKind;

// A finished sink opened for reading at bit 0. The bytes are a copy, so anything put into the sink
// afterwards is not seen. Input is built on bytes and bits on input; destruction in reverse order
// of declaration drops each one before what it was built on.
struct Stream {
    explicit Stream(const w::BitSink& sink) : bytes(sink.bytes()) {
        // The extra zero bytes go in before data() is taken, since growing the vector may move its
        // buffer. They also add 64 bits to what bitsLeft reports.
        bytes.resize(bytes.size() + 8);
        input = std::make_unique<os::CMemoryInputStream>(bytes.data(), std::uint32_t(bytes.size()));
        bits = std::make_unique<os::BitReader>(os::BitReader::BitReaderAt(*input, 0, 0));
    }
    // The position in bits from the start of the stream, by the same sum as bitsLeft: byte 4 and
    // bit 5 give 37.
    std::uint64_t at() const {
        return std::uint64_t(bits->wordOffset + bits->basePosition) * 8 + bits->bitPosition;
    }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<os::CMemoryInputStream> input;
    std::unique_ptr<os::BitReader> bits;
};

// Throws the data error: "IO Exception" with code -1.
template <class F>
void expectDataError(F&& f) {
    // Only os::IOException is caught; an exception of another type leaves this function and fails
    // the test through the framework.
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        EXPECT_EQ(e.errorCode(), -1);
    }
}

// One coder of every kind: its written tables, the values to encode, and
// how the reader decodes one value into a list of numbers.
struct Case {
    const char* name;
    w::FieldCoderTables tables;
    // Each inner list is one value: its components for a plain kind, but a single entry index for
    // a dictionary.
    std::vector<std::vector<std::int32_t>> values;
    // Gives a new, unloaded coder on each call; a loaded one has no way back to that state.
    std::function<std::unique_ptr<FieldCoder>()> make;
    // Has to cast to the concrete coder, because decode is not in FieldCoder: its return type
    // differs from kind to kind.
    std::function<std::vector<std::int32_t>(FieldCoder&, os::BitReader&)> decode;
};

template <class C>
std::function<std::unique_ptr<FieldCoder>()> maker() {
    return [] { return std::make_unique<C>(); };
}

std::vector<Case> cases() {
    std::vector<Case> c;
    // Seven bits hold 0 to 127, so with base -50 the values cover both ends of the range, -50 and
    // 77.
    c.push_back({"fixed",
                 w::FieldCoderTables::fixedWidth(7, -50),
                 {{-50}, {0}, {77}},
                 maker<FixedWidthCoder>(),
                 [](FieldCoder& f, os::BitReader& r) {
                     return std::vector<std::int32_t>{static_cast<FixedWidthCoder&>(f).decode(r)};
                 }});
    // The 3 lies below the base and is reached only by wrapping: 200 + 59 = 259, which is 3 in 8
    // bits.
    c.push_back({"int8",
                 w::FieldCoderTables::coded(CoderKind::Int8, {200}, {{200}, {255}, {3}}),
                 {{200}, {255}, {3}},
                 maker<Int8Coder>(),
                 [](FieldCoder& f, os::BitReader& r) {
                     return std::vector<std::int32_t>{static_cast<Int8Coder&>(f).decode(r)};
                 }});
    // With base -1 the coded parts 2, 0 and 301 give these three values.
    c.push_back({"int16",
                 w::FieldCoderTables::coded(CoderKind::Int16, {-1}, {{1}, {-1}, {300}}),
                 {{1}, {-1}, {300}},
                 maker<Int16Coder>(),
                 [](FieldCoder& f, os::BitReader& r) {
                     return std::vector<std::int32_t>{static_cast<Int16Coder&>(f).decode(r)};
                 }});
    // Numbers beyond 16 bits: offsets 0, 50000 and 59993 from the base.
    c.push_back({"int32",
                 w::FieldCoderTables::coded(CoderKind::Int32, {-60000}, {{-60000}, {-10000}, {-7}}),
                 {{-60000}, {-10000}, {-7}},
                 maker<Int32Coder>(),
                 [](FieldCoder& f, os::BitReader& r) {
                     return std::vector<std::int32_t>{static_cast<Int32Coder&>(f).decode(r)};
                 }});
    // Each component has its own base, so {5, -5} is 105 over -100 and 0 over -5.
    c.push_back({"pair",
                 w::FieldCoderTables::coded(CoderKind::Pair, {-100, -5}, {{5, -5}, {6, 10}, {-100, 0}}),
                 {{5, -5}, {6, 10}, {-100, 0}},
                 maker<PairCoder>(),
                 [](FieldCoder& f, os::BitReader& r) {
                     const auto v = static_cast<PairCoder&>(f).decode(r);
                     return std::vector<std::int32_t>{v[0], v[1]};
                 }});
    c.push_back({"triple",
                 w::FieldCoderTables::coded(CoderKind::Triple, {0, 1, 2}, {{0, 1, 2}, {9, 8, 7}}),
                 {{0, 1, 2}, {9, 8, 7}},
                 maker<TripleCoder>(),
                 [](FieldCoder& f, os::BitReader& r) {
                     const auto v = static_cast<TripleCoder&>(f).decode(r);
                     return std::vector<std::int32_t>{v[0], v[1], v[2]};
                 }});
    // The values are indices here: 2 must decode to 400, 0 to -4 and 1 to 40.
    c.push_back({"int32 dictionary",
                 w::FieldCoderTables::dictionary(CoderKind::Int32Dictionary, {{-4}, {40}, {400}}),
                 {{2}, {0}, {1}},
                 maker<Int32DictionaryCoder>(),
                 [](FieldCoder& f, os::BitReader& r) {
                     return std::vector<std::int32_t>{static_cast<Int32DictionaryCoder&>(f).decode(r)[0]};
                 }});
    c.push_back({"pair dictionary",
                 w::FieldCoderTables::dictionary(CoderKind::PairDictionary, {{1, 2}, {3, 4}}),
                 {{1}, {0}},
                 maker<PairDictionaryCoder>(),
                 [](FieldCoder& f, os::BitReader& r) {
                     const auto& e = static_cast<PairDictionaryCoder&>(f).decode(r);
                     return std::vector<std::int32_t>{e[0], e[1]};
                 }});
    // Index 0 is left out: an index out of range falls back to entry 0, and {1, 2, 3} matches
    // neither entry expected here.
    c.push_back(
        {"triple dictionary",
         w::FieldCoderTables::dictionary(CoderKind::TripleDictionary, {{1, 2, 3}, {-1, -2, -3}, {7, 7, 7}}),
         {{1}, {2}},
         maker<TripleDictionaryCoder>(),
         [](FieldCoder& f, os::BitReader& r) {
             const auto& e = static_cast<TripleDictionaryCoder&>(f).decode(r);
             return std::vector<std::int32_t>{e[0], e[1], e[2]};
         }});
    return c;
}

// What decode must return for a value given to encode: the value itself, or for a dictionary the
// entry at that index.
std::vector<std::int32_t> expected(const Case& c, const std::vector<std::int32_t>& value) {
    if (!w::isDictionary(c.tables.kind())) return value;
    return c.tables.entries()[value[0]];
}

// Tables, the same tables again (a second load passes over them), a marker,
// then the values: every kind in every encoding reads what was written and
// stays in step.
TEST(FieldCoderTest, EveryKindReadsSkipsAndDecodesWhatWasWritten) {
    for (int encoding : {0, 1, 2}) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.name) + " encoding " + std::to_string(encoding));
            w::BitSink sink;
            c.tables.write(sink, encoding);
            c.tables.write(sink, encoding);
            // A load that ended even one bit early or late would misread this marker.
            sink.put(0xA5C3u, 16);
            for (const auto& v : c.values) c.tables.encode(sink, v);
            Stream s(sink);
            auto coder = c.make();
            EXPECT_FALSE(coder->isLoaded());
            coder->readTables(*s.bits, encoding);
            EXPECT_TRUE(coder->isLoaded());
            EXPECT_EQ(s.at(), c.tables.bitSize(encoding));
            coder->readTables(*s.bits, encoding);
            // The coder was loaded by now, so this call passed over the second copy and must cover
            // exactly the same length.
            EXPECT_EQ(s.at(), 2 * c.tables.bitSize(encoding));
            EXPECT_EQ(s.bits->read(16), 0xA5C3u);
            for (const auto& v : c.values) EXPECT_EQ(c.decode(*coder, *s.bits), expected(c, v));
        }
    }
}

TEST(FieldCoderTest, DecodingBeforeTheTablesIsTheDataError) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        w::BitSink sink;
        sink.put(0, 32);
        Stream s(sink);
        auto coder = c.make();
        // The contents of the stream play no part: requireLoaded throws before the reader is
        // touched.
        expectDataError([&] { c.decode(*coder, *s.bits); });
    }
}

TEST(FieldCoderTest, SmallValuesWrapAtTheirWidth) {
    // Base 0xFFFF and a coded 2 give 1; base 0xFF and a coded 3 give 2.
    w::BitSink sink;
    sink.put(0xFFFF, 16);
    // The only symbol, 2, has code length 0, which is why no codes are written after the tables
    // for the decodes below.
    w::writeCodeTable(sink, w::PrefixCode::fromLengths({{2, 0}}), 2);
    sink.put(0xFF, 8);
    w::writeCodeTable(sink, w::PrefixCode::fromLengths({{3, 0}}), 2);
    Stream s(sink);
    Int16Coder i16;
    Int8Coder i8;
    // Both loads come first, in the order of writing, since the two coders share one reader.
    i16.readTables(*s.bits, 2);
    i8.readTables(*s.bits, 2);
    EXPECT_EQ(i16.decode(*s.bits), 1);
    EXPECT_EQ(i8.decode(*s.bits), 2);
}

TEST(FieldCoderTest, TripleWithoutHeightsStoresTwoComponents) {
    const auto tables = w::FieldCoderTables::coded(CoderKind::Triple, {10, 20}, {{11, 22}, {13, 20}}, true);
    w::BitSink sink;
    tables.write(sink, 2);
    sink.put(0x3C, 8);
    tables.encode(sink, {13, 20});
    Stream s(sink);
    TripleCoder coder;
    // Must come before readTables: a coder expecting three components would take the marker for
    // part of a third base.
    coder.setTwoTables(true);
    coder.readTables(*s.bits, 2);
    EXPECT_EQ(s.bits->read(8), 0x3Cu);
    // The parts 3 and 0 over bases 10 and 20 give 13 and 20; the height was not stored and stays
    // 0.
    EXPECT_EQ(coder.decode(*s.bits), (TripleCoder::Values{13, 20, 0}));
    EXPECT_EQ(coder.table(2).isLoaded(), false);
}

TEST(FieldCoderTest, LoadedPairDictionaryPassesOverItsEntries) {
    // Three entries: count and entries are 3 * 64 + 32 = 224 bits.
    const auto tables = w::FieldCoderTables::dictionary(CoderKind::PairDictionary, {{1, 2}, {3, 4}, {5, 6}});
    w::BitSink sink;
    tables.write(sink, 1);
    tables.write(sink, 1);
    Stream s(sink);
    PairDictionaryCoder coder;
    coder.readTables(*s.bits, 1);
    // Marks the end of the first load, so the difference taken below measures the second load
    // alone.
    const std::uint64_t first = s.at();
    coder.readTables(*s.bits, 1);
    // The written tables are those 224 bits and the index table.
    Stream layout(sink);
    // Walks the layout by hand on a separate reader, which ties bitSize to the real structure
    // before the coder's second load is held to it.
    layout.bits->skip(224);
    PrefixCodeTable::skip(*layout.bits, 1);
    EXPECT_EQ(layout.at(), tables.bitSize(1));
    EXPECT_EQ(s.at() - first, tables.bitSize(1));
    EXPECT_EQ(coder.count(), 3u);
    EXPECT_EQ(coder.entry(2), (PairDictionaryCoder::Entry{5, 6}));
    // An index at or past the count selects entry 0.
    EXPECT_EQ(coder.entry(3), (PairDictionaryCoder::Entry{1, 2}));
}

TEST(FieldCoderTest, DamagedTablesAreTheDataErrorAndLeaveTheCoderUnloaded) {
    // Builds a dictionary with the given number of real entries but a different announced count,
    // so that only the count is wrong.
    auto dictionary = [](std::uint32_t count, int entries) {
        auto t = w::FieldCoderTables::dictionary(CoderKind::TripleDictionary,
                                                 std::vector<std::vector<std::int32_t>>(entries, {1, 2, 3}));
        t.countOverride = count;
        return t;
    };
    // Each row pairs damaged bits with the coder and encoding that read them. The huge count also
    // checks the width of the size calculation: 0x40000000 entries of 96 bits come to 3 * 2^35,
    // which would be 0 in 32 bits and pass the bound.
    const struct {
        const char* name;
        std::function<void(w::BitSink&)> write;
        std::function<std::unique_ptr<FieldCoder>()> make;
        int encoding;
    } damaged[] = {
        {"count 0", [&](w::BitSink& s) { dictionary(0, 2).write(s, 2); }, maker<TripleDictionaryCoder>(), 2},
        // Entries the stream cannot hold: one past what is there, and a
        // count of gigabytes.
        {"count past the data", [&](w::BitSink& s) { dictionary(3, 2).write(s, 2); },
         maker<TripleDictionaryCoder>(), 2},
        {"huge count", [&](w::BitSink& s) { dictionary(0x40000000, 2).write(s, 2); },
         maker<TripleDictionaryCoder>(), 2},
        {"encoding 3", [](w::BitSink& s) { s.put(7, 16), s.put(0, 32); }, maker<Int16Coder>(), 3},
        {"second component in encoding 3", [](w::BitSink& s) { s.put(0, 64); }, maker<PairCoder>(), 3},
        {"width 33", [](w::BitSink& s) { s.put(33, 8), s.put(0, 32); }, maker<FixedWidthCoder>(), 2},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        w::BitSink sink;
        d.write(sink);
        Stream s(sink);
        auto coder = d.make();
        expectDataError([&] { coder->readTables(*s.bits, d.encoding); });
        // The failed load must not count as a load, or decode would go on to use incomplete
        // tables.
        EXPECT_FALSE(coder->isLoaded());
    }
}

TEST(FieldCoderTest, FixedWidthZeroIsItsBaseAndReadsNothing) {
    w::BitSink sink;
    w::FieldCoderTables::fixedWidth(0, -123).write(sink, 2);
    sink.put(0x5A, 8);
    Stream s(sink);
    FixedWidthCoder coder;
    coder.readTables(*s.bits, 2);
    // Decoded twice before the marker is read: if either call took a bit, the marker would no
    // longer come out as 0x5A.
    EXPECT_EQ(coder.decode(*s.bits), -123);
    EXPECT_EQ(coder.decode(*s.bits), -123);
    EXPECT_EQ(s.bits->read(8), 0x5Au);
}

}  // namespace
}  // namespace map
