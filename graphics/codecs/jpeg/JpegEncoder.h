// Baseline sequential JPEG writer (Huffman coded, JFIF header) fed one row of
// pixels at a time, top to bottom.  One component (gray) or three (Y, Cb, Cr)
// with 4:4:4, 4:2:2 or 4:2:0 chroma; the Huffman tables are either the
// standard example tables (one pass over the rows) or tables fitted to the
// image (the caller feeds every row twice).
//
// Only the rows of one MCU row are held, converted to YCbCr as they arrive.
// Nothing throws: a refused write makes every later call return false.
#pragma once

#include <cstdint>

namespace graphics {

// Where the encoded bytes go.
class JpegOutput {
public:
    virtual ~JpegOutput();
    // True when all length bytes were stored.
    virtual bool put(const std::uint8_t* data, std::int32_t length) = 0;
};

struct JpegEncoderParams {
    // 1 to 100; 50 gives the standard example quantization tables.
    std::int32_t quality = 85;
    // 0 gray output, 1 4:4:4, 2 4:2:2 (luma 2x1), 3 4:2:0 (luma 2x2).
    std::int32_t subsampling = 3;
    // Set: chroma is quantized with the luma table.
    std::uint8_t noChromaDiscrimination = 0;
    // Set: Huffman tables from the image's own statistics, two passes.
    std::uint8_t twoPass = 0;
};

class JpegEncoder {
public:
    // Bytes gathered before each write.
    static constexpr std::int32_t kOutputBufferBytes = 2048;
    // The frame header holds each side in 16 bits.
    static constexpr std::int32_t kMaxSide = 65535;

    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Starts a file of width x height pixels of bytesPerPixel (1 gray, 3 RGB,
    // 4 RGB and an ignored byte).  False for a null output, a side outside
    // 1..kMaxSide, another pixel size, a quality outside 1..100 or a
    // subsampling above 3 (nothing written), when the row buffer cannot be
    // allocated, or when the output refused the headers (one pass: they are
    // written here).
    bool init(JpegOutput* output, std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel,
              const JpegEncoderParams& params);
    // One row (width x bytesPerPixel bytes, red, green, blue first), or null
    // to end the current pass: the first of two passes computes the tables
    // and writes the headers, the last one finishes the file.  False outside
    // a pass and once a write has failed.
    bool processScanline(const std::uint8_t* row);
    // Frees the row buffer; the encoder accepts nothing until the next init.
    void deinit();

    // --- Building blocks, open for tests ----------------------------------

    // Natural (row-major) index of zig-zag position k.
    static const std::uint8_t kZigZag[64];
    // The standard example tables (T.81 Annex K), natural order.
    static const std::uint8_t kLumaQuant[64];
    static const std::uint8_t kChromaQuant[64];

    // The base table (natural order) scaled by quality, in zig-zag order.
    static void computeQuantTable(std::int32_t out[64], const std::uint8_t base[64], std::int32_t quality);
    // In place: 64 level-shifted samples to DCT coefficients, both natural.
    static void fdct(std::int32_t block[64]);
    // Bit counts (entry 0 unused) and values of a table fitted to the symbol
    // counts of symbols 0 .. n - 1 (n at most 256): no code longer than 16
    // bits and none made of ones only.
    static void optimizeHuffmanTable(const std::uint32_t* counts, std::int32_t n, std::uint8_t bits[17],
                                     std::uint8_t values[256]);

private:
    void open();
    void loadRow(const std::uint8_t* row);
    void processMcuRow();
    void levelShiftBlock(std::int32_t y0, std::int32_t offset);
    void subsampleBlock(std::int32_t mcu, std::int32_t component);
    void codeBlock(std::int32_t component);
    void quantize(const std::int32_t* table);
    void countSymbols(std::int32_t component);
    void codeSymbols(std::int32_t component);
    void putBits(std::uint32_t value, std::int32_t length);
    void putByte(std::uint8_t byte);
    void flushOutput();
    void emitByte(std::uint8_t byte);
    void emit16(std::int32_t value);
    void emitMarkers();
    void computeHuffmanTable(std::int32_t table);
    void startPass2();
    void endPass();
    void endPass2();

    JpegOutput* output_ = nullptr;
    JpegEncoderParams params_;
    std::uint8_t components_ = 0;
    std::uint8_t hSampling_[3] = {};
    std::uint8_t vSampling_[3] = {};
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t bytesPerPixel_ = 0;
    std::int32_t roundedWidth_ = 0;
    std::int32_t rowBytes_ = 0;
    std::int32_t paddedRowBytes_ = 0;
    std::int32_t mcusPerRow_ = 0;
    std::int32_t mcuWidth_ = 0;
    std::int32_t mcuHeight_ = 0;
    std::uint8_t* lines_[16] = {};
    std::uint8_t linesFilled_ = 0;
    std::int32_t block_[64] = {};
    std::int16_t coefficients_[64] = {};
    std::int32_t quant_[2][64] = {};
    std::uint32_t codes_[4][256] = {};
    std::uint8_t codeLengths_[4][256] = {};
    std::uint8_t bits_[4][17] = {};
    std::uint8_t values_[4][256] = {};
    std::uint32_t counts_[4][256] = {};
    std::int32_t lastDc_[3] = {};
    std::uint8_t buffer_[kOutputBufferBytes] = {};
    std::uint8_t* next_ = buffer_;
    std::int32_t free_ = kOutputBufferBytes;
    std::uint32_t bitBuffer_ = 0;
    std::uint32_t bitsHeld_ = 0;
    std::uint8_t pass_ = 0;
    std::uint8_t writesOk_ = 1;
};

}  // namespace graphics
