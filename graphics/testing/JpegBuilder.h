// Test-side JPEG byte builder: marker segments written byte by byte and a
// small baseline entropy coder over the usual luminance tables, so that tests
// can make exactly the file (or the broken file) they need.  Also a reader
// that serves a byte block to the decoder in chunks, or fails.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "graphics/codecs/jpeg/JpegDecoder.h"
#include "graphics/codecs/jpeg/JpegStreamReader.h"

namespace graphics {

namespace testing {

// The typical luminance tables.
inline const std::uint8_t kDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
inline const std::uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
inline const std::uint8_t kAcBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
inline const std::uint8_t kAcValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
    0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
    0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
    0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
    0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
    0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

struct FrameComponent {
    int id, h, v, quant;
};
struct ScanComponent {
    int id, dc, ac;
};

// Canonical codes of a table (lengths and code per symbol).
struct HuffCodes {
    std::uint16_t code[256] = {};
    std::uint8_t length[256] = {};
    HuffCodes(const std::uint8_t* bits, const std::uint8_t* values) {
        std::uint32_t c = 0;
        int p = 0;
        for (int l = 1; l <= 16; ++l, c <<= 1)
            for (int i = 0; i < bits[l - 1]; ++i, ++c, ++p) {
                code[values[p]] = static_cast<std::uint16_t>(c);
                length[values[p]] = static_cast<std::uint8_t>(l);
            }
    }
};

// Entropy-coded bits with 0xFF stuffing; finish pads with 1-bits.
class BitSink {
public:
    explicit BitSink(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc_ = (acc_ << 1) | ((value >> i) & 1);
            if (++n_ == 8) flushByte();
        }
    }
    void finish() {
        while (n_ != 0) put(1, 1);
    }

private:
    void flushByte() {
        out_.push_back(static_cast<std::uint8_t>(acc_));
        if (acc_ == 0xFF) out_.push_back(0);
        acc_ = 0;
        n_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::uint32_t acc_ = 0;
    int n_ = 0;
};

inline const HuffCodes& dcCodes() {
    static const HuffCodes codes(kDcBits, kDcValues);
    return codes;
}
inline const HuffCodes& acCodes() {
    static const HuffCodes codes(kAcBits, kAcValues);
    return codes;
}

// Writes a symbol of the typical tables.
inline void putSymbol(BitSink& sink, const HuffCodes& codes, int symbol) {
    sink.put(codes.code[symbol], codes.length[symbol]);
}

// Category and bits of a coefficient value.
inline void magnitude(int v, int* category, std::uint32_t* bits) {
    int a = v < 0 ? -v : v;
    int s = 0;
    while (a != 0) {
        ++s;
        a >>= 1;
    }
    *category = s;
    *bits = static_cast<std::uint32_t>(v < 0 ? v + (1 << s) - 1 : v) & ((1u << s) - 1);
}

// Encodes one block: the DC difference and the 63 AC values in zig-zag order
// (already quantized), with the typical luminance tables.
inline void encodeBlock(BitSink& sink, int dcDiff, const int* acZigzag) {
    const HuffCodes& dc = dcCodes();
    const HuffCodes& ac = acCodes();
    int s;
    std::uint32_t bits;
    magnitude(dcDiff, &s, &bits);
    sink.put(dc.code[s], dc.length[s]);
    sink.put(bits, s);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int v = acZigzag ? acZigzag[k - 1] : 0;
        if (v == 0) {
            ++run;
            continue;
        }
        while (run > 15) {
            sink.put(ac.code[0xF0], ac.length[0xF0]);
            run -= 16;
        }
        magnitude(v, &s, &bits);
        const int symbol = (run << 4) | s;
        sink.put(ac.code[symbol], ac.length[symbol]);
        sink.put(bits, s);
        run = 0;
    }
    if (run > 0) sink.put(ac.code[0], ac.length[0]);
}

class Builder {
public:
    std::vector<std::uint8_t> bytes;

    Builder& u8(int v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Builder& u16(int v) { return u8(v >> 8).u8(v & 0xFF); }
    Builder& raw(std::initializer_list<int> values) {
        for (int v : values) u8(v);
        return *this;
    }
    Builder& marker(int code) { return u8(0xFF).u8(code); }
    Builder& soi() { return marker(0xD8); }
    Builder& eoi() { return marker(0xD9); }

    // One table of 64 entries (zig-zag order), all the given value.
    Builder& dqt(int table, int precision, int value) {
        marker(0xDB).u16(2 + 1 + 64 * (precision ? 2 : 1)).u8((precision << 4) | table);
        for (int i = 0; i < 64; ++i) precision ? u16(value) : u8(value);
        return *this;
    }
    Builder& dht(int tableClass, int number, const std::uint8_t* bits16, const std::uint8_t* values) {
        int count = 0;
        for (int i = 0; i < 16; ++i) count += bits16[i];
        marker(0xC4).u16(2 + 17 + count).u8((tableClass << 4) | number);
        for (int i = 0; i < 16; ++i) u8(bits16[i]);
        for (int i = 0; i < count; ++i) u8(values[i]);
        return *this;
    }
    // The typical luminance tables as DC 0 and AC 0.
    Builder& standardTables() { return dht(0, 0, kDcBits, kDcValues).dht(1, 0, kAcBits, kAcValues); }
    Builder& sof(int type, int width, int height, std::initializer_list<FrameComponent> comps) {
        marker(type).u16(8 + 3 * static_cast<int>(comps.size())).u8(8).u16(height).u16(width);
        u8(static_cast<int>(comps.size()));
        for (const FrameComponent& c : comps) u8(c.id).u8((c.h << 4) | c.v).u8(c.quant);
        return *this;
    }
    Builder& dri(int interval) { return marker(0xDD).u16(4).u16(interval); }
    Builder& sos(std::initializer_list<ScanComponent> comps, int ss = 0, int se = 63, int ahal = 0) {
        marker(0xDA).u16(6 + 2 * static_cast<int>(comps.size())).u8(static_cast<int>(comps.size()));
        for (const ScanComponent& c : comps) u8(c.id).u8((c.dc << 4) | c.ac);
        return u8(ss).u8(se).u8(ahal);
    }
    // Entropy data of DC-only blocks, one DC difference per block.
    Builder& dcBlocks(std::initializer_list<int> diffs) {
        BitSink sink(bytes);
        for (int d : diffs) encodeBlock(sink, d, nullptr);
        sink.finish();
        return *this;
    }
};

// A gray image of one 8x8 block per DC value: header, tables (quant 1).
inline Builder grayHeader(int width, int height) {
    Builder b;
    b.soi().dqt(0, 0, 1).sof(0xC0, width, height, {{1, 1, 1, 0}}).standardTables();
    return b;
}

// Serves a block in chunks of at most `chunk` bytes; with failAfter >= 0 the
// read after that many bytes returns -1.
class MemoryReader : public JpegStreamReader {
public:
    MemoryReader(const std::vector<std::uint8_t>& data, int chunk = 1 << 30, long failAfter = -1)
        : data_(data), chunk_(chunk), failAfter_(failAfter) {}
    std::int32_t read(std::uint8_t* buffer, std::int32_t maxBytes, bool* end) override {
        if (failAfter_ >= 0 && static_cast<long>(pos_) >= failAfter_) return -1;
        std::size_t n = data_.size() - pos_;
        if (n > static_cast<std::size_t>(maxBytes)) n = static_cast<std::size_t>(maxBytes);
        if (n > static_cast<std::size_t>(chunk_)) n = static_cast<std::size_t>(chunk_);
        if (n != 0) std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += n;
        if (pos_ == data_.size()) *end = true;
        return static_cast<std::int32_t>(n);
    }

private:
    const std::vector<std::uint8_t>& data_;
    int chunk_;
    long failAfter_;
    std::size_t pos_ = 0;
};

struct Decoded {
    std::int32_t beginStatus = 0;
    std::int32_t status = 0;
    std::int32_t width = 0, height = 0, components = 0;
    int bytesPerPixel = 0;
    std::vector<std::uint8_t> pixels;  // rows as the decoder gave them
};

// Runs the decoder over the bytes: every row, or up to the failure.
inline Decoded decode(const std::vector<std::uint8_t>& data, int chunk = 1 << 30) {
    Decoded d;
    MemoryReader reader(data, chunk);
    JpegDecoder decoder;
    decoder.begin(&reader);
    d.beginStatus = decoder.status();
    if (d.beginStatus == 0) {
        d.width = decoder.width();
        d.height = decoder.height();
        d.components = decoder.componentCount();
        if (decoder.startDecoding() == 0) {
            const void* row;
            std::uint32_t bytes;
            while (decoder.decodeScanline(&row, &bytes) == 0) {
                d.bytesPerPixel = static_cast<int>(bytes) / d.width;
                const auto* p = static_cast<const std::uint8_t*>(row);
                d.pixels.insert(d.pixels.end(), p, p + bytes);
            }
        }
    }
    d.status = decoder.status();
    decoder.release();
    return d;
}

}  // namespace testing

}  // namespace graphics
