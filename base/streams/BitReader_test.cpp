/*
 * Checks that reader and writer agree on one bit order and that the reader's public fields stay
 * consistent. Fixed byte patterns pin down the word boundaries, where a load is due exactly when
 * bit 31 is consumed. Random runs compare the reader with bitsAt, a slow model that takes one bit
 * at a time from the bytes and shares no code with it. The writer is checked against literal bytes
 * first, then by reading its output back. The random generators have fixed seeds, so a failure
 * repeats.
 */
#include "base/streams/BitReader.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/streams/BitWriter.h"
#include "base/streams/MemoryStreams.h"

namespace os {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bit i of a bit stream, counted from the first byte, least significant first.
std::uint32_t bitsAt(const Bytes& bytes, std::uint64_t first, std::uint32_t n) {
    // Bits beyond the last byte count as 0, which matches the end word of the plain memory stream.
    // For first = 58, bit 0 of the result is bit 2 of byte 7.
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint64_t b = first + i;
        const std::uint32_t bit = b / 8 < bytes.size() ? (bytes[b / 8] >> (b % 8)) & 1 : 0;
        v |= bit << i;
    }
    return v;
}

Bytes randomBytes(std::mt19937& rng, std::size_t n) {
    Bytes v(n);
    for (auto& b : v) b = std::uint8_t(rng());
    return v;
}

TEST(BitReaderTest, ReadsAcrossTheWordBoundary) {
    // The first word is 0x80000001: only its lowest and highest bits are set, so the reads of 1,
    // 30 and 1 bits end exactly on the boundary.
    const Bytes bytes = {0x01, 0x00, 0x00, 0x80, 0x05, 0x00, 0x00, 0x00};
    CMemoryInputStream stream(bytes.data(), 8);
    BitReader r(stream, 0);
    EXPECT_EQ(r.read(1), 1u);
    EXPECT_EQ(r.read(30), 0u);
    EXPECT_EQ(r.read(1), 1u);
    // Bit 31 taken: the second word is already loaded.
    EXPECT_EQ(r.bitPosition, 0u);
    EXPECT_EQ(r.wordOffset, 4);
    EXPECT_EQ(r.word, 5u);
    EXPECT_EQ(r.read(3), 5u);
    EXPECT_EQ(r.read(0), 0u);
}

TEST(BitReaderTest, ConstructorStepsBackToTheWordBoundary) {
    std::mt19937 rng(3);
    const Bytes bytes = randomBytes(rng, 16);
    CMemoryInputStream stream(bytes.data(), 16);
    stream.seek(6, kSeekBegin);
    BitReader r(stream, 10);  // the stream's bit 58
    // Bit 58 lies in the word that starts at byte 4. That is 2 bytes before the base position 6,
    // and 58 - 32 leaves bit 26.
    EXPECT_EQ(r.basePosition, 6);
    EXPECT_EQ(r.wordOffset, -2);
    EXPECT_EQ(r.bitPosition, 26u);
    EXPECT_EQ(r.word, bitsAt(bytes, 32, 32));
    // The word at bytes 4 to 7 has been read, so the stream stands at 8 although it started at 6.
    EXPECT_EQ(stream.tell(), 8);
    EXPECT_EQ(r.read(13), bitsAt(bytes, 58, 13));
    EXPECT_EQ(r.read(32), bitsAt(bytes, 71, 32));
}

TEST(BitReaderTest, WholeWordReadLoadsTheNextWord) {
    const Bytes bytes = {0x78, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89};
    CMemoryInputStream stream(bytes.data(), 8);
    BitReader r(stream, 0);
    // With all 32 bits left, n equals what the word holds, so read takes its crossing path with no
    // bits to add from the next word. A shift by 32 must not happen there.
    EXPECT_EQ(r.read(32), 0x12345678u);
    EXPECT_EQ(r.word, 0x89ABCDEFu);
    EXPECT_EQ(r.bitPosition, 0u);
    EXPECT_EQ(r.read(32), 0x89ABCDEFu);
    // Past the end the words are what the stream's readUInt32 gives: 0 here.
    EXPECT_EQ(r.read(32), 0u);
}

TEST(BitReaderTest, SkipCrossesWords) {
    std::mt19937 rng(4);
    const Bytes bytes = randomBytes(rng, 64);
    CMemoryInputStream stream(bytes.data(), 64);
    BitReader r(stream, 5);
    r.skip(70);  // 5 + 70 = 75: past the next word, at bit 11 of the one after
    EXPECT_EQ(r.wordOffset, 8);
    EXPECT_EQ(r.bitPosition, 11u);
    EXPECT_EQ(stream.tell(), 12);
    EXPECT_EQ(r.read(20), bitsAt(bytes, 75, 20));
    r.skip(1);  // 96: the end of a word loads the next one
    EXPECT_EQ(r.wordOffset, 12);
    EXPECT_EQ(r.bitPosition, 0u);
    EXPECT_EQ(r.read(9), bitsAt(bytes, 96, 9));
    r.skip(55);  // 160: one word skipped, landing on the start of the next
    EXPECT_EQ(r.wordOffset, 20);
    EXPECT_EQ(r.bitPosition, 0u);
    EXPECT_EQ(r.read(7), bitsAt(bytes, 160, 7));
}

TEST(BitReaderTest, RandomReadsAndSkipsFollowTheBits) {
    std::mt19937 rng(5);
    const Bytes bytes = randomBytes(rng, 400);
    for (int round = 0; round < 50; ++round) {
        // The largest start is byte 39 plus 69 bits, so starts fall on every alignment within a
        // word and can lie several words into the data.
        const std::uint32_t start = rng() % 40;
        const std::uint32_t bitOffset = rng() % 70;
        CMemoryInputStream stream(bytes.data(), std::uint32_t(bytes.size()));
        stream.seek(start, kSeekBegin);
        // Odd rounds start relative to the stream's position; even rounds use the absolute form,
        // which seeks from the beginning itself. Both must land on the same bit.
        BitReader r =
            round % 2 ? BitReader(stream, bitOffset) : BitReader::BitReaderAt(stream, start, bitOffset);
        std::uint64_t at = std::uint64_t(start) * 8 + bitOffset;
        // The data holds 3200 bits. A read starts at bit 2799 at the latest and takes at most 32,
        // so the end is never reached and the stream's end word plays no part.
        while (at < 2800) {
            // The header's invariants, checked before each step: the word is aligned, the stream
            // stands just after it, and the fields together name the absolute bit.
            ASSERT_EQ((r.basePosition + r.wordOffset) % 4, 0);
            ASSERT_EQ(r.basePosition + r.wordOffset + 4, stream.tell());
            ASSERT_EQ(std::uint64_t(r.basePosition + r.wordOffset) * 8 + r.bitPosition, at);
            const std::uint32_t what = rng() % 3;
            const std::uint32_t n = rng() % 33;
            if (what == 0) {
                // Up to 96 bits, enough to cross several words; n = 0 also occurs and must leave
                // the position alone.
                r.skip(n * 3);
                at += n * 3;
            } else if (what == 1) {
                // Single bits as the decoders take them inline.
                const std::uint32_t bit = (r.word >> r.bitPosition) & 1;
                if (++r.bitPosition == 32) r.fetchWord();
                ASSERT_EQ(bit, bitsAt(bytes, at, 1));
                at += 1;
            } else {
                ASSERT_EQ(r.read(n), bitsAt(bytes, at, n)) << "at bit " << at << ", " << n << " bits";
                at += n;
            }
        }
    }
}

TEST(BitReaderTest, ReaderAtStartsAtAnAbsolutePosition) {
    std::mt19937 rng(6);
    const Bytes bytes = randomBytes(rng, 32);
    CMemoryInputStream stream(bytes.data(), 32);
    stream.seek(20, kSeekBegin);
    // The stream's position of 20 must have no effect. Byte 6 lies in the word at 4, two bytes in,
    // so the bit position is 3 + 16 = 19.
    BitReader r = BitReader::BitReaderAt(stream, 5, 11);  // byte 6, bit 3: bit 51
    EXPECT_EQ(r.basePosition, 0);
    EXPECT_EQ(r.wordOffset, 4);
    EXPECT_EQ(r.bitPosition, 19u);
    EXPECT_EQ(r.read(17), bitsAt(bytes, 51, 17));
}

// A memory stream whose readUInt32 reports the end as a buffered stream does.
class AllOnesAtEndStream : public CMemoryInputStream {
public:
    using CMemoryInputStream::CMemoryInputStream;
    std::uint32_t readUInt32() override { return atEnd() ? 0xFFFFFFFFu : CMemoryInputStream::readUInt32(); }
};

TEST(BitReaderTest, PastTheEndGivesTheStreamsEndWord) {
    const Bytes bytes = {0, 0, 0, 0};
    AllOnesAtEndStream stream(bytes.data(), 4);
    BitReader r(stream, 0);
    EXPECT_EQ(r.read(30), 0u);
    // Two zero bits are left in the first word, and two ones from the end word go above them:
    // binary 1100.
    EXPECT_EQ(r.read(4), 0xCu);
    // This read starts at bit 2 of one end word and finishes in another, so each further load past
    // the end must give all ones too.
    EXPECT_EQ(r.read(32), 0xFFFFFFFFu);
}

// --- BitWriter -------------------------------------------------------------------

Bytes bytesOf(const CBufferOutputStream& s) { return Bytes(s.bytes().begin(), s.bytes().end()); }

TEST(BitWriterTest, PacksLeastSignificantBitFirst) {
    CBufferOutputStream out(16);
    BitWriter w(out);
    EXPECT_TRUE(w.write(3, 5));
    EXPECT_TRUE(w.write(30, 0));
    EXPECT_TRUE(w.flush());
    // 33 bits make one full word and one pending bit, which flush writes as a fifth byte.
    EXPECT_EQ(bytesOf(out), (Bytes{0x05, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(w.accumulator, 0u);
    EXPECT_EQ(w.count, 0u);

    // Each case lists (bit count, value) pairs and the bytes expected after flush. With 31 zeros
    // and then 32 ones, a single one fills bit 31 of the first word, and the other 31 are carried
    // over to give FF FF FF 7F.
    struct {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
        Bytes bytes;
    } cases[] = {
        {{{32, 0x12345678u}}, {0x78, 0x56, 0x34, 0x12}},
        {{{32, 0xFFFFFFFFu}, {1, 1}}, {0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {{{4, 0xFFu}, {4, 0xA}}, {0xAF}},  // bits above n are dropped
        {{{31, 0}, {32, 0xFFFFFFFFu}}, {0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}},
        {{{9, 0x1FF}}, {0xFF, 0x01}},
        {{{0, 0xFFFFFFFFu}}, {}},
        {{{16, 0xBEEF}, {16, 0xDEAD}, {8, 0x42}}, {0xEF, 0xBE, 0xAD, 0xDE, 0x42}},
    };
    for (const auto& c : cases) {
        CBufferOutputStream s(16);
        BitWriter bw(s);
        for (auto [n, v] : c.writes) bw.write(n, v);
        bw.flush();
        EXPECT_EQ(bytesOf(s), c.bytes);
    }
}

TEST(BitWriterTest, RandomWidthsRoundTrip) {
    std::mt19937 rng(8);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> values;
    CBufferOutputStream out(256);
    BitWriter w(out);
    for (int i = 0; i < 5000; ++i) {
        const std::uint32_t n = 1 + rng() % 32;
        const std::uint32_t v = rng() % 4 == 0 ? 0xFFFFFFFFu : rng();  // all ones shows stray high bits
        values.emplace_back(n, v);
        w.write(n, v);
    }
    w.flush();
    // Padded to whole words, as bit streams sit in files.
    while (out.bytes().size() % 4) out.writeByte(0);

    CMemoryInputStream in(out.bytes().data(), out.bytes().size());
    BitReader r(in, 0);
    for (auto [n, v] : values) {
        // The writer keeps only the low n bits, so the expected value is masked likewise. A width
        // of 32 is kept apart because shifting a 32-bit value by 32 is undefined.
        const std::uint32_t expected = n == 32 ? v : v & ((1u << n) - 1);
        ASSERT_EQ(r.read(n), expected) << n << " bits";
    }
}

}  // namespace
}  // namespace os
