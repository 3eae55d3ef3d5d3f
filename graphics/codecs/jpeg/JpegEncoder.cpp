/*
 * Turns rows of gray, three-byte or four-byte pixels into a baseline JPEG stream sent to a
 * JpegOutput. Rows are converted and gathered until one MCU row is full, then each block is
 * transformed, quantized and passed to the entropy stage. With twoPass the first run only counts
 * Huffman symbols; a null row ends it, fitted tables are built, and the caller must feed the same
 * rows again to get them coded. Without it the standard tables serve and the headers go out during
 * init. pass_ holds the state (0 closed, 1 counting, 2 coding, 3 finished), and writesOk_ stays 0
 * after a failed write until deinit.
 */
#include "graphics/codecs/jpeg/JpegEncoder.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "base/memory/Memory.h"

namespace graphics {

JpegOutput::~JpegOutput() = default;

// Maps a zig-zag position to its row-major index in an 8 x 8 block: position 2 gives 8, which is
// row 1, column 0.
const std::uint8_t JpegEncoder::kZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Both base tables are in row-major order and apply unchanged at quality 50, where the scale is
// 100 percent.
const std::uint8_t JpegEncoder::kLumaQuant[64] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99,
};

const std::uint8_t JpegEncoder::kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

namespace {

// The standard example Huffman tables: bit counts for lengths 1 to 16, then
// the values in code order.
const std::uint8_t kLumaDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const std::uint8_t kChromaDcBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const std::uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The AC counts add up to the 162 values that follow. Each value packs a zero run in the high four
// bits and a bit size in the low four, so 0x31 is three zeros and then a one-bit coefficient.
const std::uint8_t kLumaAcBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};
const std::uint8_t kLumaAcValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
    0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33,
    0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76,
    0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5,
    0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4,
    0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1,
    0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
};

const std::uint8_t kChromaAcBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const std::uint8_t kChromaAcValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
    0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62,
    0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29,
    0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94,
    0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2,
    0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA,
    0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
};

// Table slots: 0 luma DC, 1 chroma DC, 2 luma AC, 3 chroma AC.
constexpr std::int32_t kDcSymbols = 12;
// AC symbols are whole run and size bytes, so the counts are indexed over the full byte range.
constexpr std::int32_t kAcSymbols = 256;

void setTable(std::uint8_t bits[17], std::uint8_t values[256], const std::uint8_t* sourceBits,
              const std::uint8_t* sourceValues, std::int32_t count) {
    // Entry 0 is a filler, so that the index into bits equals the code length.
    bits[0] = 0;
    std::memcpy(bits + 1, sourceBits, 16);
    // Clears the tail beyond count, which may still hold values from an earlier table.
    std::memset(values, 0, 256);
    std::memcpy(values, sourceValues, static_cast<std::size_t>(count));
}

// Significant bits of v.
std::int32_t category(std::int32_t v) {
    // Zero gives 0, and the sign is ignored: 5 and -5 both give 3. The result is also the number
    // of extra bits that follow the Huffman code.
    return static_cast<std::int32_t>(std::bit_width(static_cast<std::uint32_t>(v < 0 ? -v : v)));
}

std::uint8_t clampByte(std::int32_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Each factor that meets a constant is cut to 16 bits, so that every product
// is a 16 x 16-bit one.
inline std::int32_t mul16(std::int32_t factor, std::int32_t constant) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>(factor)) * constant;
}

// One 8-point pass, in place over p[0], p[step], ... p[7 step]: sums scales
// outputs 0 and 4 (plain sums), products all the others (13-bit constants).
template <typename Sums, typename Products>
void fdct8(std::int32_t* p, std::int32_t step, Sums sums, Products products) {
    // All eight inputs are read before the first output is stored, because the outputs overwrite
    // them.
    const std::int32_t s0 = p[0], s1 = p[step], s2 = p[2 * step], s3 = p[3 * step];
    const std::int32_t s4 = p[4 * step], s5 = p[5 * step], s6 = p[6 * step], s7 = p[7 * step];
    const std::int32_t t0 = s0 + s7, t7 = s0 - s7;
    const std::int32_t t1 = s1 + s6, t6 = s1 - s6;
    const std::int32_t t2 = s2 + s5, t5 = s2 - s5;
    const std::int32_t t3 = s3 + s4, t4 = s3 - s4;
    const std::int32_t e10 = t0 + t3, e13 = t0 - t3;
    const std::int32_t e11 = t1 + t2, e12 = t1 - t2;

    p[0] = sums(e10 + e11);
    p[4 * step] = sums(e10 - e11);
    // Outputs 2 and 6 are one rotation of e12 and e13. Sharing this product brings it down to
    // three multiplications. The constants are fractions times 8192, so 4433 stands for about
    // 0.541.
    std::int32_t z1 = mul16(e12 + e13, 4433);
    p[2 * step] = products(z1 + mul16(e13, 6270));
    p[6 * step] = products(z1 - mul16(e12, 15137));

    // The odd outputs are built from the four differences t4 to t7. z1 to z5 are partial products
    // that several outputs share, so they must be complete before any output is formed.
    const std::int32_t z5 = mul16(t4 + t5 + t6 + t7, 9633);
    z1 = mul16(t4 + t7, -7373);
    const std::int32_t z2 = mul16(t5 + t6, -20995);
    const std::int32_t z3 = mul16(t4 + t6, -16069) + z5;
    const std::int32_t z4 = mul16(t5 + t7, -3196) + z5;
    p[7 * step] = products(mul16(t4, 2446) + z1 + z3);
    p[5 * step] = products(mul16(t5, 16819) + z2 + z4);
    p[3 * step] = products(mul16(t6, 25172) + z2 + z3);
    p[step] = products(mul16(t7, 12299) + z1 + z4);
}

// Code lengths of a minimum-redundancy code, in place: a holds the weights in
// ascending order and receives the lengths (Moffat and Katajainen).  The
// weights are also used as parent links on the way, so they are 64-bit.
void minimumRedundancyLengths(std::int64_t* a, std::int32_t n) {
    if (n <= 0) return;
    // A lone weight would come out at depth 0, which is no usable code, so it gets one bit.
    if (n == 1) {
        a[0] = 1;
        return;
    }
    // Left to right: internal node weights, then parent links.
    a[0] += a[1];
    // root is the oldest internal node not yet merged and leaf the next unmerged weight. Both
    // queues ascend, so the smallest item is at the head of one of them. On equal weights the leaf
    // is taken, which keeps the tree shallow.
    std::int32_t root = 0;
    std::int32_t leaf = 2;
    for (std::int32_t next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = next;
        } else {
            a[next] = a[leaf++];
        }
        // root < next keeps the second pick from taking the node that is being built.
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = next;
        } else {
            a[next] += a[leaf++];
        }
    }
    // Right to left: depths of the internal nodes.
    a[n - 2] = 0;
    // A parent has a higher index than its child, so going down finds the parent's link already
    // replaced by its depth. For weights 1, 1, 2 the finished lengths are 2, 2, 1.
    for (std::int32_t next = n - 3; next >= 0; --next) a[next] = a[a[next]] + 1;
    // Right to left: depths of the leaves.
    std::int32_t available = 1;
    // At each depth, available counts the tree positions and used those taken by internal nodes.
    // The remaining positions become leaves, handed out from the heaviest weight down, and every
    // internal node opens two positions one level deeper.
    std::int32_t used = 0;
    std::int64_t depth = 0;
    root = n - 2;
    std::int32_t next = n - 1;
    while (available > 0) {
        while (root >= 0 && a[root] == depth) {
            ++used;
            --root;
        }
        while (available > used) {
            a[next--] = depth;
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

}  // namespace

JpegEncoder::JpegEncoder() = default;

JpegEncoder::~JpegEncoder() { deinit(); }

void JpegEncoder::deinit() {
    // The line pointers all point into one allocation that starts at lines_[0], so a single free
    // releases everything.
    os::Memory::free(lines_[0]);
    for (std::uint8_t*& line : lines_) line = nullptr;
    // With pass_ at 0, processScanline refuses rows until the next successful open.
    pass_ = 0;
    writesOk_ = 1;
}

// Any earlier session is dropped first, even if the new arguments are then refused. The output
// pointer is kept, so the object must stay alive while rows are fed. In one-pass mode the headers
// are written in here, so false can also mean that the output refused them.
bool JpegEncoder::init(JpegOutput* output, std::int32_t width, std::int32_t height,
                       std::int32_t bytesPerPixel, const JpegEncoderParams& params) {
    deinit();
    if (output == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    if (params.quality < 1 || params.quality > 100) return false;
    // The unsigned cast turns negative values into huge ones, so one comparison covers both ends.
    // open() uses the value as an index into four-entry tables.
    if (static_cast<std::uint32_t>(params.subsampling) > 3) return false;
    output_ = output;
    params_ = params;
    width_ = width;
    height_ = height;
    bytesPerPixel_ = bytesPerPixel;
    open();
    // open() returns early when the allocation fails, leaving pass_ at 0.
    if (lines_[0] == nullptr) return false;
    return writesOk_ != 0;
}

void JpegEncoder::open() {
    static const std::uint8_t kComponents[4] = {1, 3, 3, 3};
    static const std::uint8_t kLumaH[4] = {1, 1, 2, 2};
    static const std::uint8_t kLumaV[4] = {1, 1, 1, 2};
    const std::int32_t mode = params_.subsampling;
    components_ = kComponents[mode];
    // Chroma stays at 1 x 1. Luma gets the larger factors, so mode 2 halves chroma across and mode
    // 3 halves it both ways, while mode 0 has no chroma.
    for (std::int32_t c = 0; c < 3; ++c) hSampling_[c] = vSampling_[c] = 1;
    hSampling_[0] = kLumaH[mode];
    vSampling_[0] = kLumaV[mode];
    mcuWidth_ = 8 * hSampling_[0];
    mcuHeight_ = 8 * vSampling_[0];

    // Rounds up to whole MCUs: a width of 17 with 16-pixel MCUs becomes 32, two MCUs per row.
    roundedWidth_ = (width_ + mcuWidth_ - 1) / mcuWidth_ * mcuWidth_;
    rowBytes_ = width_ * components_;
    paddedRowBytes_ = roundedWidth_ * components_;
    mcusPerRow_ = roundedWidth_ / mcuWidth_;

    // At most (65535 + 15) x 3 x 16 bytes.
    const std::size_t bytes =
        static_cast<std::size_t>(paddedRowBytes_) * static_cast<std::size_t>(mcuHeight_);
    auto* block = static_cast<std::uint8_t*>(os::Memory::reallocate(nullptr, bytes, true));
    if (block == nullptr) return;
    // In modes with 8 lines per MCU the upper eight pointers refer to the start of the block.
    for (std::int32_t i = 0; i < 16; ++i)
        lines_[i] = i < mcuHeight_ ? block + static_cast<std::size_t>(i) * paddedRowBytes_ : block;

    computeQuantTable(quant_[0], kLumaQuant, params_.quality);
    computeQuantTable(quant_[1], params_.noChromaDiscrimination ? kLumaQuant : kChromaQuant, params_.quality);

    next_ = buffer_;
    free_ = kOutputBufferBytes;

    if (params_.twoPass) {
        // No header is written yet, since the Huffman tables it carries depend on the counts from
        // this pass.
        std::memset(counts_, 0, sizeof counts_);
        bitBuffer_ = 0;
        bitsHeld_ = 0;
        for (std::int32_t& dc : lastDc_) dc = 0;
        linesFilled_ = 0;
        pass_ = 1;
    } else {
        // The standard tables need no counting, so coding starts at once. All four slots are
        // filled, though gray images use only 0 and 2.
        setTable(bits_[0], values_[0], kLumaDcBits, kDcValues, 12);
        setTable(bits_[1], values_[1], kChromaDcBits, kDcValues, 12);
        setTable(bits_[2], values_[2], kLumaAcBits, kLumaAcValues, 162);
        setTable(bits_[3], values_[3], kChromaAcBits, kChromaAcValues, 162);
        startPass2();
    }
}

void JpegEncoder::computeQuantTable(std::int32_t out[64], const std::uint8_t base[64], std::int32_t quality) {
    // Quality 75 gives a scale of 50, which turns a base value of 16 into (16 x 50 + 50) / 100 =
    // 8.
    const std::int32_t scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    for (std::int32_t k = 0; k < 64; ++k) {
        std::int32_t q = (base[kZigZag[k]] * scale + 50) / 100;
        // At quality 100 the scale is 0 and every entry would be 0, so the lower limit keeps
        // quantize from dividing by zero. The upper limit lets emitMarkers write each entry as one
        // byte. Entries are stored in zig-zag order.
        out[k] = q < 1 ? 1 : q > 255 ? 255 : q;
    }
}

// A null row ends the current pass. Rows are not counted against height_, which goes into the
// frame header, so the caller feeds exactly that many before each null. Once writing has failed,
// later calls do nothing and return false.
bool JpegEncoder::processScanline(const std::uint8_t* row) {
    if (pass_ != 1 && pass_ != 2) return false;
    if (writesOk_) {
        if (row != nullptr)
            loadRow(row);
        else
            endPass();
    }
    return writesOk_ != 0;
}

void JpegEncoder::loadRow(const std::uint8_t* row) {
    std::uint8_t* out = lines_[linesFilled_];
    const std::int32_t step = bytesPerPixel_;
    if (components_ == 1) {
        if (step == 1) {
            std::memcpy(out, row, static_cast<std::size_t>(width_));
        } else {
            for (std::int32_t x = 0; x < width_; ++x, row += step) {
                // The weights add up to 65536, so white comes out as exactly 255 and no clamp is
                // needed. The fourth byte of a four-byte pixel is stepped over.
                out[x] = static_cast<std::uint8_t>(
                    (row[0] * 19595 + row[1] * 38470 + row[2] * 7471 + 32768) >> 16);
            }
        }
    } else {
        std::uint8_t* o = out;
        for (std::int32_t x = 0; x < width_; ++x, row += step, o += 3) {
            if (step == 1) {
                o[0] = row[0];
                // 128 is neutral chroma and becomes 0 after the level shift.
                o[1] = 128;
                o[2] = 128;
                continue;
            }
            const std::int32_t r = row[0], g = row[1], b = row[2];
            o[0] = static_cast<std::uint8_t>((r * 19595 + g * 38470 + b * 7471 + 32768) >> 16);
            // The weights of each chroma sum cancel, so grays give 128. Pure blue of 255 reaches
            // 128 + 128 = 256, which would wrap to 0 without the clamp.
            o[1] = clampByte(((b * 32768 - g * 21709 - r * 11059 + 32768) >> 16) + 128);
            o[2] = clampByte(((r * 32768 - g * 27439 - b * 5329 + 32768) >> 16) + 128);
        }
    }
    // The last pixel repeated to the MCU boundary.
    const std::int32_t c = components_;
    // Copies made here feed later ones: with 17 color pixels padded to 32, byte 51 takes byte 48,
    // and byte 54 then takes byte 51.
    for (std::int32_t i = rowBytes_; i < paddedRowBytes_; ++i) out[i] = out[i - c];

    // The lines are coded as soon as they fill one MCU row, then reused for the next.
    if (++linesFilled_ == mcuHeight_) {
        processMcuRow();
        linesFilled_ = 0;
    }
}

// The 8 x 8 samples of one component from line y0, the first at byte offset
// of each line, level shifted.
void JpegEncoder::levelShiftBlock(std::int32_t y0, std::int32_t offset) {
    const std::int32_t c = components_;
    for (std::int32_t i = 0; i < 8; ++i) {
        const std::uint8_t* p = lines_[y0 + i] + offset;
        // Samples are interleaved, so neighbors of one component lie c bytes apart. Subtracting
        // 128 centers them on zero, giving -128 to 127.
        for (std::int32_t j = 0; j < 8; ++j) block_[i * 8 + j] = p[j * c] - 128;
    }
}

// The chroma block of MCU m, averaged over the pixels it covers.
void JpegEncoder::subsampleBlock(std::int32_t mcu, std::int32_t component) {
    // Only reached when luma has two blocks across, hence 16 pixels of three bytes per MCU. Steps
    // of 6 bytes below go from one pixel pair to the next.
    const std::int32_t base = mcu * 16 * 3 + component;
    if (vSampling_[0] == 1) {
        for (std::int32_t i = 0; i < 8; ++i) {
            const std::uint8_t* p = lines_[i] + base;
            for (std::int32_t j = 0; j < 8; ++j) block_[i * 8 + j] = ((p[6 * j] + p[6 * j + 3]) >> 1) - 128;
        }
        return;
    }
    for (std::int32_t i = 0; i < 8; ++i) {
        const std::uint8_t* p = lines_[2 * i] + base;
        const std::uint8_t* q = lines_[2 * i + 1] + base;
        for (std::int32_t j = 0; j < 8; ++j) {
            // Alternating 0, 2 so that the halves round neither always down
            // nor always up.
            const std::int32_t bias = ((i + j) & 1) ? 2 : 0;
            // Four samples adding up to 402 average 100.5, which gives 100 with bias 0 and 101
            // with bias 2.
            block_[i * 8 + j] = ((p[6 * j] + p[6 * j + 3] + q[6 * j] + q[6 * j + 3] + bias) >> 2) - 128;
        }
    }
}

void JpegEncoder::processMcuRow() {
    const std::int32_t c = components_;
    for (std::int32_t m = 0; m < mcusPerRow_; ++m) {
        if (c == 1) {
            levelShiftBlock(0, m * 8);
            codeBlock(0);
            continue;
        }
        if (hSampling_[0] == 1) {
            for (std::int32_t k = 0; k < 3; ++k) {
                levelShiftBlock(0, m * 8 * 3 + k);
                codeBlock(k);
            }
            continue;
        }
        // Within an MCU the luma blocks come first, left to right and top to bottom, followed by
        // one block of each chroma component. Decoders derive this order from the sampling factors
        // in the frame header, so the two must agree.
        for (std::int32_t v = 0; v < vSampling_[0]; ++v) {
            for (std::int32_t h = 0; h < 2; ++h) {
                levelShiftBlock(v * 8, (m * 16 + h * 8) * 3);
                codeBlock(0);
            }
        }
        for (std::int32_t k = 1; k < 3; ++k) {
            subsampleBlock(m, k);
            codeBlock(k);
        }
    }
}

// The result is eight times the block mean in entry 0. For a flat block of -28 the row pass gives
// -224 x 4 = -896 in each row, and the column pass gives (-7168 + 16) >> 5 = -224.
void JpegEncoder::fdct(std::int32_t block[64]) {
    // Rows: the even pair keeps two extra bits, the rest drops 11 of the 13
    // constant bits.
    for (std::int32_t i = 0; i < 8; ++i) {
        fdct8(
            block + i * 8, 1, [](std::int32_t y) { return y * 4; },
            [](std::int32_t y) { return (y + 1024) >> 11; });
    }
    // Columns: the two extra bits and the overall factor 8 go again.
    for (std::int32_t j = 0; j < 8; ++j) {
        // The products also carry the 13 constant bits, so they drop 13 + 2 + 3 = 18 bits where
        // the sums drop 5. Each added term is half the divisor, for rounding.
        fdct8(
            block + j, 8, [](std::int32_t y) { return (y + 16) >> 5; },
            [](std::int32_t y) { return (y + 131072) >> 18; });
    }
}

void JpegEncoder::quantize(const std::int32_t* table) {
    for (std::int32_t k = 0; k < 64; ++k) {
        const std::int32_t q = table[k];
        const std::int32_t x = block_[kZigZag[k]];
        const std::int32_t half = q >> 1;
        // Rounds to nearest with halves away from zero. Integer division truncates, so negative
        // values are mirrored: with q = 16, 24 gives 2 and -24 gives -2, while 23 gives 1.
        const std::int32_t v = x >= 0 ? (x + half) / q : -((half - x) / q);
        coefficients_[k] = static_cast<std::int16_t>(v);
    }
}

// Both passes go through the same transform and quantization, so the symbols counted in pass 1 are
// the ones coded in pass 2. The two chroma components share tables, but each keeps its own
// lastDc_.
void JpegEncoder::codeBlock(std::int32_t component) {
    fdct(block_);
    quantize(quant_[component == 0 ? 0 : 1]);
    if (pass_ == 1)
        countSymbols(component);
    else
        codeSymbols(component);
}

// Must produce the same symbols as codeSymbols. A symbol that is coded but was never counted has
// code length 0, and putBits would silently write nothing for it.
void JpegEncoder::countSymbols(std::int32_t component) {
    std::uint32_t* dc = counts_[component == 0 ? 0 : 1];
    std::uint32_t* ac = counts_[component == 0 ? 2 : 3];
    const std::int32_t d = coefficients_[0] - lastDc_[component];
    lastDc_[component] = coefficients_[0];
    ++dc[category(d)];
    std::int32_t run = 0;
    for (std::int32_t k = 1; k < 64; ++k) {
        const std::int32_t v = coefficients_[k];
        if (v == 0) {
            ++run;
            continue;
        }
        if (run > 15) {
            // Symbol 0xF0 stands for 16 zeros. A run of 35 before the value 5 counts it twice,
            // leaves a run of 3 and then counts 3 x 16 + 3 = 0x33.
            ac[0xF0] += static_cast<std::uint32_t>(run / 16);
            run &= 15;
        }
        ++ac[run * 16 + category(v)];
        run = 0;
    }
    // Trailing zeros collapse into the end-of-block symbol 0. A block whose last coefficient is
    // nonzero has none.
    if (run > 0) ++ac[0];
}

void JpegEncoder::codeSymbols(std::int32_t component) {
    const std::int32_t dcTable = component == 0 ? 0 : 1;
    const std::int32_t acTable = component == 0 ? 2 : 3;
    const std::int32_t d = coefficients_[0] - lastDc_[component];
    lastDc_[component] = coefficients_[0];
    std::int32_t n = category(d);
    putBits(codes_[dcTable][n], codeLengths_[dcTable][n]);
    // Negative values are sent as the low n bits of d - 1, so their first bit is 0: 5 goes out as
    // 101, and -5 becomes -6, whose low three bits are 010.
    if (n > 0) putBits(static_cast<std::uint32_t>(d < 0 ? d - 1 : d), n);
    std::int32_t run = 0;
    for (std::int32_t k = 1; k < 64; ++k) {
        const std::int32_t v = coefficients_[k];
        if (v == 0) {
            ++run;
            continue;
        }
        while (run > 15) {
            putBits(codes_[acTable][0xF0], codeLengths_[acTable][0xF0]);
            run -= 16;
        }
        n = category(v);
        const std::int32_t symbol = run * 16 + n;
        putBits(codes_[acTable][symbol], codeLengths_[acTable][symbol]);
        putBits(static_cast<std::uint32_t>(v < 0 ? v - 1 : v), n);
        run = 0;
    }
    if (run > 0) putBits(codes_[acTable][0], codeLengths_[acTable][0]);
}

void JpegEncoder::putBits(std::uint32_t value, std::int32_t length) {
    if (length <= 0) return;
    // Removes the sign bits above length, which would otherwise spill over bits already held.
    value &= (1u << length) - 1;
    bitsHeld_ += static_cast<std::uint32_t>(length);
    // Held bits sit at the top of a 24-bit window and new ones go right below. At most 7 are left
    // from the last call and the longest code has 16, so 23 bits always fit.
    bitBuffer_ |= value << (24 - bitsHeld_);
    while (bitsHeld_ >= 8) {
        const auto byte = static_cast<std::uint8_t>(bitBuffer_ >> 16);
        putByte(byte);
        // A zero byte after 0xFF tells decoders that it is data and not the start of a marker.
        if (byte == 0xFF) putByte(0);
        bitBuffer_ = (bitBuffer_ << 8) & 0xFFFFFFu;
        bitsHeld_ -= 8;
    }
}

void JpegEncoder::putByte(std::uint8_t byte) {
    *next_++ = byte;
    // Flushing as soon as the buffer is full leaves room for the next byte on every entry.
    if (--free_ == 0) flushOutput();
}

void JpegEncoder::flushOutput() {
    const auto buffered = static_cast<std::int32_t>(next_ - buffer_);
    if (buffered > 0 && writesOk_) {
        if (!output_->put(buffer_, buffered)) writesOk_ = 0;
    }
    // The buffer is emptied even after a failed write, so callers further up can keep putting
    // bytes without running past its end.
    next_ = buffer_;
    free_ = kOutputBufferBytes;
}

// Goes straight to the output, bypassing the buffer. Buffered bits must therefore be flushed
// before any marker is written.
void JpegEncoder::emitByte(std::uint8_t byte) {
    if (writesOk_ && !output_->put(&byte, 1)) writesOk_ = 0;
}

void JpegEncoder::emit16(std::int32_t value) {
    emitByte(static_cast<std::uint8_t>(value >> 8));
    emitByte(static_cast<std::uint8_t>(value));
}

// Needs the quantization tables and the bits_ and values_ of the slots in use to be final.
void JpegEncoder::emitMarkers() {
    emit16(0xFFD8);

    static const std::uint8_t kJfif[18] = {0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                           0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    for (std::uint8_t b : kJfif) emitByte(b);

    const std::int32_t tables = components_ == 1 ? 1 : 2;
    for (std::int32_t t = 0; t < tables; ++t) {
        emit16(0xFFDB);
        // 2 length bytes, 1 table number and 64 entries, which are already in the zig-zag order
        // the segment requires.
        emit16(67);
        emitByte(static_cast<std::uint8_t>(t));
        for (std::int32_t k = 0; k < 64; ++k) emitByte(static_cast<std::uint8_t>(quant_[t][k]));
    }

    emit16(0xFFC0);
    // The fixed part is 2 length bytes, 1 precision, 2 height, 2 width and 1 component count;
    // three bytes per component follow, 17 in all for color.
    emit16(8 + 3 * components_);
    emitByte(8);
    emit16(height_);
    emit16(width_);
    emitByte(components_);
    for (std::int32_t i = 0; i < components_; ++i) {
        emitByte(static_cast<std::uint8_t>(i + 1));
        emitByte(static_cast<std::uint8_t>(hSampling_[i] * 16 + vSampling_[i]));
        // This table choice must match the one in codeBlock.
        emitByte(i == 0 ? 0 : 1);
    }

    // Luma DC, luma AC, then chroma DC and AC.
    static const std::int32_t kOrder[4] = {0, 2, 1, 3};
    // Runs parallel to kOrder: the high four bits are 1 for AC, the low four the table number, so
    // slot 2 is written as 0x10.
    static const std::uint8_t kClassAndNumber[4] = {0x00, 0x10, 0x01, 0x11};
    for (std::int32_t i = 0; i < (components_ == 1 ? 2 : 4); ++i) {
        const std::int32_t t = kOrder[i];
        std::int32_t codes = 0;
        for (std::int32_t l = 1; l <= 16; ++l) codes += bits_[t][l];
        emit16(0xFFC4);
        // 2 length bytes, 1 class and number, 16 counts, then the values: 31 for a table of 12
        // codes.
        emit16(19 + codes);
        emitByte(kClassAndNumber[i]);
        for (std::int32_t l = 1; l <= 16; ++l) emitByte(bits_[t][l]);
        for (std::int32_t v = 0; v < codes; ++v) emitByte(values_[t][v]);
    }

    emit16(0xFFDA);
    emit16(6 + 2 * components_);
    emitByte(components_);
    for (std::int32_t i = 0; i < components_; ++i) {
        emitByte(static_cast<std::uint8_t>(i + 1));
        emitByte(i == 0 ? 0x00 : 0x11);
    }
    // A sequential scan covers coefficients 0 to 63 in one go, with no successive approximation.
    emitByte(0);
    emitByte(63);
    emitByte(0);
}

// Assigns canonical codes: consecutive within a length, then shifted left for the next. The
// standard luma DC table gets 00, then 010 to 110, then 1110. Symbols not in the table keep length
// 0.
void JpegEncoder::computeHuffmanTable(std::int32_t table) {
    std::memset(codes_[table], 0, sizeof codes_[table]);
    std::memset(codeLengths_[table], 0, sizeof codeLengths_[table]);
    std::uint32_t code = 0;
    std::int32_t k = 0;
    for (std::int32_t l = 1; l <= 16; ++l) {
        for (std::int32_t i = 0; i < bits_[table][l] && k < 256; ++i, ++k) {
            const std::uint8_t symbol = values_[table][k];
            codes_[table][symbol] = code++;
            codeLengths_[table][symbol] = static_cast<std::uint8_t>(l);
        }
        code <<= 1;
    }
}

void JpegEncoder::startPass2() {
    computeHuffmanTable(0);
    computeHuffmanTable(2);
    if (components_ == 3) {
        computeHuffmanTable(1);
        computeHuffmanTable(3);
    }
    bitBuffer_ = 0;
    bitsHeld_ = 0;
    // Pass 1 leaves its final DC values here. Both passes must predict from 0, or the coded
    // differences would not match the counted ones.
    for (std::int32_t& dc : lastDc_) dc = 0;
    linesFilled_ = 0;
    emitMarkers();
    pass_ = 2;
}

void JpegEncoder::endPass() {
    if (linesFilled_ > 0) {
        const std::uint8_t* last = lines_[linesFilled_ - 1];
        // Repeats the last line down to the MCU boundary: with a height of 17 and 16-line MCUs,
        // the final line is copied 15 times. This happens in both passes, so the counts still
        // match.
        for (std::int32_t i = linesFilled_; i < mcuHeight_; ++i)
            std::memcpy(lines_[i], last, static_cast<std::size_t>(paddedRowBytes_));
        processMcuRow();
        linesFilled_ = 0;
    }
    if (pass_ == 1) {
        optimizeHuffmanTable(counts_[0], kDcSymbols, bits_[0], values_[0]);
        optimizeHuffmanTable(counts_[2], kAcSymbols, bits_[2], values_[2]);
        if (components_ == 3) {
            optimizeHuffmanTable(counts_[1], kDcSymbols, bits_[1], values_[1]);
            optimizeHuffmanTable(counts_[3], kAcSymbols, bits_[3], values_[3]);
        }
        // Uses the tables just built, writes the headers and makes the encoder ready for the same
        // rows again.
        startPass2();
    } else {
        endPass2();
    }
}

void JpegEncoder::endPass2() {
    // Ones to the byte boundary; a bit left over beyond it is dropped.
    putBits(0x7F, 7);
    // Has to come before the end marker, which does not pass through the buffer.
    flushOutput();
    emit16(0xFFD9);
    pass_ = 3;
}

// Builds a Huffman table fitted to the counts, with no code longer than 16 bits. Only the number
// of codes per length and the ranking of the symbols are kept; computeHuffmanTable joins them
// again.
void JpegEncoder::optimizeHuffmanTable(const std::uint32_t* counts, std::int32_t n, std::uint8_t bits[17],
                                       std::uint8_t values[256]) {
    struct Entry {
        std::uint32_t count;
        std::uint16_t symbol;  // symbol + 1; 0 is the reserved entry
    };
    if (n > 256) n = 256;
    // One more than the 256 possible symbols, for the reserved entry.
    Entry list[257];
    Entry sorted[257];
    std::int32_t m = 0;
    // The reserved entry takes the all-ones code and is dropped at the end.
    list[m++] = {1, 0};
    std::uint32_t highest = 1;
    for (std::int32_t s = 0; s < n; ++s) {
        // Unused symbols get no code and take no room in the table.
        if (counts[s] == 0) continue;
        list[m++] = {counts[s], static_cast<std::uint16_t>(s + 1)};
        if (counts[s] > highest) highest = counts[s];
    }

    // Stable radix sort by count, one byte a pass, ascending: the reserved
    // entry stays first, equal counts keep the order of their symbols.
    std::int32_t passes = 1;
    while (passes < 4 && (highest >> (8 * passes)) != 0) ++passes;
    // The highest count sets how many bytes need sorting: 300 takes two passes.
    for (std::int32_t p = 0; p < passes; ++p) {
        const std::int32_t shift = 8 * p;
        std::int32_t start[257] = {};
        // Counting one place higher makes start[b], after the summing below, the first position of
        // bucket b.
        for (std::int32_t i = 0; i < m; ++i) ++start[((list[i].count >> shift) & 0xFF) + 1];
        for (std::int32_t b = 1; b <= 256; ++b) start[b] += start[b - 1];
        for (std::int32_t i = 0; i < m; ++i) sorted[start[(list[i].count >> shift) & 0xFF]++] = list[i];
        std::memcpy(list, sorted, sizeof(Entry) * static_cast<std::size_t>(m));
    }

    std::int64_t lengths[257];
    for (std::int32_t i = 0; i < m; ++i) lengths[i] = list[i].count;
    // Relies on the ascending order produced by the sort.
    minimumRedundancyLengths(lengths, m);

    // Codes per length; anything deeper than 32 counts with 32, all of which
    // moves to 16 below.
    std::uint32_t perLength[33] = {};
    for (std::int32_t i = 0; i < m; ++i) ++perLength[lengths[i] > 32 ? 32 : lengths[i]];
    if (m > 1) {
        for (std::int32_t l = 17; l <= 32; ++l) {
            perLength[16] += perLength[l];
            perLength[l] = 0;
        }
        // Measures the code space in units of 1/65536, so 65536 is exactly full. Folding longer
        // codes into length 16 makes them take more space than before and can push the sum above
        // that.
        std::uint64_t kraft = 0;
        for (std::int32_t l = 1; l <= 16; ++l) kraft += static_cast<std::uint64_t>(perLength[l]) << (16 - l);
        // Each step moves a 16-bit code under a shorter one split in two.
        while (kraft > 65536) {
            // Finds the longest code shorter than 16 bits. Replacing it by two codes one bit
            // longer takes the same space and houses the removed 16-bit code too, so the number of
            // codes stays the same and the sum falls by 1.
            std::int32_t j = 15;
            while (j > 0 && perLength[j] == 0) --j;
            if (j == 0 || perLength[16] == 0) break;
            --perLength[16];
            --perLength[j];
            perLength[j + 1] += 2;
            --kraft;
        }
    }
    // Give up the reserved entry's code: the last one of the longest length.
    for (std::int32_t l = 16; l >= 1; --l) {
        if (perLength[l] > 0) {
            --perLength[l];
            break;
        }
    }
    bits[0] = 0;
    for (std::int32_t l = 1; l <= 16; ++l) bits[l] = static_cast<std::uint8_t>(perLength[l]);

    // Most frequent first; of equal counts the higher symbol first.
    std::memset(values, 0, 256);
    std::int32_t v = 0;
    // The list ascends by count, so walking it backward pairs the most frequent symbols with the
    // shortest codes, even after lengths were moved around above.
    for (std::int32_t i = m - 1; i >= 0; --i) {
        if (list[i].symbol == 0) continue;
        values[v++] = static_cast<std::uint8_t>(list[i].symbol - 1);
    }
}

}  // namespace graphics
