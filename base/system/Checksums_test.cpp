/*
 * Checks the CRC-32, MD5, SHA-1 and Base64 code against published test vectors, against zlib, and
 * between its one-shot, piecewise and stream forms. Digests are turned into lowercase hex before
 * comparison, so a mismatch prints readably. Random inputs come from generators with fixed seeds,
 * so a failing run repeats exactly. Streams are held in memory, and progress callbacks are
 * recorded as strings so that their order can be compared as well as the digest.
 */
#include "base/system/Checksums.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/threads/Event.h"

namespace os {
namespace {

// The high half of each byte comes first, so 0x0C gives "0c" and the result has 2 * n digits.
std::string hex(const std::uint8_t* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// The generator is taken by reference, so the caller's later draws continue the same sequence;
// each byte keeps the low eight bits of one draw.
std::vector<std::uint8_t> randomBytes(std::mt19937& rng, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = std::uint8_t(rng());
    return v;
}

// --- CRC-32 --------------------------------------------------------------------

TEST(Crc32Test, CheckValueAndEmptyInput) {
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    // With no bytes the initial 0xFFFFFFFF is only complemented, which gives 0, and the null
    // pointer is not read.
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    EXPECT_EQ(crc32("a", 1), 0xE8B7BE43u);
}

TEST(Crc32Test, AgreesWithZlibOverRandomBuffers) {
    std::mt19937 rng(1234);
    const auto data = randomBytes(rng, 70000);
    // Every short length and unaligned starts, then random lengths, so every
    // tail of the sixteen-byte steps and of the 40-byte interleaved blocks is met.
    for (int round = 0; round < 500; ++round) {
        const std::size_t offset = rng() % 64;
        // The first 200 rounds use the round number as the length, starting with 0. Later lengths
        // are bounded by what follows the offset: offset 63 allows at most 69936, so the range
        // stays inside the 70000 bytes.
        const std::size_t length = round < 200 ? std::size_t(round) : rng() % (data.size() - offset);
        // The leading :: selects zlib's function; without it the name would resolve to the one
        // under test. zlib starts from 0 and does both complements itself, so its result compares
        // with a finished CRC.
        const std::uint32_t expected = std::uint32_t(::crc32(0L, data.data() + offset, uInt(length)));
        ASSERT_EQ(crc32(data.data() + offset, length), expected)
            << "offset " << offset << " length " << length;
    }
}

TEST(Crc32Test, RunningFormsAgreeWithOneShot) {
    std::mt19937 rng(99);
    const auto data = randomBytes(rng, 1000);
    const std::uint32_t expected = crc32(data.data(), data.size());

    Crc32 byteWise;
    byteWise.init();
    for (std::uint8_t b : data) byteWise.updateByte(b);
    EXPECT_EQ(byteWise.final(), expected);
    // final complements in place.
    EXPECT_EQ(byteWise.value(), expected);

    Crc32 pieces;
    pieces.init();
    for (std::size_t at = 0; at < data.size();) {
        // A draw of 0 makes an empty update, which must leave the register unchanged; the loop
        // then draws again.
        const std::size_t n = std::min<std::size_t>(rng() % 50, data.size() - at);
        pieces.updateBytes(data.data() + at, n);
        at += n;
    }
    EXPECT_EQ(pieces.final(), expected);

    // A word goes in lowest byte first.
    Crc32 words;
    words.init();
    // The size of 1000 is a multiple of four, so data[at + 3] stays in range; another size would
    // need its tail fed separately.
    for (std::size_t at = 0; at < data.size(); at += 4) {
        std::uint32_t w = std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                          std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
        words.update(w);
    }
    EXPECT_EQ(words.final(), expected);

    // These two entries pin the reflected form of the table; an unreflected one would hold
    // 0x04C11DB7 at index 1.
    EXPECT_EQ(Crc32::table()[1], 0x77073096u);
    EXPECT_EQ(Crc32::table()[255], 0x2D02EF8Du);
}

// --- MD5 -------------------------------------------------------------------------

struct DigestCase {
    const char* input;
    const char* digest;
};

// The lengths matter: 62 bytes leave no room for the padding and the bit count in the first
// 64-byte block, so a second one is needed, and 80 bytes fill one block and start another.
const DigestCase kMd5Cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, Rfc1321Vectors) {
    for (const auto& c : kMd5Cases) {
        std::uint8_t digest[16];
        md5Digest(c.input, std::strlen(c.input), digest);
        EXPECT_EQ(hex(digest, 16), c.digest) << '"' << c.input << '"';

        // The same bytes fed one at a time cross every block boundary.
        Md5Context context;
        context.init();
        // Stopping at the terminating 0 works because no input holds a zero byte; the empty input
        // makes no update call at all.
        for (const char* p = c.input; *p; ++p) context.update(p, 1);
        context.final(digest);
        EXPECT_EQ(hex(digest, 16), c.digest) << '"' << c.input << '"';
        // final wipes the context.
        const Md5Context zero{};
        // Comparing raw memory is valid because the context is only 32-bit words followed by 64
        // bytes, with no padding between members.
        EXPECT_EQ(std::memcmp(&context, &zero, sizeof(context)), 0);
    }
}

TEST(Md5Test, StreamHashesFromItsPositionToTheEnd) {
    std::mt19937 rng(7);
    const auto data = randomBytes(rng, 1000);
    // The starts lie on and around the 64-byte block size; 1000 leaves nothing to read and must
    // give the digest of empty input.
    for (std::uint32_t start : {0u, 1u, 63u, 64u, 500u, 1000u}) {
        std::uint8_t expected[16], digest[16];
        md5Digest(data.data() + start, data.size() - start, expected);
        CMemoryInputStream stream(data.data(), std::uint32_t(data.size()));
        stream.seek(start, kSeekBegin);
        md5Stream(stream, digest);
        EXPECT_EQ(hex(digest, 16), hex(expected, 16)) << "from " << start;
        EXPECT_TRUE(stream.atEnd());
    }
}

// --- SHA-1 -------------------------------------------------------------------------

std::string sha1Hex(const std::string& input) {
    Sha1Context context;
    context.init();
    context.update(input.data(), input.size());
    std::uint8_t digest[20];
    context.final(digest);
    return hex(digest, 20);
}

// The 56-byte text pushes the length field into a second block, and the million bytes are exactly
// 15625 blocks, so their padding forms a block of its own.
TEST(Sha1Test, Fips180Vectors) {
    EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(sha1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Keeps the callbacks in order as text. When setOnAdvance is given, the event is set from inside
// advance, which stops the digest at a known block without a second thread.
struct RecordingProgress : DigestProgress {
    std::vector<std::string> calls;
    Event* setOnAdvance = nullptr;

    void begin() override { calls.push_back("begin"); }
    void advance(std::uint32_t bytes) override {
        calls.push_back("advance " + std::to_string(bytes));
        if (setOnAdvance) setOnAdvance->set();
    }
    void cancelled() override { calls.push_back("cancelled"); }
    void end() override { calls.push_back("end"); }
};

TEST(Sha1Test, StreamRangeReadsBlocksAndReportsProgress) {
    std::mt19937 rng(5);
    const auto data = randomBytes(rng, 12000);
    CMemoryInputStream stream(data.data(), std::uint32_t(data.size()));

    // [100, 10100): two whole blocks and 1808 bytes.
    RecordingProgress progress;
    std::uint8_t digest[20];
    ASSERT_TRUE(sha1StreamRange(stream, 100, 10100, digest, nullptr, &progress));
    EXPECT_EQ(hex(digest, 20), sha1Hex(std::string(data.begin() + 100, data.begin() + 10100)));
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"begin", "advance 4096", "advance 4096", "advance 1808", "end"}));

    // A range of whole blocks ends without an extra empty read.
    progress.calls.clear();
    // The previous call left the stream past this start, so the digest matches only if the
    // function seeks to the start itself.
    ASSERT_TRUE(sha1StreamRange(stream, 0, 8192, digest, nullptr, &progress));
    EXPECT_EQ(hex(digest, 20), sha1Hex(std::string(data.begin(), data.begin() + 8192)));
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin", "advance 4096", "advance 4096", "end"}));

    // An empty range still makes one advance of 0 bytes.
    progress.calls.clear();
    ASSERT_TRUE(sha1StreamRange(stream, 50, 50, digest, nullptr, &progress));
    EXPECT_EQ(hex(digest, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin", "advance 0", "end"}));

    // Without a progress object.
    ASSERT_TRUE(sha1StreamRange(stream, 0, 12000, digest, nullptr, nullptr));
    EXPECT_EQ(hex(digest, 20), sha1Hex(std::string(data.begin(), data.end())));
}

TEST(Sha1Test, StopEventIsTestedAfterEveryBlock) {
    std::vector<std::uint8_t> data(20000, 0x5A);
    CMemoryInputStream stream(data.data(), std::uint32_t(data.size()));
    std::uint8_t digest[20];

    Event stop(true, true);
    RecordingProgress progress;
    // The event is already set, but a block is read before it is tested, and the cancellation
    // takes the place of that block's advance.
    EXPECT_FALSE(sha1StreamRange(stream, 0, 20000, digest, &stop, &progress));
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin", "cancelled"}));

    // Set while the first block is reported: the second block is the last.
    stop.reset();
    progress.calls.clear();
    progress.setOnAdvance = &stop;
    EXPECT_FALSE(sha1StreamRange(stream, 0, 20000, digest, &stop, &progress));
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin", "advance 4096", "cancelled"}));
    // Two blocks of 4096 were read although only one was reported.
    EXPECT_EQ(stream.tell(), 8192);
}

// --- Base64 ------------------------------------------------------------------------

std::u16string encode(const std::string& bytes) {
    // Room for 4 * ceil(n / 3) characters and the terminator: 4 bytes need 8 + 1 = 9 units. The
    // '#' filling would show up in out[n] if the terminator were not written.
    std::vector<char16_t> out(4 * ((bytes.size() + 2) / 3) + 1, u'#');
    const std::uint32_t n = base64Encode(bytes.data(), std::uint32_t(bytes.size()), out.data());
    EXPECT_EQ(out[n], 0);
    return std::u16string(out.data(), n);
}

std::string decodeText(const std::u16string& text) {
    CBufferOutputStream output(16);
    Base64TextSource source(text.data(), std::uint32_t(text.size()));
    const std::uint32_t n = base64Decode(Base64Codec::standard(), source, output);
    EXPECT_EQ(n, output.bytes().size());
    return std::string(output.bytes().begin(), output.bytes().end());
}

struct Base64Case {
    const char* bytes;
    const char16_t* text;
};

const Base64Case kRfc4648[] = {
    {"", u""},
    {"f", u"Zg=="},
    {"fo", u"Zm8="},
    {"foo", u"Zm9v"},
    {"foob", u"Zm9vYg=="},
    {"fooba", u"Zm9vYmE="},
    {"foobar", u"Zm9vYmFy"},
};

TEST(Base64Test, Rfc4648Vectors) {
    for (const auto& c : kRfc4648) {
        EXPECT_EQ(encode(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(decodeText(c.text), c.bytes) << c.bytes;
    }
    // Every byte value survives the round trip.
    std::string all;
    // The 256 bytes include 0 and end one byte into a group, so the round trip also covers "=="
    // padding.
    for (int i = 0; i < 256; ++i) all += char(i);
    EXPECT_EQ(decodeText(encode(all)), all);
}

TEST(Base64Test, DecodingSkipsWhiteSpaceAndEndsAtABadCharacterOrPadding) {
    const std::string text = "Many hands make light work.";
    const std::u16string plain = encode(text);
    std::u16string lines;
    // Lines of 10 characters put some breaks inside a group of four, so white space must be
    // skipped there too.
    for (std::size_t i = 0; i < plain.size(); i += 10) lines += plain.substr(i, 10) + u"\r\n";
    EXPECT_EQ(decodeText(lines), text);

    // For the wide units, 0x0141 has the low byte of 'A' and 0xFF79 that of 'y'; a source that cut
    // units to eight bits would decode them as valid text.
    struct {
        const char16_t* text;
        const char* bytes;
    } cases[] = {
        {u" Zm9v\tYmFy\v", "foobar"},  // TAB, VT and spaces are skipped
        {u"Zm9vY*mFy", "foo"},         // '*' ends before the group that holds it
        {u"Zm9vYmF", "foo"},           // a short last group is dropped
        {u"Zm8=Zm9v", "fo"},           // decoding ends at the first '=' group
        {u"Zg==Zm9v", "f"},
        {u"Zm9v\u0100mFy", "foo"},  // a unit above ASCII is invalid, whatever its low byte
        {u"Zm9v\u0141mFy", "foo"},
        {u"Zm9vYmF\uFF79", "foo"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeText(c.text), c.bytes);

    // A null text must override the claimed length of 5, so that nothing is read through the
    // pointer.
    Base64TextSource none(nullptr, 5);
    EXPECT_TRUE(none.atEnd());
    EXPECT_EQ(none.readByte(), 255);
}

TEST(Base64Test, DecodeToStreamReadsAStream) {
    const char text[] = "Zm9v\r\nYmFy\r\n";
    // The terminating 0 is left out of the stream, as it is not a Base64 character.
    CMemoryInputStream input(text, sizeof(text) - 1);
    CBufferOutputStream output(16);
    // The byte written beforehand shows that the result counts only decoded bytes: 6, not 7.
    output.writeByte('>');
    EXPECT_EQ(base64DecodeToStream(input, output), 6u);
    EXPECT_EQ(std::string(output.bytes().begin(), output.bytes().end()), ">foobar");
    EXPECT_TRUE(input.atEnd());
}

}  // namespace
}  // namespace os
