/*
 * Decodes sequential and progressive Huffman-coded JPEG into rows of gray bytes or four-byte R, G,
 * B, 255 pixels. begin reads the segments up to the frame header, startDecoding builds the buffers
 * and tables, and decodeScanline decodes one row of MCUs whenever the previous one is used up,
 * then converts it line by line. Two bit readers share one byte buffer: getBits serves the
 * segments, while entropyBits_ serves the coded data, and fixInputBuffer and primeBits hand the
 * input from one to the other. Tables and buffers are carved from a pool that is freed as a whole.
 * A failure frees the pool, records a code in status_ and throws Abort, which the public
 * operations catch.
 */
#include "graphics/codecs/jpeg/JpegDecoder.h"

#include <cstring>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "base/memory/Memory.h"
#include "graphics/codecs/jpeg/JpegEntropy.inl"
#include "graphics/codecs/jpeg/JpegIdct.h"

namespace graphics {

namespace {

constexpr std::int32_t kSof0 = 0xC0, kSof1 = 0xC1, kSof2 = 0xC2, kSof9 = 0xC9;
constexpr std::int32_t kDht = 0xC4, kDac = 0xCC, kJpg = 0xC8;
constexpr std::int32_t kRst0 = 0xD0, kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB, kDri = 0xDD,
                       kTem = 0x01;

// Pool blocks hold at least this much, so that a whole image's tables and
// buffers take few of them.
constexpr std::size_t kMinPoolBlock = 32768 - 256;
// Nothing the decoder asks for comes near this; a request beyond it is
// refused rather than passed on to the heap.
constexpr std::size_t kMaxPoolRequest = std::size_t{1} << 31;

// Clamping of Y plus a chroma term: the index is the sum plus 512.
struct ClampTable {
    // The index range covers sums from -512 to 1023. The colour terms reach from -227 (blue,
    // chroma 0) to 225 (blue, chroma 255), so with a luma of 0 to 255 the sums stay within -227 to
    // 480.
    std::uint8_t v[1536];
    constexpr ClampTable() : v() {
        for (int i = 0; i < 1536; ++i) {
            const int x = i - 512;
            v[i] = static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
        }
    }
};
constexpr ClampTable kClamp;

// There is no bounds check: term must come from the colour tables and y from a sample byte. For
// example y = 200 with term = 178 reads index 890, which holds 255.
inline std::uint8_t clampAdd(std::int32_t y, std::int32_t term) { return kClamp.v[y + term + 512]; }

// Tells processMarkers where to stop and let its caller decide. 0xC4, 0xC8 and 0xCC lie in the
// same number range but are left out, because processMarkers deals with them itself.
bool isFrameOrBoundaryMarker(std::int32_t c) {
    switch (c) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC5:
    case 0xC6:
    case 0xC7:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xCD:
    case 0xCE:
    case 0xCF:
    case kSoi:
    case kEoi:
    case kSos:
        return true;
    default:
        return false;
    }
}

}  // namespace

JpegDecoder::~JpegDecoder() { freeAllBlocks(); }

// --- Error exit and pool -----------------------------------------------------

void JpegDecoder::fail(std::int32_t code) {
    // The code must be nonzero, as status_ == 0 means no failure. The table and buffer pointers
    // into the pool are not cleared here; the nonzero status_ is what keeps startDecoding and
    // decodeScanline from using them after the blocks are gone.
    status_ = code;
    freeAllBlocks();
    throw Abort{};
}

// Hands out memory by first fit over the block list and moves on a fill mark; single records are
// not freed. The result is not null, since failure leaves through fail. With zero set to false the
// contents are undefined and the caller has to fill them.
void* JpegDecoder::allocate(std::size_t size, bool zero) {
    if (size == 0) size = 1;
    // Checked before rounding, so that neither the rounding below nor the 32-bit used and capacity
    // fields can overflow.
    if (size > kMaxPoolRequest) fail(kNotEnoughMemory);
    // 8-byte steps keep every carved record (some hold pointers) aligned.
    size = (size + 7) & ~std::size_t{7};
    std::uint8_t* p = nullptr;
    for (PoolBlock* b = blocks_; b != nullptr; b = b->next) {
        if (b->capacity - b->used >= size) {
            p = reinterpret_cast<std::uint8_t*>(b + 1) + b->used;
            b->used += static_cast<std::uint32_t>(size);
            break;
        }
    }
    if (p == nullptr) {
        // Capacity is rounded up to 2048 steps with a floor: a request for 40000 bytes gets a
        // block of 40960, one for 100 bytes gets 32512 and leaves the rest for later requests.
        std::size_t capacity = (size + 2047) & ~std::size_t{2047};
        if (capacity < kMinPoolBlock) capacity = kMinPoolBlock;
        // One attempt: a refused block is this image's failure, not a
        // reason to wait for memory.
        void* raw = os::Memory::allocate(sizeof(PoolBlock) + capacity, true);
        if (raw == nullptr) fail(kNotEnoughMemory);
        PoolBlock* b = static_cast<PoolBlock*>(raw);
        // The new block goes to the head of the list, so the next request tries it first. Older
        // blocks stay in the list and can still serve small requests from their remaining room.
        b->next = blocks_;
        b->used = static_cast<std::uint32_t>(size);
        b->capacity = static_cast<std::uint32_t>(capacity);
        blocks_ = b;
        p = reinterpret_cast<std::uint8_t*>(b + 1);
    }
    if (zero) std::memset(p, 0, size);
    return p;
}

// Can be called repeatedly: the list ends up empty, so the destructor after a fail finds nothing
// to free.
void JpegDecoder::freeAllBlocks() {
    while (blocks_ != nullptr) {
        // The link lives inside the block, so it has to be read before the block is freed.
        PoolBlock* next = blocks_->next;
        os::Memory::free(blocks_);
        blocks_ = next;
    }
    // The reader is only borrowed. Dropping it makes later refills deliver no data and makes
    // startDecoding refuse to start.
    reader_ = nullptr;
}

// --- Input -------------------------------------------------------------------

void JpegDecoder::fillInputBuffer() {
    // Reading starts kPushBackRoom bytes into the area, which leaves space in front for bytes that
    // stuffChar gives back.
    inputPtr_ = inputArea_ + kPushBackRoom;
    inputLeft_ = 0;
    if (endOfStream_ || reader_ == nullptr) return;
    while (inputLeft_ < kInputBufferSize && !endOfStream_) {
        const std::int32_t room = kInputBufferSize - inputLeft_;
        const std::int32_t got = reader_->read(inputPtr_ + inputLeft_, room, &endOfStream_);
        // A count outside 0 to room would put inputLeft_ beyond the buffer, so a misbehaving
        // reader ends the image.
        if (got < 0 || got > room) fail(kStreamReadError);
        // A reader that has nothing now but has not seen the end is asked
        // again at the next refill rather than in a loop here.
        if (got == 0) break;
        inputLeft_ += got;
    }
    // Made-up end-of-image markers behind the data.
    std::uint8_t* pad = inputPtr_ + inputLeft_;
    // These 128 bytes are not counted in inputLeft_, so getChar does not deliver them; the area
    // must have room for them behind a completely filled buffer.
    for (int i = 0; i < 64; ++i) {
        pad[2 * i] = 0xFF;
        pad[2 * i + 1] = kEoi;
    }
}

inline std::uint32_t JpegDecoder::getChar() {
    if (inputLeft_ == 0) {
        fillInputBuffer();
        if (inputLeft_ == 0) {
            // With no data left the input turns into an endless FF D9 FF D9 sequence, one byte per
            // call. This is what ends the marker searches on a truncated file.
            const std::int32_t t = eoiToggle_;
            eoiToggle_ ^= 1;
            return t ? kEoi : 0xFF;
        }
    }
    --inputLeft_;
    return *inputPtr_++;
}

// The buffer holds 16 + bitsLeft_ valid bits at its top.
inline std::uint32_t JpegDecoder::getBits(std::int32_t n) {
    // A shift by 32 below would be undefined, so zero bits are answered here. n may be at most 16,
    // because one refill brings only 16 new bits.
    if (n == 0) return 0;
    const std::uint32_t v = bitBuffer_ >> (32 - n);
    const std::int32_t before = bitsLeft_;
    // Worked case: with bitsLeft_ = 4 and n = 8 the buffer holds 20 valid bits. It shifts by 4,
    // which leaves 16 valid bits on top, takes two bytes into the low half, and shifts by the
    // other 4. bitsLeft_ becomes -4 + 16 = 12, so 28 bits are valid. Shifting by 8 at once would
    // lose the place where the new bytes join.
    bitsLeft_ -= n;
    if (bitsLeft_ <= 0) {
        bitBuffer_ <<= before;
        const std::uint32_t c1 = getChar();
        const std::uint32_t c2 = getChar();
        bitBuffer_ = (bitBuffer_ & 0xFFFF0000u) | (c1 << 8) | c2;
        bitBuffer_ <<= -bitsLeft_;
        bitsLeft_ += 16;
    } else {
        bitBuffer_ <<= n;
    }
    return v;
}

// Each 16-bit read throws away the upper half and loads two bytes, so two reads replace the whole
// buffer with the next four input bytes. From here on the header reader is up to four bytes ahead
// of what it has consumed.
void JpegDecoder::primeBits() {
    bitsLeft_ = 16;
    getBits(16);
    getBits(16);
}

void JpegDecoder::primeBitsNoMarkers() {
    // Filled on first use, from where the input stands now.
    entropyBits_ = 0;
    // Zero is below the refill limit of refillEntropyBits, so the next decoded symbol fetches
    // fresh bytes. Bits left from before a restart marker are dropped the same way.
    entropyCount_ = 0;
}

void JpegDecoder::fixInputBuffer() {
    // The header reader may hold the first entropy bytes: give them back so
    // that stuffing and markers are seen from the first one on.
    if (bitsLeft_ == 16) stuffChar(static_cast<std::uint8_t>(bitBuffer_ & 0xFF));
    // Segments end on a byte boundary, so bitsLeft_ is 16 with four unread bytes or 8 with three.
    // They go back last byte first: for A B C D in the buffer the order is D, C, B, A, so that A
    // is read next.
    if (bitsLeft_ >= 8) stuffChar(static_cast<std::uint8_t>((bitBuffer_ >> 8) & 0xFF));
    stuffChar(static_cast<std::uint8_t>((bitBuffer_ >> 16) & 0xFF));
    stuffChar(static_cast<std::uint8_t>((bitBuffer_ >> 24) & 0xFF));
    primeBitsNoMarkers();
}

// --- Markers and segments -------------------------------------------------------

std::int32_t JpegDecoder::nextMarker() {
    // Garbage is skipped up to an FF, further FFs are taken as fill, and FF 00 starts the search
    // again. The bytes 12 FF 00 FF FF C4 therefore give C4. The loops have no counter: they end
    // because getChar supplies FF D9 once the data is used up.
    std::uint32_t c;
    do {
        do {
            c = getBits(8);
        } while (c != 0xFF);
        do {
            c = getBits(8);
        } while (c == 0xFF);
    } while (c == 0);
    return static_cast<std::int32_t>(c);
}

// Tables and the restart interval are taken in as they come, so a later segment replaces an
// earlier one. The marker that stops the loop is returned with its own segment still unread, ready
// for readSof or readSos.
std::int32_t JpegDecoder::processMarkers() {
    for (;;) {
        const std::int32_t c = nextMarker();
        if (isFrameOrBoundaryMarker(c)) return c;
        switch (c) {
        case kDht:
            readDht();
            break;
        case kDqt:
            readDqt();
            break;
        case kDri:
            readDri();
            break;
        case kDac:
            // fail does not return, so this case does not run on into the next one.
            fail(kNoArithmeticSupport);
        case kTem:
        case kJpg:
        case kRst0:
        case kRst0 + 1:
        case kRst0 + 2:
        case kRst0 + 3:
        case kRst0 + 4:
        case kRst0 + 5:
        case kRst0 + 6:
        case kRst0 + 7:
            fail(kUnexpectedMarker);
        default:
            skipVariableMarker();
            break;
        }
    }
}

// Accepts an SOI at the very start, or searches at most 4095 further bytes for one. The search
// limit keeps a large file of another kind from being read through, and an EOI met before any SOI
// ends it early.
void JpegDecoder::locateSoi() {
    std::uint32_t last = getBits(8);
    std::uint32_t current = getBits(8);
    if (last == 0xFF && current == kSoi) return;
    for (std::int32_t left = 4095;; --left) {
        if (left == 0) fail(kNotJpeg);
        last = current;
        current = getBits(8);
        if (last == 0xFF) {
            if (current == kSoi) break;
            if (current == kEoi) fail(kNotJpeg);
        }
    }
    // What follows a searched-for SOI must start a marker.
    if ((bitBuffer_ >> 24) != 0xFF) fail(kNotJpeg);
}

void JpegDecoder::locateSof() {
    locateSoi();
    const std::int32_t c = processMarkers();
    switch (c) {
    case kSof2:
        progressive_ = 1;
        readSof();
        break;
    case kSof0:
    case kSof1:
        readSof();
        break;
    case kSof9:
        fail(kNoArithmeticSupport);
    default:
        fail(kUnsupportedMarker);
    }
}

// Returns false at the end of the image, so the caller decides whether that is an error;
// startDecoding treats it as one for a sequential image. Any frame or boundary marker other than
// SOS and EOI fails.
bool JpegDecoder::locateSos() {
    const std::int32_t c = processMarkers();
    if (c == kEoi) return false;
    if (c == kSos) {
        readSos();
        return true;
    }
    fail(kUnexpectedMarker);
}

// One segment may hold several tables, each taking 17 + count bytes of the length. Bits and values
// are first read into locals and copied to the slot only after all checks, so a refused table does
// not overwrite an earlier one.
void JpegDecoder::readDht() {
    std::uint32_t left = getBits(16);
    if (left < 2) fail(kBadDhtMarker);
    left -= 2;
    while (left != 0) {
        const std::uint32_t index = getBits(8);
        std::uint8_t bits[17];
        bits[0] = 0;
        std::uint32_t count = 0;
        for (int i = 1; i <= 16; ++i) {
            bits[i] = static_cast<std::uint8_t>(getBits(8));
            count += bits[i];
        }
        // Keeps the value loop inside values[256].
        if (count > 255) fail(kBadDhtCounts);
        std::uint8_t values[256] = {};
        for (std::uint32_t i = 0; i < count; ++i) values[i] = static_cast<std::uint8_t>(getBits(8));
        // Compared before the subtraction, since left is unsigned and would wrap to a huge
        // remainder.
        if (left < 17 + count) fail(kBadDhtMarker);
        left -= 17 + count;
        // DC tables start at slot 0 and AC tables at slot 4, matching the + 4 that readSos adds:
        // an index byte of 0x11 gives 1 + 4 = slot 5.
        const std::uint32_t slot = (index & 15) + 4 * ((index >> 4) & 1);
        if (slot >= 8) fail(kBadDhtIndex);
        // Lengths that promise more codes than fit are no prefix code:
        // their codes would index past the decode tables.
        std::uint32_t code = 0;
        // code counts the codes used so far, scaled to the current length. Three codes of length 1
        // give 3 > 2 and fail; two give exactly 2, which is allowed, but then any longer code
        // fails, because at length 2 the count is already 4 plus that code.
        for (int length = 1; length <= 16; ++length) {
            code += bits[length];
            if (code > (1u << length)) fail(kBadDhtMarker);
            code <<= 1;
        }
        // A slot's memory is taken once and reused when the table is defined again, so repeated
        // DHT segments do not make the pool grow.
        if (huffBits_[slot] == nullptr) {
            huffBits_[slot] = static_cast<std::uint8_t*>(allocate(17, false));
            huffValues_[slot] = static_cast<std::uint8_t*>(allocate(256, false));
        }
        std::memcpy(huffBits_[slot], bits, 17);
        std::memcpy(huffValues_[slot], values, 256);
    }
}

void JpegDecoder::readDqt() {
    std::uint32_t left = getBits(16);
    if (left < 2) fail(kBadDqtMarker);
    left -= 2;
    while (left != 0) {
        std::uint32_t n = getBits(8);
        const std::uint32_t precision = n >> 4;
        n &= 15;
        if (n >= 4) fail(kBadDqtTable);
        // Also allocated once per table and then overwritten. Entries stay in the order they
        // arrive, the coefficient order of the scan, which is why decodeNextRow indexes them with
        // k and not with kZag[k].
        if (quant_[n] == nullptr) quant_[n] = static_cast<std::int16_t*>(allocate(64 * 2, false));
        for (int i = 0; i < 64; ++i) {
            std::uint32_t v = getBits(8);
            if (precision != 0) v = (v << 8) | getBits(8);
            quant_[n][i] = static_cast<std::int16_t>(v);
        }
        const std::uint32_t need = precision != 0 ? 129 : 65;
        if (left < need) fail(kBadDqtLength);
        left -= need;
    }
}

// Only the ranges and the segment length are checked here. Sampling factors and the component
// count that can be decoded are judged later in initFrame. The limit of 4 protects the
// per-component arrays before the loop fills them.
void JpegDecoder::readSof() {
    const std::int32_t length = static_cast<std::int32_t>(getBits(16));
    if (getBits(8) != 8) fail(kBadPrecision);
    height_ = static_cast<std::int32_t>(getBits(16));
    if (height_ < 1 || height_ > kMaxDimension) fail(kBadHeight);
    width_ = static_cast<std::int32_t>(getBits(16));
    if (width_ < 1 || width_ > kMaxDimension) fail(kBadWidth);
    compsInFrame_ = static_cast<std::int32_t>(getBits(8));
    if (compsInFrame_ > 4) fail(kTooManyComponents);
    if (length != 8 + 3 * compsInFrame_) fail(kBadSofLength);
    for (std::int32_t i = 0; i < compsInFrame_; ++i) {
        compId_[i] = static_cast<std::int32_t>(getBits(8));
        compH_[i] = static_cast<std::int32_t>(getBits(4));
        compV_[i] = static_cast<std::int32_t>(getBits(4));
        compQuant_[i] = static_cast<std::int32_t>(getBits(8));
    }
}

void JpegDecoder::readDri() {
    if (getBits(16) != 4) fail(kBadDriLength);
    restartInterval_ = static_cast<std::int32_t>(getBits(16));
}

void JpegDecoder::readSos() {
    const std::int32_t length = static_cast<std::int32_t>(getBits(16));
    const std::int32_t n = static_cast<std::int32_t>(getBits(8));
    // The length follows from the component count, for example 12 for three components, so a
    // mismatch is caught before any entry is read.
    if (length != 6 + 2 * n || n < 1 || n > 4) fail(kBadSosLength);
    compsInScan_ = n;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t id = static_cast<std::int32_t>(getBits(8));
        const std::int32_t tables = static_cast<std::int32_t>(getBits(8));
        std::int32_t ci = 0;
        while (ci < compsInFrame_ && compId_[ci] != id) ++ci;
        if (ci >= compsInFrame_) fail(kBadSosComponentId);
        // A component named twice would make an MCU of more blocks than
        // the frame allows.
        for (std::int32_t j = 0; j < i; ++j)
            if (scanComp_[j] == ci) fail(kBadSosLength);
        // scanComp_ maps the place in the scan to the component's index in the frame, while the
        // table choices are stored under the frame index. The table numbers are unchecked here;
        // checkHuffTables does that before they are used as slots.
        scanComp_[i] = ci;
        compDcTable_[ci] = tables >> 4;
        compAcTable_[ci] = (tables & 15) + 4;
    }
    spectralStart_ = static_cast<std::int32_t>(getBits(8));
    spectralEnd_ = static_cast<std::int32_t>(getBits(8));
    successiveHigh_ = static_cast<std::int32_t>(getBits(4));
    successiveLow_ = static_cast<std::int32_t>(getBits(4));
    // A sequential scan covers all 64 coefficients whatever the header says. The fixed range also
    // makes checkHuffTables demand both a DC and an AC table.
    if (!progressive_) {
        spectralStart_ = 0;
        spectralEnd_ = 63;
    }
}

void JpegDecoder::skipVariableMarker() {
    std::uint32_t left = getBits(16);
    if (left < 2) fail(kBadVariableMarker);
    left -= 2;
    while (left-- != 0) getBits(8);
}

// --- Public operations ------------------------------------------------------------

void JpegDecoder::begin(JpegStreamReader* reader) {
    // Every field back to its initial value, whatever a previous image left.
    this->~JpegDecoder();
    // The destructor above frees the pool before the object is rebuilt in place, so the previous
    // image's memory is not leaked. Abort is swallowed below; the caller learns of a bad header
    // from status_ or from startDecoding.
    new (this) JpegDecoder();
    reader_ = reader;
    for (std::int32_t& count : blockCount_) count = 64;
    inputPtr_ = inputArea_ + kPushBackRoom;
    try {
        fillInputBuffer();
        primeBits();
        locateSof();
    } catch (const Abort&) {
    }
}

// Returns 0 when rows can be fetched and -1 on failure. Calling it again once ready does nothing,
// so the frame is not set up twice.
std::int32_t JpegDecoder::startDecoding() {
    // A failure while rows were delivered also ends a decoder that was ready.
    if (status_ != 0) return -1;
    if (ready_) return 0;
    if (reader_ == nullptr) return -1;
    try {
        initFrame();
        if (progressive_) {
            initProgressive();
        } else if (!initScan()) {
            fail(kUnexpectedMarker);
        }
        ready_ = true;
        return 0;
    } catch (const Abort&) {
        return -1;
    }
}

// Returns 0 with a row, 1 when all lines were delivered and -1 on failure. The row points into the
// decoder's own buffer, which later calls overwrite, so the caller has to use or copy it first.
std::int32_t JpegDecoder::decodeScanline(const void** row, std::uint32_t* rowBytes) {
    if (status_ != 0 || !ready_) return -1;
    if (totalLinesLeft_ == 0) return 1;
    try {
        if (mcuLinesLeft_ == 0) {
            if (progressive_) {
                loadNextRow();
            } else {
                decodeNextRow();
            }
            // True once the last row of MCUs has been decoded: for 20 lines and 16-line MCUs that
            // is the second decode, with 4 lines left.
            if (totalLinesLeft_ <= mcuHeight_) findEoi();
            mcuLinesLeft_ = mcuHeight_;
        }
        const std::int32_t r = mcuHeight_ - mcuLinesLeft_;
        const std::uint8_t* out = outputRow0_;
        switch (outputKind_) {
        case 0:
            convertGray(r);
            break;
        case 1:
            convertH1V1(r);
            break;
        case 2:
            convertH2V1(r);
            break;
        case 3:
            // This layout converts two lines at once because they share a chroma line.
            // mcuLinesLeft_ runs down from 16, so an even count converts both lines and returns
            // the first, and the following odd count only hands out the second.
            if ((mcuLinesLeft_ & 1) != 0) {
                out = outputRow1_;
            } else {
                convertH1V2(r);
            }
            break;
        default:
            convertExpanded(r);
            break;
        }
        *row = out;
        *rowBytes = static_cast<std::uint32_t>(realDestBytesPerRow_);
        --mcuLinesLeft_;
        --totalLinesLeft_;
        return 0;
    } catch (const Abort&) {
        return -1;
    }
}

void JpegDecoder::release() { freeAllBlocks(); }

// --- Set-up ------------------------------------------------------------------------

void JpegDecoder::initFrame() {
    // Chooses the layout from the sampling factors: gray, or three components where only the first
    // may be 2 wide or 2 high. outputKind_ then selects the convert method, and the MCU size fixes
    // all row and buffer sizes below.
    if (compsInFrame_ == 1) {
        if (compH_[0] != 1 || compV_[0] != 1) fail(kUnsupportedSampling);
        outputKind_ = 0;
        frameBlocksPerMcu_ = 1;
        mcuWidth_ = 8;
        mcuHeight_ = 8;
    } else if (compsInFrame_ == 3) {
        if (compH_[1] != 1 || compV_[1] != 1 || compH_[2] != 1 || compV_[2] != 1) fail(kUnsupportedSampling);
        const std::int32_t h = compH_[0], v = compV_[0];
        if (h == 1 && v == 1) {
            outputKind_ = 1;
            frameBlocksPerMcu_ = 3;
            mcuWidth_ = 8;
            mcuHeight_ = 8;
        } else if (h == 2 && v == 1) {
            outputKind_ = 2;
            frameBlocksPerMcu_ = 4;
            mcuWidth_ = 16;
            mcuHeight_ = 8;
        } else if (h == 1 && v == 2) {
            outputKind_ = 3;
            frameBlocksPerMcu_ = 4;
            mcuWidth_ = 8;
            mcuHeight_ = 16;
        } else if (h == 2 && v == 2) {
            outputKind_ = 4;
            frameBlocksPerMcu_ = 6;
            mcuWidth_ = 16;
            mcuHeight_ = 16;
        } else {
            fail(kUnsupportedSampling);
        }
    } else {
        fail(kUnsupportedComponents);
    }
    blocksPerMcu_ = frameBlocksPerMcu_;

    frameMcusPerRow_ = (width_ + mcuWidth_ - 1) / mcuWidth_;
    frameMcusPerColumn_ = (height_ + mcuHeight_ - 1) / mcuHeight_;

    destBytesPerPixel_ = outputKind_ == 0 ? 1 : 4;
    // Whole MCUs are converted, so the buffer width is rounded up to 16 pixels, while the reported
    // length is the true one: a width of 17 in colour gives 128 bytes of buffer and 68 reported.
    // The mask keeps 16 bits, so width_ + 15 must stay below 65536.
    destBytesPerRow_ = ((width_ + 15) & 0xFFF0) * destBytesPerPixel_;
    realDestBytesPerRow_ = width_ * destBytesPerPixel_;
    outputRow0_ = static_cast<std::uint8_t*>(allocate(destBytesPerRow_, true));
    if (outputKind_ == 3 || outputKind_ == 4)
        outputRow1_ = static_cast<std::uint8_t*>(allocate(destBytesPerRow_, true));

    blocksPerMcuRow_ = frameBlocksPerMcu_ * frameMcusPerRow_;
    if (blocksPerMcuRow_ > kMaxBlocksPerRow) fail(kTooManyBlocks);

    mcuCoefficients_ = static_cast<std::int16_t*>(
        allocate(static_cast<std::size_t>(frameBlocksPerMcu_) * 64 * sizeof(std::int16_t), false));
    // The coefficient buffer was allocated without clearing. A count of 64 makes decodeNextRow
    // clear each block before its first use.
    for (std::int32_t& count : blockCount_) count = 64;

    expandedBlocksPerComponent_ = compH_[0] * compV_[0];
    expandedBlocksPerMcu_ = expandedBlocksPerComponent_ * compsInFrame_;
    // 4 blocks for each of 3 components make 12, which only 2x2 sampling reaches. There the chroma
    // blocks are enlarged during the transform, so a row stores 12 sample blocks per MCU instead
    // of the 6 coded ones.
    frequencyUpsampling_ = expandedBlocksPerMcu_ == 12;
    expandedBlocksPerRow_ = frameMcusPerRow_ * expandedBlocksPerMcu_;
    const std::int32_t sampleBlocks = frequencyUpsampling_ ? expandedBlocksPerRow_ : blocksPerMcuRow_;
    samples_ = static_cast<std::uint8_t*>(allocate(static_cast<std::size_t>(sampleBlocks) * 64, false));

    totalLinesLeft_ = height_;
    // Zero lines in hand makes the first decodeScanline call decode a row of MCUs.
    mcuLinesLeft_ = 0;
    fillColourTables();
}

// Chroma terms in fixed point with 16 fraction bits. Red and blue are rounded and shifted here:
// crToRed_[255] is (91881 * 127 + 32768) >> 16 = 178. The two green parts stay unshifted, and only
// one carries the 32768, so that their sum is rounded once, in Yuv::pixel.
void JpegDecoder::fillColourTables() {
    for (std::int32_t i = 0; i < 256; ++i) {
        const std::int32_t k = i - 128;
        crToRed_[i] = (91881 * k + 32768) >> 16;
        cbToBlue_[i] = (116130 * k + 32768) >> 16;
        crToGreen_[i] = -46802 * k;
        cbToGreen_[i] = -22554 * k + 32768;
    }
}

// Reads on to the next scan header and prepares everything the entropy decoder needs. The tables
// are checked here because segments before the scan may have defined or replaced them.
bool JpegDecoder::initScan() {
    if (!locateSos()) return false;
    // Sequential images are decoded from this one scan, which must then hold
    // every component interleaved, in frame order.
    if (!progressive_) {
        if (compsInScan_ != compsInFrame_) fail(kBadSosLength);
        for (std::int32_t i = 0; i < compsInScan_; ++i)
            if (scanComp_[i] != i) fail(kBadSosLength);
    }
    calcMcuBlockOrder();
    checkHuffTables();
    checkQuantTables();
    // DC values are coded as differences, so the prediction has to start from zero in each scan.
    for (std::int32_t& dc : lastDc_) dc = 0;
    eobRun_ = 0;
    if (restartInterval_ != 0) {
        restartsLeft_ = restartInterval_;
        nextRestartNumber_ = 0;
    }
    // Must come last: up to here getBits reads the header, and afterwards the coded data goes
    // through entropyBits_.
    fixInputBuffer();
    return true;
}

// Lists which component each block of an MCU belongs to. A scan of one component counts its own
// blocks instead of whole MCUs. For a width of 17 with 2x1 sampling, luma alone has 3 blocks per
// row, while the interleaved scan has 2 MCUs with 4 luma blocks.
void JpegDecoder::calcMcuBlockOrder() {
    std::int32_t maxH = 1, maxV = 1;
    for (std::int32_t c = 0; c < compsInFrame_; ++c) {
        if (compH_[c] > maxH) maxH = compH_[c];
        if (compV_[c] > maxV) maxV = compV_[c];
    }
    for (std::int32_t c = 0; c < compsInFrame_; ++c) {
        // The component's own width is rounded up first, then its blocks: chroma at half of 17
        // pixels is 9 samples, hence 2 blocks.
        compBlocksH_[c] = ((width_ * compH_[c] + maxH - 1) / maxH + 7) / 8;
        compBlocksV_[c] = ((height_ * compV_[c] + maxV - 1) / maxV + 7) / 8;
    }
    if (compsInScan_ == 1) {
        const std::int32_t c = scanComp_[0];
        mcusPerRow_ = compBlocksH_[c];
        mcusPerColumn_ = compBlocksV_[c];
        blocksPerMcu_ = 1;
        mcuOrder_[0] = c;
        return;
    }
    mcusPerRow_ = ((width_ + 7) / 8 + maxH - 1) / maxH;
    mcusPerColumn_ = ((height_ + 7) / 8 + maxV - 1) / maxV;
    blocksPerMcu_ = 0;
    for (std::int32_t i = 0; i < compsInScan_; ++i) {
        const std::int32_t c = scanComp_[i];
        const std::int32_t n = compH_[c] * compV_[c];
        // Checked before the entries are written, so mcuOrder_ cannot overflow.
        if (blocksPerMcu_ + n > kMaxBlocksPerMcu) fail(kBadSosLength);
        for (std::int32_t j = 0; j < n; ++j) mcuOrder_[blocksPerMcu_++] = c;
    }
}

void JpegDecoder::checkHuffTables() {
    for (std::int32_t i = 0; i < compsInScan_; ++i) {
        const std::int32_t c = scanComp_[i];
        const std::int32_t dc = compDcTable_[c], ac = compAcTable_[c];
        // A progressive scan may cover only DC or only AC coefficients, so only the tables its
        // range needs must exist. The slot is compared with 7 first, because the header can name
        // slots beyond the arrays.
        if (spectralStart_ == 0 && (dc > 7 || huffBits_[dc] == nullptr)) fail(kUndefinedHuffTable);
        if (spectralEnd_ > 0 && (ac > 7 || huffBits_[ac] == nullptr)) fail(kUndefinedHuffTable);
    }
    for (std::int32_t slot = 0; slot < 8; ++slot) {
        if (huffBits_[slot] == nullptr) continue;
        if (huffTables_[slot] == nullptr)
            huffTables_[slot] = static_cast<JpegHuffTable*>(allocate(sizeof(JpegHuffTable), false));
        // All defined slots are rebuilt for each scan, as a DHT segment between scans may have
        // changed their codes. The memory of an existing table is reused.
        makeHuffTable(slot, huffTables_[slot]);
    }
}

void JpegDecoder::checkQuantTables() {
    for (std::int32_t i = 0; i < compsInScan_; ++i) {
        const std::int32_t q = compQuant_[scanComp_[i]];
        if (q > 3 || quant_[q] == nullptr) fail(kUndefinedQuantTable);
    }
}

// Assigns codes in increasing order, length by length, and builds three decoding aids: tables
// indexed by the next 8 bits, a tree for longer codes, and a wide table with finished values. It
// relies on the check in readDht that the lengths form a prefix code.
void JpegDecoder::makeHuffTable(std::int32_t slot, JpegHuffTable* table) {
    std::memset(table, 0, sizeof(JpegHuffTable));
    const std::uint8_t* bits = huffBits_[slot];
    const std::uint8_t* values = huffValues_[slot];
    std::int32_t nextNode = -1;
    std::uint32_t code = 0;
    std::int32_t p = 0;
    for (std::int32_t length = 1; length <= 16; ++length, code <<= 1) {
        for (std::int32_t i = 0; i < bits[length]; ++i, ++code, ++p) {
            const std::int32_t symbol = values[p];
            table->codeSize[symbol] = static_cast<std::uint8_t>(length);
            if (length <= 8) {
                const std::int32_t extraBits = symbol & 15;
                const std::int32_t shift = 8 - length;
                const std::uint32_t base = code << shift;
                // A short code fills every entry that begins with it: a code of 3 bits fills 32
                // entries, whatever the 5 bits after it are.
                for (std::uint32_t j = 0; j < (1u << shift); ++j) {
                    const std::uint32_t w = base | j;
                    table->lookup[w] = symbol;
                    if (extraBits > 0 && length + extraBits <= 8) {
                        // Bits after the code that also fit are stored with it. For code 100 of
                        // length 3, symbol 2 and w = 10010111, e is (151 >> 3) & 3 = 2, and the
                        // entry is 0x28502: value 2, the flag 0x8000, 5 bits used, symbol 2.
                        const std::uint32_t e = (w >> (8 - length - extraBits)) & ((1u << extraBits) - 1);
                        table->lookupExtra[w] = static_cast<std::int32_t>(
                            static_cast<std::uint32_t>(symbol) |
                            (static_cast<std::uint32_t>(length + extraBits) << 8) | 0x8000u | (e << 16));
                    } else {
                        table->lookupExtra[w] = symbol | (length << 8);
                    }
                }
                continue;
            }
            const std::uint32_t w = (code >> (length - 8)) & 0xFF;
            std::int32_t node = table->lookup[w];
            if (node == 0) {
                // The first long code with this 8-bit prefix opens a tree node. Nodes are
                // negative, so the decoder can tell them from symbols, and the step of 2 gives
                // each node two tree entries: node -3 uses 3 for a 0 bit and 2 for a 1 bit.
                node = nextNode;
                nextNode -= 2;
                table->lookup[w] = node;
                table->lookupExtra[w] = node;
            }
            for (std::int32_t b = 9; b < length; ++b) {
                const std::int32_t bit = static_cast<std::int32_t>((code >> (length - b)) & 1);
                const std::int32_t entry = bit ? -node - 1 : -node;
                if (table->tree[entry] == 0) {
                    // Node -n uses the entries n and n - 1, so n has to be inside the tree before
                    // the node is handed out.
                    if (-nextNode >= JpegHuffTable::kTreeEntries) fail(kBadDhtMarker);
                    table->tree[entry] = nextNode;
                    nextNode -= 2;
                }
                node = table->tree[entry];
            }
            table->tree[(code & 1) ? -node - 1 : -node] = symbol;
        }
    }

    // The wide table: every code that fits, with its magnitude bits where
    // those fit too.
    constexpr std::int32_t kFast = JpegHuffTable::kFastBits;
    code = 0;
    p = 0;
    for (std::int32_t length = 1; length <= kFast; ++length, code <<= 1) {
        for (std::int32_t i = 0; i < bits[length]; ++i, ++code, ++p) {
            const std::int32_t symbol = values[p];
            const std::int32_t extraBits = symbol & 15;
            const std::int32_t shift = kFast - length;
            const std::uint32_t base = code << shift;
            for (std::uint32_t j = 0; j < (1u << shift); ++j) {
                const std::uint32_t w = base | j;
                std::uint32_t entry =
                    static_cast<std::uint32_t>(symbol) | (static_cast<std::uint32_t>(length) << 8);
                // A set 0x2000 means the value is complete, including the case of no magnitude
                // bits. It is stored already signed by extend, so reading it back takes just a
                // right shift by 16.
                if (length + extraBits <= kFast) {
                    const std::int32_t e =
                        static_cast<std::int32_t>((w >> (shift - extraBits)) & ((1u << extraBits) - 1));
                    entry = static_cast<std::uint32_t>(symbol) |
                            (static_cast<std::uint32_t>(length + extraBits) << 8) | 0x2000u |
                            (static_cast<std::uint32_t>(extend(e, extraBits)) << 16);
                }
                table->fast[w] = static_cast<std::int32_t>(entry);
            }
        }
    }
}

// --- Entropy decoding ---------------------------------------------------------

inline void JpegDecoder::refillEntropyBits(std::uint64_t& bits, std::int32_t& count) {
    // A code has at most 16 bits and its magnitude at most 15, together 31, so 32 bits are enough
    // for one whole symbol. The members are synchronised around the call because fillEntropyBits
    // works on them and not on the caller's locals.
    if (count >= 32) return;
    entropyBits_ = bits;
    entropyCount_ = count;
    fillEntropyBits();
    bits = entropyBits_;
    count = entropyCount_;
}

// Returns the symbol and the raw magnitude bits, not yet signed. The next bit to decode is the top
// bit of bits, and count falls by what was consumed.
inline std::int32_t JpegDecoder::huffDecodeWithExtra(const JpegHuffTable* table, std::uint64_t& bits,
                                                     std::int32_t& count, std::int32_t* extra) {
    refillEntropyBits(bits, count);
    // An 8-bit prefix that starts no code has entry 0: it uses no bits and comes back as symbol 0,
    // which ends the block in an AC loop.
    std::int32_t s = table->lookupExtra[bits >> 56];
    std::int32_t extraBits;
    if (s < 0) {
        std::int32_t ofs = 55;
        do {
            // Each step adds the next bit to the negative node, which picks the same entry
            // makeHuffTable wrote: node -3 reads entry 3 for a 0 and entry 2 for a 1. A 9-bit code
            // takes one step, so used is 8 + 1.
            s = table->tree[-(s + static_cast<std::int32_t>((bits >> ofs) & 1))];
            --ofs;
        } while (s < 0);
        const std::int32_t used = 8 + (55 - ofs);
        bits <<= used;
        count -= used;
        extraBits = s & 15;
    } else if ((s & 0x8000) != 0) {
        const std::int32_t used = (s >> 8) & 31;
        bits <<= used;
        count -= used;
        *extra = s >> 16;
        return s & 0xFF;
    } else {
        const std::int32_t used = (s >> 8) & 31;
        bits <<= used;
        count -= used;
        extraBits = s & 15;
        s &= 0xFF;
    }
    *extra = extraBits == 0 ? 0 : static_cast<std::int32_t>(bits >> (64 - extraBits));
    bits <<= extraBits;
    count -= extraBits;
    return s;
}

inline std::int32_t JpegDecoder::huffDecodeValue(const JpegHuffTable* table, std::uint64_t& bits,
                                                 std::int32_t& count, std::int32_t* value) {
    refillEntropyBits(bits, count);
    // Entries made for a code carry a length of at least 1 and so are not 0, even for symbol 0.
    // Zero thus marks exactly the patterns left to the narrow tables.
    const std::int32_t e = table->fast[bits >> (64 - JpegHuffTable::kFastBits)];
    if (e == 0) {
        // A long code, or bits that start no code: the narrow tables' way.
        std::int32_t extra = 0;
        const std::int32_t s = huffDecodeWithExtra(table, bits, count, &extra);
        *value = extend(extra, s & 15);
        return s;
    }
    const std::int32_t used = (e >> 8) & 31;
    bits <<= used;
    count -= used;
    if ((e & 0x2000) != 0) {
        *value = e >> 16;
        return e & 0xFF;
    }
    // Entries without the flag had magnitude bits that did not fit, so extraBits is at least 1
    // here and the shift stays below 64.
    const std::int32_t extraBits = e & 15;
    const std::int32_t extra = static_cast<std::int32_t>(bits >> (64 - extraBits));
    bits <<= extraBits;
    count -= extraBits;
    *value = extend(extra, extraBits);
    return e & 0xFF;
}

// Decodes and transforms one row of MCUs into samples_, block by block in mcuOrder_. Coefficients
// are dequantised while they are decoded, and blockCount_ records how far each block reached, for
// the transform and for the next clearing.
void JpegDecoder::decodeNextRow() {
    using JpegIdct::kZag;
    for (std::int32_t mcu = 0; mcu < mcusPerRow_; ++mcu) {
        if (restartInterval_ != 0 && restartsLeft_ == 0) processRestart();
        std::int16_t* p = mcuCoefficients_;
        for (std::int32_t b = 0; b < blocksPerMcu_; ++b, p += 64) {
            const std::int32_t c = mcuOrder_[b];
            const std::int16_t* q = quant_[compQuant_[c]];
            const std::int32_t previous = blockCount_[b];

            // The bit buffer stays in registers for the block: the members
            // are only written around a refill, and before a failure.
            std::uint64_t bits = entropyBits_;
            std::int32_t count = entropyCount_;
            const auto failHere = [&] {
                entropyBits_ = bits;
                entropyCount_ = count;
                fail(kDecodeError);
            };
            // Only the positions the block's last use reached can hold
            // anything.
            if (previous > 1) std::memset(p, 0, 64 * sizeof(std::int16_t));
            std::int32_t diff = 0;
            // Only the difference matters here, so the returned symbol is ignored.
            huffDecodeValue(huffTables_[compDcTable_[c]], bits, count, &diff);
            // Hostile data can push the prediction anywhere: wrap, as 32-bit
            // arithmetic does, without overflow.
            const std::uint32_t dc =
                static_cast<std::uint32_t>(diff) + static_cast<std::uint32_t>(lastDc_[c]);
            lastDc_[c] = static_cast<std::int32_t>(dc);
            p[0] = static_cast<std::int16_t>(dc * static_cast<std::uint32_t>(q[0]));

            const JpegHuffTable* ac = huffTables_[compAcTable_[c]];
            std::int32_t k = 1;
            for (; k < 64; ++k) {
                std::int32_t value = 0;
                const std::int32_t symbol = huffDecodeValue(ac, bits, count, &value);
                const std::int32_t run = symbol >> 4;
                const std::int32_t size = symbol & 15;
                if (size != 0) {
                    // The run is checked before k moves, since k indexes both kZag and q: k = 60
                    // with a run of 3 still lands on 63, a run of 4 fails.
                    if (k + run > 63) failHere();
                    k += run;
                    // The value has at most 15 magnitude bits and q 16 bits, so the product fits
                    // 32 bits; the cast then keeps the low 16.
                    p[kZag[k]] = static_cast<std::int16_t>(value * q[k]);
                } else if (run == 15) {
                    // Sixteen zeros, of which the loop's own step supplies the last. From k = 48
                    // this ends exactly at 64, from k = 49 it would pass the block's end.
                    if (k + 16 > 64) failHere();
                    k += 15;
                } else {
                    break;
                }
            }
            entropyBits_ = bits;
            entropyCount_ = count;
            blockCount_[b] = k;
        }
        if (frequencyUpsampling_) {
            transformMcuExpanded(mcu);
        } else {
            transformMcu(mcu);
        }
        // Counts down even when no restart interval is set; the test at the top of the loop then
        // ignores it.
        --restartsLeft_;
    }
}

void JpegDecoder::processRestart() {
    // The limit is shared by both searches: first for an FF, then over fill bytes to the marker
    // code. Damaged data therefore fails after a bounded number of bytes.
    std::int32_t i = 1536;
    std::uint32_t c = 0;
    for (; i > 0; --i)
        if (getChar() == 0xFF) break;
    if (i == 0) fail(kBadRestartMarker);
    for (; i > 0; --i)
        if ((c = getChar()) != 0xFF) break;
    if (i == 0) fail(kBadRestartMarker);
    // Restart markers are numbered 0 to 7 in a cycle. A number out of turn means that data was
    // lost, and the image fails instead of continuing with misplaced blocks.
    if (c != static_cast<std::uint32_t>(kRst0 + nextRestartNumber_)) fail(kBadRestartMarker);
    for (std::int32_t& dc : lastDc_) dc = 0;
    eobRun_ = 0;
    restartsLeft_ = restartInterval_;
    nextRestartNumber_ = (nextRestartNumber_ + 1) & 7;
    primeBitsNoMarkers();
}

void JpegDecoder::findEoi() {
    if (progressive_) return;
    // bitBuffer_ was given back when the scan began, so it must be loaded again before markers can
    // be read. The marker found is not looked at, and where the file just stops, the made-up EOI
    // ends the search.
    primeBits();
    processMarkers();
}

// --- Transforms and output ------------------------------------------------------

void JpegDecoder::transformMcu(std::int32_t mcu) {
    // Blocks lie one after another as 64 bytes each, MCU by MCU; the convert methods depend on
    // this layout.
    std::uint8_t* out = samples_ + static_cast<std::size_t>(mcu) * blocksPerMcu_ * 64;
    for (std::int32_t b = 0; b < blocksPerMcu_; ++b)
        JpegIdct::idct(mcuCoefficients_ + b * 64, out + b * 64, blockCount_[b]);
}

// Turns the 6 coded blocks into 12 sample blocks: 0-3 luma, 4-7 Cb and 8-11 Cr, so that block lb
// of the luma has its chroma in 4 + lb and 8 + lb. Taking coded blocks 4 and 5 as Cb and Cr relies
// on the frame order that initScan demands.
void JpegDecoder::transformMcuExpanded(std::int32_t mcu) {
    std::uint8_t* out = samples_ + static_cast<std::size_t>(mcu) * 12 * 64;
    for (std::int32_t b = 0; b < 4; ++b)
        JpegIdct::idct(mcuCoefficients_ + b * 64, out + b * 64, blockCount_[b]);
    std::uint8_t* cb[4] = {out + 4 * 64, out + 5 * 64, out + 6 * 64, out + 7 * 64};
    JpegIdct::upsampleChroma(mcuCoefficients_ + 4 * 64, blockCount_[4], cb);
    std::uint8_t* cr[4] = {out + 8 * 64, out + 9 * 64, out + 10 * 64, out + 11 * 64};
    JpegIdct::upsampleChroma(mcuCoefficients_ + 5 * 64, blockCount_[5], cr);
}

namespace {

// Borrows the decoder's colour tables for the length of one conversion. The chroma arguments are
// sample bytes used directly as indexes, 128 being neutral.
struct Yuv {
    const std::int32_t* crToRed;
    const std::int32_t* cbToBlue;
    const std::int32_t* crToGreen;
    const std::int32_t* cbToGreen;

    // Stored as one word: bytes R, G, B, 255 in memory order.
    inline void pixel(std::int32_t y, std::int32_t cb, std::int32_t cr, std::uint8_t* out) const {
        const std::uint32_t r = clampAdd(y, crToRed[cr]);
        // The two parts are added before the shift, so the fraction of both counts towards the
        // rounding.
        const std::uint32_t g = clampAdd(y, (cbToGreen[cb] + crToGreen[cr]) >> 16);
        const std::uint32_t b = clampAdd(y, cbToBlue[cb]);
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                       static_cast<std::uint8_t>(b), 255};
        std::memcpy(out, bytes, 4);
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
// Reads 8 bytes and widens each to 32 bits, as the products with the colour factors do not fit 16.
__attribute__((target("avx2"))) inline __m256i load8(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Eight pixels of one row from the colour tables' arithmetic itself, in
// eight 32-bit lanes: the sums are exactly the tables' entries, and the
// saturating packs clamp to 0-255 as the tables' clamp does (the sums stay
// far inside 16 bits).
__attribute__((target("avx2"))) inline void convert8(const std::uint8_t* y, const std::uint8_t* cb,
                                                     const std::uint8_t* cr, std::uint8_t* out) {
    const __m256i luma = load8(y);
    const __m256i b = _mm256_sub_epi32(load8(cb), _mm256_set1_epi32(128));
    const __m256i r = _mm256_sub_epi32(load8(cr), _mm256_set1_epi32(128));
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i red = _mm256_add_epi32(
        luma, _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(91881)), half), 16));
    const __m256i green = _mm256_add_epi32(
        luma,
        _mm256_srai_epi32(_mm256_sub_epi32(_mm256_add_epi32(_mm256_mullo_epi32(b, _mm256_set1_epi32(-22554)),
                                                            half),
                                           _mm256_mullo_epi32(r, _mm256_set1_epi32(46802))),
                          16));
    const __m256i blue = _mm256_add_epi32(
        luma,
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(b, _mm256_set1_epi32(116130)), half), 16));
    // Each 128-bit half: R0-3 G0-3 B0-3 A0-3 as bytes, then pixel by pixel.
    const __m256i planar =
        _mm256_packus_epi16(_mm256_packs_epi32(red, green), _mm256_packs_epi32(blue, _mm256_set1_epi32(255)));
    // The packs work within each 128-bit half, so pixels 0-3 are in the lower half and 4-7 in the
    // upper. Picking bytes 0, 4, 8, 12 of a half gives R, G, B, A of its first pixel, and no
    // exchange between the halves is needed.
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                           1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(planar, order));
}

// One output row of frequency-upsampled 2x2 images (12 sample blocks an
// MCU) or of 1x1 images (3 blocks an MCU).
__attribute__((target("avx2"))) void vectorRowAvx2(bool expanded, const std::uint8_t* samples,
                                                   std::int32_t mcus, std::int32_t r, std::uint8_t* out) {
    if (expanded) {
        // Luma blocks 0 and 1 lie side by side on top, 2 and 3 below. Row 11 thus uses blocks 2
        // and 3 at offset (11 & 7) * 8 = 24.
        const std::int32_t first = r < 8 ? 0 : 2;
        const std::int32_t at = (r & 7) * 8;
        for (std::int32_t m = 0; m < mcus; ++m, samples += 12 * 64)
            for (std::int32_t lb = first; lb < first + 2; ++lb, out += 32)
                convert8(samples + lb * 64 + at, samples + (4 + lb) * 64 + at, samples + (8 + lb) * 64 + at,
                         out);
    } else {
        const std::int32_t at = r * 8;
        for (std::int32_t m = 0; m < mcus; ++m, samples += 3 * 64, out += 32)
            convert8(samples + at, samples + 64 + at, samples + 128 + at, out);
    }
}

// Static initialisers may run before the processor model is known: ask for
// it first.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);

// True when the row was converted here.
inline bool convertVectorRow(bool expanded, const std::uint8_t* samples, std::int32_t mcus, std::int32_t r,
                             std::uint8_t* out) {
    // The check has to come before the call, since those instructions would fault on a processor
    // without them; the caller then runs its plain loop.
    if (!kHasAvx2) return false;
    vectorRowAvx2(expanded, samples, mcus, r, out);
    return true;
}
#else
inline bool convertVectorRow(bool, const std::uint8_t*, std::int32_t, std::int32_t, std::uint8_t*) {
    return false;
}
#endif

}  // namespace

void JpegDecoder::convertGray(std::int32_t r) {
    std::uint8_t* out = outputRow0_;
    const std::uint8_t* in = samples_ + r * 8;
    // Gray has one block per MCU, so stepping 64 bytes moves to the same line of the next block.
    // The copy runs to the end of the last block, into the padding of the row buffer.
    for (std::int32_t i = 0; i < blocksPerMcuRow_; ++i, in += 64, out += 8) std::memcpy(out, in, 8);
}

void JpegDecoder::convertH1V1(std::int32_t r) {
    if (convertVectorRow(false, samples_, frameMcusPerRow_, r, outputRow0_)) return;
    const Yuv yuv{crToRed_, cbToBlue_, crToGreen_, cbToGreen_};
    std::uint8_t* out = outputRow0_;
    const std::uint8_t* in = samples_ + r * 8;
    for (std::int32_t m = 0; m < frameMcusPerRow_; ++m, in += 3 * 64) {
        for (std::int32_t j = 0; j < 8; ++j, out += 4) yuv.pixel(in[j], in[64 + j], in[128 + j], out);
    }
}

void JpegDecoder::convertH2V1(std::int32_t r) {
    const Yuv yuv{crToRed_, cbToBlue_, crToGreen_, cbToGreen_};
    std::uint8_t* out = outputRow0_;
    const std::uint8_t* in = samples_ + r * 8;
    for (std::int32_t m = 0; m < frameMcusPerRow_; ++m, in += 4 * 64) {
        const std::uint8_t* cb = in + 128;
        const std::uint8_t* cr = in + 192;
        for (std::int32_t j = 0; j < 8; ++j, out += 8) {
            // j counts chroma samples, each covering two pixels. The first four pairs come from
            // the left luma block and the rest from the right one: j = 5 reads in[66] and in[67],
            // samples 2 and 3 of the second block.
            const std::int32_t y0 = j < 4 ? in[2 * j] : in[64 + 2 * j - 8];
            const std::int32_t y1 = j < 4 ? in[2 * j + 1] : in[64 + 2 * j - 7];
            yuv.pixel(y0, cb[j], cr[j], out);
            yuv.pixel(y1, cb[j], cr[j], out + 4);
        }
    }
}

void JpegDecoder::convertH1V2(std::int32_t r) {
    const Yuv yuv{crToRed_, cbToBlue_, crToGreen_, cbToGreen_};
    std::uint8_t* out0 = outputRow0_;
    std::uint8_t* out1 = outputRow1_;
    const std::uint8_t* mcu = samples_;
    for (std::int32_t m = 0; m < frameMcusPerRow_; ++m, mcu += 4 * 64) {
        const std::uint8_t* y0 = r < 8 ? mcu + r * 8 : mcu + 64 + (r - 8) * 8;
        const std::uint8_t* y1 = r < 8 ? mcu + (r + 1) * 8 : mcu + 64 + (r - 7) * 8;
        const std::uint8_t* cb = mcu + 128 + (r >> 1) * 8;
        const std::uint8_t* cr = mcu + 192 + (r >> 1) * 8;
        for (std::int32_t j = 0; j < 8; ++j, out0 += 4, out1 += 4) {
            yuv.pixel(y0[j], cb[j], cr[j], out0);
            yuv.pixel(y1[j], cb[j], cr[j], out1);
        }
    }
}

// The plain form of the vector row, with the same block choice. Chroma is already at full size
// here, so each pixel has its own Cb and Cr sample.
void JpegDecoder::convertExpanded(std::int32_t r) {
    if (convertVectorRow(true, samples_, frameMcusPerRow_, r, outputRow0_)) return;
    const Yuv yuv{crToRed_, cbToBlue_, crToGreen_, cbToGreen_};
    std::uint8_t* out = outputRow0_;
    const std::int32_t first = r < 8 ? 0 : 2;
    const std::int32_t rowOffset = (r & 7) * 8;
    const std::uint8_t* mcu = samples_;
    for (std::int32_t m = 0; m < frameMcusPerRow_; ++m, mcu += 12 * 64) {
        for (std::int32_t lb = first; lb < first + 2; ++lb) {
            const std::uint8_t* y = mcu + lb * 64 + rowOffset;
            const std::uint8_t* cb = mcu + (4 + lb) * 64 + rowOffset;
            const std::uint8_t* cr = mcu + (8 + lb) * 64 + rowOffset;
            for (std::int32_t j = 0; j < 8; ++j, out += 4) yuv.pixel(y[j], cb[j], cr[j], out);
        }
    }
}

}  // namespace graphics
