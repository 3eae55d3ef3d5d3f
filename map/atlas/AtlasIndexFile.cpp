/*
 * Reads an atlas index, which may fill a file or sit behind a container header, and turns its
 * sections into plain records. A caller first has locate find the window; the constructor then
 * lays a view over it and decodes the header, and the section readers take their positions, counts
 * and flags from that header. Positions count from the start of the window and go through one
 * bounds check before bytes are read. Damage ends in a MapFormatException, while an absent section
 * mostly gives an empty result or false. The level class at the end keeps a running minimum and
 * needs no index.
 */
#include "map/atlas/AtlasIndexFile.h"

#include <algorithm>
#include <cstring>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "map/MapExceptions.h"
#include "map/atlas/PackedTableHeader.h"
#include "map/formats/MapFileHeaders.h"

namespace map {
namespace {

// A sub-atlas folder longer than this is damage, not a path.
constexpr std::uint32_t kMaxFolderBytes = 4096;

// The argument is the subject of the message: damaged(u"the trailer") reads "Atlas index: the
// trailer beyond the data". It never returns, so callers go on as if their check had passed.
[[noreturn]] void damaged(const char16_t* what) {
    throw MapFormatException(os::String::format(u"Atlas index: %ls beyond the data", os::String(what)));
}

// Loops because one read may deliver less than was asked. A read of 0 bytes before count is
// reached means the data ended, and throws. With a count of 0 the stream isn't touched.
void readExact(os::InputStream& stream, std::uint8_t* buffer, std::uint64_t count) {
    std::uint64_t got = 0;
    while (got < count) {
        // The stream takes a 32-bit count, so a 64-bit request is cut into pieces of at most 1 GiB
        // before the cast.
        const std::uint64_t ask = std::min<std::uint64_t>(count - got, 1u << 30);
        const std::uint32_t n = stream.read(buffer + got, static_cast<std::uint32_t>(ask));
        if (n == 0) throw os::EOFException();
        got += n;
    }
}

// Low byte first, whatever the byte order of the machine: 10 02 00 00 gives 528. Each byte is
// widened to unsigned before its shift, as a promoted int would overflow its sign bit at b[3] <<
// 24. The caller must hold four bytes.
std::uint32_t u32At(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

std::uint16_t u16At(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }

// Strict reads at a stream's position: a field that is not all there is
// damage, never a value made up from missing bytes.
class Cursor {
public:
    Cursor(os::InputStream& stream, const char16_t* what) : stream_(stream), what_(what) {}

    // Throws unless count bytes remain behind the current position; it moves nothing. Lists call
    // it with their full size before they reserve memory. The subtraction comes after the test at
    // > size, so it can't wrap.
    void require(std::uint64_t count) {
        const std::int64_t at = stream_.tell();
        const std::uint64_t size = stream_.size();
        if (at < 0 || static_cast<std::uint64_t>(at) > size || size - static_cast<std::uint64_t>(at) < count)
            damaged(what_);
    }
    std::uint8_t u8() {
        std::uint8_t b = 0;
        take(&b, 1);
        return b;
    }
    std::uint16_t u16() {
        std::uint8_t b[2];
        take(b, 2);
        return u16At(b);
    }
    std::uint32_t u32() {
        std::uint8_t b[4];
        take(b, 4);
        return u32At(b);
    }
    // Seven bits a byte, low bits first; at most five bytes.
    std::uint32_t varUInt() {
        // Bytes AC 02 give 0x2C + (2 << 7) = 300. A fifth byte lands at shift 28, so only its low
        // four bits fit, and the loop ends there even if its top bit is set.
        std::uint32_t value = 0;
        for (std::uint32_t shift = 0; shift < 35; shift += 7) {
            const std::uint8_t b = u8();
            value |= std::uint32_t{static_cast<std::uint8_t>(b & 0x7F)} << shift;
            if ((b & 0x80) == 0) break;
        }
        return value;
    }

private:
    void take(std::uint8_t* out, std::uint32_t count) {
        // Checked first so that a short field is reported under the name in what_, not as a bare
        // end of stream from readExact.
        require(count);
        readExact(stream_, out, count);
    }

    // The cursor keeps no position of its own. Several cursors on one stream, or other readers
    // between them, simply continue where the last read stopped.
    os::InputStream& stream_;
    // Kept as a pointer and not copied, so the text must outlive the cursor; the callers here pass
    // literals.
    const char16_t* what_;
};

// Index versions whose search-table layout carries the version byte.
bool hasAttributeVersionByte(std::uint16_t version) { return version >= 71 && version <= 78; }

}  // namespace

// Decides whether the index starts at the front or behind a container header. Data of 11 bytes or
// less, or without a valid container header, gives the default window. Nothing is checked about
// the index itself; the constructor does that.
AtlasIndexFile::Window AtlasIndexFile::locate(os::StreamSource& source) {
    std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
    if (!stream) throw os::IOException(u"IO Exception", -1);
    Window w;
    if (stream->size() <= 11) return w;
    MapContainerHeader container;
    if (!container.read(*stream) || !container.isValid(MapContainerHeader::kMaxVersion)) return w;
    w.offset = container.headerSize();
    w.container = true;
    return w;
}

// False means only that fewer than kSize bytes stand behind offset. The magic isn't tested here,
// so a caller must ask hasMagic before it trusts the fields.
bool AtlasIndexFile::readHeader(os::StreamSource& source, std::uint64_t offset, AtlasIndexHeader& out) {
    const std::uint64_t total = source.size();
    if (offset > total || total - offset < AtlasIndexHeader::kSize) return false;
    std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
    if (!stream) throw os::IOException(u"IO Exception", -1);
    stream->seek(static_cast<std::int64_t>(offset), os::kSeekBegin);
    std::uint8_t bytes[AtlasIndexHeader::kSize];
    readExact(*stream, bytes, sizeof bytes);
    out = AtlasIndexHeader::decode(bytes, sizeof bytes);
    return true;
}

AtlasIndexFile::AtlasIndexFile(os::StreamSource& source, Window window) {
    const std::uint64_t total = source.size();
    if (window.offset > total) damaged(u"index start");
    const std::uint64_t rest = total - window.offset;
    // A container that claims more content than its file holds keeps what
    // is there; the counts below are checked against that.
    std::uint64_t length = std::min<std::uint64_t>(window.length, rest);
    // The window stream takes a 32-bit length, so the length is capped before the cast; a plain
    // cast would wrap a longer one to a small number.
    length = std::min<std::uint64_t>(length, 0xFFFFFFFFu);
    if (length < AtlasIndexHeader::kSize) throw MapFormatException(u"Not an atlas index");
    // From here on position 0 is the start of the index, also inside a container. Header positions
    // can be used as they stand, without adding window.offset.
    window_ = std::make_unique<os::FileSourceStream>(&source, window.offset,
                                                     static_cast<std::uint32_t>(length), false);
    size_ = length;
    inContainer_ = window.container;
    if (!readHeader(*window_, 0, header_) || !header_.hasMagic())
        throw MapFormatException(u"Not an atlas index");
}

AtlasIndexFile::~AtlasIndexFile() {
    // The table streams come from the window and must go before it.
    tableAStream_.reset();
    tableBStream_.reset();
}

// The gate for section positions. The caller owns the returned stream, which stands at position. A
// bytesNeeded of 0 checks the start alone and even lets position equal size_, so callers that pass
// 0 must bound their later reads themselves.
std::unique_ptr<os::InputStream> AtlasIndexFile::streamAt(std::uint64_t position, std::uint64_t bytesNeeded) {
    if (position > size_ || size_ - position < bytesNeeded) damaged(u"a section");
    std::unique_ptr<os::InputStream> stream(window_->openStream(0, 0));
    if (!stream) throw os::IOException(u"IO Exception", -1);
    stream->seek(static_cast<std::int64_t>(position), os::kSeekBegin);
    return stream;
}

std::vector<AtlasIndexEntry> AtlasIndexFile::readEntries() {
    std::vector<AtlasIndexEntry> entries;
    const std::uint64_t count = header_.mapCount;
    if (count == 0) return entries;
    const std::uint32_t stride = header_.entryLength;
    if (stride == 0) damaged(u"entries of length 0");
    const std::uint64_t bytes = count * stride;
    // The bounds check comes before the buffer is allocated, so a damaged count can't ask for more
    // memory than the index has bytes.
    auto stream = streamAt(header_.entryTable, bytes);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
    readExact(*stream, raw.data(), bytes);
    entries.reserve(static_cast<std::size_t>(count));
    // Entries are stepped by the stride the header gives but decoded by the size known here. A
    // longer entry has its tail skipped, and a shorter one is decoded from its own bytes without
    // running into the next.
    const std::size_t used = std::min<std::size_t>(stride, AtlasIndexEntry::kSize);
    for (std::uint64_t i = 0; i < count; ++i) {
        entries.push_back(AtlasIndexEntry::decode(raw.data() + i * stride, used));
    }
    return entries;
}

std::vector<AtlasFileRecord> AtlasIndexFile::readFileRecords() {
    std::vector<AtlasFileRecord> records;
    const std::uint64_t count = header_.fileRecordCount;
    if (count == 0) return records;
    const std::uint64_t bytes = count * kAtlasFileRecordSize;
    auto stream = streamAt(header_.fileTable, bytes);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
    readExact(*stream, raw.data(), bytes);
    records.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        records.push_back(decodeFileRecord(raw.data() + i * kAtlasFileRecordSize));
    return records;
}

std::unique_ptr<NameStoreReader> AtlasIndexFile::openNameStore() {
    if (header_.nameAlphabet > size_) damaged(u"the name store");
    auto store = std::make_unique<NameStoreReader>(*window_, header_.nameAlphabet, header_.nameTexts);
    // Without code unit 0 no stored text could end: every read would run
    // to the length cap before it failed.
    const std::vector<std::uint32_t>& values = store->alphabet().values();
    if (!values.empty() && std::find(values.begin(), values.end(), 0u) == values.end())
        damaged(u"a name store alphabet without its terminator");
    return store;
}

os::String AtlasIndexFile::readName(NameStoreReader& store, std::uint32_t offset) {
    os::String name;
    if (!store.readText(offset, name)) damaged(u"a stored name");
    return name;
}

// Out is emptied first, so it holds no earlier folder when the flag or the alphabet position is
// missing. The root text is the one at offset 0 of its own store.
bool AtlasIndexFile::readRootFolder(os::String& out) {
    out = os::String();
    if ((header_.flags & AtlasIndexHeader::kHasRootName) == 0 || header_.rootAlphabet == 0) return false;
    NameStoreReader root(*window_, header_.rootAlphabet, header_.rootTexts);
    return root.readText(0, out);
}

// Loads on first use. Position 0 means the index has no such table, and the reader stays as
// constructed. The stream goes into the caller's member, so it stays alive together with the
// table.
void AtlasIndexFile::loadTable(std::uint32_t position, std::unique_ptr<os::InputStream>& stream,
                               LocalizedNameTableReader& table, bool& loaded) {
    if (loaded) return;
    if (position != 0) {
        stream = streamAt(position, 0);
        table.load(*stream);
    }
    // Set last: if streamAt or load throws, the next call tries again and doesn't hand out a
    // half-loaded table as finished.
    loaded = true;
}

LocalizedNameTableReader& AtlasIndexFile::tableA() {
    loadTable(header_.nameTableA, tableAStream_, tableA_, tableALoaded_);
    return tableA_;
}

LocalizedNameTableReader& AtlasIndexFile::tableB() {
    loadTable(header_.nameTableB, tableBStream_, tableB_, tableBLoaded_);
    return tableB_;
}

LanguageTableReader AtlasIndexFile::readLanguageTable() {
    LanguageTableReader table;
    if (header_.languageTable == 0) return table;
    auto stream = streamAt(header_.languageTable, 0);
    table.read(*stream);
    return table;
}

std::vector<AtlasGraphStampSlot> AtlasIndexFile::readGraphStampTable() {
    std::vector<AtlasGraphStampSlot> slots;
    const std::uint32_t position = header_.graphStampTable;
    if (position == 0) return slots;
    // One leading word, then a position and a length of four bytes each for every map: 3 maps take
    // 4 + 3 * 8 = 28 bytes.
    const std::uint64_t bytes = 4 + std::uint64_t{header_.mapCount} * 8;
    auto stream = streamAt(position, bytes);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
    readExact(*stream, raw.data(), bytes);
    // The table was written at the position its first word holds; when it
    // now stands elsewhere, everything it points at moved with it.
    const std::uint32_t moved = position - u32At(raw.data());
    slots.resize(header_.mapCount);
    for (std::uint32_t m = 0; m < header_.mapCount; ++m) {
        const std::uint8_t* at = raw.data() + 4 + 8 * std::size_t{m};
        AtlasGraphStampSlot& slot = slots[m];
        slot.position = u32At(at);
        slot.length = u32At(at + 4);
        // An all-zero slot marks a map without a stamp. Shifting it would turn that mark into a
        // position that looks real.
        if (slot.position != 0 || slot.length != 0) slot.position += moved;
    }
    return slots;
}

std::uint32_t AtlasIndexFile::readWord(std::uint64_t position) {
    auto stream = streamAt(position, 4);
    std::uint8_t b[4];
    readExact(*stream, b, 4);
    return u32At(b);
}

// Expects a slot from readGraphStampTable, whose position is already shifted. A length below 4
// can't hold the word and gives false with word at 0.
bool AtlasIndexFile::readGraphStampWord(const AtlasGraphStampSlot& slot, std::uint32_t& word) {
    word = 0;
    if (slot.length < 4) return false;
    word = readWord(slot.position);
    return true;
}

std::vector<AtlasOutlineRing> AtlasIndexFile::readOutline(const AtlasIndexEntry& entry) {
    std::vector<AtlasOutlineRing> rings;
    if (entry.outlinePosition == 0 || entry.outlineRingCount == 0) return rings;
    // Bounds the reads to 32 bits a value and keeps the shift 31 - precision from going below 0.
    if (entry.ringWidth > 32 || entry.xWidth > 32 || entry.yWidth > 32 || entry.precision > 31)
        throw MapFormatException(u"Atlas index: outline widths out of range");
    auto stream = streamAt(entry.outlinePosition, 0);
    // Relies on the streamAt call above, which has made sure that outlinePosition isn't past
    // size_; otherwise the difference would wrap to a huge allowance.
    std::uint64_t bitsLeft = (size_ - entry.outlinePosition) * 8;
    // Every ring and every point takes at least one bit of the file, also
    // with widths of 0, so a short index cannot ask for a long walk.
    const std::uint64_t ringBits = std::max<std::uint32_t>(1, entry.ringWidth);
    const std::uint64_t pointBits = std::max<std::uint32_t>(1, std::uint32_t{entry.xWidth} + entry.yWidth);
    if (std::uint64_t{entry.outlineRingCount} * ringBits > bitsLeft) damaged(u"outline rings");
    const std::uint32_t shift = 31u - entry.precision;
    // Adds and shifts unsigned, since signed overflow would be undefined. With precision 30 the
    // shift is 1: base -3 and value 1 give -2, then -4.
    const auto scale = [shift](std::int32_t base, std::uint32_t v) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(base) + v) << shift);
    };
    os::BitReader bits = os::BitReader::BitReaderAt(*stream, entry.outlinePosition, 0);
    rings.reserve(entry.outlineRingCount);
    for (std::uint32_t r = 0; r < entry.outlineRingCount; ++r) {
        if (bitsLeft < ringBits) damaged(u"outline rings");
        const std::uint32_t count = bits.read(entry.ringWidth);
        bitsLeft -= entry.ringWidth;
        // Tested before the points are reserved. Widths of 5 and 6 make 11 bits a point, so a ring
        // of 10 needs 110 bits. This also keeps the subtraction behind the point loop from
        // wrapping.
        if (std::uint64_t{count} * pointBits > bitsLeft) damaged(u"outline points");
        AtlasOutlineRing ring;
        ring.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t x = bits.read(entry.xWidth);
            const std::uint32_t y = bits.read(entry.yWidth);
            ring.push_back({scale(entry.outlineBaseX, x), scale(entry.outlineBaseY, y)});
        }
        bitsLeft -= std::uint64_t{count} * (std::uint32_t{entry.xWidth} + entry.yWidth);
        rings.push_back(std::move(ring));
    }
    return rings;
}

std::vector<AtlasSubAtlasRecord> AtlasIndexFile::readSubAtlasTable() {
    std::vector<AtlasSubAtlasRecord> records;
    if (header_.subAtlasTable == 0) return records;
    auto stream = streamAt(header_.subAtlasTable, 2);
    // Counts down what remains to the end of the index. Each take lowers it, so the size tests
    // below compare against what is truly unread.
    std::uint64_t left = size_ - header_.subAtlasTable;
    const auto take = [&](std::uint8_t* out, std::uint64_t n) {
        if (n > left) damaged(u"the sub-atlas table");
        readExact(*stream, out, n);
        left -= n;
    };
    std::uint8_t b[16];
    take(b, 2);
    const std::uint32_t count = u16At(b);
    // The smallest record: an empty folder and no maps, 25 bytes.
    if (std::uint64_t{count} * 25 > left) damaged(u"the sub-atlas table");
    records.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        AtlasSubAtlasRecord r;
        std::string folder;
        for (;;) {
            take(b, 1);
            if (b[0] == 0) break;
            // Tested before the byte is added: a folder of exactly 4096 bytes passes if its zero
            // follows, and byte 4097 fails.
            if (folder.size() == kMaxFolderBytes) damaged(u"a sub-atlas folder");
            folder.push_back(static_cast<char>(b[0]));
        }
        r.folder = os::fromUtf8(folder.data(), folder.size());
        take(b, 8);
        r.indexOffset = u32At(b);
        r.fileRecordCount = u16At(b + 4);
        const std::uint32_t maps = u16At(b + 6);
        // Covers the map numbers and the four words behind them in one test, before the buffer is
        // made: 5 maps need 5 * 2 + 16 = 26 bytes.
        if (std::uint64_t{maps} * 2 + 16 > left) damaged(u"the sub-atlas table");
        std::vector<std::uint8_t> numbers(std::size_t{maps} * 2);
        if (maps != 0) take(numbers.data(), numbers.size());
        r.mapNumbers.reserve(maps);
        for (std::uint32_t k = 0; k < maps; ++k) r.mapNumbers.push_back(u16At(numbers.data() + 2 * k));
        take(b, 16);
        r.nameSearchData = u32At(b);
        r.nameSearchExtra = u32At(b + 4);
        r.attributeTable = u32At(b + 8);
        r.attributeWord = u32At(b + 12);
        records.push_back(std::move(r));
    }
    return records;
}

// Reads just the count word, for callers that don't need the records walked.
std::int32_t AtlasIndexFile::readSubAtlasCount() {
    if (header_.subAtlasTable == 0) return 0;
    auto stream = streamAt(header_.subAtlasTable, 2);
    return static_cast<std::int16_t>(Cursor(*stream, u"the sub-atlas table").u16());
}

// Skips the packed table at position and leaves the stream right behind it, or behind the version
// byte where the index version has one. Both callers go on reading from there with their own
// cursor, so nothing may move the stream in between.
bool AtlasIndexFile::readSearchTableHead(os::InputStream& stream, std::uint32_t position,
                                         std::uint32_t& recordCount, AtlasAttributeTable& out) {
    out.searchLayout = true;
    PackedTableHeader table(stream, header_.version);
    if (!table.skip(position)) return false;
    recordCount = table.recordCount();
    if (hasAttributeVersionByte(header_.version)) out.version = Cursor(stream, u"the attribute table").u8();
    return true;
}

bool AtlasIndexFile::readAttributeTable(AtlasAttributeTable& out) {
    out = AtlasAttributeTable();
    const std::uint32_t position = header_.attributeTable;
    if (position == 0) return false;
    auto stream = streamAt(position, 0);
    Cursor in(*stream, u"the attribute table");
    // The header picks the layout: with a sub-atlas table the section opens with fixed head words,
    // otherwise with the search table and a key list. Both end in the same record list.
    if (header_.subAtlasTable != 0) {
        for (std::uint32_t& word : out.head) word = in.u32();
        out.dataWord = out.head[2];
    } else {
        std::uint32_t recordCount = 0;
        if (!readSearchTableHead(*stream, position, recordCount, out)) return false;
        // These two fields are present only when the version is below the record count. They must
        // be read past even though their values aren't kept, or every later field would be taken
        // from the wrong place.
        if (out.version < recordCount) {
            in.varUInt();
            in.u32();
        }
        out.dataWord = in.u32();
        const std::uint32_t keys = in.u8();
        in.require(2 * std::uint64_t{keys});
        out.keys.reserve(keys);
        for (std::uint32_t i = 0; i < keys; ++i) out.keys.push_back(in.u16());
        out.hasKeys = true;
    }
    const bool nameReferences = header_.nameTableB != 0;
    const std::uint32_t count = in.u8();
    // A record is two words, or three when the index has name table B: 3 records take 24 or 36
    // bytes. Reading with the wrong size would shift all records after the first.
    in.require(std::uint64_t{count} * (nameReferences ? 12 : 8));
    out.records.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        AtlasAttributeRecord record;
        record.key = in.u32();
        record.value = in.u32();
        if (nameReferences) record.nameReference = in.u32();
        out.records.push_back(record);
    }
    return true;
}

// Reads the search layout at a position the caller gives, not the header's, and stops after the
// keys. True with no keys read is a regular result.
bool AtlasIndexFile::readGroupAttributeKeys(std::uint32_t position, AtlasAttributeTable& out) {
    out = AtlasAttributeTable();
    auto stream = streamAt(position, 0);
    Cursor in(*stream, u"the attribute table");
    std::uint32_t recordCount = 0;
    if (!readSearchTableHead(*stream, position, recordCount, out)) return false;
    // A version byte below the record count is followed by a number; only
    // a number of 1 with a non-zero word behind it leaves a key list.
    if (out.version < recordCount && (in.varUInt() != 1 || in.u32() == 0)) return true;
    // The word readAttributeTable keeps as dataWord; here it is only stepped over to reach the key
    // count.
    in.u32();
    const std::uint32_t keys = in.u8();
    in.require(2 * std::uint64_t{keys});
    out.keys.reserve(keys);
    for (std::uint32_t i = 0; i < keys; ++i) out.keys.push_back(in.u16());
    out.hasKeys = true;
    return true;
}

// Works from the end: the last word is the count, and the keys stand directly before it. With 3
// keys the list starts at size_ - 16. This needs the window to end with the index.
std::vector<std::uint32_t> AtlasIndexFile::readTrailer() {
    // The count and the keys stand behind the header.
    if (inContainer_) throw MapFormatException(u"An index inside an atlas file has no trailer");
    if (size_ < AtlasIndexHeader::kSize + 4) damaged(u"the trailer");
    auto stream = streamAt(size_ - 4, 4);
    std::uint8_t b[4];
    readExact(*stream, b, 4);
    const std::uint64_t count = u32At(b);
    // The header is taken off as well, so the keys can't reach back into it. The size test above
    // keeps this subtraction from wrapping.
    if (count * 4 > size_ - 4 - AtlasIndexHeader::kSize) damaged(u"the trailer");
    std::vector<std::uint32_t> keys;
    if (count == 0) return keys;
    stream = streamAt(size_ - 4 - count * 4, count * 4);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(count * 4));
    readExact(*stream, raw.data(), raw.size());
    keys.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) keys.push_back(u32At(raw.data() + 4 * i));
    return keys;
}

void MinimumMapLevel::addMap(const MapFileHeader& header) {
    // The model map versions 0 to 8 and the index levels they need.
    static constexpr std::uint32_t kModelLevels[9] = {0, 20, 21, 21, 21, 21, 22, 22, 23};
    if (header.isVectorMap()) {
        // Vector maps count with their own version, without a table. A map of neither kind leaves
        // the value as it is, and the order in which maps are added doesn't matter.
        value_ = std::min(value_, header.version());
    } else if (header.is3dModel() && header.version() <= 8) {
        value_ = std::min(value_, kModelLevels[header.version()]);
    }
}

// Takes a level already worked out for a whole sub-atlas and merges it by the same minimum as
// single maps.
void MinimumMapLevel::addSubAtlas(std::uint32_t level) { value_ = std::min(value_, level); }

}  // namespace map
