/*
 * Parses a dictionary area front to back: a header that ends inside a byte, a packed offset array,
 * the byte-aligned code tables and then the turn table data. Each part's position follows from the
 * one before, so the constructor's read order is fixed. Decoding a turn table looks up its offset,
 * then reads its sizes and cells from the data part. The caching class puts a serialised copy in
 * front of that path and holds one lock over look-up, decode and insertion. Damage found by the
 * checks here surfaces as the map format error.
 */
#include "map/sections/AttributeDictionary.h"

#include <bit>
#include <new>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {
namespace {

// Magic, version, table encoding, entry count and offset width.
constexpr std::uint64_t kHeaderBits = 32 + 8 + 8 + 32 + 5;

// The absolute position in bits from the reader's start: base 96, word offset 4 and bit 5 give (96
// + 4) * 8 + 5 = 805.
std::uint64_t bitPosition(const os::BitReader& bits) {
    return static_cast<std::uint64_t>(bits.basePosition + bits.wordOffset) * 8 + bits.bitPosition;
}

// Bit 13 moves on by 3 to 16, while a position already on a byte boundary stays put.
void alignToByte(os::BitReader& bits) {
    if (bits.bitPosition % 8 != 0) bits.skip(8 - bits.bitPosition % 8);
}

// A table that cannot be read is a damaged dictionary, whatever the
// decoder's own complaint.
void readTable(PrefixCodeTable& table, os::BitReader& bits, std::uint32_t encoding) {
    bool read = false;
    try {
        read = table.read(bits, static_cast<int>(encoding));
    } catch (const os::IOException&) {
        // Callers then have one error to handle, whether the decoder threw or returned false.
        throwMapFormat();
    }
    if (!read) throwMapFormat();
    alignToByte(bits);
}

// The node count alone does not decide: a fixed-width table counts as present whatever its node
// count.
bool isEmpty(const PrefixCodeTable& table) { return !table.isFixedWidth() && table.nodeCount() == 0; }

// Byte positions reach the bit readers as 32-bit offsets.
std::uint32_t checkedByte(std::uint64_t byte, std::uint64_t areaBytes) {
    // A position equal to the area's length passes, so a part that holds no bytes is accepted.
    if (byte > areaBytes || byte > 0xFFFFFFFFu) throwMapFormat();
    return static_cast<std::uint32_t>(byte);
}

}  // namespace

TurnTableDictionary::TurnTableDictionary(os::StreamSource& source, std::uint64_t areaOffset)
    : source_(source.clone()) {
    offsetStream_.reset(source_->openStream(areaOffset, 0));
    if (!offsetStream_) throwMapFormat();
    areaBytes_ = offsetStream_->size();
    // The header takes 85 bits, so 10 bytes are refused and 11 are enough.
    if (areaBytes_ * 8 < kHeaderBits) throwMapFormat();

    os::BitReader bits = os::BitReader::BitReaderAt(*offsetStream_, 0, 0);
    for (char c : {'Y', 'R', 'C', 'R'})
        if (bits.read(8) != static_cast<std::uint32_t>(c)) throwMapFormat();
    version_ = bits.read(8);
    if (version_ > 2) throwMapFormat();
    tableEncoding_ = bits.read(8);
    entryCount_ = bits.read(32);
    // Wide enough for the count itself, not just for the last code: 4 entries give 3 bits. A
    // record can thus carry codes 4 to 7, which turnTable has to refuse.
    codeWidth_ = static_cast<std::uint32_t>(std::bit_width(entryCount_));
    // Five bits hold at most 31, so an offset always fits a 32-bit read.
    offsetWidth_ = bits.read(5);
    offsetArrayPosition_ = kHeaderBits;

    // The offsets must lie inside the area before anything is read behind.
    const std::uint64_t offsetsEnd = offsetArrayPosition_ + std::uint64_t{entryCount_} * offsetWidth_;
    if (offsetsEnd > areaBytes_ * 8) throwMapFormat();
    // The offsets start at bit 85 and the tables at the next whole byte. Four offsets of 10 bits
    // end at bit 125, so the tables start at byte 16.
    bits = os::BitReader::BitReaderAt(*offsetStream_, checkedByte((offsetsEnd + 7) / 8, areaBytes_), 0);
    readTable(sizeTable_, bits, tableEncoding_);
    readTable(cellTable_, bits, tableEncoding_);
    readTable(slotTable_, bits, tableEncoding_);
    if (version_ >= 2) readTable(extraTable_, bits, tableEncoding_);
    dataBase_ = (bitPosition(bits) + 7) / 8;
    // Called only for its check. Past the area the reader supplies zeros, so a cut table may seem
    // to read well and is caught here by its end position.
    checkedByte(dataBase_, areaBytes_);

    dataStream_.reset(source_->openStream(areaOffset, 0));
    if (!dataStream_) throwMapFormat();
}

TurnTableDictionary::~TurnTableDictionary() = default;

std::uint32_t TurnTableDictionary::readCode(os::BitReader& bits) const { return bits.read(codeWidth_); }

std::uint32_t TurnTableDictionary::readSlot(os::BitReader& bits) const {
    if (isEmpty(slotTable_)) return 0;
    return slotTable_.decode(bits) & 0xFF;
}

void TurnTableDictionary::turnTable(std::uint32_t code, TurnTable& out) const {
    // Emptied before anything can throw, so a failed call never leaves the previous table in
    // place.
    out.rows = 0;
    out.columns = 0;
    out.cells.resize(0);
    if (code >= entryCount_) throwMapFormat();
    // Offsets are packed without padding: with a width of 10, code 2 lies at bit 85 + 20 = 105,
    // which is byte 13, bit 1.
    const std::uint64_t at = offsetArrayPosition_ + std::uint64_t{code} * offsetWidth_;
    os::BitReader offsets = os::BitReader::BitReaderAt(*offsetStream_, checkedByte(at / 8, areaBytes_),
                                                       static_cast<std::uint32_t>(at % 8));
    const std::uint32_t offset = offsets.read(offsetWidth_);

    os::BitReader bits =
        os::BitReader::BitReaderAt(*dataStream_, checkedByte(dataBase_ + offset, areaBytes_), 0);
    const std::uint32_t rows = sizeTable_.decode(bits);
    const std::uint32_t columns = sizeTable_.decode(bits);
    // Sizes are bytes in memory and in the cached form.
    if (rows > 0xFF || columns > 0xFF) throwMapFormat();
    // At most 255 x 255 = 65025 cells, so a damaged size cannot ask for much memory.
    if (!out.cells.resize(rows * columns)) throw std::bad_alloc();
    const bool extras = version_ >= 2;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::uint32_t turnCode = cellTable_.decode(bits) & 0xFF;
            // Extras are interleaved with the turn codes, so each must be decoded right after its
            // cell to keep the reader in step.
            const std::uint32_t extra = extras ? extraTable_.decode(bits) & 0xFFFFFF : 0;
            // Turn code 5 with extra 1 is stored as 0x105.
            out.cells[r * columns + c] = turnCode | extra << 8;
        }
        // Past the area the reader sees zeros, which may still decode.
        if (bitPosition(bits) > areaBytes_ * 8) {
            out.cells.resize(0);
            throwMapFormat();
        }
    }
    // Set last: a table cut short keeps 0 rows and 0 columns.
    out.rows = static_cast<std::uint8_t>(rows);
    out.columns = static_cast<std::uint8_t>(columns);
}

AttributeDictionary::AttributeDictionary(os::StreamSource& source, std::uint64_t areaOffset,
                                         std::uint32_t cacheEntries, std::uint32_t cacheBytes)
    : TurnTableDictionary(source, areaOffset), cache_(cacheEntries, cacheBytes), buffer_(4096) {
    // Registered once the cache exists, since the registry may call releaseMemory from then on.
    // The destructor unregisters before the members go.
    handle_ = os::MemoryPressure::instance().add(this, &AttributeDictionary::releaseMemory, 0);
}

AttributeDictionary::~AttributeDictionary() { os::MemoryPressure::instance().remove(handle_); }

std::uint32_t AttributeDictionary::releaseMemory(std::uint32_t bytes) { return cache_.releaseMemory(bytes); }

// Hides the base method and does not override it: a call through a TurnTableDictionary reference
// decodes without the cache.
void AttributeDictionary::turnTable(std::uint32_t code, TurnTable& out) {
    // Held to the end of the call, because a hit points into cache memory that a release could
    // free, and buffer_ is shared by all calls.
    os::CacheWork work(holder());
    if (const SectionBlockCache::Block* hit = cache_.lookup(code)) {
        const std::uint8_t* b = hit->block;
        const std::uint32_t n = static_cast<std::uint32_t>(b[0]) * b[1];
        if (!out.cells.resize(n)) throw std::bad_alloc();
        out.rows = b[0];
        out.columns = b[1];
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* c = b + 2 + 4 * i;
            out.cells[i] = std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 |
                           std::uint32_t{c[3]} << 24;
        }
        return;
    }
    TurnTableDictionary::turnTable(code, out);
    // The cached form: rows, columns, then each cell's four bytes, low first.
    buffer_.seek(0, os::kSeekBegin);
    // The buffer is rewound, not cleared, so bytes of a longer earlier table may remain behind.
    // That is why the insertion below takes its length from tell(): 26 for a 2 x 3 table.
    buffer_.writeByte(out.rows);
    buffer_.writeByte(out.columns);
    for (std::uint32_t cell : out.cells) {
        const std::uint8_t c[4] = {static_cast<std::uint8_t>(cell), static_cast<std::uint8_t>(cell >> 8),
                                   static_cast<std::uint8_t>(cell >> 16),
                                   static_cast<std::uint8_t>(cell >> 24)};
        os::OutputStream::writeAll(buffer_, c, 4);
    }
    cache_.insertCopy(code, buffer_.bytes().data(), static_cast<std::uint32_t>(buffer_.tell()));
}

}  // namespace map
