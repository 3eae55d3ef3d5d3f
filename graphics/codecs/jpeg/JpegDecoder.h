// Baseline, extended sequential and progressive Huffman-coded JPEG images
// with one or three components, handed out one row at a time: 8-bit gray
// rows, or rows of R, G, B, 255 bytes.
//
// Failures never throw: the status holds a negative code (see the list
// below), the pool is freed at once and every later call returns -1.  The
// end of the input is no failure: the decoder then sees end-of-image
// markers for ever, so a file cut short in its entropy data still yields
// every row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/codecs/jpeg/JpegStreamReader.h"

namespace graphics {

// The decode tables of one Huffman table slot.
struct JpegHuffTable {
    // Room for the longest chains a complete 16-bit code can need; the
    // builder refuses a table that would need more.
    static constexpr std::int32_t kTreeEntries = 1024;

    // By the next 8 bits: the symbol of a code of 8 bits or fewer, or a
    // negative tree node.
    std::int32_t lookup[256];
    // Same index: symbol in bits 0-7, bits to consume in bits 8-12 and, with
    // bit 15 set, the symbol's magnitude bits in bits 16 and up.
    std::int32_t lookupExtra[256];
    std::uint8_t codeSize[256];
    // The sequential rows' table, by the next kFastBits bits, for codes of
    // up to kFastBits bits: symbol in bits 0-7, bits to consume in bits 8-12
    // and, with bit 13 set, the symbol's magnitude bits taken too and their
    // value (sign-extended) in bits 16 and up.  0 where no such code starts:
    // the lookups above decide.
    static constexpr std::int32_t kFastBits = 10;
    std::int32_t fast[1 << kFastBits];
    // Node N has its 1-child at tree[-N - 1] and its 0-child at tree[-N].
    std::int32_t tree[kTreeEntries];
};

// Coefficients of one component for the whole image (progressive frames).
struct JpegCoeffBuffer {
    std::uint8_t* data;
    std::int32_t blocksAcross;
    std::int32_t blocksDown;
    std::int32_t blockWidth;
    std::int32_t blockHeight;
    std::int32_t bytesPerBlock;
};

class JpegDecoder {
public:
    // Status codes.
    static constexpr std::int32_t kOk = 0;
    static constexpr std::int32_t kBadDhtCounts = -256;
    static constexpr std::int32_t kBadDhtIndex = -255;
    static constexpr std::int32_t kBadDhtMarker = -254;
    static constexpr std::int32_t kBadDqtMarker = -253;
    static constexpr std::int32_t kBadDqtTable = -252;
    static constexpr std::int32_t kBadPrecision = -251;
    static constexpr std::int32_t kBadHeight = -250;
    static constexpr std::int32_t kBadWidth = -249;
    static constexpr std::int32_t kTooManyComponents = -248;
    static constexpr std::int32_t kBadSofLength = -247;
    static constexpr std::int32_t kBadVariableMarker = -246;
    static constexpr std::int32_t kBadDriLength = -245;
    static constexpr std::int32_t kBadSosLength = -244;
    static constexpr std::int32_t kBadSosComponentId = -243;
    static constexpr std::int32_t kNoArithmeticSupport = -241;
    static constexpr std::int32_t kUnexpectedMarker = -240;
    static constexpr std::int32_t kNotJpeg = -239;
    static constexpr std::int32_t kUnsupportedMarker = -238;
    static constexpr std::int32_t kBadDqtLength = -237;
    static constexpr std::int32_t kUndefinedQuantTable = -235;
    static constexpr std::int32_t kUndefinedHuffTable = -234;
    static constexpr std::int32_t kUnsupportedComponents = -232;
    static constexpr std::int32_t kUnsupportedSampling = -231;
    static constexpr std::int32_t kDecodeError = -230;
    static constexpr std::int32_t kBadRestartMarker = -229;
    static constexpr std::int32_t kTooManyBlocks = -228;
    static constexpr std::int32_t kBadSpectralSelection = -227;
    static constexpr std::int32_t kBadSuccessiveApproximation = -226;
    static constexpr std::int32_t kStreamReadError = -225;
    static constexpr std::int32_t kNotEnoughMemory = -224;

    // A progressive image is held whole as coefficients (130 bytes per
    // block) before any scan data is read, so a few bytes of header could
    // otherwise ask for 1.6 GB.  This bound takes an 8192 x 8192 picture with
    // 2 x 2 chroma (195 MiB), a 4:4:4 one of 44 million pixels (6600 x 6600)
    // and a gray one of 132 million (11400 x 11400); a larger frame fails
    // with kNotEnoughMemory, as when the pool is refused.
    static constexpr std::int64_t kMaxCoefficientBytes = std::int64_t{256} << 20;
    // Every scan walks its blocks, and end-of-band runs let a few bytes
    // cover 32767 of them, so a small file of many scans could keep the
    // decoder busy for minutes.  Two bounds: the number of scans (the usual
    // progressions have about 10, deep custom scripts fewer than 100), and
    // the blocks walked by all scans together (2^27: 128 passes over the
    // luma of an 8192 x 8192 picture, 16 times what the usual progression
    // of that picture walks).  A scan header past either bound fails with
    // kUnexpectedMarker: only the end of the image may follow.
    static constexpr std::int32_t kMaxProgressiveScans = 1000;
    static constexpr std::int64_t kMaxProgressiveScanBlocks = std::int64_t{1} << 27;

    JpegDecoder() = default;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    // Frees what release has not freed yet.
    ~JpegDecoder();

    // Reads the headers up to the frame header; afterwards status() is 0 and
    // width, height and component count are valid, or status() is the error.
    void begin(JpegStreamReader* reader);
    // 0 when ready to deliver rows (also on a repeated call), -1 otherwise.
    std::int32_t startDecoding();
    // 0 with the next row (valid until the next call; rowBytes = width x 1
    // or 4), 1 after the last row, -1 on failure or before startDecoding.
    std::int32_t decodeScanline(const void** row, std::uint32_t* rowBytes);
    // Frees the pool and forgets the reader; called once on every path.
    void release();

    std::int32_t status() const { return status_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // As read from the frame header (startDecoding accepts only 1 and 3).
    std::int32_t componentCount() const { return compsInFrame_; }
    bool isProgressive() const { return progressive_ != 0; }

private:
    static constexpr std::int32_t kInputBufferSize = 8192;
    static constexpr std::int32_t kPushBackRoom = 128;
    static constexpr std::int32_t kMaxBlocksPerMcu = 10;
    static constexpr std::int32_t kMaxBlocksPerRow = 8192;
    static constexpr std::int32_t kMaxDimension = 16384;

    struct Abort {};
    struct PoolBlock {
        PoolBlock* next;
        std::uint32_t used;
        std::uint32_t capacity;
    };

    // Error exit: records the status, frees the pool, leaves the public
    // operation in progress.
    [[noreturn]] void fail(std::int32_t code);
    void* allocate(std::size_t size, bool zero);
    void freeAllBlocks();

    // Input.  getChar(bool*), stuffChar, getOctet and the entropy reader
    // below are inline in JpegEntropy.inl, for both decoders' block loops.
    void fillInputBuffer();
    std::uint32_t getChar();
    std::uint32_t getChar(bool* madeUp);
    void stuffChar(std::uint8_t c);
    // One byte of entropy-coded data, stuffing removed; madeUp is set when
    // it is not a data byte (a marker, left in the input, or the end).
    std::uint32_t getOctet(bool* madeUp);
    std::uint32_t getBits(std::int32_t n);
    // Entropy-coded data: stuffing removed, markers left in the input (they
    // read as 1-bits until processRestart or the header reader takes them).
    // n from 0 to 16.
    std::uint32_t getBitsNoMarkers(std::int32_t n);
    // Also counts the bits it makes up into paddingBits_.
    void fillEntropyBits();
    // fillEntropyBits for a bit buffer held in registers, when fewer than 32
    // bits are left in it.
    void refillEntropyBits(std::uint64_t& bits, std::int32_t& count);
    void skipEntropyBits(std::int32_t n);
    // Restarts the header reader on the input where it stands (bits left 16,
    // 32 bits read in).
    void primeBits();
    // Restarts the entropy reader on the input where it stands; it fills
    // itself on first use, so priming is this call alone (never extra reads).
    void primeBitsNoMarkers();
    // Before a scan's data: gives the header reader's unread bytes back to
    // the input and primes the entropy reader.
    void fixInputBuffer();

    // Markers and segments.
    std::int32_t nextMarker();
    std::int32_t processMarkers();
    void locateSoi();
    void locateSof();
    bool locateSos();
    void readDht();
    void readDqt();
    void readSof();
    void readDri();
    void readSos();
    void skipVariableMarker();

    // Set-up.
    void initFrame();
    bool initScan();
    void calcMcuBlockOrder();
    void checkHuffTables();
    void checkQuantTables();
    void makeHuffTable(std::int32_t slot, JpegHuffTable* table);
    void fillColourTables();

    // Entropy decoding.
    std::int32_t huffDecode(const JpegHuffTable* table);
    std::int32_t huffDecodeWithExtra(const JpegHuffTable* table, std::uint64_t& bits, std::int32_t& count,
                                     std::int32_t* extra);
    // The symbol, and in value its magnitude bits' value (sign-extended).
    std::int32_t huffDecodeValue(const JpegHuffTable* table, std::uint64_t& bits, std::int32_t& count,
                                 std::int32_t* value);
    void decodeNextRow();
    void processRestart();
    void findEoi();

    // Transforms and output.
    void transformMcu(std::int32_t mcu);
    void transformMcuExpanded(std::int32_t mcu);
    void convertGray(std::int32_t r);
    void convertH1V1(std::int32_t r);
    void convertH2V1(std::int32_t r);
    void convertH1V2(std::int32_t r);
    void convertExpanded(std::int32_t r);

    // Progressive frames: every scan into the coefficient buffers at
    // startDecoding, then one MCU row at a time from them.
    void initProgressive();
    void loadNextRow();
    // (JpegProgressive.cpp) Block procedures take (component, block column,
    // block row).
    using BlockProcedure = void (JpegDecoder::*)(std::int32_t, std::int32_t, std::int32_t);
    JpegCoeffBuffer* openCoeffBuffer(std::int32_t blocksAcross, std::int32_t blocksDown,
                                     std::int32_t blockWidth, std::int32_t blockHeight);
    void checkProgressiveScan();
    void decodeScan(BlockProcedure block);
    void decodeBlockDcFirst(std::int32_t c, std::int32_t x, std::int32_t y);
    void decodeBlockDcRefine(std::int32_t c, std::int32_t x, std::int32_t y);
    void decodeBlockAcFirst(std::int32_t c, std::int32_t x, std::int32_t y);
    void decodeBlockAcRefine(std::int32_t c, std::int32_t x, std::int32_t y);
    std::int16_t* coeffBlock(const JpegCoeffBuffer* buffer, std::int32_t x, std::int32_t y);
    // Whether the scan has consumed made-up bits since it (or its last
    // restart interval) began, so that a scan whose data has run out leaves
    // the blocks it has not reached as the earlier scans set them.
    bool progressiveDataEnded() const { return paddingBits_ > entropyCount_; }

    // --- State (begin sets every field) ---
    PoolBlock* blocks_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    JpegStreamReader* reader_ = nullptr;
    std::int32_t progressive_ = 0;

    std::uint8_t* huffBits_[8] = {};    // 17 entries: [i] = codes of length i
    std::uint8_t* huffValues_[8] = {};  // 256 symbols in code order
    std::int16_t* quant_[4] = {};       // 64 entries, zig-zag order

    std::int32_t outputKind_ = 0;  // 0 gray, 1 luma 1x1, 2 luma 2x1, 3 luma 1x2, 4 luma 2x2
    std::int32_t compsInFrame_ = 0;
    std::int32_t compH_[4] = {};
    std::int32_t compV_[4] = {};
    std::int32_t compQuant_[4] = {};
    std::int32_t compId_[4] = {};
    std::int32_t compBlocksH_[4] = {};
    std::int32_t compBlocksV_[4] = {};

    std::int32_t compsInScan_ = 0;
    std::int32_t scanComp_[4] = {};
    std::int32_t compDcTable_[4] = {};  // slot 0-15 as read
    std::int32_t compAcTable_[4] = {};  // slot 4-19 as read

    std::int32_t spectralStart_ = 0;
    std::int32_t spectralEnd_ = 0;
    std::int32_t successiveLow_ = 0;
    std::int32_t successiveHigh_ = 0;

    std::int32_t mcuWidth_ = 0;
    std::int32_t mcuHeight_ = 0;
    std::int32_t blocksPerMcu_ = 0;
    std::int32_t blocksPerMcuRow_ = 0;
    std::int32_t mcusPerRow_ = 0;
    std::int32_t mcusPerColumn_ = 0;
    std::int32_t mcuOrder_[kMaxBlocksPerMcu] = {};

    std::int32_t totalLinesLeft_ = 0;
    std::int32_t mcuLinesLeft_ = 0;
    std::int32_t realDestBytesPerRow_ = 0;
    std::int32_t destBytesPerRow_ = 0;
    std::int32_t destBytesPerPixel_ = 0;

    JpegHuffTable* huffTables_[8] = {};

    JpegCoeffBuffer* dcCoeffs_[4] = {};
    JpegCoeffBuffer* acCoeffs_[4] = {};
    std::int32_t eobRun_ = 0;
    std::int32_t blockYMcu_[4] = {};
    // Bits appended to the entropy buffer from a marker or the end of the
    // data since the progressive scan reset it (only those scans read it).
    std::int32_t paddingBits_ = 0;

    std::uint8_t* inputPtr_ = nullptr;
    std::int32_t inputLeft_ = 0;
    std::int32_t eoiToggle_ = 0;
    bool endOfStream_ = false;
    // Push-back room, the buffer, its made-up end-of-image padding.
    std::uint8_t inputArea_[kPushBackRoom + kInputBufferSize + 128 + 128] = {};

    // Header reader: 16 + bitsLeft_ valid bits at the top of bitBuffer_.
    std::int32_t bitsLeft_ = 0;
    std::uint32_t bitBuffer_ = 0;
    // Entropy reader: entropyCount_ valid bits at the top of entropyBits_.
    std::uint64_t entropyBits_ = 0;
    std::int32_t entropyCount_ = 0;

    std::int32_t restartInterval_ = 0;
    std::int32_t restartsLeft_ = 0;
    std::int32_t nextRestartNumber_ = 0;

    std::int32_t frameMcusPerRow_ = 0;
    std::int32_t frameBlocksPerMcu_ = 0;
    std::int32_t expandedBlocksPerMcu_ = 0;
    std::int32_t expandedBlocksPerRow_ = 0;
    std::int32_t expandedBlocksPerComponent_ = 0;
    bool frequencyUpsampling_ = false;
    std::int32_t frameMcusPerColumn_ = 0;

    std::int32_t lastDc_[4] = {};

    std::int16_t* mcuCoefficients_ = nullptr;
    std::int32_t blockCount_[kMaxBlocksPerMcu] = {};
    std::uint8_t* samples_ = nullptr;

    std::int32_t crToRed_[256] = {};
    std::int32_t cbToBlue_[256] = {};
    std::int32_t crToGreen_[256] = {};
    std::int32_t cbToGreen_[256] = {};

    std::uint8_t* outputRow0_ = nullptr;
    std::uint8_t* outputRow1_ = nullptr;

    std::int32_t status_ = 0;
    bool ready_ = false;
};

}  // namespace graphics
