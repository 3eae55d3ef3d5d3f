/*
 * Searches a bit-packed index of names inside a map file, returning the entries whose names match
 * a typed pattern and the characters that can follow it. Opening reads the header and the head of
 * each table into the layout l_, and later reads use the widths and positions kept there. A
 * pattern of three or more cells goes from characters to trigrams, from those to posting lists and
 * from each posting down the trie, ending in a range of entry records or a set of next characters;
 * shorter patterns scan the trigram table. Bit readers share one lazily opened stream, and
 * gathered postings live in a process-wide cache behind a lock.
 */
#include "search/nameindex/NameSearchIndex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Checksums.h"
#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"
#include "search/nameindex/NameIndexCursor.h"
#include "search/nameindex/NodeTypeSummaryReader.h"

namespace search {

namespace {

// Failed checks on stored counts, widths and positions end here, so the code after such a check
// can use the value without testing it again. Records a query has already appended to its result
// stay there when this is thrown.
[[noreturn]] void damagedSection() { throw os::FormatException(u"Damaged name-search index section"); }

// The widths are stored in 8 bits and could say up to 255, while a table field is read into 32
// bits.
std::uint32_t readWidth(os::BitReader& r, std::uint32_t bits) {
    const std::uint32_t w = r.read(bits);
    if (w > 32) damagedSection();
    return w;
}

// Gives the reader's place as a bit number counted from the start of the file: byte 100 and bit 13
// give 813. Callers subtract the start of a table from it to learn how many bits the table's head
// took, since that differs between versions.
std::uint64_t bitPositionOf(const os::BitReader& r) {
    return std::uint64_t(r.wordOffset + r.basePosition) * 8 + r.bitPosition;
}

char16_t foldChar(char16_t c) { return static_cast<char16_t>(os::Locale::toLower(c)); }

// Entries read by readEntries at a time.
constexpr std::uint32_t kEntrySlice = 4096;

// A field of the entry records: where it starts in a record and its mask.
struct RecordField {
    std::uint32_t offset = 0;
    std::uint32_t mask = 0;

    // Hands out neighbouring bit ranges: from at = 0, widths of 20 and 13 give offsets 0 and 20
    // and leave at = 33. Width 32 has a case of its own because shifting a 32-bit 1 by 32 is
    // undefined. Width 0 gives mask 0, so such a field reads as 0.
    static RecordField next(std::uint32_t& at, std::uint32_t width) {
        const RecordField f{at, width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1};
        at += width;
        return f;
    }
    // The field of the record at bit `record` of bytes, low bits first as
    // the bit reader takes them from little-endian words.  Eight bytes from
    // where it starts must be readable.
    std::uint32_t of(const std::uint8_t* bytes, std::uint64_t record) const {
        // A field at bit 57 is loaded from byte 7 and shifted right by 1. At most 7 skipped bits
        // and 32 field bits are needed, so one 64-bit load covers any width. The copy through
        // memcpy is needed because the address has no alignment.
        const std::uint64_t bit = record + offset;
        std::uint64_t v = 0;
        std::memcpy(&v, bytes + bit / 8, 8);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
        return std::uint32_t(v >> (bit % 8)) & mask;
    }
};

// Each open takes a fresh number from here, which lets find tell postings cached under an earlier
// open from its own even when the header checksums agree. It is atomic so that two opens at the
// same moment cannot get the same number.
std::atomic<std::uint64_t> nextStamp{1};

}  // namespace

NameEntryFilter::~NameEntryFilter() = default;

// --- Node filter -----------------------------------------------------------

NameNodeFilter::NameNodeFilter() = default;

NameNodeFilter::NameNodeFilter(os::StreamSource& source, std::uint64_t summaryPosition,
                               std::vector<std::uint32_t> types, NameEntryFilter* filter)
    : summary_(std::make_unique<NodeTypeSummaryReader>()), types_(std::move(types)), filter_(filter) {
    summary_->open(source, summaryPosition);
}

NameNodeFilter::~NameNodeFilter() = default;

// matchFrom drops a refused node with everything below it, so a 0 has to mean that no entry of the
// whole subtree is wanted.
int NameNodeFilter::accept(std::uint32_t node) {
    // A filter built without a summary cannot rule anything out and lets each node pass; the
    // choice is then left to the entry filter in readEntries.
    if (!summary_) return 1;
    return summary_->nodeHasWanted(node, types_, filter_) ? 1 : 0;
}

// --- Posting cache ---------------------------------------------------------

struct TrigramPostingCache::Entry {
    // The checksum of the section's header. The cache keeps its entries sorted by this key, which
    // the binary search in find depends on.
    std::uint32_t key = 0;
    std::uint64_t stamp = 0;
    int anchorMarking = 0;
    os::SearchPattern pattern;
    // The number of cells in the pattern the postings were gathered for. It stays the same while
    // longer patterns reuse the entry, and a pattern shorter than this makes find gather afresh.
    std::uint32_t createdLength = 0;
    // Kept with the live postings in front and the failed ones behind, which is what allows
    // walkPostings to stop at the first failed one.
    std::vector<TrigramPosting> items;
};

TrigramPostingCache::TrigramPostingCache() = default;
TrigramPostingCache::~TrigramPostingCache() = default;

// One cache serves all index objects of the process. The language guarantees that a local static
// is built once even if several threads arrive together.
TrigramPostingCache& TrigramPostingCache::instance() {
    static TrigramPostingCache cache;
    return cache;
}

void TrigramPostingCache::clearAll() {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.clear();
}

std::size_t TrigramPostingCache::size() {
    std::lock_guard<std::mutex> hold(lock_);
    return entries_.size();
}

// An unknown key gives 0. That cannot be mistaken for a cached length, since find handles patterns
// below three cells before it reaches the cache.
std::uint32_t TrigramPostingCache::createdLength(std::uint32_t key) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& e : entries_) {
        if (e->key == key) return e->createdLength;
    }
    return 0;
}

// --- Query state -----------------------------------------------------------

struct NameSearchIndex::Query {
    const os::SearchPattern* pattern = nullptr;
    // The number of pattern cells. The trie walk counts its depth towards this value and starts at
    // 3, because the trigram has already matched the first three cells.
    std::uint32_t p = 0;
    NameEntryFilter* filter = nullptr;
    std::vector<NameIndexEntry>* result = nullptr;
    const volatile std::uint8_t* cancel = nullptr;
    int anchorMarking = 0;
    // Set by findNextChars: no entries are read, and matches end in collectNextChars. The entry
    // filter then takes effect through the node filter alone.
    bool nextMode = false;
    bool wantNext = false;
    std::unique_ptr<NameNodeFilter> nodeFilter;
    // Per pattern position: the accepted character indices.
    std::vector<std::vector<std::uint32_t>> candidates;
    // The character indices that may follow, as marks: however many
    // postings a crafted section has, the set stays as small as its table.
    std::vector<std::uint8_t> next;
    // Some matching name ends right after the pattern. finishNextChars reports this as the
    // character 0.
    bool nameEnds = false;
    // emitSubtree's children, kept from node to node.
    std::vector<NameNode> children;

    // A null pointer means the query cannot be cancelled. The byte is volatile so that each poll
    // reads it again and sees a change made meanwhile.
    bool cancelled() const { return cancel && *cancel; }
    // Notes one possible continuation: a negative index for a name that ends here, otherwise an
    // index into the character table. The marks have one place per table character, so with 60
    // characters an index of 60 is already damage.
    void record(std::int32_t charIndex) {
        if (!wantNext) return;
        if (charIndex < 0) {
            nameEnds = true;
        } else if (std::uint32_t(charIndex) < next.size()) {
            next[std::uint32_t(charIndex)] = 1;
        } else {
            damagedSection();
        }
    }
};

// Bounds the work of one long-pattern query.  In a sound trie every posting
// of a trigram ends at a node of its own, so a walk reads each node and
// entry a few times at most; a crafted section whose postings and children
// all point at the same subtree would make the work (and the results) the
// product of its tables' sizes.  The bound is far above what a sound
// section needs and still linear in the file.
class NameSearchIndex::WorkMeter {
public:
    // With room for 10000 nodes, 5000 entries and 2 trigrams the allowance is 16 * 16024 * 2 =
    // 512768 units. The added 1024 keeps very small sections from running out, and counting at
    // least one trigram keeps the product above zero.
    WorkMeter(NameSearchIndex& index, std::size_t trigrams) : index_(index) {
        const std::uint64_t tables = std::uint64_t(index.l_.nodeLimit) + index.l_.entryCount + 1024;
        // The allowance lives in the index and not in the query, so one index object cannot run
        // two metered queries at the same time.
        index_.workLeft_ = 16 * tables * std::max<std::uint64_t>(trigrams, 1);
        index_.metered_ = true;
    }
    // Runs on the exception path too. If metering stayed on, later reads outside a query would be
    // charged to an allowance that is already used up.
    ~WorkMeter() { index_.metered_ = false; }
    WorkMeter(const WorkMeter&) = delete;
    WorkMeter& operator=(const WorkMeter&) = delete;

private:
    NameSearchIndex& index_;
};

// readNodeRaw charges one unit for a node and readEntries one for each record. Outside the
// lifetime of a WorkMeter nothing is charged, as in the scan for short patterns.
void NameSearchIndex::spend(std::uint64_t units) {
    if (!metered_) return;
    // Comparing before subtracting keeps the unsigned remainder from wrapping round to a huge
    // allowance.
    if (units > workLeft_) damagedSection();
    workLeft_ -= units;
}

// --- Opening ---------------------------------------------------------------

NameSearchIndex::NameSearchIndex() = default;

NameSearchIndex::~NameSearchIndex() { clear(); }

// The stream goes before the source that opened it. Resetting the layout matters for the next open
// as well, since readHeader stores a version only when it finds the magic number and otherwise
// goes on with the reset value.
void NameSearchIndex::clear() {
    stream_.reset();
    source_.reset();
    l_ = Layout{};
}

// Opens the stream on first use and hands out the same one afterwards. Whoever reads through it
// moves the position for all others, so the direct users in this class seek before they read.
os::InputStream& NameSearchIndex::stream() {
    if (!source_) throw os::IOException(u"Name-search index section not open");
    if (!stream_) {
        stream_.reset(source_->openStream(0, 0));
        if (!stream_) throw os::IOException(u"Name-search index section not readable");
    }
    return *stream_;
}

// The next access opens a new stream. A bit reader made before this call must not be used after
// it.
void NameSearchIndex::releaseStreams() { stream_.reset(); }

// Throws unless the whole bit range lies inside the file. Byte 100, bit offset 12 and 40 bits end
// at bit 852, so the file needs at least 107 bytes. Each part is compared with the file size
// first, which keeps the sum small.
void NameSearchIndex::requireBits(std::uint64_t bytePosition, std::uint64_t bitOffset,
                                  std::uint64_t bits) const {
    // Positions are far below 2^61 bytes once they passed the file size, so
    // these sums cannot wrap.
    if (bytePosition > l_.fileSize || bitOffset > l_.fileSize * 8 || bits > l_.fileSize * 8) damagedSection();
    if (bytePosition * 8 + bitOffset + bits > l_.fileSize * 8) damagedSection();
}

// Turns a byte position and a bit offset into a reader: byte 100 with offset 12 starts at byte
// 101, bit 4. Just the starting point is checked here; that the bits to be read exist is for the
// caller to make sure with requireBits.
os::BitReader NameSearchIndex::readerAt(std::uint64_t bytePosition, std::uint64_t bitOffset) {
    requireBits(bytePosition, bitOffset, 0);
    const std::uint64_t bit = bytePosition * 8 + bitOffset;
    // The bit reader takes a 32-bit byte position, so a start beyond 4 GiB would be cut off and
    // read from a wrong place.
    if (bit / 8 > std::numeric_limits<std::uint32_t>::max()) damagedSection();
    return os::BitReader::BitReaderAt(stream(), std::uint32_t(bit / 8), std::uint32_t(bit % 8));
}

// Works on a clone of the source that this object keeps. The extra number has to be in the layout
// before the table heads are read, because from version 4 it decides the width of a record field.
// If anything throws, the index is left closed and later reads report that.
void NameSearchIndex::open(os::StreamSource& source, std::uint64_t sectionPosition,
                           std::uint32_t extraNumber) {
    clear();
    source_.reset(source.clone());
    try {
        l_.fileSize = source_->size();
        l_.position = sectionPosition;
        l_.extraNumber = extraNumber;
        l_.stamp = nextStamp.fetch_add(1);
        readHeader();
        readTableHeaders();
        // No stream stays open between opening the section and its first query.
        releaseStreams();
    } catch (...) {
        clear();
        throw;
    }
}

void NameSearchIndex::readHeader() {
    const std::uint64_t P = l_.position;
    // Written as a subtraction after the first test, because P + 4 could wrap for a huge position.
    if (P > l_.fileSize || l_.fileSize - P < 4) damagedSection();
    os::InputStream& s = stream();
    s.seek(std::int64_t(P), os::kSeekBegin);
    std::uint64_t bitsStart = P;
    // A section without the magic number has no version word: the word just read is already the
    // first offset, so the bit reader starts again at P.
    if (s.readUInt32() == kMagic) {
        if (l_.fileSize - P < 8) damagedSection();
        l_.version = s.readUInt32();
        bitsStart = P + 8;
    }
    os::BitReader r = readerAt(bitsStart, 0);
    std::uint64_t offsets[8] = {};
    std::uint32_t stored = 7;
    // The header grew with the versions: seven 32-bit offsets, then eight, then a flags byte and a
    // 5-bit width followed by eight offsets of that width. With a width of 20 the last form takes
    // 8 + 5 + 160 = 173 bits.
    if (l_.version == 0) {
        for (std::uint32_t i = 0; i < 7; ++i) offsets[i] = r.read(32);
        l_.flags = 1;
    } else if (l_.version == 1) {
        for (std::uint32_t i = 0; i < 8; ++i) offsets[i] = r.read(32);
        l_.flags = 1;
        stored = 8;
    } else {
        l_.flags = r.read(8);
        const std::uint32_t w = r.read(5);
        for (std::uint32_t i = 0; i < 8; ++i) offsets[i] = r.read(w);
        stored = 8;
    }
    const std::uint64_t afterHeader = bitPositionOf(r);
    // Offsets count backwards from the header: with P = 5000, a stored 1200 means byte 3800. A
    // larger value than P would wrap, hence the check. The loop stops at the stored count so that
    // the missing eighth offset of version 0 stays 0.
    for (std::uint32_t i = 0; i < stored; ++i) {
        if (offsets[i] > P) damagedSection();
        offsets[i] = P - offsets[i];
    }
    l_.trigramTable = offsets[0];
    l_.nodeTable = offsets[1];
    l_.postingTable = offsets[2];
    l_.charTable = offsets[3];
    l_.entryTable = offsets[4];
    l_.anchorTable = offsets[5];
    // The seventh slot changes its meaning: it is the distance table up to version 1 and the run
    // table from version 2.
    if (l_.version == 0) {
        l_.distanceTable = offsets[6];
    } else if (l_.version == 1) {
        // Version 1 still stores the child-distance offset; nothing reads it.
        l_.distanceTable = offsets[6];
        l_.runTable = offsets[7];
    } else {
        l_.runTable = offsets[6];
        l_.postingStart = offsets[7];
    }
    l_.headerEnd = std::min<std::uint64_t>((afterHeader + 7) / 8, l_.fileSize);

    // The key of the posting cache: the header up to the end of the aligned
    // word that holds its last bit.
    const std::uint64_t crcEnd = std::min<std::uint64_t>((afterHeader / 32) * 4 + 4, l_.fileSize);
    // For P = 5000 and a 173-bit header after the 8 bytes of magic and version, the header ends at
    // bit 40237. That gives headerEnd 5030 and a checksum over bytes 5000 to 5031. Words are
    // counted from the start of the file, and a header ending exactly on a word boundary takes one
    // more word along.
    std::uint8_t bytes[64];
    const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(crcEnd - P, sizeof(bytes)));
    // The bit reader has moved the shared stream, so it has to go back to the header first.
    s.seek(std::int64_t(P), os::kSeekBegin);
    const std::uint32_t got = s.read(bytes, n);
    l_.crc = os::crc32(bytes, got);
}

// The order of the blocks matters: the trigram count sizes the posting directory, the node block
// supplies the width of the version 0 distances, and the flags decide the width of an entry
// record. Each table is checked against the file as soon as its count and widths are known, before
// memory is taken for it.
void NameSearchIndex::readTableHeaders() {
    const std::uint32_t v = l_.version;
    if (v >= 2) {
        l_.hasPosition = (l_.flags & 1) != 0;
        l_.hasBox = (l_.flags & 2) != 0;
        l_.hasFlag = (l_.flags & 8) != 0;
    } else {
        l_.hasPosition = true;
    }
    // The extra field of a record has 10 bits or none in versions 2 and 3, depending on a flag.
    // From version 4 its width follows from the number given to open, so a wrong number there
    // shifts the layout of all records.
    if (v == 2 || v == 3) {
        l_.extraWidth = (l_.flags & 4) ? 10 : 0;
    } else if (v >= 4) {
        l_.extraWidth = os::bitLength(l_.extraNumber);
    }

    {  // Trigrams.
        os::BitReader r = readerAt(l_.trigramTable, 0);
        l_.trigramCount = r.read(v >= 7 ? 32 : 16);
        l_.trigramWidth = readWidth(r, 8);
        l_.trigramBits = bitPositionOf(r) - l_.trigramTable * 8;
        // The record size counts as at least 1 bit. With a width of 0 the product would be 0, and
        // a count of billions would pass for a tiny file.
        requireBits(l_.trigramTable, l_.trigramBits,
                    std::uint64_t(l_.trigramCount) * std::max<std::uint32_t>(3 * l_.trigramWidth, 1));
    }
    // A section without trigrams gets no character table. Each pattern character then counts as
    // unknown, so patterns of three or more cells find nothing.
    if (l_.trigramCount > 0) {
        os::BitReader r = readerAt(l_.charTable, 0);
        const std::uint32_t count = r.read(16);
        requireBits(l_.charTable, 16, std::uint64_t(count) * 16);
        l_.chars.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) l_.chars[i] = char16_t(r.read(16));
    }
    {  // Posting directory.
        os::BitReader r = readerAt(l_.postingTable, 0);
        l_.postingNodeWidth = readWidth(r, 8);
        l_.postingCountWidth = readWidth(r, 8);
        l_.postingOffsetWidth = readWidth(r, 8);
        l_.directoryBits = bitPositionOf(r) - l_.postingTable * 8;
        requireBits(l_.postingTable, l_.directoryBits,
                    std::uint64_t(l_.trigramCount) * l_.postingOffsetWidth);
    }
    {  // Nodes.
        os::BitReader r = readerAt(l_.nodeTable, 0);
        l_.charWidth = readWidth(r, 8);
        l_.firstWidth = readWidth(r, 8);
        l_.countWidth = readWidth(r, 8);
        l_.distanceWidth = readWidth(r, 8);
        l_.childWidth = readWidth(r, 8);
        // The extra 1 is the last-sibling bit. It also keeps the node width above zero, which the
        // division below needs. Widths 7, 16, 8 and 14 make a node of 46 bits.
        l_.nodeWidth = l_.charWidth + l_.firstWidth + l_.countWidth + l_.childWidth + 1;
        l_.nodeBits = bitPositionOf(r) - l_.nodeTable * 8;
        requireBits(l_.nodeTable, l_.nodeBits, 0);
        // The file does not state a node count. The limit is what fits between the first node and
        // the end of the file, for example 460000 bits / 46 = 10000. It is an upper bound that
        // keeps reads inside the file and not the true number of nodes.
        const std::uint64_t room = l_.fileSize * 8 - (l_.nodeTable * 8 + l_.nodeBits);
        l_.nodeLimit = std::uint32_t(std::min<std::uint64_t>(room / l_.nodeWidth, 0xFFFFFFFFu));
    }
    if (v >= 1) {
        os::BitReader r = readerAt(l_.runTable, 0);
        l_.runCount = r.read(32);
        l_.runOffsetWidth = r.read(5);
        l_.runBits = bitPositionOf(r) - l_.runTable * 8;
        requireBits(l_.runTable, l_.runBits,
                    std::uint64_t(l_.runCount) * std::max<std::uint32_t>(l_.runOffsetWidth, 1));
    } else {
        os::BitReader r = readerAt(l_.distanceTable, 0);
        l_.distanceCount = r.read(16);
        l_.distanceBits = bitPositionOf(r) - l_.distanceTable * 8;
        requireBits(l_.distanceTable, l_.distanceBits, std::uint64_t(l_.distanceCount) * l_.distanceWidth);
    }
    {  // Entries.
        os::BitReader r = readerAt(l_.entryTable, 0);
        l_.entryCount = r.read(32);
        l_.idWidth = r.read(5);
        l_.xWidth = r.read(5);
        l_.yWidth = r.read(5);
        // Five bits hold at most 31, so a stored 0 stands for full 32-bit coordinates.
        if (l_.xWidth == 0) l_.xWidth = 32;
        if (l_.yWidth == 0) l_.yWidth = 32;
        const std::uint32_t g = r.read(5);
        const std::uint32_t e = r.read(5);
        // A group and a code together must fit in 32 bits, because the number of types below is
        // stored in a field of that combined width.
        if (g + e > 32) damagedSection();
        const std::uint32_t typeCount = r.read(g + e);
        requireBits(0, bitPositionOf(r), std::uint64_t(typeCount) * std::max<std::uint32_t>(g + e, 1));
        l_.types.resize(typeCount);
        for (std::uint32_t i = 0; i < typeCount; ++i) {
            const std::uint32_t group = r.read(g);
            const std::uint32_t code = r.read(e);
            // Group and code share one word: group 5 with code 3 becomes 0x05000003. Both entry
            // readers split it again with the same shift and mask.
            l_.types[i] = (group << 24) + code;
        }
        std::uint32_t classCount = 0;
        if (v >= 3) {
            classCount = r.read(8);
            l_.classes.resize(classCount);
            for (std::uint32_t i = 0; i < classCount; ++i) l_.classes[i] = std::uint16_t(r.read(16));
        }
        l_.typeIndexWidth = os::bitLength(typeCount);
        l_.classIndexWidth = os::bitLength(classCount);
        // This sum must cover exactly the fields that readEntryFields and readEntries take, since
        // it is the distance from one record to the next. An id of 20 bits, two coordinates of 16,
        // a flag bit and a type index of 6 make 59.
        std::uint32_t width = l_.typeIndexWidth + l_.extraWidth + l_.classIndexWidth + l_.idWidth;
        if (l_.hasPosition) width += l_.xWidth + l_.yWidth + (l_.hasFlag ? 1 : 0);
        if (l_.hasBox) width += 2 * (l_.xWidth + l_.yWidth);
        // The format holds the width in one byte.
        if (width > 255) damagedSection();
        l_.entryWidth = width;
        const std::uint64_t recordBits = std::uint64_t(l_.entryCount) * width;
        // From version 6 the records lie in front of the table's head and are padded to whole
        // bytes. 1001 records of 59 bits take 59059 bits or 7383 bytes, so the first one starts
        // 7383 bytes before the head.
        if (v >= 6) {
            const std::uint64_t bytes = (recordBits + 7) / 8;
            if (bytes > l_.entryTable) damagedSection();
            l_.entryRecords = l_.entryTable - bytes;
            l_.entryRecordBits = 0;
        } else {
            // Up to version 5 the records follow the type and class lists directly and can begin
            // in the middle of a byte, so the bit offset is kept separately.
            l_.entryRecords = l_.entryTable;
            l_.entryRecordBits = bitPositionOf(r) - l_.entryTable * 8;
        }
        // Entries of width 0 still count against the file, so that a huge
        // count cannot make a query hand out billions of records.
        requireBits(l_.entryRecords, l_.entryRecordBits,
                    std::uint64_t(l_.entryCount) * std::max<std::uint32_t>(width, 1));
    }
    {  // Anchors.
        os::BitReader r = readerAt(l_.anchorTable, 0);
        l_.anchorCount = r.read(16);
        l_.anchorTrigramWidth = r.read(5);
        l_.anchorNodeWidth = r.read(5);
        l_.anchorBits = bitPositionOf(r) - l_.anchorTable * 8;
        requireBits(l_.anchorTable, l_.anchorBits,
                    std::uint64_t(l_.anchorCount) * (l_.anchorTrigramWidth + l_.anchorNodeWidth));
    }
}

// --- Table access ----------------------------------------------------------

void NameSearchIndex::readNodeRaw(std::uint32_t n, NameNode& node) {
    if (n >= l_.nodeLimit) damagedSection();
    spend(1);
    // Node n sits at a fixed distance from the start of the table: with 46-bit nodes, node 3
    // begins 138 bits after the first.
    os::BitReader r = readerAt(l_.nodeTable, l_.nodeBits + std::uint64_t(n) * l_.nodeWidth);
    node.charIndex = r.read(l_.charWidth);
    node.firstEntry = r.read(l_.firstWidth);
    node.entryCount = r.read(l_.countWidth);
    node.childOffset = r.read(l_.childWidth);
    node.lastSibling = r.read(1) != 0;
    node.run = -1;
    // From version 1 an entry count of 0 marks a node that continues in a run, and its first-entry
    // field then holds the number of the run. This raw form leaves the entry range unresolved;
    // readNode fills it in.
    if (l_.version >= 1 && node.entryCount == 0) {
        if (node.firstEntry >= l_.runCount) damagedSection();
        node.run = std::int32_t(node.firstEntry);
    }
}

// After this call firstEntry and entryCount hold the real range for nodes with a run too, at the
// cost of a second lookup. node.run stays set, so the caller can still see that a run follows.
void NameSearchIndex::readNode(std::uint32_t n, NameNode& node) {
    readNodeRaw(n, node);
    if (node.run >= 0) {
        NameRun run;
        readRun(std::uint32_t(node.run), run);
        node.firstEntry = run.firstEntry;
        node.entryCount = run.entryCount;
    }
}

void NameSearchIndex::readRun(std::uint32_t runIndex, NameRun& run) {
    if (runIndex >= l_.runCount) damagedSection();
    os::BitReader d = readerAt(l_.runTable, l_.runBits + std::uint64_t(runIndex) * l_.runOffsetWidth);
    // The run directory stores how far back from itself each run lies, much as the header does for
    // the tables.
    const std::uint32_t back = d.read(l_.runOffsetWidth);
    if (back > l_.runTable) damagedSection();
    run.bytePosition = l_.runTable - back;
    // The head of the run is checked first, because the number of characters that follow it is
    // part of that head.
    requireBits(run.bytePosition, 0, l_.firstWidth + l_.countWidth + 4);
    os::BitReader r = readerAt(run.bytePosition, 0);
    run.firstEntry = r.read(l_.firstWidth);
    run.entryCount = r.read(l_.countWidth);
    // Four bits limit a run to 15 characters, which bounds the writes into run.chars below.
    run.length = r.read(4);
    requireBits(run.bytePosition, l_.firstWidth + l_.countWidth + 4,
                std::uint64_t(run.length) * l_.charWidth);
    for (std::uint32_t i = 0; i < run.length; ++i) run.chars[i] = std::uint16_t(r.read(l_.charWidth));
}

std::uint32_t NameSearchIndex::childDistance(std::uint32_t d) {
    if (d >= l_.distanceCount) damagedSection();
    return readerAt(l_.distanceTable, l_.distanceBits + std::uint64_t(d) * l_.distanceWidth)
        .read(l_.distanceWidth);
}

// Gives the number of the first child, or -1 for a leaf. The rest of the siblings follow it in the
// table. With node 100 and a stored 7 the child is 107 in versions 1 to 4 and 93 from version 5,
// where children come before their parents.
std::int64_t NameSearchIndex::firstChild(const NameNode& node, std::uint32_t n) {
    std::uint64_t child;
    if (node.childOffset == 0) return -1;
    if (l_.version == 0) {
        // Version 0 keeps the distances in a table of their own; the node
        // holds an index into it.  Both the queries and the cursors read
        // it so.
        const std::uint32_t distance = childDistance(node.childOffset);
        if (distance == 0) return -1;
        child = std::uint64_t(n) + distance;
    } else if (l_.version <= 4) {
        child = std::uint64_t(n) + node.childOffset;
    } else {
        // An offset larger than the node's own number would wrap below zero.
        if (node.childOffset > n) damagedSection();
        child = n - node.childOffset;
    }
    if (child >= l_.nodeLimit) damagedSection();
    return std::int64_t(child);
}

// Looks through the children of a node for a character index. With a runIndex a node that holds a
// run is reported through it and not searched. With null the run is ignored and the children are
// searched directly, which matchFrom does once it has consumed the run itself.
std::int32_t NameSearchIndex::findChild(std::uint32_t n, std::uint32_t ci, std::int32_t* runIndex) {
    NameNode node;
    readNodeRaw(n, node);
    if (runIndex) {
        *runIndex = -1;
        if (node.run >= 0) {
            *runIndex = node.run;
            return -1;
        }
    }
    const std::int64_t first = firstChild(node, n);
    if (first < 0) return -1;
    // Each step reads the next record, so the scan ends at the last sibling
    // or at the end of the node table.
    for (std::uint32_t k = std::uint32_t(first);; ++k) {
        NameNode child;
        readNodeRaw(k, child);
        // A node number that does not fit the signed result is reported as not found.
        if (child.charIndex == ci) return k > 0x7FFFFFFFu ? -1 : std::int32_t(k);
        if (child.lastSibling) return -1;
        // Stops a list in which no record carries the last-sibling bit, and also the wrap of k
        // back to 0.
        if (k + 1 == 0 || k + 1 - first >= siblingLimit()) damagedSection();
    }
}

char16_t NameSearchIndex::charAt(std::uint32_t charIndex) const {
    if (charIndex >= l_.chars.size()) damagedSection();
    return l_.chars[charIndex];
}

char16_t NameSearchIndex::nodeChar(std::uint32_t n) {
    NameNode node;
    readNodeRaw(n, node);
    return charAt(node.charIndex);
}

// Compares two nodes by their entry ranges. -1 means a lies within b, 1 that b lies within a, 2
// that b comes after a and -2 that it comes before. For instance [10, 20) against [5, 30) gives
// -1, and [10, 20) against [20, 25) gives 2. The same node or a partial overlap gives 0.
int NameSearchIndex::compareNodes(std::uint32_t a, std::uint32_t b) {
    if (a == b) return 0;
    NameNode na, nb;
    readNode(a, na);
    readNode(b, nb);
    const std::uint64_t ra = na.firstEntry, ea = ra + na.entryCount;
    const std::uint64_t rb = nb.firstEntry, eb = rb + nb.entryCount;
    if (ra == rb && ea == eb) {
        // A chain of nodes over one range: the ancestor is the one that comes
        // later in the table from version 5 (children before parents).
        const bool bIsAncestor = l_.version >= 5 ? b > a : b < a;
        return bIsAncestor ? -1 : 1;
    }
    if (rb <= ra && ea <= eb) return -1;
    if (ra <= rb && eb <= ea) return 1;
    if (rb >= ea) return 2;
    if (eb <= ra) return -2;
    return 0;
}

// The reads follow the order of the fields in the file, so none may be moved or left out.
// readEntries repeats the same order in its field table, and a change to one has to be made in the
// other.
void NameSearchIndex::readEntryFields(os::BitReader& r, NameIndexEntry& e) {
    e.id = r.read(l_.idWidth);
    if (l_.hasPosition) {
        // Short coordinates are not sign-extended: 16 set bits give 65535 and not -1.
        e.x = std::int32_t(r.read(l_.xWidth));
        e.y = std::int32_t(r.read(l_.yWidth));
        e.flag = l_.hasFlag ? r.read(1) : 1;
    } else {
        e.x = e.y = 0;
        e.flag = 1;
    }
    if (l_.hasBox) {
        e.x0 = std::int32_t(r.read(l_.xWidth));
        e.y0 = std::int32_t(r.read(l_.yWidth));
        e.x1 = std::int32_t(r.read(l_.xWidth));
        e.y1 = std::int32_t(r.read(l_.yWidth));
    } else {
        e.x0 = e.y0 = e.x1 = e.y1 = 0;
    }
    const std::uint32_t typeIndex = r.read(l_.typeIndexWidth);
    std::uint32_t type = 0;
    if (!l_.types.empty()) {
        if (typeIndex >= l_.types.size()) damagedSection();
        type = l_.types[typeIndex];
    }
    e.code = type & 0xFFFFFFu;
    e.group = type >> 24;
    const std::uint32_t classIndex = r.read(l_.classIndexWidth);
    // Sections without classes are told apart by the class value 0xFFFF.
    if (l_.classes.empty()) {
        e.cls = 0xFFFF;
    } else {
        if (classIndex >= l_.classes.size()) damagedSection();
        e.cls = l_.classes[classIndex];
    }
    e.extra = l_.extraWidth ? std::uint16_t(r.read(l_.extraWidth)) : l_.defaultExtra;
}

// Reads a single record without charging the work meter. entry.index is left as it was;
// readEntries is where records get their numbers.
void NameSearchIndex::readEntry(std::uint32_t index, NameIndexEntry& entry) {
    if (index >= l_.entryCount) damagedSection();
    os::BitReader r = readerAt(l_.entryRecords, l_.entryRecordBits + std::uint64_t(index) * l_.entryWidth);
    readEntryFields(r, entry);
}

// Appends the accepted records of a contiguous range and returns how many there were. The callers
// use a count of zero to decide that a branch of the trie gave nothing. It decodes from a byte
// buffer and makes no bit reader for each record.
std::uint32_t NameSearchIndex::readEntries(std::uint32_t first, std::uint32_t count, NameEntryFilter* filter,
                                           std::vector<NameIndexEntry>& out) {
    // The second test subtracts because first + count could wrap. With 5000 entries, first = 4990
    // allows a count of up to 10.
    if (first > l_.entryCount || count > l_.entryCount - first) damagedSection();
    if (count == 0) return 0;
    spend(count);
    // The fields in the order readEntryFields takes them.
    struct Fields {
        RecordField id, x, y, flag, x0, y0, x1, y1, type, cls, extra;
    } f;
    std::uint32_t at = 0;
    f.id = RecordField::next(at, l_.idWidth);
    if (l_.hasPosition) {
        f.x = RecordField::next(at, l_.xWidth);
        f.y = RecordField::next(at, l_.yWidth);
        if (l_.hasFlag) f.flag = RecordField::next(at, 1);
    }
    if (l_.hasBox) {
        f.x0 = RecordField::next(at, l_.xWidth);
        f.y0 = RecordField::next(at, l_.yWidth);
        f.x1 = RecordField::next(at, l_.xWidth);
        f.y1 = RecordField::next(at, l_.yWidth);
    }
    f.type = RecordField::next(at, l_.typeIndexWidth);
    f.cls = RecordField::next(at, l_.classIndexWidth);
    f.extra = RecordField::next(at, l_.extraWidth);

    std::uint32_t taken = 0;
    for (std::uint32_t done = 0; done < count;) {
        // Slices bound the buffer: 4096 records of at most 255 bits take about 128 KiB, however
        // long the range is.
        const std::uint32_t slice = std::min(count - done, kEntrySlice);
        // With 59-bit records starting on a byte, record 10 begins at bit 590, which is bit 6 of
        // byte 73. The buffer starts at that byte, so the remaining 6 bits are added to each
        // record's place below.
        const std::uint64_t startBit = l_.entryRecordBits + std::uint64_t(first + done) * l_.entryWidth;
        const std::uint64_t bits = std::uint64_t(slice) * l_.entryWidth;
        requireBits(l_.entryRecords, startBit, bits);
        const std::uint64_t firstByte = l_.entryRecords + startBit / 8;
        const std::uint64_t length = (startBit % 8 + bits + 7) / 8;
        // Eight bytes of slack, cleared (the file fills the rest): a field
        // is taken from the eight bytes where it starts.
        if (entryBytes_.size() < length + 8) entryBytes_.resize(std::size_t(length) + 8);
        std::memset(entryBytes_.data() + length, 0, 8);
        os::InputStream& in = stream();
        in.seek(std::int64_t(firstByte), os::kSeekBegin);
        // A stream may return fewer bytes than asked for, so reading goes on until the slice is
        // complete. Zero bytes mean that the file ended early.
        for (std::uint64_t got = 0; got < length;) {
            const std::uint32_t n = in.read(entryBytes_.data() + got, std::uint32_t(length - got));
            if (n == 0) damagedSection();
            got += n;
        }
        // Each record is decoded where it ends up (building it aside and
        // copying it over costs more than the decoding), from locals: the
        // records written through e could otherwise alias every member read
        // in the loop.
        const std::uint8_t* bytes = entryBytes_.data();
        const std::uint32_t* types = l_.types.data();
        const std::size_t typeCount = l_.types.size();
        const std::uint16_t* classes = l_.classes.data();
        const std::size_t classCount = l_.classes.size();
        const bool position = l_.hasPosition, flagBit = l_.hasFlag, box = l_.hasBox;
        const bool extraBits = l_.extraWidth != 0;
        const std::uint16_t defaultExtra = l_.defaultExtra;
        const std::uint64_t width = l_.entryWidth;
        // During an anchored walk the shift is minus the number of entries, so entry 12 of 5000 is
        // numbered -4988. At other times the number is the record's place in the table.
        const std::int64_t index = std::int64_t(first) + done + l_.entryShift;
        for (std::uint32_t i = 0; i < slice; ++i) {
            const std::uint64_t record = startBit % 8 + std::uint64_t(i) * width;
            NameIndexEntry& e = out.emplace_back();
            e.id = f.id.of(bytes, record);
            // Fields that the section does not store keep the values a new NameIndexEntry starts
            // with.
            if (position) {
                e.x = std::int32_t(f.x.of(bytes, record));
                e.y = std::int32_t(f.y.of(bytes, record));
                e.flag = flagBit ? f.flag.of(bytes, record) : 1;
            }
            if (box) {
                e.x0 = std::int32_t(f.x0.of(bytes, record));
                e.y0 = std::int32_t(f.y0.of(bytes, record));
                e.x1 = std::int32_t(f.x1.of(bytes, record));
                e.y1 = std::int32_t(f.y1.of(bytes, record));
            }
            if (typeCount != 0) {
                const std::uint32_t typeIndex = f.type.of(bytes, record);
                if (typeIndex >= typeCount) damagedSection();
                const std::uint32_t type = types[typeIndex];
                e.code = type & 0xFFFFFFu;
                e.group = type >> 24;
            }
            if (classCount != 0) {
                const std::uint32_t classIndex = f.cls.of(bytes, record);
                if (classIndex >= classCount) damagedSection();
                e.cls = classes[classIndex];
            }
            e.extra = extraBits ? std::uint16_t(f.extra.of(bytes, record)) : defaultExtra;
            // The filter sees the decoded record before its index is set, so it cannot decide by
            // that number. A refused record is taken off the end again.
            if (filter && !filter->acceptEntry(e)) {
                out.pop_back();
                continue;
            }
            e.index = std::int32_t(index + i);
            ++taken;
        }
        done += slice;
    }
    return taken;
}

void NameSearchIndex::readTrigram(std::uint32_t index, NameTrigram& trigram) {
    if (index >= l_.trigramCount) damagedSection();
    const std::uint32_t t = l_.trigramWidth;
    // With 7-bit character indices a trigram takes 21 bits, so trigram 5 starts 105 bits after the
    // first one.
    os::BitReader r = readerAt(l_.trigramTable, l_.trigramBits + std::uint64_t(index) * 3 * t);
    trigram.c[0] = r.read(t);
    trigram.c[1] = r.read(t);
    trigram.c[2] = r.read(t);
}

// Runs through the table with one reader. That works because charAt looks in memory and does not
// touch the stream the reader is using.
void NameSearchIndex::readTrigrams(std::vector<TrigramRecord>& out) {
    if (l_.trigramCount == 0) return;
    const std::uint32_t t = l_.trigramWidth;
    os::BitReader r = readerAt(l_.trigramTable, l_.trigramBits);
    out.reserve(out.size() + l_.trigramCount);
    for (std::uint32_t i = 0; i < l_.trigramCount; ++i) {
        TrigramRecord record;
        record.c1 = charAt(r.read(t));
        record.c2 = charAt(r.read(t));
        record.c3 = charAt(r.read(t));
        out.push_back(record);
    }
}

void NameSearchIndex::readAnchor(std::uint32_t index, NameAnchor& anchor) {
    if (index >= l_.anchorCount) damagedSection();
    const std::uint32_t w = l_.anchorTrigramWidth + l_.anchorNodeWidth;
    os::BitReader r = readerAt(l_.anchorTable, l_.anchorBits + std::uint64_t(index) * w);
    anchor.trigram = r.read(l_.anchorTrigramWidth);
    anchor.node = r.read(l_.anchorNodeWidth);
}

void NameSearchIndex::readAnchors(std::vector<NameAnchor>& out) {
    if (l_.anchorCount == 0) return;
    os::BitReader r = readerAt(l_.anchorTable, l_.anchorBits);
    for (std::uint32_t i = 0; i < l_.anchorCount; ++i) {
        NameAnchor a;
        a.trigram = r.read(l_.anchorTrigramWidth);
        a.node = r.read(l_.anchorNodeWidth);
        out.push_back(a);
    }
}

// A binary search, so the anchors must be stored in ascending order of their nodes. Each step
// reads from the shared stream, so no other bit reader may be in use during the call.
std::int32_t NameSearchIndex::findAnchor(std::uint32_t n) {
    std::uint32_t low = 0, high = l_.anchorCount;
    NameAnchor a;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        readAnchor(mid, a);
        if (a.node == n) return std::int32_t(mid);
        if (a.node < n) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return -1;
}

// Finds where the posting list of a trigram starts and how long it is. The whole list is checked
// against the file here, which is why readPosting can do without a check of its own against the
// count.
void NameSearchIndex::postingList(std::uint32_t trigram, std::uint64_t& bytePosition, std::uint32_t& count) {
    if (trigram >= l_.trigramCount) damagedSection();
    const std::uint32_t o = l_.postingOffsetWidth;
    const std::uint32_t back =
        readerAt(l_.postingTable, l_.directoryBits + std::uint64_t(trigram) * o).read(o);
    if (back > l_.postingTable) damagedSection();
    bytePosition = l_.postingTable - back;
    requireBits(bytePosition, 0, l_.postingCountWidth);
    count = readerAt(bytePosition, 0).read(l_.postingCountWidth);
    // From version 1 a posting also carries 4 bits that say where in the node's run the match
    // stands.
    const std::uint32_t width = l_.postingNodeWidth + (l_.version >= 1 ? 4 : 0);
    requireBits(bytePosition, l_.postingCountWidth, std::uint64_t(count) * std::max<std::uint32_t>(width, 1));
}

// p must be below the count that postingList returned. With a 10-bit count and 18-bit postings,
// posting 3 starts at bit 10 + 54 = 64 of the list.
void NameSearchIndex::readPosting(std::uint64_t bytePosition, std::uint32_t p, std::uint32_t& node,
                                  std::uint32_t& runPosition) {
    const std::uint32_t width = l_.postingNodeWidth + (l_.version >= 1 ? 4 : 0);
    os::BitReader r = readerAt(bytePosition, l_.postingCountWidth + std::uint64_t(p) * width);
    node = r.read(l_.postingNodeWidth);
    runPosition = l_.version >= 1 ? r.read(4) : 0;
}

// Copies the bytes from the character table to the end of the header and returns where the header
// lands. With the table at 1000, the header at 5000 and the output at 200 that is 4200. The copied
// tables can be found there because their offsets are relative to the header.
std::uint64_t NameSearchIndex::copySection(os::OutputStream& output) {
    const std::uint64_t first = l_.charTable;
    const std::uint64_t end = l_.headerEnd;
    if (first > end) damagedSection();
    const std::uint64_t at = std::uint64_t(output.tell());
    os::InputStream& s = stream();
    s.seek(std::int64_t(first), os::kSeekBegin);
    os::copyStream(output, s, end - first, 4096);
    return at + (l_.position - first);
}

// --- Queries ---------------------------------------------------------------

namespace {

// A reader's characters of one pattern position: lower-cased, a character
// that folds like the one before it counted once, those the table lacks
// dropped.
std::vector<std::uint32_t> candidatesOf(const os::String& cell, const std::vector<char16_t>& table) {
    // For a cell "Aa" both characters fold to the same letter, and its index is returned once.
    // Order is kept, because the order of the candidates decides the order of the walk. The lookup
    // needs the character table sorted by code.
    std::vector<std::uint32_t> out;
    char16_t previous = 0;
    bool havePrevious = false;
    for (std::uint32_t i = 0; i < cell.length(); ++i) {
        const char16_t c = cell.c_str()[i];
        if (c == 0) continue;
        const char16_t folded = foldChar(c);
        const bool repeat = havePrevious && folded == previous;
        previous = folded;
        havePrevious = true;
        if (repeat) continue;
        const auto at = std::lower_bound(table.begin(), table.end(), folded);
        if (at != table.end() && *at == folded) out.push_back(std::uint32_t(at - table.begin()));
    }
    return out;
}

bool holds(const std::vector<std::uint32_t>& set, std::uint32_t c) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

}  // namespace

// Results are appended, so records already in the vector stay. With fewer than three cells next is
// left untouched; the continuations are worked out in the trie walk alone.
void NameSearchIndex::find(const os::SearchPattern& pattern, NameEntryFilter* filter,
                           std::vector<NameIndexEntry>& result, std::vector<char16_t>* next,
                           const volatile std::uint8_t* cancel, int anchorMarking,
                           std::uint64_t summaryPosition) {
    Query q;
    q.pattern = &pattern;
    q.p = pattern.cellCount();
    q.filter = filter;
    q.result = &result;
    q.cancel = cancel;
    q.anchorMarking = anchorMarking;
    q.wantNext = next != nullptr;
    q.next.assign(l_.chars.size(), 0);
    if (q.p == 0) {
        // An empty pattern matches each name, so all records pass through the filter. This single
        // read does not look at the cancel byte.
        readEntries(0, l_.entryCount, filter, result);
        return;
    }
    if (q.p < 3) {
        scanShortPattern(q);
        return;
    }
    std::vector<std::uint32_t> trigrams;
    if (!matchTrigrams(q, trigrams)) {
        // A typed character no name holds: nothing can follow either.
        if (next) next->clear();
        return;
    }
    if (summaryPosition != 0) {
        q.nodeFilter = std::make_unique<NameNodeFilter>(*source_, summaryPosition, l_.types, filter);
    } else {
        q.nodeFilter = std::make_unique<NameNodeFilter>();
    }
    TrigramPostingCache& cache = TrigramPostingCache::instance();
    // Limits gathering and walking together. It is made after the trigrams are known, as their
    // number sets the allowance.
    WorkMeter meter(*this, trigrams.size());
    {
        // The lock is held through the walk and not just the lookup, because walkPostings marks
        // and reorders the cached postings. Long-pattern queries therefore take turns across all
        // indexes. An entry filter is called under this lock, so it must not call find or the
        // cache's own methods, which would lock the same mutex again.
        std::lock_guard<std::mutex> hold(cache.lock_);
        auto& entries = cache.entries_;
        auto at = std::lower_bound(entries.begin(), entries.end(), l_.crc,
                                   [](const std::unique_ptr<TrigramPostingCache::Entry>& e,
                                      std::uint32_t key) { return e->key < key; });
        TrigramPostingCache::Entry* entry = nullptr;
        if (at != entries.end() && (*at)->key == l_.crc) {
            TrigramPostingCache::Entry& e = **at;
            // Typing on from "abc" to "abcd" can reuse the postings, since what failed for the
            // shorter text fails for the longer one. Going back from "abcde" to "abcd" works too:
            // postings that failed at length 5 carry a mark above 4 and are walked again.
            const bool compatible =
                e.stamp == l_.stamp && e.anchorMarking == anchorMarking &&
                (os::SearchPattern::cellsArePrefixOf(e.pattern, pattern) ||
                 (os::SearchPattern::cellsArePrefixOf(pattern, e.pattern) && q.p >= e.createdLength));
            if (compatible) {
                e.pattern = pattern;
                entry = &e;
            } else {
                // erase returns the place where the replacement belongs, so the insertion below
                // keeps the entries sorted.
                at = entries.erase(at);
            }
        }
        if (!entry) {
            auto fresh = std::make_unique<TrigramPostingCache::Entry>();
            fresh->key = l_.crc;
            fresh->stamp = l_.stamp;
            fresh->anchorMarking = anchorMarking;
            fresh->pattern = pattern;
            fresh->createdLength = q.p;
            // The new entry is filled before it is inserted. If reading the postings throws, the
            // cache is not left with a half-filled one.
            gatherPostings(q, fresh->items, trigrams);
            entry = fresh.get();
            entries.insert(at, std::move(fresh));
        }
        walkPostings(q, entry->items);
    }
    // After a cancel next keeps its former content and is not overwritten with an incomplete set.
    if (next && !q.cancelled()) finishNextChars(q, *next);
}

// Finds the possible next characters without reading any entry records and without the posting
// cache. trigrams is cleared and receives the numbers of the trigrams that matched the first three
// cells.
void NameSearchIndex::findNextChars(std::uint64_t summaryPosition, const os::SearchPattern& pattern,
                                    NameEntryFilter* filter, std::vector<char16_t>& next,
                                    const volatile std::uint8_t* cancel,
                                    std::vector<std::uint32_t>& trigrams) {
    Query q;
    q.pattern = &pattern;
    q.p = pattern.cellCount();
    q.filter = filter;
    q.cancel = cancel;
    q.nextMode = true;
    q.wantNext = true;
    q.next.assign(l_.chars.size(), 0);
    // Returns before next or trigrams is touched, so both keep what the caller had in them.
    if (q.p < 3) return;
    trigrams.clear();
    if (!matchTrigrams(q, trigrams)) {
        next.clear();
        return;
    }
    if (summaryPosition != 0) {
        q.nodeFilter = std::make_unique<NameNodeFilter>(*source_, summaryPosition, l_.types, filter);
    } else {
        q.nodeFilter = std::make_unique<NameNodeFilter>();
    }
    WorkMeter meter(*this, trigrams.size());
    for (const std::uint32_t t : trigrams) {
        std::uint64_t list;
        std::uint32_t count;
        postingList(t, list, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (q.cancelled()) return;
            std::uint32_t node, runPosition;
            readPosting(list, i, node, runPosition);
            matchFrom(q, node, 3, runPosition);
        }
    }
    finishNextChars(q, next);
}

// Handles patterns of one or two cells, which are too short for a trigram lookup, by testing every
// trigram of the table. It collects entries but records no next characters.
void NameSearchIndex::scanShortPattern(Query& q) {
    const std::uint32_t charCount = std::uint32_t(l_.chars.size());
    // One mark for each table character turns the test in the scan into a single lookup, however
    // many alternatives a cell has.
    std::vector<std::uint8_t> first(charCount, 0), second(charCount, 0);
    for (const std::uint32_t c : candidatesOf(q.pattern->cells[0], l_.chars)) first[c] = 1;
    if (q.p == 2) {
        for (const std::uint32_t c : candidatesOf(q.pattern->cells[1], l_.chars)) second[c] = 1;
    }
    auto in = [charCount](const std::vector<std::uint8_t>& set, std::uint32_t c) {
        return c < charCount && set[c] != 0;
    };
    // Before version 8 the pattern is also looked for at the later places of a trigram; from
    // version 8 its leading characters alone count. For one cell "b" the trigram "abc" is
    // therefore a hit up to version 7 and none afterwards.
    const bool firstOnly = l_.version >= 8;
    // The trigrams first, the posting lists after: bit readers share the
    // table stream, so one may not be read while another is under way.
    std::vector<std::uint32_t> accepted;
    if (l_.trigramCount > 0) {
        const std::uint32_t t = l_.trigramWidth;
        os::BitReader r = readerAt(l_.trigramTable, l_.trigramBits);
        for (std::uint32_t i = 0; i < l_.trigramCount; ++i) {
            if (q.cancelled()) return;
            const std::uint32_t c1 = r.read(t), c2 = r.read(t), c3 = r.read(t);
            bool hit;
            if (q.p == 1) {
                hit = in(first, c1) || (!firstOnly && (in(first, c2) || in(first, c3)));
            } else {
                hit = (in(first, c1) && in(second, c2)) || (!firstOnly && in(first, c2) && in(second, c3));
            }
            if (hit) accepted.push_back(i);
        }
    }
    std::vector<std::uint32_t> nodes;
    const std::uint32_t width = l_.postingNodeWidth + (l_.version >= 1 ? 4 : 0);
    for (const std::uint32_t i : accepted) {
        if (q.cancelled()) return;
        std::uint64_t list;
        std::uint32_t count;
        postingList(i, list, count);
        os::BitReader pr = readerAt(list, l_.postingCountWidth);
        for (std::uint32_t k = 0; k < count; ++k) {
            nodes.push_back(pr.read(l_.postingNodeWidth));
            // Steps over the 4-bit run position. It makes no difference here, since the whole
            // entry range of the node is wanted.
            pr.skip(width - l_.postingNodeWidth);
        }
    }
    // Different trigrams can lead to the same node, which needs to be read once.
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    // One mark for each entry, because the ranges of ancestors and descendants overlap and no
    // entry may be returned twice.
    std::vector<bool> taken(l_.entryCount, false);
    for (const std::uint32_t n : nodes) {
        if (q.cancelled()) return;
        NameNode node;
        readNode(n, node);
        if (node.entryCount == 0) continue;
        if (node.firstEntry > l_.entryCount || node.entryCount > l_.entryCount - node.firstEntry)
            damagedSection();
        // Every entry of the range not given yet, in runs.  Skipping a whole
        // range because its first entry was given would lose names: from
        // version 5 a descendant (whose range starts where its ancestor's
        // does) comes first in node order.
        const std::uint32_t end = node.firstEntry + node.entryCount;
        // If a node with the range [10, 13) came first, an ancestor with [10, 20) adds just
        // entries 13 to 19.
        for (std::uint32_t i = node.firstEntry; i < end;) {
            if (taken[i]) {
                ++i;
                continue;
            }
            std::uint32_t j = i;
            while (j < end && !taken[j]) taken[j++] = true;
            readEntries(i, j - i, q.filter, *q.result);
            i = j;
        }
    }
}

std::int32_t NameSearchIndex::findTrigram(std::uint32_t c1, std::uint32_t c2, std::uint32_t c3,
                                          std::uint32_t& low, std::uint32_t& high, int level) {
    // Within [low, high) every trigram shares the characters before level;
    // narrows the range to those whose character at level is the wanted one.
    const std::uint32_t wanted = level == 0 ? c1 : level == 1 ? c2 : c3;
    NameTrigram t;
    std::uint32_t a = low, b = high;
    while (a < b) {
        const std::uint32_t mid = a + (b - a) / 2;
        readTrigram(mid, t);
        if (t.c[level] < wanted) {
            a = mid + 1;
        } else {
            b = mid;
        }
    }
    // The second search looks for the end of the equal stretch and can start where the first one
    // stopped.
    std::uint32_t e = a, f = high;
    while (e < f) {
        const std::uint32_t mid = e + (f - e) / 2;
        readTrigram(mid, t);
        if (t.c[level] <= wanted) {
            e = mid + 1;
        } else {
            f = mid;
        }
    }
    low = a;
    high = e;
    return a < e ? std::int32_t(a) : -1;
}

// Returns false when some cell has no character that the table knows. If the characters are known
// but do not occur together, it returns true with no trigram added, and the caller then has
// nothing to walk.
bool NameSearchIndex::matchTrigrams(Query& q, std::vector<std::uint32_t>& trigrams) {
    q.candidates.clear();
    q.candidates.reserve(q.p);
    for (std::uint32_t i = 0; i < q.p; ++i) {
        q.candidates.push_back(candidatesOf(q.pattern->cells[i], l_.chars));
        if (q.candidates.back().empty()) return false;
    }
    for (const std::uint32_t c1 : q.candidates[0]) {
        std::uint32_t low1 = 0, high1 = l_.trigramCount;
        if (findTrigram(c1, 0, 0, low1, high1, 0) < 0) continue;
        for (const std::uint32_t c2 : q.candidates[1]) {
            // Each alternative starts from a copy of the range found one level up, because
            // findTrigram narrows the bounds it is given.
            std::uint32_t low2 = low1, high2 = high1;
            if (findTrigram(c1, c2, 0, low2, high2, 1) < 0) continue;
            for (const std::uint32_t c3 : q.candidates[2]) {
                std::uint32_t low3 = low2, high3 = high2;
                if (findTrigram(c1, c2, c3, low3, high3, 2) >= 0) trigrams.push_back(low3);
            }
        }
    }
    return true;
}

// Loads the postings of all matching trigrams into memory, so that a longer pattern can reuse them
// without reading the lists again.
void NameSearchIndex::gatherPostings(Query& q, std::vector<TrigramPosting>& items,
                                     const std::vector<std::uint32_t>& trigrams) {
    for (const std::uint32_t t : trigrams) {
        std::uint64_t list;
        std::uint32_t count;
        postingList(t, list, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            TrigramPosting item;
            std::uint32_t node, runPosition;
            readPosting(list, i, node, runPosition);
            item.node = node;
            item.runPosition = std::uint16_t(runPosition);
            item.trigram = t;
            // A posting counts as anchored when it stands at the start of its node and the anchor
            // table lists that node. The table is searched last, as that is the costly test.
            if (q.anchorMarking == 1 && runPosition == 0 && findAnchor(node) >= 0) item.anchored = 1;
            items.push_back(item);
        }
    }
}

void NameSearchIndex::walkPostings(Query& q, std::vector<TrigramPosting>& items) {
    // Failure marks hold pattern lengths below kLive; a longer pattern is
    // walked without marking its failures.
    const bool mark = q.p < TrigramPosting::kLive;
    const std::uint16_t length = mark ? std::uint16_t(q.p) : 0;
    bool anyFailed = false;
    std::size_t walked = 0;
    try {
        for (std::size_t i = 0; i < items.size(); ++i) {
            TrigramPosting& item = items[i];
            // Live postings come first and failed ones follow by falling mark. The first mark at
            // or below the present length therefore means that the rest has failed for this
            // pattern too.
            if (mark && item.failureMark <= length) break;
            if (q.cancelled()) break;
            // Results of anchored postings get negative entry numbers through this shift, which
            // readEntries adds.
            l_.entryShift = item.anchored ? -std::int64_t(l_.entryCount) : 0;
            const bool matched = matchFrom(q, item.node, 3, item.runPosition);
            walked = i + 1;
            if (!mark) continue;
            // A posting that gives nothing for a pattern of 5 cells is marked 5. It is skipped for
            // 5 or more cells and tried again for 4.
            item.failureMark = matched ? TrigramPosting::kLive : length;
            if (!matched) anyFailed = true;
        }
    } catch (...) {
        // If the shift stayed set after an exception, later reads would number their entries
        // wrongly.
        l_.entryShift = 0;
        throw;
    }
    l_.entryShift = 0;
    // Failed items go behind the live ones, so that the next, longer pattern
    // stops at the first failed one.  Done after a cancel too: otherwise an
    // item marked failed could sit before live ones and hide them.
    if (anyFailed) {
        // Marks of live, 5, live in front of an old 4 become live, live, 5, 4. Sorting the walked
        // part is enough, because the marks behind it are not larger than the new ones. The sort
        // is stable so that live postings keep their order and results come out in the same
        // sequence.
        std::stable_sort(items.begin(), items.begin() + std::ptrdiff_t(walked),
                         [](const TrigramPosting& a, const TrigramPosting& b) {
                             return a.failureMark > b.failureMark;
                         });
    }
}

// Follows the pattern from a posting's node and returns whether any branch gave a result.
// startDepth is the number of cells already matched.
bool NameSearchIndex::matchFrom(Query& q, std::uint32_t startNode, std::uint32_t startDepth,
                                std::uint32_t startRunPosition) {
    // A depth-first walk kept on a stack of its own: one level per pattern
    // position, children in the order of the position's candidates.
    struct Frame {
        std::uint32_t node;
        std::uint32_t depth;
        std::uint32_t runPosition;
    };
    std::vector<Frame> stack{{startNode, startDepth, startRunPosition}};
    std::vector<Frame> below;
    bool any = false;
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        if (!q.nodeFilter->accept(f.node)) continue;
        if (f.depth >= q.p) {
            any |= q.nextMode ? collectNextChars(q, f.node, f.runPosition)
                              : emitSubtree(q, f.node, f.runPosition);
            continue;
        }
        below.clear();
        std::int32_t runIndex;
        NameNode node;
        readNodeRaw(f.node, node);
        runIndex = node.run;
        std::uint32_t depth = f.depth;
        if (runIndex >= 0) {
            NameRun run;
            readRun(std::uint32_t(runIndex), run);
            std::uint32_t rp = f.runPosition;
            if (rp > run.length) damagedSection();
            bool mismatch = false;
            // With 5 cells, depth 3, run position 1 and a run of 3 characters, cells 3 and 4 are
            // compared with run characters 1 and 2. That leaves depth 5 at the end of the run, so
            // the names go on in the children.
            for (; rp < run.length && depth < q.p; ++rp, ++depth) {
                if (!holds(q.candidates[depth], run.chars[rp])) {
                    mismatch = true;
                    break;
                }
            }
            if (mismatch) continue;
            if (depth == q.p) {
                if (rp < run.length) {
                    // The pattern ends inside the run: the node's names all
                    // continue with the next run character.
                    const bool took =
                        q.nextMode || readEntries(run.firstEntry, run.entryCount, q.filter, *q.result) > 0;
                    if (took) {
                        q.record(std::int32_t(run.chars[rp]));
                        any = true;
                    }
                } else {
                    any |= q.nextMode ? collectNextChars(q, f.node, rp) : emitSubtree(q, f.node, rp);
                }
                continue;
            }
        }
        // Reached when the node has no run or its run is used up while cells remain, so the next
        // cell has to match a child's character.
        for (const std::uint32_t ci : q.candidates[depth]) {
            const std::int32_t child = findChild(f.node, ci, nullptr);
            if (child >= 0) below.push_back({std::uint32_t(child), depth + 1, 0});
        }
        // Pushed in reverse, so that the child of the first candidate is on top of the stack and
        // walked next.
        stack.insert(stack.end(), below.rbegin(), below.rend());
    }
    return any;
}

// Returns true when characters of the node's run still follow at runPosition. Then all names of
// the node go on with the same character and there is no need to look at its children. A position
// equal to the run's length is valid and means that the run is used up.
bool NameSearchIndex::readNodeInRun(std::uint32_t n, std::uint32_t runPosition, NameNode& node,
                                    NameRun& run) {
    readNode(n, node);
    if (node.run < 0) return false;
    readRun(std::uint32_t(node.run), run);
    if (runPosition > run.length) damagedSection();
    return runPosition < run.length;
}

// Returns all entries below a node without going down further, because a node's range already
// covers its whole subtree. The direct children are needed just to tell which next character each
// entry belongs to.
bool NameSearchIndex::emitSubtree(Query& q, std::uint32_t n, std::uint32_t runPosition) {
    NameNode node;
    NameRun run;
    const bool inRun = readNodeInRun(n, runPosition, node, run);
    const std::int64_t first = firstChild(node, n);
    if (inRun || first < 0) {
        const std::uint32_t took = readEntries(node.firstEntry, node.entryCount, q.filter, *q.result);
        // Inside a run there is one possible next character, and at a leaf all names end. It is
        // recorded only if the filter let at least one entry through, so no character is offered
        // that leads to nothing.
        if (took) q.record(inRun ? std::int32_t(run.chars[runPosition]) : -1);
        return took > 0;
    }
    // The children first, for the count of names that end here; then the
    // entries straight into the result, the node's own before its
    // children's.
    std::vector<NameNode>& children = q.children;
    children.clear();
    std::uint64_t sum = 0;
    for (std::uint32_t k = std::uint32_t(first);; ++k) {
        NameNode& child = children.emplace_back();
        readNode(k, child);
        sum += child.entryCount;
        // Children share out their parent's range; more than it holds is
        // damage (and would let a crafted node repeat entries endlessly).
        if (sum > node.entryCount) damagedSection();
        if (child.lastSibling) break;
        if (k + 1 == 0 || k + 1 - first >= siblingLimit()) damagedSection();
    }
    bool any = false;
    // A node with 10 entries whose children hold 4 and 3 has 3 names that end at the node itself.
    const std::uint32_t own = node.entryCount - std::uint32_t(sum);
    // Where the names that end here come first and the children's ranges
    // follow one another, as the builders write them, the node's range is
    // that very order: one read, then the results are told apart by their
    // entry numbers.
    bool inOrder = endsFirst();
    for (std::size_t k = 0; inOrder && k < children.size(); ++k) {
        const std::uint64_t expected =
            k == 0 ? std::uint64_t(node.firstEntry) + own
                   : std::uint64_t(children[k - 1].firstEntry) + children[k - 1].entryCount;
        inOrder = children[k].firstEntry == expected;
    }
    if (inOrder) {
        const std::size_t before = q.result->size();
        // If the filter refused the whole range, there is neither a result nor a next character to
        // record.
        if (readEntries(node.firstEntry, node.entryCount, q.filter, *q.result) == 0) return false;
        // Entry numbers as readEntries gives them: shifted during an
        // anchored walk.
        const std::int64_t shift = l_.entryShift;
        std::size_t at = before;
        // Moves forward through the new results up to an entry number and tells whether it passed
        // any. For a node from 100 with 3 names of its own and a child of 4, results 101 and 105
        // fall below 103 and 107, so both the end of a name and the child's character are
        // recorded. This relies on the results being in ascending order.
        const auto takenBelow = [&](std::uint64_t end) {
            bool taken = false;
            while (at < q.result->size() && std::uint64_t((*q.result)[at].index - shift) < end) {
                taken = true;
                ++at;
            }
            return taken;
        };
        if (takenBelow(std::uint64_t(node.firstEntry) + own)) q.record(-1);
        for (const NameNode& child : children)
            if (takenBelow(std::uint64_t(child.firstEntry) + child.entryCount))
                q.record(std::int32_t(child.charIndex));
        return true;
    }
    if (own > 0) {
        // The node's own names stand before or after those of its children, depending on the
        // layout endsFirst reports.
        const std::uint32_t from = endsFirst() ? node.firstEntry : node.firstEntry + std::uint32_t(sum);
        if (readEntries(from, own, q.filter, *q.result) > 0) {
            q.record(-1);
            any = true;
        }
    }
    for (const NameNode& child : children) {
        if (readEntries(child.firstEntry, child.entryCount, q.filter, *q.result) > 0) {
            q.record(std::int32_t(child.charIndex));
            any = true;
        }
    }
    return any;
}

// The counterpart of emitSubtree for findNextChars: it records the characters of the children that
// the node filter accepts and reads no entry records.
bool NameSearchIndex::collectNextChars(Query& q, std::uint32_t n, std::uint32_t runPosition) {
    NameNode node;
    NameRun run;
    const bool inRun = readNodeInRun(n, runPosition, node, run);
    const std::int64_t first = firstChild(node, n);
    if (inRun || first < 0) {
        q.record(inRun ? std::int32_t(run.chars[runPosition]) : -1);
        return true;
    }
    bool any = false;
    std::uint64_t sum = 0;
    for (std::uint32_t k = std::uint32_t(first);; ++k) {
        NameNode child;
        readNode(k, child);
        sum += child.entryCount;
        if (q.nodeFilter->accept(k)) {
            q.record(std::int32_t(child.charIndex));
            any = true;
        }
        if (child.lastSibling) break;
        if (k + 1 == 0 || k + 1 - first >= siblingLimit()) damagedSection();
    }
    return any || node.entryCount > sum;
}

// Turns the marks back into characters and sorts them, so callers can search the list by
// bisection. The 0 for a name that ends comes first, as no character is smaller.
void NameSearchIndex::finishNextChars(Query& q, std::vector<char16_t>& next) {
    next.clear();
    if (q.nameEnds) next.push_back(0);
    for (std::size_t c = 0; c < q.next.size(); ++c) {
        if (q.next[c]) next.push_back(l_.chars[c]);
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
}

std::unique_ptr<NameIndexCursor> NameSearchIndex::createCursor(std::uint32_t n, std::uint32_t runPosition,
                                                               const char16_t startTrigram[3]) {
    return createNameIndexCursor(*this, true, n, runPosition, startTrigram);
}

std::unique_ptr<PostingIterator> NameSearchIndex::createPostingIterator(std::uint32_t trigram,
                                                                        std::uint32_t posting) {
    return std::make_unique<PostingIterator>(*this, trigram, posting);
}

}  // namespace search
