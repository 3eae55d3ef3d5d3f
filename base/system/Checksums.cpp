/*
 * Computes CRC-32, MD5 and SHA-1 values and converts to and from Base64, over memory and streams.
 * The CRC functions pass a bare register along and share tables built at compile time. Both digest
 * contexts need init(), then update() in data order, then final(); between calls they hold an
 * incomplete 64-byte block in buffer and the message length in bits. Base64 decoding pulls bytes
 * from a source object through a table that sorts them into symbol values, padding, skipped and
 * invalid bytes, and stops at the first group it cannot use.
 */
#include "base/system/Checksums.h"

#include <cstring>
#include <utility>

#include "base/streams/Stream.h"
#include "base/threads/Event.h"

namespace os {

// --- CRC-32 --------------------------------------------------------------------

namespace {

// Table 0 is the classic byte-wise table; table k (1 to 15) gives the
// register contribution of a byte that still has k more bytes to pass, so
// that sixteen bytes go in one step (slicing).
//
// Long buffers go through kLanes interleaved chains of 8-byte words (braiding):
// chain i takes words i, i + kLanes, ...  Since the CRC is linear, a word's
// effect on everything after it equals its contribution carried over the
// other chains' bytes as if they were zero, XORed into the chain's next word;
// the chains are independent, which keeps the processor's pipelines full.
// braid[k] gives that carried contribution of a byte at position k of a word.
// The results are those of the byte-wise loop.
constexpr int kLanes = 5;
constexpr int kWord = 8;

struct Crc32Tables {
    std::uint32_t t[16][256];
    std::uint32_t braid[kWord][256];

    constexpr Crc32Tables() : t(), braid() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Eight single-bit steps, low bit first, which is why the register shifts right here
            // and in the table steps below.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Going from table k - 1 to k passes one more zero byte through the register. The
            // index into t[0] can be any byte value, so t[0] must be complete before this loop
            // starts.
            for (int k = 1; k < 16; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
        for (int k = 0; k < kWord; ++k) {
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = t[0][i];
                // The byte at position k of a word has 39 - k more bytes to pass before its
                // chain's next word begins: 39 for byte 0, 32 for byte 7. Changing kLanes or kWord
                // changes these distances, and the tables with them.
                for (int z = 0; z < kLanes * kWord - 1 - k; ++z) c = t[0][c & 0xFF] ^ (c >> 8);
                braid[k][i] = c;
            }
        }
    }
};

constexpr Crc32Tables kCrcTables;

// Assembling the value byte by byte gives the same result on any host byte order and needs no
// alignment of p.
inline std::uint32_t loadLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::uint64_t loadLe64(const std::uint8_t* p) {
    return std::uint64_t(loadLe32(p)) | std::uint64_t(loadLe32(p + 4)) << 32;
}

// Runs the register through the buffer in whole braid blocks and returns the
// bytes consumed (0 when the buffer is too short to gain from it).
inline std::size_t crc32Braided(std::uint32_t& reg, const std::uint8_t* p, std::size_t length) {
    constexpr std::size_t kBlock = kLanes * kWord;
    const std::size_t blocks = length / kBlock;
    // With a single block there would be nothing to run in parallel, as the last block is kept for
    // the joining step. Below 80 bytes the caller's loops therefore do all the work.
    if (blocks < 2) return 0;
    const auto& b = kCrcTables.braid;
    // The incoming register affects only the first four bytes of the buffer, so it enters chain 0
    // and the other chains start at zero.
    std::uint32_t lane[kLanes] = {reg};
    for (std::size_t n = blocks - 1; n > 0; --n, p += kBlock) {
        for (int i = 0; i < kLanes; ++i) {
            // A lane is 32 bits wide, so the XOR touches the low half of the word, which holds its
            // first four bytes.
            const std::uint64_t w = loadLe64(p + i * kWord) ^ lane[i];
            lane[i] = b[0][w & 0xFF] ^ b[1][(w >> 8) & 0xFF] ^ b[2][(w >> 16) & 0xFF] ^
                      b[3][(w >> 24) & 0xFF] ^ b[4][(w >> 32) & 0xFF] ^ b[5][(w >> 40) & 0xFF] ^
                      b[6][(w >> 48) & 0xFF] ^ b[7][w >> 56];
        }
    }
    // The last block joins the chains into one register, word by word.
    const auto& t = kCrcTables.t;
    std::uint32_t c = 0;
    for (int i = 0; i < kLanes; ++i) {
        // Here the words depend on each other: lane[i] brings in the earlier blocks, and c the
        // words of this block already done. Tables 7 to 0 carry a byte just to the end of its own
        // word, not over a whole block.
        const std::uint64_t w = loadLe64(p + i * kWord) ^ lane[i] ^ c;
        c = t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
            t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
    }
    reg = c;
    return blocks * kBlock;
}

}  // namespace

const std::uint32_t* Crc32::table() { return kCrcTables.t[0]; }

// Equals updateBytes over the word's four bytes, low byte first. The register is neither preset
// nor complemented here.
void Crc32::update(std::uint32_t word) {
    const auto& t = kCrcTables.t;
    const std::uint32_t x = value_ ^ word;
    value_ = t[3][x & 0xFF] ^ t[2][(x >> 8) & 0xFF] ^ t[1][(x >> 16) & 0xFF] ^ t[0][x >> 24];
}

void Crc32::updateBytes(const void* data, std::size_t length) { value_ = crc32Update(value_, data, length); }

// Works on the raw register without the inversions that crc32 adds, so a buffer may be split
// anywhere and the result of one call passed to the next. A length of 100 goes as 80 bytes
// braided, 16 in one sliced step and 4 singly.
std::uint32_t crc32Update(std::uint32_t c, const void* data, std::size_t length) {
    const auto& t = kCrcTables.t;
    const auto* p = static_cast<const std::uint8_t*>(data);
    const std::size_t braided = crc32Braided(c, p, length);
    p += braided;
    length -= braided;
    while (length >= 16) {
        // The old register overlaps the first four bytes only. The first byte has 15 more to pass
        // and uses table 15, the last has none and uses table 0.
        const std::uint32_t a = loadLe32(p) ^ c;
        const std::uint32_t b = loadLe32(p + 4);
        const std::uint32_t d = loadLe32(p + 8);
        const std::uint32_t e = loadLe32(p + 12);
        c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
            t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
            t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^ t[3][e & 0xFF] ^
            t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
        p += 16;
        length -= 16;
    }
    while (length--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

std::uint32_t crc32(const void* data, std::size_t length) {
    // The general path would give the same value, since the complement of the untouched preset
    // 0xFFFFFFFF is 0.
    if (length == 0) return 0;
    return ~crc32Update(0xFFFFFFFFu, data, length);
}

// --- MD5 -------------------------------------------------------------------------

namespace {

// n must stay within 1 to 31, because a shift by 32 is undefined for a 32-bit value. The callers
// here use 1 to 30.
inline std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// MD5 stores its length and digest low byte first; SHA-1 uses the big-endian pair below.
inline void storeLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

inline void storeBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

inline std::uint32_t loadBe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// Sines of RFC 1321, section 3.4: floor(abs(sin(i + 1)) * 2^32).
constexpr std::uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// One row per round; the four shifts of a row repeat over its sixteen steps.
constexpr int kMd5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Adds bytes * 8 to a two-word bit count, low word first.
inline void addBits(std::uint32_t count[2], std::uint64_t bytes) {
    // Adding in 64 bits lets the carry reach the high word: a count of {0xFFFFFFF8, 0} plus one
    // byte becomes {0, 1}. The total wraps modulo 2^64.
    const std::uint64_t bits = ((std::uint64_t(count[1]) << 32) | count[0]) + (bytes << 3);
    count[0] = std::uint32_t(bits);
    count[1] = std::uint32_t(bits >> 32);
}

}  // namespace

// The buffer needs no clearing: the zero count marks it as empty, and bytes are copied in before
// they are hashed.
void Md5Context::init() {
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
    count[0] = count[1] = 0;
}

namespace {

// One MD5 step of the given round; the caller rotates the roles of a to d.
template <int Round>
inline void md5Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                    std::uint32_t sine, int shift) {
    std::uint32_t f;
    if constexpr (Round == 0) {
        // Takes the bits of c where b is 1 and those of d where b is 0, with one operation fewer
        // than the and/or form.
        f = d ^ (b & (c ^ d));
    } else if constexpr (Round == 1) {
        // The same selection with d as the selector: b where d is 1, c where it is 0.
        f = c ^ (d & (b ^ c));
    } else if constexpr (Round == 2) {
        f = b ^ c ^ d;
    } else {
        f = c ^ (b | ~d);
    }
    a = b + rotl(a + f + x + sine, shift);
}

// The sixteen steps of one round; word g of step i is (first + step * i) mod 16.
template <int Round, int First, int Step>
inline void md5Round(std::uint32_t* v, const std::uint32_t* x) {
    const int* shifts = kMd5Shifts[Round];
    // After four steps the roles of the four words are back where they began, so the loop advances
    // by four. In the second round (First 1, Step 5) the message words start 1, 6, 11, 0, the last
    // being 16 & 15.
    for (int i = 0; i < 16; i += 4) {
        const int base = Round * 16 + i;
        md5Step<Round>(v[0], v[1], v[2], v[3], x[(First + Step * i) & 15], kMd5Sines[base], shifts[0]);
        md5Step<Round>(v[3], v[0], v[1], v[2], x[(First + Step * (i + 1)) & 15], kMd5Sines[base + 1],
                       shifts[1]);
        md5Step<Round>(v[2], v[3], v[0], v[1], x[(First + Step * (i + 2)) & 15], kMd5Sines[base + 2],
                       shifts[2]);
        md5Step<Round>(v[1], v[2], v[3], v[0], x[(First + Step * (i + 3)) & 15], kMd5Sines[base + 3],
                       shifts[3]);
    }
}

}  // namespace

void Md5Context::transform(const std::uint8_t block[64]) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = loadLe32(block + 4 * i);
    // The rounds work on a copy because the old state is still needed: it is added to the result
    // at the end, and that sum is the state for the next block.
    std::uint32_t v[4] = {state[0], state[1], state[2], state[3]};
    md5Round<0, 0, 1>(v, x);
    md5Round<1, 1, 5>(v, x);
    md5Round<2, 5, 3>(v, x);
    md5Round<3, 0, 7>(v, x);
    for (int i = 0; i < 4; ++i) state[i] += v[i];
}

void Md5Context::update(const void* data, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The fill level comes from the bit count, so it must be read before addBits moves the count
    // on. The low word is enough, since a block is 512 bits.
    std::uint32_t index = (count[0] >> 3) & 63;
    addBits(count, length);
    const std::size_t room = 64 - index;
    if (length >= room) {
        // Tops up the started block first. With 60 bytes held and 10 arriving, 4 complete the
        // block and the other 6 go to the start of the buffer. Whole blocks after that are hashed
        // straight from the caller's memory.
        std::memcpy(buffer + index, p, room);
        transform(buffer);
        std::size_t i = room;
        for (; i + 64 <= length; i += 64) transform(p + i);
        p += i;
        length -= i;
        index = 0;
    }
    if (length) std::memcpy(buffer + index, p, length);
}

void Md5Context::final(std::uint8_t digest[16]) {
    // The length is saved before padding, because update() counts the padding bytes too.
    std::uint8_t bits[8];
    storeLe32(bits, count[0]);
    storeLe32(bits + 4, count[1]);
    const std::uint32_t index = (count[0] >> 3) & 63;
    // Padding takes at least one byte, the 0x80, and must end 56 bytes into a block to leave room
    // for the length. With 55 bytes held it is 1 byte; with 56 it is 64 and runs into another
    // block.
    const std::uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    static const std::uint8_t kPadding[64] = {0x80};
    update(kPadding, padLength);
    // These eight bytes complete the block, so update() transforms it and the state is final
    // before it is stored.
    update(bits, 8);
    for (int i = 0; i < 4; ++i) storeLe32(digest + 4 * i, state[i]);
    // Wipes the state along with the rest, so the context needs init() before it can be used
    // again.
    std::memset(this, 0, sizeof(*this));
}

void md5Digest(const void* data, std::size_t length, std::uint8_t digest[16]) {
    Md5Context context;
    context.init();
    context.update(data, length);
    context.final(digest);
}

// Hashes from the stream's current position to its end, without seeking first. It fills the
// context's buffer itself instead of calling update(), and so has to do the counting and
// transforming too.
void md5Stream(InputStream& stream, std::uint8_t digest[16]) {
    Md5Context context;
    context.init();
    const std::int64_t position = stream.tell();
    const std::uint64_t size = stream.size();
    // A negative position, or one at or past the end, leaves nothing to read and gives the digest
    // of empty input.
    std::uint64_t remaining =
        position >= 0 && std::uint64_t(position) < size ? size - std::uint64_t(position) : 0;
    while (remaining > 0) {
        // Read straight into the block buffer, up to the end of the block.
        const std::uint32_t index = (context.count[0] >> 3) & 63;
        const std::uint32_t want = remaining < 64 - index ? std::uint32_t(remaining) : 64 - index;
        const std::uint32_t got = stream.read(context.buffer + index, want);
        // A stream that delivers less than its size promised ends the loop, and the digest covers
        // the bytes received.
        if (got == 0) break;
        // The next index is derived from this count. After a short read the following one
        // continues in the same block, and after a full block the index wraps to 0 by itself.
        addBits(context.count, got);
        remaining -= got;
        if (index + got == 64) context.transform(context.buffer);
    }
    context.final(digest);
}

// --- SHA-1 -------------------------------------------------------------------------

DigestProgress::~DigestProgress() = default;

// Unlike the MD5 context, this one keeps its fill level in a field of its own, which stays below
// 64 between calls.
void Sha1Context::init() {
    state[0] = 0x67452301;
    state[1] = 0xEFCDAB89;
    state[2] = 0x98BADCFE;
    state[3] = 0x10325476;
    state[4] = 0xC3D2E1F0;
    count[0] = count[1] = 0;
    fill = 0;
}

namespace {

// One SHA-1 step; the caller rotates the roles of a to e from step to step,
// so no values move between registers.
template <int Round>
inline void sha1Step(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
                     std::uint32_t w) {
    std::uint32_t f, k;
    if constexpr (Round == 0) {
        // Selects c where b is 1 and d where b is 0, as in the first MD5 round.
        f = d ^ (b & (c ^ d));
        k = 0x5A827999;
    } else if constexpr (Round == 1) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
    } else if constexpr (Round == 2) {
        // The majority; its two terms never share a bit, so it may be added.
        f = (b & c) + (d & (b ^ c));
        k = 0x8F1BBCDC;
    } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
    }
    // The new value is left in e and b is rotated in place; the next step then receives e as its a
    // and b as its c.
    e += rotl(a, 5) + f + k + w;
    b = rotl(b, 30);
}

// The message word of step t, the schedule kept in 16 words.  The step is a
// template argument so that every index is a constant: the compiler keeps
// the words in registers and drops the first-block test.
template <int T>
inline std::uint32_t sha1Word(std::uint32_t* w) {
    if constexpr (T < 16) {
        return w[T];
    } else {
        // From step 16 on, slot T & 15 still holds word T - 16, which is used and then
        // overwritten. Step 16 combines words 13, 8, 2 and 0. The steps must therefore run in
        // ascending order, once each.
        const std::uint32_t x = rotl(w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15], 1);
        w[T & 15] = x;
        return x;
    }
}

// Five steps from step I on.
template <int I>
inline void sha1Five(std::uint32_t* v, std::uint32_t* w) {
    // A group of five never straddles two rounds, as 20 is a multiple of 5: the group from step 15
    // is in round 0, the one from step 20 in round 1.
    constexpr int kRound = I / 20;
    // The arguments shift by one place per step, so after five steps v[0] to v[4] have their first
    // roles again and the next group can start alike.
    sha1Step<kRound>(v[0], v[1], v[2], v[3], v[4], sha1Word<I>(w));
    sha1Step<kRound>(v[4], v[0], v[1], v[2], v[3], sha1Word<I + 1>(w));
    sha1Step<kRound>(v[3], v[4], v[0], v[1], v[2], sha1Word<I + 2>(w));
    sha1Step<kRound>(v[2], v[3], v[4], v[0], v[1], sha1Word<I + 3>(w));
    sha1Step<kRound>(v[1], v[2], v[3], v[4], v[0], sha1Word<I + 4>(w));
}

// The fold over the comma operator runs the groups strictly from left to right, which both the
// registers and the rolling schedule depend on.
template <int... Fives>
inline void sha1Steps(std::uint32_t* v, std::uint32_t* w, std::integer_sequence<int, Fives...>) {
    (sha1Five<Fives * 5>(v, w), ...);
}

}  // namespace

void Sha1Context::transform(const std::uint8_t block[64]) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = loadBe32(block + 4 * i);
    std::uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
    // Sixteen groups of five make the 80 steps.
    sha1Steps(v, w, std::make_integer_sequence<int, 16>{});
    for (int i = 0; i < 5; ++i) state[i] += v[i];
}

void Sha1Context::update(const void* data, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    addBits(count, length);
    if (fill > 0) {
        // Takes what the started block still lacks, or all the input if that is less. With 10
        // bytes held and 20 arriving, fill becomes 30 and the call returns without a transform.
        const std::size_t n = length < 64 - fill ? length : 64 - fill;
        std::memcpy(buffer + fill, p, n);
        fill += std::uint32_t(n);
        p += n;
        length -= n;
        if (fill < 64) return;
        transform(buffer);
        fill = 0;
    }
    // Nothing is pending here, so whole blocks can be hashed in place without passing through the
    // buffer.
    for (; length >= 64; p += 64, length -= 64) transform(p);
    if (length) {
        std::memcpy(buffer, p, length);
        fill = std::uint32_t(length);
    }
}

void Sha1Context::final(std::uint8_t digest[20]) {
    std::uint8_t bits[8];
    // The length goes out high byte first, so the high word, count[1], comes before count[0]. It
    // is saved before the padding adds to the count.
    storeBe32(bits, count[1]);
    storeBe32(bits + 4, count[0]);
    static const std::uint8_t kPadding[64] = {0x80};
    // Brings fill to 56 so that the eight length bytes complete a block. A 3-byte message gets 53
    // bytes of padding: 3 + 53 + 8 = 64.
    const std::uint32_t padLength = fill < 56 ? 56 - fill : 120 - fill;
    update(kPadding, padLength);
    update(bits, 8);
    for (int i = 0; i < 5; ++i) storeBe32(digest + 4 * i, state[i]);
}

// Hashes the bytes from start up to, but not including, end. Returns false only when stop was set,
// and digest is then left unwritten. A given progress object receives begin(), then advance() per
// block, and last either end() or cancelled().
bool sha1StreamRange(InputStream& stream, std::int64_t start, std::int64_t end, std::uint8_t digest[20],
                     Event* stop, DigestProgress* progress) {
    constexpr std::uint32_t kBlock = 4096;
    Sha1Context context;
    std::memset(&context, 0, sizeof(context));
    context.init();
    stream.seek(start, kSeekBegin);
    if (progress) progress->begin();
    std::uint8_t block[kBlock];
    // An empty or reversed range counts as no bytes and yields the digest of empty input.
    std::uint64_t remaining = end > start ? std::uint64_t(end - start) : 0;
    for (;;) {
        const std::uint32_t want = remaining < kBlock ? std::uint32_t(remaining) : kBlock;
        // An empty range still makes one pass without reading, so stop is looked at and advance(0)
        // reported even then.
        const std::uint32_t got = want ? stream.read(block, want) : 0;
        context.update(block, got);
        remaining -= got;
        // Checked after each block, the last one included: a stop that arrives while the final
        // block is read still cancels the run. The block just hashed is not reported as progress.
        if (stop && stop->isSet()) {
            if (progress) progress->cancelled();
            return false;
        }
        if (progress) progress->advance(got);
        // A read of less than 4096 bytes ends the loop as well, so the digest covers what was read
        // up to there.
        if (got < kBlock || remaining == 0) break;
    }
    context.final(digest);
    if (progress) progress->end();
    return true;
}

// --- Base64 ------------------------------------------------------------------------

const char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// Maps a byte to its 6-bit value or to one of the three markers for invalid, padding and skipped
// bytes.
struct Base64Table {
    std::uint8_t t[256];

    constexpr Base64Table() : t() {
        // Everything starts as invalid, and the lines below then overwrite the bytes that have a
        // meaning.
        for (int i = 0; i < 256; ++i) t[i] = kBase64Invalid;
        // The encoder uses kBase64Alphabet and the decoder this copy, so the two strings must stay
        // identical.
        constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[std::uint8_t(alphabet[i])] = std::uint8_t(i);
        t[std::uint8_t('=')] = kBase64Padding;
        // Tab, line feed, vertical tab, carriage return and space are passed over, so wrapped text
        // decodes like unwrapped text.
        for (int c : {9, 10, 11, 13, 32}) t[c] = kBase64Skip;
    }
};

constexpr Base64Table kBase64Table;

}  // namespace

// The codec points at the static alphabet and table above, so the returned reference stays usable
// for as long as they exist.
const Base64Codec& Base64Codec::standard() {
    static const Base64Codec codec{kBase64Alphabet, kBase64Table.t};
    return codec;
}

// The caller provides room for four units per started group of three bytes, plus the terminating
// zero: 4 bytes need 8 + 1 units. The returned length leaves out the terminator.
std::uint32_t base64EncodeWith(const void* data, std::uint32_t length, char16_t* out, const char* alphabet) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    char16_t* o = out;
    std::uint32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes from the top. The bytes 4D 61 6E
        // give 19, 22, 5 and 46, which is "TWFu" in the standard alphabet.
        const std::uint32_t v = std::uint32_t(p[i]) << 16 | std::uint32_t(p[i + 1]) << 8 | p[i + 2];
        *o++ = char16_t(std::uint8_t(alphabet[v >> 18]));
        *o++ = char16_t(std::uint8_t(alphabet[(v >> 12) & 63]));
        *o++ = char16_t(std::uint8_t(alphabet[(v >> 6) & 63]));
        *o++ = char16_t(std::uint8_t(alphabet[v & 63]));
    }
    // One leftover byte gives two symbols and "==", two give three symbols and "=". The missing
    // low bits are zero, so a lone 4D becomes "TQ==".
    if (i < length) {
        const bool two = length - i == 2;
        const std::uint32_t v = std::uint32_t(p[i]) << 16 | (two ? std::uint32_t(p[i + 1]) << 8 : 0);
        *o++ = char16_t(std::uint8_t(alphabet[v >> 18]));
        *o++ = char16_t(std::uint8_t(alphabet[(v >> 12) & 63]));
        *o++ = two ? char16_t(std::uint8_t(alphabet[(v >> 6) & 63])) : u'=';
        *o++ = u'=';
    }
    *o = 0;
    return std::uint32_t(o - out);
}

std::uint32_t base64Encode(const void* data, std::uint32_t length, char16_t* out) {
    return base64EncodeWith(data, length, out, kBase64Alphabet);
}

Base64ByteSource::~Base64ByteSource() = default;

std::uint8_t Base64StreamSource::readByte() {
    // Memory streams throw at their end where others give -1; the decoder
    // only needs the end to read as an invalid byte.
    if (stream_->atEnd()) return kBase64Invalid;
    return std::uint8_t(stream_->readByte());
}

bool Base64StreamSource::atEnd() { return stream_->atEnd(); }

std::uint8_t Base64TextSource::readByte() {
    // Reading past the end does not move the position and can be repeated, as the decoder does
    // when a group is cut short.
    if (position_ >= length_) return kBase64Invalid;
    // Only the ASCII units can be symbols: taking the low byte of any other
    // would read U+0141 as "A".
    const char16_t unit = text_[position_++];
    return unit > 0x7F ? kBase64Invalid : std::uint8_t(unit);
}

// Decodes groups of four symbols until the source ends, a group contains an invalid byte, or
// padding closes the data. The result is the number of bytes written, not an error code: what was
// decoded before an invalid group stays in the output.
std::uint32_t base64Decode(const Base64Codec& codec, Base64ByteSource& source, OutputStream& output) {
    const std::int64_t before = output.tell();
    const std::uint8_t* table = codec.table;
    while (!source.atEnd()) {
        std::uint8_t c[4];
        bool invalid = false;
        for (int i = 0; i < 4; ++i) {
            do {
                // Skipped bytes do not count towards the four, wherever they stand in the group.
                c[i] = table[source.readByte()];
            } while (c[i] == kBase64Skip);
            if (c[i] == kBase64Invalid) invalid = true;
        }
        // The group is written only once all four symbols are known, so an incomplete one adds
        // nothing. A newline after the last group ends here too: it is skipped, and the end then
        // reads as invalid.
        if (invalid) break;
        // Joins six bits of the first symbol with the top two of the second: for "TQ==" that is 19
        // << 2 | 16 >> 4 = 77, or 4D.
        output.writeByte(std::uint8_t(c[0] << 2 | c[1] >> 4));
        // The cast drops the bits of c[1] that already went into the previous byte.
        if (c[2] != kBase64Padding) output.writeByte(std::uint8_t(c[1] << 4 | c[2] >> 2));
        // Padding ends the data, and whatever follows it in the source is left unread.
        if (c[3] == kBase64Padding) break;
        output.writeByte(std::uint8_t(c[2] << 6 | c[3]));
    }
    // Counted by the output's position, so the stream has to report through tell() how far the
    // writes moved it.
    return std::uint32_t(output.tell() - before);
}

std::uint32_t base64DecodeToStream(InputStream& input, OutputStream& output) {
    Base64StreamSource source(input);
    return base64Decode(Base64Codec::standard(), source, output);
}

}  // namespace os
