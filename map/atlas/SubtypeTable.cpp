/*
 * Turns the subtype section of an atlas index into lookup tables and writes such a section back.
 * On the way in, readSection checks the data and fills entries plus per-map pointer lists, which
 * SubtypeTable takes over and lends to the translators it hands out, so the table must outlive
 * them. On the way out, SubtypeRegistry merges and renumbers the maps' tables, and
 * SubtypeTableWriter stores the result once its texts are registered. Both directions count
 * ordinals and local numbers from 1 and store 0 for an unused local number. The object attribute
 * table has its own small writer at the end.
 */
#include "map/atlas/SubtypeTable.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {
namespace {

constexpr std::uint32_t kSectionHeaderSize = 16;
constexpr std::uint16_t kNoSubtype = TypeNumberMap::kNone;

// Little-endian fields at absolute positions of an index that comes from
// outside: every read is checked against the data that is there.
class SectionReader {
public:
    explicit SectionReader(os::StreamSource& source) : stream_(source.openStream(0, 0)) {
        if (!stream_) throwDamaged(u"subtype table outside the index");
        size_ = stream_->size();
    }

    void require(std::uint64_t at, std::uint64_t n) const {
        // Testing at first keeps size_ - at from wrapping, and at + n is never formed, so no sum
        // can overflow. With 100 bytes, a read of 4 at 98 leaves 2 and throws.
        if (at > size_ || size_ - at < n) throwDamaged(u"subtype table past the end of the index");
    }
    std::uint32_t u32(std::uint64_t at) { return static_cast<std::uint32_t>(bytes(at, 4)); }
    std::uint16_t u16(std::uint64_t at) { return static_cast<std::uint16_t>(bytes(at, 2)); }

private:
    // n must not exceed 4, the size of the buffer. The first byte is the lowest: 34 12 in hex
    // gives 0x1234.
    std::uint64_t bytes(std::uint64_t at, std::uint32_t n) {
        require(at, n);
        std::array<std::uint8_t, 4> b{};
        stream_->seek(static_cast<std::int64_t>(at), os::kSeekBegin);
        if (stream_->read(b.data(), n) != n) throwDamaged(u"subtype table past the end of the index");
        std::uint64_t v = 0;
        for (std::uint32_t i = 0; i < n; ++i) v |= std::uint64_t{b[i]} << (8 * i);
        return v;
    }

    std::unique_ptr<os::InputStream> stream_;
    std::uint64_t size_ = 0;
};

struct ReadSection {
    std::vector<TypeTableEntry> entries;
    std::vector<TypeEntryVector> locals;
};

// Reads the section at offset; the per-map vectors point into entries,
// whose storage is reserved up front and never grows afterwards.
void readSection(ReadSection& out, std::uint32_t mapCount, os::StreamSource& source, std::uint32_t offset,
                 LocalizedNameTableReader* names) {
    SectionReader r(source);
    const std::uint64_t base = offset;
    // The three header fields are read only after the whole 16-byte header is known to be there.
    r.require(base, kSectionHeaderSize);
    const std::uint32_t texts = r.u32(base + 4);
    const std::uint32_t table = r.u32(base + 8);
    const std::uint32_t count = r.u32(base + 12);
    // Without entries there are no lists, and no map has a translator.
    if (count == 0) return;
    // Ordinals are 16 bits; the entry table must be there before anything
    // is allocated for it.
    if (count > 0xFFFE) throwDamaged(u"too many subtype entries");
    // base is 64 bits wide, so these sums cannot wrap even when offset and table are both close to
    // 4 GB.
    r.require(base + table, std::uint64_t{count} * 8);
    // The name store takes 32-bit positions; without this test the casts below would cut a larger
    // sum down to a wrong position.
    if (base + texts > 0xFFFFFFFFu || base + kSectionHeaderSize > 0xFFFFFFFFu)
        throwDamaged(u"subtype texts outside the index");

    NameStoreReader keys(source, static_cast<std::uint32_t>(base + kSectionHeaderSize),
                         static_cast<std::uint32_t>(base + texts));
    out.entries.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        TypeTableEntry& e = out.entries[i];
        const std::uint64_t at = base + table + std::uint64_t{i} * 8;
        if (!keys.readText(r.u32(at), e.name)) throwDamaged(u"subtype key without end");
        if (names) names->readRow(r.u32(at + 4), e.names);
        // An ordinal is the position plus 1. The limit of 0xFFFE entries makes the cast lossless.
        e.number = static_cast<std::uint16_t>(i + 1);
    }

    std::uint64_t at = base + table + std::uint64_t{count} * 8;
    // Every map has at least its count: a map count that the data cannot
    // hold is refused before anything is allocated for it.
    r.require(at, std::uint64_t{mapCount} * 2);
    out.locals.assign(mapCount, TypeEntryVector());
    for (std::uint32_t m = 0; m < mapCount; ++m) {
        const std::uint16_t n = r.u16(at);
        at += 2;
        r.require(at, std::uint64_t{n} * 2);
        // A map with n = 0 keeps its empty vector, which translatorFor answers with null. The next
        // map's count follows directly.
        if (n == 0) continue;
        TypeEntryVector& v = out.locals[m];
        // One extra element lets a local number index the vector directly, with element 0 left
        // null. For n = 3 and the ordinals 2, 0, 1 the vector becomes null, entry 2, null, entry
        // 1, and at moves on by 6 bytes.
        v.assign(static_cast<std::size_t>(n) + 1, nullptr);
        for (std::uint32_t k = 1; k <= n; ++k, at += 2) {
            const std::uint16_t ordinal = r.u16(at);
            // Tested before the pointer is formed, since ordinal - 1 must lie inside entries.
            if (ordinal > count) throwDamaged(u"subtype ordinal past the entries");
            if (ordinal != 0) v[k] = &out.entries[ordinal - 1];
        }
    }
}

// Binary search over the half-open range low to high, which relies on the entries being in the
// order compareRange defines. Looking for the fourth of 5 keys tries index 2, then 4, then 3, and
// returns that entry's number. An empty list returns 0 at once.
std::uint16_t findSubtypeKey(const std::vector<TypeTableEntry>& entries, const os::String& key) {
    std::size_t low = 0;
    std::size_t high = entries.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const int c = entries[mid].name.compareRange(key);
        if (c == 0) return entries[mid].number;
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return 0;
}

void putSectionU32(os::OutputStream& stream, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    os::OutputStream::writeAll(stream, b, 4);
}

// Only the low 16 bits are written, so the caller must pass a value that fits them.
void putSectionU16(os::OutputStream& stream, std::uint32_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    os::OutputStream::writeAll(stream, b, 2);
}

// Positions in the index are stored in 32 bits, so one that does not fit, or a negative one,
// throws instead of being cut.
std::uint32_t subtypeSectionPosition(os::OutputStream& stream) {
    const std::int64_t at = stream.tell();
    if (at < 0 || at > 0xFFFFFFFF) throw CreateAtlasException(u"Atlas index larger than 4 GB", 0);
    return static_cast<std::uint32_t>(at);
}

}  // namespace

// --- translators ---

std::uint16_t SubtypeTranslator::translate(std::uint16_t local) const {
    // The range test comes before the element is touched; a null element is a local number inside
    // the range that has no entry.
    if (local == 0 || local >= locals_->size() || (*locals_)[local] == nullptr) return kNoSubtype;
    return (*locals_)[local]->number;
}

std::uint16_t SubtypeTranslator::maxNumber() const {
    if (locals_->empty()) return kNoSubtype;
    // Element 0 is not a number: a vector of 4 elements covers the local numbers 1 to 3.
    return static_cast<std::uint16_t>(locals_->size() - 1);
}

const TypeTableEntry* SubtypeTranslator::entryOf(std::uint16_t ordinal) const {
    if (ordinal == 0 || ordinal == kNoSubtype || ordinal > entries_->size()) return nullptr;
    return &(*entries_)[ordinal - 1];
}

std::uint16_t SubtypeTranslator::find(const os::String& key) const { return findSubtypeKey(*entries_, key); }

// --- the table read from an index ---

SubtypeTable::SubtypeTable() = default;
SubtypeTable::~SubtypeTable() = default;

// The old content is dropped first and the new section is built in a local variable, so a throw
// from readSection leaves entries_, locals_ and byOrdinal_ empty. Entry pointers and translators
// taken from the earlier content are no longer valid after this call.
void SubtypeTable::read(std::uint32_t mapCount, os::StreamSource& source, std::uint32_t offset,
                        LocalizedNameTableReader* names) {
    entries_.clear();
    locals_.clear();
    byOrdinal_.clear();
    ReadSection section;
    readSection(section, mapCount, source, offset, names);
    // The vectors point into the entries' storage, which moves along.
    entries_ = std::move(section.entries);
    locals_ = std::move(section.locals);
    // Same shape as a map's list, with a null element 0, so storedNumbers can use an ordinary
    // SubtypeTranslator that leads ordinal n to entry n.
    byOrdinal_.assign(entries_.size() + 1, nullptr);
    for (std::size_t i = 0; i < entries_.size(); ++i) byOrdinal_[i + 1] = &entries_[i];
}

const TypeTableEntry* SubtypeTable::entry(std::uint16_t ordinal) const {
    if (ordinal == 0 || ordinal > entries_.size()) return nullptr;
    return &entries_[ordinal - 1];
}

std::uint16_t SubtypeTable::find(const os::String& key) const { return findSubtypeKey(entries_, key); }

std::unique_ptr<SubtypeTranslator> SubtypeTable::translatorFor(std::uint32_t map) const {
    if (map >= locals_.size() || locals_[map].empty()) return nullptr;
    return std::make_unique<SubtypeTranslator>(entries_, locals_[map]);
}

std::unique_ptr<SubtypeTranslator> SubtypeTable::storedNumbers() const {
    if (entries_.empty()) return nullptr;
    return std::make_unique<SubtypeTranslator>(entries_, byOrdinal_);
}

// The two sections share no ordinals, so they are joined through map and local number. If local
// number 2 of a map is ordinal 5 in the group and entry 9 here, element 5 of the vector points to
// entry 9. The vector is recorded under the group's id only after the reading succeeded; when it
// throws, the next request reads the section again.
std::unique_ptr<SubtypeTranslator> SubtypeTable::translatorForGroup(const SubtypeGroup& group) {
    if (group.maps == nullptr) return nullptr;
    if (const os::RbTreeMap::Node* known = groups_.find(group.id))
        return std::make_unique<SubtypeTranslator>(entries_, *groupVectors_[known->value]);

    auto vector = std::make_unique<TypeEntryVector>();
    // A position of 0 means there is no section, which is also what SubtypeTableWriter::write
    // returns for an empty registry. The vector then stays empty and is still remembered for the
    // id.
    if (group.source != nullptr && group.subtypeTable != 0) {
        const std::vector<std::uint16_t>& maps = *group.maps;
        ReadSection own;
        readSection(own, static_cast<std::uint32_t>(maps.size()), *group.source, group.subtypeTable, nullptr);
        vector->assign(own.entries.size() + 1, nullptr);
        for (std::size_t j = 0; j < maps.size(); ++j) {
            // A group map whose atlas number lies past this table's lists contributes nothing.
            if (maps[j] >= locals_.size()) continue;
            const TypeEntryVector& groupLocals = own.locals[j];
            const TypeEntryVector& atlasLocals = locals_[maps[j]];
            for (std::size_t k = 1; k < groupLocals.size() && k < atlasLocals.size(); ++k) {
                // Only the number is taken from the group's own entry, because own ends with this
                // block; the stored pointer leads into this table's entries. The number is at most
                // own.entries.size(), so it fits the vector.
                if (groupLocals[k] != nullptr) (*vector)[groupLocals[k]->number] = atlasLocals[k];
            }
        }
    }
    // The value is the index the vector gets from the push_back that follows, so the size must be
    // taken before it.
    groups_.findOrInsert(group.id, static_cast<std::uint32_t>(groupVectors_.size()));
    groupVectors_.push_back(std::move(vector));
    // The translator borrows the vector itself. It is held by unique_ptr, so its address stays the
    // same when groupVectors_ grows for later groups.
    return std::make_unique<SubtypeTranslator>(entries_, *groupVectors_.back());
}

std::unique_ptr<TypeTableReader> SubtypeTable::entries() {
    if (entries_.empty()) return nullptr;
    return std::make_unique<TypeEntryCursor>(entries_);
}

std::unique_ptr<TypeNumberMap> SubtypeTable::mapNumbers(std::uint32_t storedMap) {
    return translatorFor(storedMap);
}

// --- the registry of an atlas being created ---

void SubtypeRegistry::registerMap(std::uint32_t mapNumber, TypeTableReader& cursor) {
    table_.addMap(mapNumber, cursor);
    // Replaces the mapping of the previous registration, so ordinals kept outside must be carried
    // over after each one, and a pointer obtained from remap() before this call no longer holds.
    remap_ = table_.renumber();
}

std::unique_ptr<OwnedTypeNumbers> SubtypeRegistry::registerSubAtlas(
    std::uint32_t storedMapCount, const std::vector<std::uint16_t>& translation, StoredTypeTable& stored) {
    std::unique_ptr<OwnedTypeNumbers> numbers = table_.addStoredTable(storedMapCount, translation, stored);
    remap_ = table_.renumber();
    return numbers;
}

std::unique_ptr<MapTypeNumbers> SubtypeRegistry::translatorFor(std::uint32_t map) const {
    if (table_.mapNumberCount(map) == 0) return nullptr;
    return table_.mapTranslator(map);
}

// The result starts with local number 1 at element 0, unlike the TypeEntryVector lists of the
// reading side. The loop runs by count because a null from the cursor can be a gap between used
// numbers and does not mean the end: three numbers with the second unused give entry, null, entry.
std::vector<const TypeTableEntry*> SubtypeRegistry::mapEntries(std::uint32_t map) const {
    std::vector<const TypeTableEntry*> out;
    std::unique_ptr<TypeTableReader> cursor = table_.mapEntries(map);
    if (!cursor) return out;
    const std::int32_t n = table_.mapNumberCount(map);
    for (std::int32_t k = 1; k <= n; ++k) {
        out.push_back(cursor->current());
        cursor->advance();
    }
    return out;
}

// --- the section writer ---

void SubtypeTableWriter::registerTexts(LocalizedNameTableBuilder& tableA) {
    tableA_ = &tableA;
    std::unique_ptr<TypeTableReader> cursor = registry_->entries();
    if (!cursor) return;
    for (const TypeTableEntry* e = cursor->current(); e != nullptr; e = cursor->advance()) {
        keys_.add(e->name);
        tableA.addRow(e->names);
    }
}

std::uint32_t SubtypeTableWriter::write(os::OutputStream& stream) {
    std::unique_ptr<TypeTableReader> cursor = registry_->entries();
    if (!cursor) return 0;
    if (tableA_ == nullptr) throw std::logic_error("subtype texts not registered");
    const std::uint32_t start = subtypeSectionPosition(stream);
    // The header is reserved with zeros, because its offsets and the count are known only after
    // the rest is written; the stream must therefore be able to seek back.
    const std::uint8_t zeros[kSectionHeaderSize] = {};
    os::OutputStream::writeAll(stream, zeros, kSectionHeaderSize);
    // The alphabet must follow the header at once, since readSection opens the name store at
    // offset 16.
    keys_.writeAlphabet(stream);
    const std::uint32_t texts = keys_.writeTexts(stream);
    const std::uint32_t table = subtypeSectionPosition(stream);
    std::uint32_t count = 0;
    // The reader numbers the records by their position, so the cursor's order has to agree with
    // e->number, which the per-map lists below store.
    for (const TypeTableEntry* e = cursor->current(); e != nullptr; e = cursor->advance(), ++count) {
        putSectionU32(stream, static_cast<std::uint32_t>(keys_.offsetOf(e->name)));
        putSectionU32(stream, static_cast<std::uint32_t>(tableA_->rowOf(e->names)));
    }
    for (std::uint32_t m = 0; m < registry_->mapCount(); ++m) {
        const std::vector<const TypeTableEntry*> locals = registry_->mapEntries(m);
        // A map without entries still gets a count of 0, since the reader finds each list only by
        // walking past the ones before it.
        putSectionU16(stream, static_cast<std::uint32_t>(locals.size()));
        for (const TypeTableEntry* e : locals) putSectionU16(stream, e ? e->number : 0);
    }
    stream.flush();
    // The end is remembered before going back to the header, so that the stream can be left behind
    // the section.
    const std::int64_t end = stream.tell();
    stream.seek(start, os::kSeekBegin);
    const std::uint8_t tag[4] = {'1', 'T', 'B', 'I'};
    os::OutputStream::writeAll(stream, tag, 4);
    // Offsets are relative to the section: with start 1000 and the entry table at 1300, the table
    // field holds 300, and readSection adds its base again.
    putSectionU32(stream, texts - start);
    putSectionU32(stream, table - start);
    putSectionU32(stream, count);
    stream.seek(end, os::kSeekBegin);
    return start;
}

// --- the object attribute table ---

void AttributeTableWriter::add(std::uint32_t key, std::uint32_t flags, std::uint32_t nameRow) {
    entries_.push_back({key, flags, nameRow});
}

std::uint32_t AttributeTableWriter::write(os::OutputStream& stream) {
    if (entries_.empty()) return 0;
    // The count is one byte: a 256th record would make the atlas read a
    // table of 0 records and lose all of them.
    if (entries_.size() > kMaxEntries)
        throw CreateAtlasException(u"Object attribute table holds more than 255 entries",
                                   static_cast<std::int32_t>(entries_.size()));
    // Sorting a copy leaves entries_ in the order of the add calls. The stable sort keeps records
    // with equal keys in that order too.
    std::vector<Entry> sorted = entries_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        // As signed values, keys from 0x80000000 up come first: 0xFFFF0001 sorts before
        // 0x00000001.
        return static_cast<std::int32_t>(a.key) < static_cast<std::int32_t>(b.key);
    });
    const std::uint32_t start = subtypeSectionPosition(stream);
    putSectionU32(stream, 1);
    putSectionU32(stream, 0);
    putSectionU32(stream, 0);
    // The size test above guarantees that the count fits the byte. With 13 bytes up to here and 12
    // per record, two records make a table of 37 bytes.
    stream.writeByte(static_cast<std::uint8_t>(sorted.size()));
    for (const Entry& e : sorted) {
        putSectionU32(stream, e.key);
        putSectionU32(stream, e.flags);
        putSectionU32(stream, e.nameRow);
    }
    return start;
}

}  // namespace map
