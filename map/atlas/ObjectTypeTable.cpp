/*
 * Writes and reads the bit-packed table of the object types in an atlas index, together with each
 * type's list of the maps that have it. The writer puts the lists first and the table after them,
 * because the entries point back at the lists and the position field is sized by the largest one.
 * StoredObjectTypes decodes entries and lists by computing bit positions, so they can be searched
 * in place. ObjectTypeTableReader opens a fresh stream for each query. The width of a map number
 * and the presence of subtypes are not stored: reader and writer must be given matching values.
 */
#include "map/atlas/ObjectTypeTable.h"

#include <algorithm>
#include <bit>

#include "base/streams/BitReader.h"
#include "base/streams/BitWriter.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/indexes/AtlasTypeTable.h"

namespace map {
namespace {

constexpr std::uint32_t kTypeKindWidth = 3;
constexpr std::uint32_t kTypeCodeWidth = 16;
constexpr std::uint32_t kFieldWidthBits = 5;

// The bits needed to hold v: 0 gives 0, 5 gives 3 and 8 gives 4.
std::uint32_t typeBitLength(std::uint64_t v) { return static_cast<std::uint32_t>(std::bit_width(v)); }

// Positions are stored in 32 bits, so one that does not fit is refused here instead of being cut
// by the cast.
std::uint32_t tablePosition(os::OutputStream& stream) {
    const std::int64_t at = stream.tell();
    if (at < 0 || at > 0xFFFFFFFF) throw CreateAtlasException(u"Atlas index larger than 4 GB", 0);
    return static_cast<std::uint32_t>(at);
}

void putTableU32(os::OutputStream& stream, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    os::OutputStream::writeAll(stream, b, 4);
}

// Reads n bits (0 to 32) at an absolute bit position.
std::uint32_t bitsAt(os::InputStream& stream, std::uint64_t bit, std::uint32_t n) {
    // The absolute bit is split into a byte and a bit within it: bit 83 is bit 3 of byte 10.
    os::BitReader r = os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(bit / 8),
                                                 static_cast<std::uint32_t>(bit % 8));
    return r.read(n);
}

}  // namespace

// The width has to hold mapCount itself and not just the largest map number, because the list's
// length is stored in the same width: 8 maps need 4 bits, since a list of all of them has the
// count 8.
std::uint32_t mapNumberWidth(std::uint32_t mapCount) { return typeBitLength(mapCount); }

// --- writing ---

std::uint32_t writeObjectTypeTable(os::OutputStream& stream, std::vector<ObjectTypeEntry>& entries,
                                   std::uint32_t subtypeCount, std::uint32_t mapCount) {
    const std::uint32_t mw = mapNumberWidth(mapCount);
    std::uint32_t largest = 0;
    for (ObjectTypeEntry& e : entries) {
        // mapListHas searches the stored list by halves and needs it ascending. Dropping
        // duplicates also keeps the length within mapCount, so that it fits in mw bits. The
        // caller's entries are changed.
        std::sort(e.maps.begin(), e.maps.end());
        e.maps.erase(std::unique(e.maps.begin(), e.maps.end()), e.maps.end());
        // A number past the width would be cut to another map's number.
        if (!e.maps.empty() && e.maps.back() >= mapCount)
            throw CreateAtlasException(u"Object type table: map number outside the atlas", e.maps.back());
        e.position = tablePosition(stream);
        largest = std::max(largest, e.position);
        os::BitWriter bits(stream);
        bits.write(mw, static_cast<std::uint32_t>(e.maps.size()));
        for (std::uint16_t m : e.maps) bits.write(mw, m);
        // Positions are whole bytes, so a list's last bits must be out before the next position is
        // taken; a new BitWriter then starts the next list.
        bits.flush();
    }

    const std::uint32_t start = tablePosition(stream);
    // The count is a plain 32-bit number ahead of the packed part, so isEmpty can read it without
    // knowing any field width.
    putTableU32(stream, static_cast<std::uint32_t>(entries.size()));
    // With no subtypes, both the width field and the subtype in each entry are left out. A reader
    // told otherwise would take every later field from the wrong bits.
    const std::uint32_t sw = subtypeCount != 0 ? typeBitLength(subtypeCount) : 0;
    // The largest list position sets the width for all entries: 300 needs 9 bits.
    const std::uint32_t pw = typeBitLength(largest);
    os::BitWriter bits(stream);
    bits.write(kFieldWidthBits, kTypeKindWidth);
    bits.write(kFieldWidthBits, kTypeCodeWidth);
    if (subtypeCount != 0) bits.write(kFieldWidthBits, sw);
    bits.write(kFieldWidthBits, pw);
    // Entries are stored in the order given. find and forMap count on them ascending by kind, code
    // and subtype, so the caller has to pass them sorted.
    for (const ObjectTypeEntry& e : entries) {
        bits.write(kTypeKindWidth, e.kind);
        bits.write(kTypeCodeWidth, e.code);
        // kNone is stored as 0 and cannot be told from subtype 0 when read back.
        if (subtypeCount != 0) bits.write(sw, e.subtype == ObjectTypeEntry::kNone ? 0 : e.subtype);
        bits.write(pw, e.position);
    }
    bits.flush();
    return start;
}

// --- the stored table ---

StoredObjectTypes::StoredObjectTypes(os::InputStream& stream, std::uint32_t position, bool storesSubtypes)
    : stream_(&stream), size_(stream.size()) {
    // The sum is made in 64 bits, as a position close to 4 GB would wrap in 32.
    if (std::uint64_t{position} + 4 > size_) throwDamaged(u"object type table past the end of the index");
    stream.seek(position, os::kSeekBegin);
    count_ = stream.readUInt32();
    // An empty table keeps no widths; entry then returns a default Entry for any index.
    if (count_ == 0) return;
    std::uint64_t bit = (std::uint64_t{position} + 4) * 8;
    const std::uint32_t fields = storesSubtypes ? 4 : 3;
    if (bit + fields * kFieldWidthBits > size_ * 8)
        throwDamaged(u"object type table past the end of the index");
    kindWidth_ = bitsAt(stream, bit, kFieldWidthBits);
    codeWidth_ = bitsAt(stream, bit + 5, kFieldWidthBits);
    subtypeWidth_ = storesSubtypes ? bitsAt(stream, bit + 10, kFieldWidthBits) : 0;
    // The position's width is the last header field: 15 bits in with subtypes, 10 without.
    positionWidth_ = bitsAt(stream, bit + 5 * (fields - 1), kFieldWidthBits);
    firstBit_ = bit + fields * kFieldWidthBits;
    // Four widths of at most 31 bits sum to at most 124, so the count times this fits in 64 bits.
    // The header check above keeps the subtraction below from wrapping.
    entryBits_ = kindWidth_ + codeWidth_ + subtypeWidth_ + positionWidth_;
    // Entries of no bits would let a wild count walk for ever over nothing.
    if (entryBits_ == 0 || std::uint64_t{count_} * entryBits_ > size_ * 8 - firstBit_)
        throwDamaged(u"object type table past the end of the index");
}

// Entries have a fixed size, so any one is reached directly: with 35 bits each, entry 2 starts 70
// bits after firstBit_. An index past the count gives a default Entry, not an exception.
StoredObjectTypes::Entry StoredObjectTypes::entry(std::uint32_t index) {
    Entry e;
    if (index >= count_) return e;
    std::uint64_t bit = firstBit_ + std::uint64_t{index} * entryBits_;
    e.kind = bitsAt(*stream_, bit, kindWidth_);
    bit += kindWidth_;
    e.code = static_cast<std::uint16_t>(bitsAt(*stream_, bit, codeWidth_));
    bit += codeWidth_;
    e.subtype = static_cast<std::uint16_t>(bitsAt(*stream_, bit, subtypeWidth_));
    bit += subtypeWidth_;
    e.position = bitsAt(*stream_, bit, positionWidth_);
    return e;
}

// Checks that the count and then the whole list lie within the stream, which is why listValue can
// read without a check. A list of 3 maps at width 4 needs 16 bits, as the count takes one width
// too.
std::uint32_t StoredObjectTypes::listCount(std::uint32_t position, std::uint32_t width) {
    const std::uint64_t bit = std::uint64_t{position} * 8;
    if (bit + width > size_ * 8) throwDamaged(u"map list past the end of the index");
    const std::uint32_t n = bitsAt(*stream_, bit, width);
    if (bit + width + std::uint64_t{n} * width > size_ * 8)
        throwDamaged(u"map list past the end of the index");
    return n;
}

// The + 1 steps over the count. The index must be below what listCount returned for this position
// and width.
std::uint32_t StoredObjectTypes::listValue(std::uint32_t position, std::uint32_t width, std::uint32_t index) {
    return bitsAt(*stream_, std::uint64_t{position} * 8 + std::uint64_t{index + 1} * width, width);
}

std::vector<std::uint16_t> StoredObjectTypes::mapList(std::uint32_t position, std::uint32_t width) {
    std::vector<std::uint16_t> out;
    // Width 0 comes from an atlas of no maps, where neither the count nor the numbers take any
    // bits.
    if (width == 0) return out;
    const std::uint32_t n = listCount(position, width);
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint16_t>(listValue(position, width, i)));
    return out;
}

// Halves the range [low, high) in the stream without unpacking the list, so only a few numbers are
// read; this is right only for an ascending list.
bool StoredObjectTypes::mapListHas(std::uint32_t position, std::uint32_t width, std::uint16_t map) {
    if (width == 0) return false;
    std::uint32_t low = 0;
    std::uint32_t high = listCount(position, width);
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const std::uint32_t v = listValue(position, width, mid);
        if (v == map) return true;
        if (v < map) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return false;
}

// --- the atlas's reader ---

ObjectTypeTableIterator::ObjectTypeTableIterator(std::unique_ptr<os::InputStream> stream,
                                                 std::uint32_t position, bool storesSubtypes,
                                                 const TypeNumberMap* translator)
    : stream_(std::move(stream)), table_(*stream_, position, storesSubtypes), translator_(translator) {}

ObjectTypeTableIterator::~ObjectTypeTableIterator() = default;

// The returned key is the iterator's own and is overwritten by the next call. A kind above 2 ends
// the walk for good, even if more entries follow, whereas forMap counts such a kind as 2.
const ObjectKey* ObjectTypeTableIterator::next() {
    if (ended_ || index_ >= table_.count()) return nullptr;
    const StoredObjectTypes::Entry e = table_.entry(index_++);
    if (e.kind > 2) {
        ended_ = true;
        return nullptr;
    }
    current_.kind = static_cast<std::int32_t>(e.kind);
    current_.typeCode = e.code;
    current_.subtype = translator_ ? translator_->translate(e.subtype) : ObjectTypeEntry::kNone;
    return &current_;
}

ObjectTypeTableReader::ObjectTypeTableReader(os::StreamSource& source, std::uint32_t position,
                                             std::uint32_t mapCount, bool storesSubtypes,
                                             const TypeNumberMap* translator)
    : source_(&source),
      position_(position),
      mapWidth_(mapNumberWidth(mapCount)),
      storesSubtypes_(storesSubtypes),
      translator_(translator) {}

// The stream starts at 0 because table and list positions count from the start of the index.
std::unique_ptr<os::InputStream> ObjectTypeTableReader::open() {
    std::unique_ptr<os::InputStream> stream(source_->openStream(0, 0));
    if (!stream) throwDamaged(u"object type table outside the index");
    return stream;
}

// Queries compare against this translated key, so callers pass subtypes in the translator's
// numbers; without a translator every entry has kNone.
ObjectKey ObjectTypeTableReader::keyOf(const StoredObjectTypes::Entry& e) const {
    const std::uint16_t subtype = translator_ ? translator_->translate(e.subtype) : ObjectTypeEntry::kNone;
    return ObjectKey{static_cast<std::int32_t>(e.kind), e.code, subtype};
}

bool ObjectTypeTableReader::isEmpty() {
    // Position 0 stands for an index that has no such table; find and forMap treat it the same
    // way.
    if (position_ == 0) return true;
    std::unique_ptr<os::InputStream> stream = open();
    if (std::uint64_t{position_} + 4 > stream->size())
        throwDamaged(u"object type table past the end of the index");
    stream->seek(position_, os::kSeekBegin);
    return stream->readUInt32() == 0;
}

bool ObjectTypeTableReader::find(const ObjectKey& type) {
    if (position_ == 0) return false;
    std::unique_ptr<os::InputStream> stream = open();
    StoredObjectTypes table(*stream, position_, storesSubtypes_);
    // Negative when entry i sorts before the wanted type, positive when after it.
    const auto compare = [&](std::uint32_t i) {
        const ObjectKey k = keyOf(table.entry(i));
        if (k.kind != type.kind) return k.kind < type.kind ? -1 : 1;
        if (k.typeCode != type.typeCode) return k.typeCode < type.typeCode ? -1 : 1;
        // A wanted subtype of 0 matches any subtype. Entries of one kind and code lie side by
        // side, so the search by halves still works.
        if (type.subtype == 0 || k.subtype == type.subtype) return 0;
        return k.subtype < type.subtype ? -1 : 1;
    };
    std::uint32_t low = 0;
    std::uint32_t high = table.count();
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const int c = compare(mid);
        if (c == 0) return true;
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return false;
}

// Tells whether the map has an object of a selected type; map 0xFFFF asks about the atlas as a
// whole and skips the map lists. Entries and selection ranges are walked together, both ascending.
bool ObjectTypeTableReader::forMap(std::uint16_t map, ObjectSelection& selection) {
    if (position_ == 0) return false;
    std::unique_ptr<os::InputStream> stream = open();
    StoredObjectTypes table(*stream, position_, storesSubtypes_);
    if (table.count() == 0) return false;
    const bool all = selection.isAll();
    if (all && map == 0xFFFF) return true;

    ObjectKey low, high;
    bool haveRange = false;
    std::int32_t previousKind = -1;
    for (std::uint32_t i = 0; i < table.count(); ++i) {
        const StoredObjectTypes::Entry stored = table.entry(i);
        ObjectKey k = keyOf(stored);
        // The selections know kinds 0 to 2 only.
        if (k.kind > 2) k.kind = 2;
        if (!all) {
            // A change of kind starts again at the first range; -1 matches no stored kind, so the
            // first entry does this as well.
            if (k.kind != previousKind) haveRange = selection.firstRange(low, high);
            previousKind = k.kind;
            while (haveRange && !(k < high)) haveRange = selection.nextRange(low, high);
            // No range ends above k, and later entries have greater keys, so none of them can
            // match.
            if (!haveRange) return false;
            // k falls in the gap before the range. With ranges 10 to 20 and 30 to 40 (upper ends
            // excluded), code 25 drops the first and is skipped, and 35 is then tested against the
            // second.
            if (k < low) continue;
        }
        if (map == 0xFFFF || table.mapListHas(stored.position, mapWidth_, map)) return true;
    }
    return false;
}

// Null for a missing or empty table, so callers must check. The iterator owns its stream but only
// points to the translator, which has to outlive it.
std::unique_ptr<ObjectTypeTableIterator> ObjectTypeTableReader::iterator() {
    if (isEmpty()) return nullptr;
    return std::make_unique<ObjectTypeTableIterator>(open(), position_, storesSubtypes_, translator_);
}

}  // namespace map
