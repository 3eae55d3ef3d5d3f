/*
 * Reads the bit-packed routing index straight from the map stream and provides the two text
 * comparators. open takes seven positions and seven field widths from the header; every later read
 * computes a record's bit position from them, checks it against the map size and sets a fresh
 * BitReader there. Links are found from an entry's range, values through a chain from map to row
 * to value records, and both searches share one bisection. Records that reach beyond the map throw
 * MapFormatException, while a key that is not found gives -1.
 */
#include "map/sections/RoutingIndex.h"

#include <bit>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/text/Locale.h"
#include "base/text/NumberParse.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"

namespace map {

namespace {

// Seven 32-bit words and seven 5-bit widths, 259 bits in all.
constexpr std::uint32_t kHeaderBits = 7 * 32 + 7 * 5;

// Indexes into position_. The first five are byte positions of tables; the last two are plain
// numbers, the largest stored value and the count of maps.
enum Table { kLinks = 0, kEntries = 1, kValues = 2, kMaps = 3, kRows = 4, kLargestValue = 5, kMapCount = 6 };

// Bisection over records [first, first + count): compare(i) < 0 when record
// i lies before the key, 0 when it is the key.  The first and the last
// record are tried before the halving starts.
template <typename Compare>
std::int64_t bisect(std::uint32_t first, std::uint32_t count, Compare compare) {
    // With no records, first + count - 1 would lie before first, or wrap when first is 0.
    if (count == 0) return -1;
    std::uint64_t lo = first;
    // Computed in 64 bits, so that a range near the end of the 32-bit numbers does not wrap.
    std::uint64_t hi = std::uint64_t{first} + count - 1;
    int c = compare(static_cast<std::uint32_t>(lo));
    if (c > 0) return -1;
    if (c == 0) return static_cast<std::int64_t>(lo);
    if (hi == lo) return -1;
    c = compare(static_cast<std::uint32_t>(hi));
    if (c < 0) return -1;
    if (c == 0) return static_cast<std::int64_t>(hi);
    // Here record lo lies before the key and record hi after it, and each step keeps that, so the
    // key is absent once they are neighbours. For first 10 and count 5 the order is 10, 14, 12,
    // then 11 or 13.
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        c = compare(static_cast<std::uint32_t>(mid));
        if (c == 0) return static_cast<std::int64_t>(mid);
        if (c < 0)
            lo = mid;
        else
            hi = mid;
    }
    return -1;
}

}  // namespace

std::optional<RoutingIndexTable::Link> RoutingIndexTable::LinkIterator::next() {
    if (table_ == nullptr || cursor_ >= end_) return std::nullopt;
    std::uint32_t id = 0;
    std::uint32_t value = 0;
    Link link;
    // The link's value is read but not handed out; findLink is the one that uses it.
    table_->linkRecord(cursor_++, id, value, link.flag);
    link.element = static_cast<ElementId>(id);
    return link;
}

RoutingIndexTable::RoutingIndexTable() = default;
RoutingIndexTable::~RoutingIndexTable() = default;

const RoutingIndexTable& RoutingIndexTable::empty() {
    static const RoutingIndexTable table;
    return table;
}

// stream_ is set last: if anything throws on the way, isEmpty() stays true and the half-read
// header is never used.
void RoutingIndexTable::open(os::StreamSource* source, std::uint32_t offset) {
    source_ = source;
    stream_.reset();
    sizeBits_ = 0;
    for (auto& p : position_) p = 0;
    for (auto& w : width_) w = 0;
    valueWidth_ = 0;
    if (offset == 0 || source == nullptr) return;
    std::unique_ptr<os::InputStream> stream(source->openStream(0, 0));
    if (!stream) throw MapFormatException(u"routing index: no map stream");
    const std::uint64_t size = stream->size();
    // Bit positions are kept in 64 bits, byte positions in 32.
    if (size > 0xFFFFFFFFu) throw MapFormatException(u"routing index: map too large");
    if (std::uint64_t{offset} * 8 + kHeaderBits > size * 8)
        throw MapFormatException(u"routing index: header beyond the map");
    os::BitReader r = os::BitReader::BitReaderAt(*stream, offset, 0);
    for (auto& p : position_) p = r.read(32);
    for (auto& w : width_) w = r.read(5);
    // Values take just the bits the largest one needs: 300 gives 9 bits, 0 gives none.
    valueWidth_ = static_cast<std::uint32_t>(std::bit_width(position_[kLargestValue]));
    stream_ = std::move(stream);
    sizeBits_ = size * 8;
}

void RoutingIndexTable::checkBits(std::uint64_t bit, std::uint64_t width) const {
    // Written with a subtraction because bit + width could wrap. With 100 bits in the map, bit 90
    // and width 10 pass, width 11 throws.
    if (bit > sizeBits_ || width > sizeBits_ - bit)
        throw MapFormatException(u"routing index: record beyond the map");
}

RoutingIndexTable::Range RoutingIndexTable::entryRange(std::uint32_t index, std::uint32_t* first,
                                                       std::uint32_t* second) const {
    const std::uint64_t width = std::uint64_t{width_[0]} + width_[1] + 64;
    const std::uint64_t bit = std::uint64_t{position_[kEntries]} * 8 + index * width;
    // Has to come before the cast below: a checked bit lies within a map of less than 2^32 bytes,
    // so bit / 8 fits 32 bits.
    checkBits(bit, width);
    os::BitReader r = os::BitReader::BitReaderAt(*stream_, static_cast<std::uint32_t>(bit / 8),
                                                 static_cast<std::uint32_t>(bit % 8));
    Range range;
    range.start = r.read(width_[0]);
    range.count = r.read(width_[1]);
    // Both values are read even if the caller passes null for them.
    const std::uint32_t a = r.read(32);
    const std::uint32_t b = r.read(32);
    if (first) *first = a;
    if (second) *second = b;
    // Every link record must lie in the map, so that walking them ends.
    const std::uint64_t linkWidth = std::uint64_t{width_[4]} + 33;
    checkBits(std::uint64_t{position_[kLinks]} * 8 + range.start * linkWidth, range.count * linkWidth);
    return range;
}

void RoutingIndexTable::linkRecord(std::uint32_t index, std::uint32_t& id, std::uint32_t& value,
                                   bool& flag) const {
    // 32 bits of id, the value, and one bit for the flag.
    const std::uint64_t width = std::uint64_t{width_[4]} + 33;
    const std::uint64_t bit = std::uint64_t{position_[kLinks]} * 8 + index * width;
    checkBits(bit, width);
    os::BitReader r = os::BitReader::BitReaderAt(*stream_, static_cast<std::uint32_t>(bit / 8),
                                                 static_cast<std::uint32_t>(bit % 8));
    id = r.read(32);
    value = r.read(width_[4]);
    flag = r.read(1) != 0;
}

std::pair<std::uint32_t, std::uint32_t> RoutingIndexTable::entryValues(std::uint32_t index) const {
    if (isEmpty()) return {0, 0};
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    entryRange(index, &a, &b);
    return {a, b};
}

RoutingIndexTable::LinkIterator RoutingIndexTable::links(std::uint32_t index) const {
    if (isEmpty()) return LinkIterator(&empty(), 0, 0);
    const Range range = entryRange(index, nullptr, nullptr);
    // Start and count are at most 31 bits wide, since their widths are 5-bit numbers, so the sum
    // fits 32 bits.
    return LinkIterator(this, range.start, static_cast<std::uint32_t>(range.start + range.count));
}

RoutingIndexTable::ElementId RoutingIndexTable::findLink(std::uint32_t index, std::int32_t mapNumber) const {
    if (isEmpty()) return kNoLink;
    const Range range = entryRange(index, nullptr, nullptr);
    std::uint32_t found = 0;
    // Relies on links sorted by map number, with the value 0 link first among those of one map.
    // For maps 3, 5, 5, 5, 7 with values 0, 0, 1, 2, 0 and map 5 wanted, the middle record has
    // value 1 and sends the search left, to the link with value 0. The match is the last record
    // compared, so found then holds its id.
    const std::int64_t at = bisect(range.start, range.count, [&](std::uint32_t i) {
        std::uint32_t id = 0;
        std::uint32_t value = 0;
        bool flag = false;
        linkRecord(i, id, value, flag);
        const std::int32_t m = app::RoutingGraph::mapOfElementId(id);
        if (m != mapNumber) return m > mapNumber ? 1 : -1;
        found = id;
        // Of a map's links, the one with value 0 is the one filed for it.
        return value == 0 ? 0 : 1;
    });
    return at < 0 ? kNoLink : static_cast<ElementId>(found);
}

// The result is 64 bits wide so that a full 32-bit value cannot be mistaken for -1.
std::int64_t RoutingIndexTable::lookup(ElementId element) const {
    if (isEmpty()) return -1;
    const std::int32_t m = app::RoutingGraph::mapOfElementId(static_cast<std::uint32_t>(element));
    // The sign is tested before the cast, which would turn a negative map number into a large one.
    if (m < 0 || static_cast<std::uint32_t>(m) >= position_[kMapCount]) return -1;

    const std::uint64_t mapWidth = std::uint64_t{width_[5]} + width_[6];
    const std::uint64_t mapBit =
        std::uint64_t{position_[kMaps]} * 8 + static_cast<std::uint64_t>(m) * mapWidth;
    checkBits(mapBit, mapWidth);
    os::BitReader r = os::BitReader::BitReaderAt(*stream_, static_cast<std::uint32_t>(mapBit / 8),
                                                 static_cast<std::uint32_t>(mapBit % 8));
    const std::uint32_t row = r.read(width_[5]);
    const std::uint32_t rowCount = r.read(width_[6]);
    if (rowCount == 0) return -1;

    const std::uint64_t rowWidth = std::uint64_t{width_[2]} + width_[3] + width_[4];
    const std::uint64_t rowBit = std::uint64_t{position_[kRows]} * 8 + row * rowWidth;
    checkBits(rowBit, rowWidth);
    r = os::BitReader::BitReaderAt(*stream_, static_cast<std::uint32_t>(rowBit / 8),
                                   static_cast<std::uint32_t>(rowBit % 8));
    // The row starts with a field as wide as a link value, which is not needed here.
    r.skip(width_[4]);
    const std::uint32_t first = r.read(width_[2]);
    const std::uint32_t count = r.read(width_[3]);

    // A record is one bit longer than the id and value read from it; the step between records must
    // include that bit.
    const std::uint64_t width = std::uint64_t{valueWidth_} + 33;
    const std::uint64_t base = std::uint64_t{position_[kValues]} * 8;
    // Covers the whole range at once, so the comparisons below need no check of their own.
    checkBits(base + first * width, count * width);
    std::uint32_t value = 0;
    const auto key = static_cast<std::uint32_t>(element);
    const std::int64_t at = bisect(first, count, [&](std::uint32_t i) {
        const std::uint64_t bit = base + i * width;
        os::BitReader rec = os::BitReader::BitReaderAt(*stream_, static_cast<std::uint32_t>(bit / 8),
                                                       static_cast<std::uint32_t>(bit % 8));
        const std::uint32_t id = rec.read(32);
        // Ids are ordered as unsigned numbers, hence the cast of the key: a negative element sorts
        // behind the positive ones.
        if (id != key) return id < key ? -1 : 1;
        value = rec.read(valueWidth_);
        return 0;
    });
    return at < 0 ? -1 : std::int64_t{value};
}

int StringComparator::compare(const os::String& a, const os::String& b) const {
    return os::String::compare(a, b);
}

const StringComparator& StringComparator::plain() {
    static const StringComparator comparator;
    return comparator;
}

const NaturalStringComparator& NaturalStringComparator::natural() {
    static const NaturalStringComparator comparator;
    return comparator;
}

namespace {

// A number uses value, a text run uses text and length. text points into the compared string,
// which must outlive the token.
struct Token {
    bool number = false;
    std::uint32_t value = 0;
    const char16_t* text = nullptr;
    std::int32_t length = 0;
};

// The next token of [p, end); p moves past it.
Token nextToken(const char16_t*& p, const char16_t* end) {
    Token t;
    // Reads *p at once, so p must not be at end. Only leading zeros are split off: "10" is one
    // token, while "a07" sorts before "a7" because 0 is less than 7.
    if (*p == u'0') {
        t.number = true;
        ++p;
        return t;
    }
    if (os::Locale::isDigit(*p)) {
        t.number = true;
        const char16_t* stop = p;
        while (stop != end && os::Locale::isDigit(*stop)) ++stop;
        const char16_t* parsedEnd = p;
        // When the number cannot be parsed, the whole run of digits is skipped. Every token thus
        // takes at least one character, which lets the loop in compare end.
        if (!os::parseUInt(p, stop, parsedEnd, t.value) || parsedEnd == p) parsedEnd = stop;
        p = parsedEnd;
        return t;
    }
    t.text = p;
    while (p != end && !os::Locale::isDigit(*p)) ++p;
    t.length = static_cast<std::int32_t>(p - t.text);
    return t;
}

}  // namespace

int NaturalStringComparator::compare(const os::String& a, const os::String& b) const {
    // Empty texts get null for both pointers, so they count as used up from the start.
    const char16_t* pa = a.length() ? a.charAt(0) : nullptr;
    const char16_t* pb = b.length() ? b.charAt(0) : nullptr;
    const char16_t* ea = pa ? pa + a.length() : nullptr;
    const char16_t* eb = pb ? pb + b.length() : nullptr;
    while (true) {
        // A text that is the beginning of the other sorts first, so "a" comes before "a2".
        if (pa == ea) return pb == eb ? 0 : -1;
        if (pb == eb) return 1;
        const Token ta = nextToken(pa, ea);
        const Token tb = nextToken(pb, eb);
        // Where a number meets a text run, the number sorts last: "b" comes before "2".
        if (ta.number != tb.number) return ta.number ? 1 : -1;
        if (ta.number) {
            if (ta.value != tb.value) return ta.value < tb.value ? -1 : 1;
            continue;
        }
        // Case is ignored, so a result of 0 does not mean the texts are identical: "A2" and "a2"
        // compare equal.
        const int c = os::Locale::compareNoCase(ta.text, ta.length, tb.text, tb.length);
        if (c != 0) return c;
    }
}

}  // namespace map
