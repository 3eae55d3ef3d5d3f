/*
 * Checks the decoding of packed table headers against headers written by a separate test writer.
 * Most tests fill a PackedTableHeaderFields, have it written, place the bytes in a memory stream
 * and compare what PackedTableHeader reports with the fields or with sizes worked out by hand. A
 * stream that counts its reads shows when an answer came from the remembered header. The last part
 * builds the seed headers of the fuzz corpus with the same writer.
 */
#include "map/atlas/PackedTableHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/PackedTableHeaderWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Counts every call that takes bytes from the data.
class CountingHeaderStream : public os::CMemoryInputStream {
public:
    // The base class may serve one kind of read through another and so count a call twice. The
    // tests therefore compare counts with each other and never expect an exact number.
    explicit CountingHeaderStream(const Bytes& bytes)
        : os::CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size())) {}
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        ++reads;
        return os::CMemoryInputStream::read(buffer, count);
    }
    std::int32_t readByte() override {
        ++reads;
        return os::CMemoryInputStream::readByte();
    }
    std::uint32_t readUInt32() override {
        ++reads;
        return os::CMemoryInputStream::readUInt32();
    }
    int reads = 0;
};

// The header at offset `at` of a buffer, with `tail` bytes of 0xEE behind it.
Bytes placedHeader(const w::WrittenPackedTableHeader& header, std::size_t at, std::size_t tail = 16) {
    // The filler in front is not 0 and not the tag, so a read from the wrong offset does not pass
    // for a good header.
    Bytes bytes(at, 0x55);
    bytes.insert(bytes.end(), header.bytes.begin(), header.bytes.end());
    bytes.insert(bytes.end(), tail, 0xEE);
    return bytes;
}

TEST(PackedTableHeader, FieldsAndRecordBitsByFlags) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint32_t storedC, storedD;
        std::uint32_t expectedC, expectedD, expectedL, recordBits;
    };
    // F, G, H, J = 3, 4, 5, 6 (18 bits); E = 9 and K = 11 never count; L = 7.
    const Case cases[] = {
        {"no pairs: F+G+H+J only", 0, 0, 0, 0, 0, 0, 18},
        {"pair once, D stored 0 is 32", 1, 7, 0, 7, 32, 0, 18 + 7 + 32},
        {"pairs twice", 2, 3, 4, 3, 4, 0, 18 + 2 * 7},
        {"pairs thrice", 3, 3, 4, 3, 4, 0, 18 + 3 * 7},
        {"C stored 0 is 32", 3, 0, 1, 32, 1, 0, 18 + 3 * 33},
        {"L counts, K does not", 4, 0, 0, 0, 0, 7, 18 + 7},
        {"all", 5, 2, 2, 2, 2, 7, 18 + 4 + 7},
    };
    // 70 is the last version with a tag and 71 the first without; the record bits have to be the
    // same for both.
    for (std::uint32_t version : {70u, 71u, 78u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", version " << version);
            w::PackedTableHeaderFields f;
            f.tagged = version <= 70;
            f.tagNumber = 300;  // two bytes
            // The last record number is 999, which is below 1024, so the index width is 10. The
            // count itself takes two bytes, which headerBits has to include.
            f.recordCount = 1000;
            f.flags = c.flags;
            f.valueA = 0xA1A2A3A4;
            f.valueB = 0xB1B2B3B4;
            f.widthC = c.storedC;
            f.widthD = c.storedD;
            f.widthE = 9;
            f.widthF = 3;
            f.widthG = 4;
            f.widthH = 5;
            f.valueI = 0x12345678;
            f.widthJ = 6;
            f.widthK = 11;
            f.widthL = 7;
            const w::WrittenPackedTableHeader written = w::writePackedTableHeader(f);
            // Offset 3 shows that headerBits counts from the header's position and not from the
            // start of the stream.
            const Bytes bytes = placedHeader(written, 3);
            os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            PackedTableHeader header(stream, version);
            ASSERT_TRUE(header.read(3));
            EXPECT_EQ(header.recordCount(), 1000u);
            EXPECT_EQ(header.indexWidth(), 10u);
            EXPECT_EQ(header.flags(), c.flags);
            // Either of the two low flags brings A to D into the header; without them no bits are
            // stored for them and the getters give 0.
            const bool pairs = (c.flags & 3) != 0;
            EXPECT_EQ(header.valueA(), pairs ? 0xA1A2A3A4u : 0u);
            EXPECT_EQ(header.valueB(), pairs ? 0xB1B2B3B4u : 0u);
            EXPECT_EQ(header.widthC(), c.expectedC);
            EXPECT_EQ(header.widthD(), c.expectedD);
            EXPECT_EQ(header.widthE(), 9u);
            EXPECT_EQ(header.widthF(), 3u);
            EXPECT_EQ(header.widthG(), 4u);
            EXPECT_EQ(header.widthH(), 5u);
            EXPECT_EQ(header.valueI(), 0x12345678u);
            EXPECT_EQ(header.widthJ(), 6u);
            EXPECT_EQ(header.widthK(), (c.flags & 4) ? 11u : 0u);
            EXPECT_EQ(header.widthL(), c.expectedL);
            EXPECT_EQ(header.recordBits(), c.recordBits);
            EXPECT_EQ(header.headerBits(), 8 * written.numberBytes + written.fieldBits);
        }
    }
}

TEST(PackedTableHeader, IndexWidthIsTheBitLengthOfTheLastRecordNumber) {
    struct Case {
        std::uint32_t count, width;
    };
    // The edges lie at powers of two: 128 records end at number 127, which takes 7 bits, and 129
    // end at 128, which takes 8. No record or a single one needs no number at all. The largest
    // count reads as well, since read checks only that the header fits, not the records.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{5, 3},
                          Case{128, 7}, Case{129, 8}, Case{0xFFFFFFFF, 32}}) {
        w::PackedTableHeaderFields f;
        f.recordCount = c.count;
        const Bytes bytes = placedHeader(w::writePackedTableHeader(f), 0);
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        PackedTableHeader header(stream, 78);
        ASSERT_TRUE(header.read(0)) << c.count;
        EXPECT_EQ(header.recordCount(), c.count);
        EXPECT_EQ(header.indexWidth(), c.width) << c.count;
    }
}

TEST(PackedTableHeader, TheTagBelongsToVersionsUpTo70) {
    w::PackedTableHeaderFields f;
    f.recordCount = 5;
    // F is the only record width set here, so the record size has to come out as 8.
    f.widthF = 8;
    f.tagged = true;
    const Bytes tagged = placedHeader(w::writePackedTableHeader(f), 0);
    f.tagged = false;
    const Bytes plain = placedHeader(w::writePackedTableHeader(f), 0);

    struct Case {
        const char* name;
        const Bytes* bytes;
        std::uint32_t version;
        bool reads;
    };
    // The plain header fails under version 70 because its first byte is the count 5, where 'Y' is
    // expected.
    const Case cases[] = {
        {"tagged, version 70", &tagged, 70, true},
        {"tagged, version 68", &tagged, 68, true},
        {"plain, version 71", &plain, 71, true},
        {"plain, version 70: no tag", &plain, 70, false},
    };
    for (const Case& c : cases) {
        os::CMemoryInputStream stream(c.bytes->data(), static_cast<std::uint32_t>(c.bytes->size()));
        PackedTableHeader header(stream, c.version);
        EXPECT_EQ(header.read(0), c.reads) << c.name;
        if (c.reads) {
            EXPECT_EQ(header.recordCount(), 5u) << c.name;
            EXPECT_EQ(header.recordBits(), 8u) << c.name;
        }
    }
    // A version above 70 takes the tag's first byte for the record count.
    os::CMemoryInputStream stream(tagged.data(), static_cast<std::uint32_t>(tagged.size()));
    PackedTableHeader header(stream, 71);
    ASSERT_TRUE(header.read(0));
    // 'Y' is 0x59 and reads as a complete one-byte number, 89. The rest of the tag is then taken
    // for bit fields, so the read succeeds with meaningless widths.
    EXPECT_EQ(header.recordCount(), std::uint32_t{'Y'});
}

TEST(PackedTableHeader, RefusesBrokenTagsAndShortHeaders) {
    w::PackedTableHeaderFields good;
    good.tagged = true;
    good.recordCount = 2;
    good.flags = 3;
    w::PackedTableHeaderFields zeroNumber = good;
    zeroNumber.tagNumber = 0;
    w::PackedTableHeaderFields wrongTag = good;
    // Only the last letter differs, so the comparison has to cover all four bytes.
    wrongTag.tag = "YAIX";

    const w::WrittenPackedTableHeader full = w::writePackedTableHeader(good);
    Bytes cut = full.bytes;
    cut.pop_back();  // the last field byte is missing

    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The first two end before any field is read. The cut header is decoded in full and refused by
    // the end check, and the bare tag is refused because no number follows it.
    const Case cases[] = {
        {"zero tag number", w::writePackedTableHeader(zeroNumber).bytes},
        {"wrong tag", w::writePackedTableHeader(wrongTag).bytes},
        {"cut short", cut},
        {"tag only", Bytes{'Y', 'A', 'I', 'O'}},
    };
    for (const Case& c : cases) {
        os::CMemoryInputStream stream(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        PackedTableHeader header(stream, 70);
        EXPECT_FALSE(header.read(0)) << c.name;
        // A refused header leaves no half-filled sizes behind, not even the cut one, whose widths
        // had been read.
        EXPECT_EQ(header.recordBits(), 0u) << c.name;
    }
    // The same header uncut and with nothing behind it is accepted, so the missing byte alone is
    // what fails the cut case.
    os::CMemoryInputStream whole(full.bytes.data(), static_cast<std::uint32_t>(full.bytes.size()));
    EXPECT_TRUE(PackedTableHeader(whole, 70).read(0));
}

TEST(PackedTableHeader, RepeatedReadOfOnePositionReadsTheStreamOnce) {
    w::PackedTableHeaderFields first;
    first.recordCount = 7;
    first.widthF = 4;
    w::PackedTableHeaderFields second;
    second.recordCount = 9;
    second.widthG = 6;
    Bytes bytes = w::writePackedTableHeader(first).bytes;
    // The second header starts right where the first ends, and its position is the first one's
    // length.
    const std::size_t at = bytes.size();
    const Bytes next = w::writePackedTableHeader(second).bytes;
    bytes.insert(bytes.end(), next.begin(), next.end());
    bytes.resize(bytes.size() + 8, 0);

    CountingHeaderStream stream(bytes);
    PackedTableHeader header(stream, 78);
    ASSERT_TRUE(header.read(0));
    const int once = stream.reads;
    EXPECT_GT(once, 0);
    ASSERT_TRUE(header.read(0));
    // An unchanged count means that the second read of position 0 took nothing from the stream.
    EXPECT_EQ(stream.reads, once);
    EXPECT_EQ(header.recordCount(), 7u);

    ASSERT_TRUE(header.read(at));
    EXPECT_GT(stream.reads, once);
    EXPECT_EQ(header.recordCount(), 9u);
    // The 6 bits are the second header's G alone; the first header's F of 4 must not add to them.
    EXPECT_EQ(header.recordBits(), 6u);
    // The header before is no longer the remembered one.
    const int twice = stream.reads;
    ASSERT_TRUE(header.read(0));
    EXPECT_GT(stream.reads, twice);
    EXPECT_EQ(header.recordCount(), 7u);
}

TEST(PackedTableHeader, AFailedReadIsNotRemembered) {
    w::PackedTableHeaderFields f;
    f.tagged = true;
    f.recordCount = 3;
    Bytes bytes = placedHeader(w::writePackedTableHeader(f), 0);
    CountingHeaderStream stream(bytes);
    PackedTableHeader header(stream, 70);
    ASSERT_TRUE(header.read(0));
    // Position 1 holds the 'A' of the tag, so the first letter already fails. By then the fields
    // of position 0 are cleared, and a remembered position 0 would answer true with a record count
    // of 0.
    EXPECT_FALSE(header.read(1));  // no tag there
    const int before = stream.reads;
    ASSERT_TRUE(header.read(0));
    EXPECT_GT(stream.reads, before);
    // The good read in between must not make the bad position succeed, nor may the earlier failure
    // be kept as an answer.
    EXPECT_FALSE(header.read(1));
}

TEST(PackedTableHeader, SkipLandsBehindTheRecords) {
    struct Case {
        std::uint32_t version;
        std::uint32_t count;
        std::uint32_t flags;
    };
    // The cases cover a tagged header, pairs stored once, all flags with a two-byte count, and a
    // table of no records, where skip has to land right behind the header.
    for (const Case& c : {Case{70, 3, 0}, Case{78, 3, 1}, Case{78, 200, 7}, Case{78, 0, 2}}) {
        w::PackedTableHeaderFields f;
        f.tagged = c.version <= 70;
        f.recordCount = c.count;
        f.flags = c.flags;
        f.widthC = 3;
        f.widthD = 0;
        f.widthF = 5;
        f.widthH = 1;
        f.widthL = 2;
        const w::WrittenPackedTableHeader written = w::writePackedTableHeader(f);
        // C is 3 and D is stored as 0, which counts as 32, so a pair takes 35 bits: once for flag
        // 1, twice for flag 2 and three times for both.
        const std::uint32_t pairs = (c.flags & 2) ? 35 * ((c.flags & 1) + 2) : (c.flags & 1) ? 35 : 0;
        const std::uint32_t recordBits = pairs + 5 + 1 + ((c.flags & 4) ? 2 : 0);
        const std::uint64_t tableBits =
            written.numberBytes * 8 + written.fieldBits + std::uint64_t{c.count} * recordBits;
        // For version 78, 3 records and flags 1 the header has 8 + 136 bits and the records 3 *
        // 41, together 267 bits or 34 bytes, so the end is 5 + 34 = 39.
        const std::size_t end = 5 + (tableBits + 7) / 8;

        Bytes bytes(end + 4, 0);
        std::copy(written.bytes.begin(), written.bytes.end(), bytes.begin() + 5);
        // The records are all zero bytes, so reading this marker back shows that the stream stands
        // on the first byte behind the table.
        bytes[end] = 0x5A;
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        PackedTableHeader header(stream, c.version);
        ASSERT_TRUE(header.skip(5)) << c.count;
        EXPECT_EQ(header.recordBits(), recordBits);
        EXPECT_EQ(stream.tell(), static_cast<std::int64_t>(end)) << c.count << " records, flags " << c.flags;
        EXPECT_EQ(stream.readByte(), 0x5A);
        // Answered from memory, it still moves the stream.
        stream.seek(0, os::kSeekBegin);
        ASSERT_TRUE(header.skip(5));
        EXPECT_EQ(stream.tell(), static_cast<std::int64_t>(end));
    }
}

// The packedtableheader_fuzz corpus: headers of both version modes written
// by the map file writer, and the forms a reader must refuse.
testing::FuzzSeeds packedHeaderFuzzSeeds() {
    testing::FuzzSeeds seeds;
    // The first byte tells the fuzz target the version: even bytes read as
    // version 70 (tagged), odd ones as 78.
    auto seed = [&](const char* name, std::uint8_t mode, const Bytes& header) {
        Bytes bytes{mode};
        bytes.insert(bytes.end(), header.begin(), header.end());
        // The bytes added behind keep the header from running past the end, so the bad seeds are
        // refused for their tag or number and not for their length.
        bytes.resize(bytes.size() + 24, 0x3C);
        seeds.emplace_back(name, bytes);
    };
    w::PackedTableHeaderFields f;
    f.recordCount = 40;
    f.flags = 7;
    f.valueA = 17;
    f.valueB = 99;
    f.widthC = 12;
    f.widthD = 0;
    f.widthE = 3;
    f.widthF = 4;
    f.widthG = 5;
    f.widthH = 6;
    f.valueI = 1234;
    f.widthJ = 7;
    f.widthK = 8;
    f.widthL = 9;
    seed("plain_all_fields", 1, w::writePackedTableHeader(f).bytes);
    // The seeds share one set of fields that changes step by step, so their order matters.
    // Clearing the flags drops K and L here as well as the pairs.
    f.flags = 0;
    seed("plain_no_pairs", 1, w::writePackedTableHeader(f).bytes);
    f.tagged = true;
    f.flags = 3;
    seed("tagged_pairs", 0, w::writePackedTableHeader(f).bytes);
    f.tagNumber = 0;
    seed("tagged_zero_number", 0, w::writePackedTableHeader(f).bytes);
    // Back to a valid number, so that the wrong tag is the only fault of the last seed.
    f.tagNumber = 1;
    f.tag = "YAIX";
    seed("tagged_wrong_tag", 0, w::writePackedTableHeader(f).bytes);
    return seeds;
}

TEST(PackedTableHeader, FuzzSeedCorpusIsTheWritersHeaders) {
    testing::expectCommittedFuzzSeeds(__FILE__, "packedtableheader_fuzz", packedHeaderFuzzSeeds());
}

}  // namespace
}  // namespace map
