/*
 * Reads a routing graph image and answers look-ups in it. readHeader must succeed first: it checks
 * the fixed header, unpacks the small sections into vectors of packed words, and opens the five
 * streams that later node reads use. Node records stay in the file, so readNode and turnTableIndex
 * go from a slot and local id through the node index to the record each time. The other look-ups
 * work on memory alone. Section counts are held against the bytes left before memory is taken for
 * them, and damage ends in an exception.
 */
#include "routing/graph/TGraphFile.h"

#include <cstring>
#include <new>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/RoutingProfile.h"

namespace routing {

namespace {

using map::throwMapFormat;

// Positions within the header of 64-bit section offsets, each stored as two little-endian words.
// The offsets count from the start of the image, not of the source, so a section opened on the
// source itself needs imageOffset added.
constexpr std::size_t kNodeIndexOffset = 16;
constexpr std::size_t kNodeDataOffset = 24;
constexpr std::size_t kTurnTableOffset = 32;
constexpr std::size_t kConditionOffset = 40;
constexpr std::size_t kRuleOffset = 48;
constexpr std::size_t kCostClassOffset = 56;
constexpr std::size_t kProfileOffset = 64;
// Three tables with one entry per slot fill the rest of the header. With 256 slots they meet
// exactly: 72 + 4 x 256 = 1096, 1096 + 4 x 256 = 2120, and 2120 + 8 x 256 = 4168, which is
// kHeaderSize. A change to one position or to the slot count moves all that follow.
constexpr std::size_t kNodeIndexStarts = 72;
constexpr std::size_t kSharedCounts = 1096;
constexpr std::size_t kMapIdentities = 2120;
constexpr std::size_t kMapIdentitySize = 8;

// "TGRC" read as a little-endian word.
constexpr std::uint32_t kProfileListTag = 0x43524754u;
// The turn class of a turn table cell indexes the profile's turn costs.
constexpr std::uint32_t kTurnClasses = 7;
// A node names its turn table in 15 bits.
constexpr std::uint32_t kMostTurnTables = 1u << 15;
// The first item of a condition group is kept in 16 bits, the first rule
// of a list and the first column of a cost class in 24.
constexpr std::uint64_t kMostConditionStart = 0xFFFF;
// The top 8 bits of the same packed word hold the count, so a larger start would spill into it.
constexpr std::uint64_t kMostStart24 = 0xFFFFFF;
// Turn tables may share their data, so a small section can name a great
// many cells; far more than any graph has is damage, not a reason to
// allocate without end.
constexpr std::uint64_t kMostTurnTableCells = 1u << 24;
// The least a profile takes in the stream: four words and four counts.
constexpr std::uint64_t kLeastProfileBits = (4 * 4 + 4) * 8;

[[noreturn]] void throwTg(const char16_t* message) { throw map::MapFormatException(message); }

// Loops because a stream may hand over fewer bytes than asked for; a read of 0 bytes means the
// data ended early and is refused. A count of 0 reads nothing and succeeds.
void readExact(os::InputStream& stream, void* buffer, std::uint64_t count) {
    auto* at = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        // The stream takes a 32-bit length while count has 64 bits, so large reads go in steps of
        // at most 0x10000000 bytes.
        const std::uint32_t step = count > 0x10000000u ? 0x10000000u : static_cast<std::uint32_t>(count);
        const std::uint32_t got = stream.read(at, step);
        if (got == 0) throwMapFormat();
        at += got;
        count -= got;
    }
}

// Puts the word together byte by byte, so the result does not depend on the byte order of the
// machine.
std::uint32_t readU32(os::InputStream& stream) {
    std::uint8_t b[4];
    readExact(stream, b, 4);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

// Counts are signed in the image: 0xFFFFFFFF is -1 and refused. What is returned is at most
// 0x7FFFFFFF, so callers can multiply it by a record size in 64 bits without overflow.
std::uint32_t readCount(os::InputStream& stream) {
    const std::int32_t count = static_cast<std::int32_t>(readU32(stream));
    if (count < 0) throwMapFormat();
    return static_cast<std::uint32_t>(count);
}

std::uint8_t readU8(os::InputStream& stream) {
    std::uint8_t b = 0;
    readExact(stream, &b, 1);
    return b;
}

// Positions are relative to the image start, as is the stream.
void seekTo(os::InputStream& stream, std::uint64_t position) {
    // A position equal to the size passes, since an empty rest is legal; a read from there then
    // fails in readExact. The second test keeps the cast to a signed position from turning
    // negative.
    if (position > stream.size() || position > static_cast<std::uint64_t>(INT64_MAX)) throwMapFormat();
    stream.seek(static_cast<std::int64_t>(position), os::kSeekBegin);
}

// Bytes from the stream's position to its end.
std::uint64_t bytesLeft(os::InputStream& stream) {
    // A failed tell and a position at or behind the end both give 0, so the subtraction cannot
    // wrap and a count check against the result refuses everything but empty tables.
    const std::int64_t at = stream.tell();
    const std::uint64_t size = stream.size();
    return at < 0 || static_cast<std::uint64_t>(at) >= size ? 0 : size - static_cast<std::uint64_t>(at);
}

std::uint32_t decodeWord(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

// The map-number field of a routing element id: bits 26-30 with bit 31
// clear, else 32 + bits 24-30.
std::uint32_t slotFieldOf(std::uint32_t elementId) {
    // For example 0x04000002 gives 1, and 0xFE000000 gives 32 + 126 = 158. The largest result is
    // 159, from 0xFF in the top byte, so the field can exceed the map numbers and callers have to
    // check it.
    return (elementId & 0x80000000u) == 0 ? (elementId >> 26) & 0x1F : 32 + ((elementId >> 24) & 0x7F);
}

// The graph file's profiles are the road graph's records, but their code is
// compared with the threshold as the unsigned word it is stored as.
void readGraphProfile(map::RoutingProfile& profile, os::BitReader& bits) {
    // parameterE is derived after the read because it depends on two fields just read. Code 26
    // copies parameterD, 27 gives 1, and 0x80000001 gives 1 as well, though as a signed number it
    // would fall below the threshold.
    profile.read(bits);
    profile.parameterE = static_cast<std::uint32_t>(profile.kindWord) >= 27 ? 1 : profile.parameterD;
}

}  // namespace

// One default profile exists from the start, so profile() has an entry to return before loading
// and its size() - 1 cannot wrap.
TGraphFile::TGraphFile() {
    profiles_.emplace_back();
    profiles_.back().initForKind(0);
}

TGraphFile::~TGraphFile() {
    // Streams go before the source they came from.
    turnIndexStream_.reset();
    for (auto& s : indexStreams_) s.reset();
    for (auto& s : nodeStreams_) s.reset();
}

std::uint32_t TGraphFile::profileCount() const { return static_cast<std::uint32_t>(profiles_.size()); }

std::uint32_t TGraphFile::turnTableCount() const { return static_cast<std::uint32_t>(turnTables_.size()); }

// The position is not checked here: at + 4 must not exceed kHeaderSize. Callers with a slot test
// it against kSlotCount first.
std::uint32_t TGraphFile::headerWord(std::size_t at) const { return decodeWord(header_.data() + at); }

std::uint64_t TGraphFile::headerOffset(std::size_t at) const {
    return std::uint64_t{headerWord(at)} | std::uint64_t{headerWord(at + 4)} << 32;
}

// Works on its own clone of the source, which the node streams opened at the end depend on. Any
// failure leaves by exception before loaded_ is set, so an object that was not loaded stays so and
// the node reads keep refusing.
void TGraphFile::readHeader(os::StreamSource& source, std::uint64_t imageOffset,
                            const map::RoutableMapList& routableMaps) {
    source_.reset(source.clone());
    if (!source_) throwTg(u"TG: cannot read header!");
    std::unique_ptr<os::InputStream> stream(source_->openStream(imageOffset, 0));
    if (!stream) throwTg(u"TG: cannot read header!");
    imageSize_ = stream->size();

    std::uint32_t got = 0;
    // A short read ends the loop instead of throwing, so the checks below choose the message.
    // Bytes that were not there remain zero in a fresh object: an image of 4 bytes passes the
    // signature and fails on the version.
    while (got < kHeaderSize) {
        const std::uint32_t n = stream->read(header_.data() + got, kHeaderSize - got);
        if (n == 0) break;
        got += n;
    }
    if (std::memcmp(header_.data(), "YRTG", 4) != 0) throwTg(u"TG: invalid file signature!");
    if (headerWord(4) != kVersion) throwTg(u"TG: invalid file format version!");
    // A header cut short is as wrong as one that says it is short.
    if (headerWord(8) != kHeaderSize || got < kHeaderSize) throwTg(u"TG: invalid size of file header!");

    // The equivalence list has no offset in the header; it starts where the header ends. This call
    // must therefore come before the sections that seek on the same stream.
    readEquivalences(*stream);
    readTurnTables(*source_, imageOffset);
    readConditions(*stream, headerOffset(kConditionOffset));
    readRules(*stream, headerOffset(kRuleOffset));
    readCostClasses(*stream, headerOffset(kCostClassOffset));
    readProfiles(*source_, imageOffset);

    // Each stream keeps a position of its own, so a node read in one direction disturbs neither
    // the other direction nor the turn table look-up.
    for (auto& s : nodeStreams_) s.reset(source_->openStream(imageOffset, 0));
    for (auto& s : indexStreams_) s.reset(source_->openStream(imageOffset, 0));
    turnIndexStream_.reset(source_->openStream(imageOffset, 0));
    if (!nodeStreams_[0] || !nodeStreams_[1] || !indexStreams_[0] || !indexStreams_[1] || !turnIndexStream_)
        throwMapFormat();

    buildMapIndex(routableMaps);
    loaded_ = true;
}

void TGraphFile::readEquivalences(os::InputStream& stream) {
    const std::uint32_t count = readCount(stream);
    // A pair takes 8 bytes. The count is tested before the loop, so a false count fails here and
    // not after filling the map.
    if (std::uint64_t{count} * 8 > bytesLeft(stream)) throwMapFormat();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t element = readU32(stream);
        const std::uint32_t group = readU32(stream);
        // The map-number field holds numbers below 158 only.
        if (slotFieldOf(element) >= kMapNumbers) throwMapFormat();
        // An element listed twice ends up in the group of its last pair.
        if (!equivalence_.insert(element, group)) throw std::bad_alloc();
    }
}

// The dictionary opens the section from the source by absolute position, hence the sum with
// imageOffset, while the checks against imageSize_ use the offset within the image.
void TGraphFile::readTurnTables(os::StreamSource& source, std::uint64_t imageOffset) {
    const std::uint64_t offset = headerOffset(kTurnTableOffset);
    if (offset > imageSize_) throwMapFormat();
    turnTables_.clear();
    try {
        map::TurnTableDictionary section(source, imageOffset + offset);
        const std::uint32_t count = section.entryCount();
        // 32768 tables pass, because the highest index is then 32767 and fits in 15 bits; 32769 do
        // not.
        if (count > kMostTurnTables) throwMapFormat();
        turnTables_.reserve(count);
        std::uint64_t cells = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            map::TurnTable table;
            section.turnTable(i, table);
            // The sum is taken over decoded tables, not stored bytes, since entries may point to
            // the same data. It is tested after each table, so no more than one table goes past
            // the limit before the read stops.
            cells += table.cells.size();
            if (cells > kMostTurnTableCells) throwMapFormat();
            // Only the low byte of a cell is the turn class, and 6 is the highest that passes.
            // Checking here lets later users index the turn costs without a test of their own.
            for (std::uint32_t c = 0; c < table.cells.size(); ++c)
                if ((table.cells[c] & 0xFF) >= kTurnClasses) throwMapFormat();
            turnTables_.push_back(std::move(table));
        }
    } catch (const os::IOException&) {
        // The section's value tables report a code that runs past their data
        // as a read error; for the graph it is damage like any other.
        throwMapFormat();
    }
}

// The section is two counts and then, for each group, one byte with its item count followed by its
// items. The groups lie in one vector end to end, and first is the running start of the next one.
void TGraphFile::readConditions(os::InputStream& stream, std::uint64_t offset) {
    seekTo(stream, offset);
    const std::uint32_t groups = readCount(stream);
    const std::uint32_t items = readCount(stream);
    // Every group takes a byte, every item 24.
    const std::uint64_t left = bytesLeft(stream);
    // Both tables are tested against the same rest of the image. This bounds the allocations
    // below; whether the groups' items fit the item count is settled group by group.
    if (groups > left || std::uint64_t{items} * map::ConditionItem::kSize > left) throwMapFormat();
    conditionItems_.assign(items, map::ConditionItem{});
    conditionGroups_.assign(groups, 0);
    std::uint64_t first = 0;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const std::uint32_t count = readU8(stream);
        // The first test keeps the writes inside conditionItems_, the second keeps the start
        // within the 16 bits it gets in the packed word. An empty group may start at items, one
        // behind the last.
        if (first + count > items || first > kMostConditionStart) throwMapFormat();
        std::uint32_t flags = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            map::ConditionItem& item = conditionItems_[first + i];
            readExact(stream, item.bytes.data(), item.bytes.size());
            flags |= item.flags();
        }
        // Two items starting at item 1 with flags 0x10 and 0x01 give 0x02000111. The flags of a
        // whole group can so be tested without visiting its items.
        conditionGroups_[g] = count << 24 | static_cast<std::uint32_t>(first) << 8 | flags;
        first += count;
    }
}

// Laid out like the conditions, with 12-byte rules and no flags in the packed word. The assertion
// guards the copy of file bytes straight into the struct: a field more or other padding would
// shift what is read.
void TGraphFile::readRules(os::InputStream& stream, std::uint64_t offset) {
    static_assert(sizeof(map::DateTimeRule) == 12);
    seekTo(stream, offset);
    const std::uint32_t lists = readCount(stream);
    const std::uint32_t count = readCount(stream);
    const std::uint64_t left = bytesLeft(stream);
    if (lists > left || std::uint64_t{count} * sizeof(map::DateTimeRule) > left) throwMapFormat();
    rules_.assign(count, map::DateTimeRule{});
    ruleLists_.assign(lists, 0);
    std::uint64_t first = 0;
    for (std::uint32_t l = 0; l < lists; ++l) {
        const std::uint32_t n = readU8(stream);
        if (first + n > count || first > kMostStart24) throwMapFormat();
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint8_t bytes[sizeof(map::DateTimeRule)];
            readExact(stream, bytes, sizeof bytes);
            std::memcpy(&rules_[first + i], bytes, sizeof bytes);
        }
        // Two rules starting at rule 1 give 0x02000001.
        ruleLists_[l] = n << 24 | static_cast<std::uint32_t>(first);
        first += n;
    }
}

// After the three counts come the keys, one byte per class with its number of columns, and a bit
// table with one row per column and one bit per key. A class owns the run of rows that starts at
// the sum of the columns before it.
void TGraphFile::readCostClasses(os::InputStream& stream, std::uint64_t offset) {
    seekTo(stream, offset);
    const std::uint32_t classes = readCount(stream);
    const std::uint32_t keys = readCount(stream);
    const std::uint32_t columns = readCount(stream);
    if (std::uint64_t{keys} * 4 + classes > bytesLeft(stream)) throwMapFormat();
    profileKeys_.assign(keys, 0);
    // The order of the file is kept, because a key's position here is its bit position within each
    // row.
    for (std::uint32_t& key : profileKeys_) key = readU32(stream);
    costClasses_.assign(classes, 0);
    std::uint64_t first = 0;
    for (std::uint32_t& entry : costClasses_) {
        const std::uint32_t count = readU8(stream);
        if (first > kMostStart24) throwMapFormat();
        entry = count << 24 | static_cast<std::uint32_t>(first);
        first += count;
    }
    // The columns of the classes are the columns of the table.
    if (first != columns) throwMapFormat();
    // Both factors are below 2^31, so the product fits in 64 bits. Rounding up to bytes keeps a
    // last partial byte: 3 columns and 3 keys are 9 bits and take 2 bytes.
    const std::uint64_t bits = std::uint64_t{columns} * keys;
    const std::uint64_t bytes = (bits + 7) / 8;
    if (bytes > bytesLeft(stream)) throwMapFormat();
    applicability_.assign(bytes, 0);
    readExact(stream, applicability_.data(), bytes);
}

// The section holds one profile and, optionally, a tagged list. Where a list follows, its profiles
// replace the single one, whose place is then read a second time.
void TGraphFile::readProfiles(os::StreamSource& source, std::uint64_t imageOffset) {
    const std::uint64_t offset = headerOffset(kProfileOffset);
    if (offset > imageSize_) throwMapFormat();
    std::unique_ptr<os::InputStream> stream(source.openStream(imageOffset + offset, 0));
    if (!stream) throwMapFormat();
    os::BitReader bits(*stream, 0);
    readGraphProfile(profiles_.front(), bits);
    // Too few bits or another word mean that no list follows, and the one profile just read serves
    // every request. Behind the tag, missing data is an error.
    if (map::bitsLeft(bits) < 32 || bits.read(32) != kProfileListTag) return;
    if (map::bitsLeft(bits) < 32) throwMapFormat();
    const std::uint32_t count = bits.read(32);
    // A list of no profiles would leave none to serve a request.
    if (count == 0 || std::uint64_t{count} * kLeastProfileBits > map::bitsLeft(bits)) throwMapFormat();
    // New entries get their defaults before they are read, since a record may store fewer values
    // than a table holds. Entry 0 is left out: it had its defaults from the constructor and has
    // been read once since.
    profiles_.resize(count);
    for (std::size_t i = 1; i < profiles_.size(); ++i) profiles_[i].initForKind(0);
    for (map::RoutingProfile& p : profiles_) readGraphProfile(p, bits);
}

// The position in the list is the map number. A null entry leaves a gap, whereas the first entry
// that is not routable ends the list, so maps behind it keep -1 even if the graph knows them.
void TGraphFile::buildMapIndex(const map::RoutableMapList& routableMaps) {
    slotOfMap_.assign(kMapNumbers, -1);
    mapOfSlot_.assign(kSlotCount, -1);
    for (std::size_t i = 0; i < routableMaps.size(); ++i) {
        const map::RoutableMap* entry = routableMaps[i];
        if (entry == nullptr) continue;
        if ((entry->flags & map::RoutableMap::kRoutableFlag) == 0 ||
            entry->type != map::RoutableMap::kRoutableType)
            break;
        // Map numbers beyond the table cannot appear in an element id.
        if (i >= kMapNumbers) break;
        std::uint32_t slot = 0;
        // A map without a slot keeps -1. If two maps match one slot, both point to it and the slot
        // points back to the later.
        if (findMapSlot(entry->stamp, entry->number, entry->firstPart, entry->secondPart, slot)) {
            slotOfMap_[i] = static_cast<std::int32_t>(slot);
            mapOfSlot_[slot] = static_cast<std::int32_t>(i);
        }
    }
}

// An identity is 8 bytes: the number in 16 bits, the two parts, then the stamp. Slots are tried in
// rising order, and slot is left untouched when nothing matches.
bool TGraphFile::findMapSlot(std::int32_t stamp, std::uint16_t number, std::uint8_t firstPart,
                             std::uint8_t secondPart, std::uint32_t& slot) const {
    for (std::uint32_t s = 0; s < kSlotCount; ++s) {
        const std::uint8_t* e = header_.data() + kMapIdentities + s * kMapIdentitySize;
        const std::uint16_t n = static_cast<std::uint16_t>(e[0] | e[1] << 8);
        if (n == number && e[2] == firstPart && e[3] == secondPart &&
            static_cast<std::int32_t>(decodeWord(e + 4)) == stamp) {
            slot = s;
            return true;
        }
    }
    return false;
}

// The result is not null and points into profiles_. The record version of the first profile
// decides the numbering for all: from 3 on, kind 1 and variant 1 give 5; below that, the variant
// is ignored. Only 8 bits count, so kind 1 and variant 64 give 257 and then 1. An index behind the
// end takes the last profile.
const map::RoutingProfile* TGraphFile::profile(std::uint32_t kind, std::uint32_t variant) const {
    const bool byVariant = static_cast<std::uint32_t>(profiles_.front().recordVersion) >= 3;
    const std::uint32_t index = (byVariant ? kind + 4 * variant : kind) & 0xFF;
    return &profiles_[index < profiles_.size() ? index : profiles_.size() - 1];
}

// Shared elements come first in a slot, so a count of 2 means the local ids 0 and 1.
bool TGraphFile::isSharedElement(std::uint32_t slot, std::uint32_t localId) const {
    if (slot >= kSlotCount) throwMapFormat();
    return localId < headerWord(kSharedCounts + 4 * slot);
}

// Finds the group of the element, then walks the whole map for others with that group, so the cost
// grows with the list and not with the result. The element itself is among the results, whose
// order is that of the hash map. An element that is not listed gives an empty vector.
void TGraphFile::equivalentElements(std::uint32_t elementId, std::vector<std::uint32_t>& out) const {
    out.clear();
    const std::uint32_t* group = equivalence_.find(elementId);
    if (group == nullptr) return;
    const std::uint32_t wanted = *group;
    os::HashMap<std::uint32_t, std::uint32_t>::Iterator it(equivalence_);
    while (const std::uint32_t* value = it.next())
        if (*value == wanted) out.push_back(it.key());
}

std::int32_t TGraphFile::graphSlotOfMap(std::int32_t mapNumber) const {
    if (mapNumber < 0 || static_cast<std::size_t>(mapNumber) >= slotOfMap_.size()) return -1;
    return slotOfMap_[static_cast<std::size_t>(mapNumber)];
}

std::int32_t TGraphFile::mapOfGraphSlot(std::int32_t slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= mapOfSlot_.size()) return -1;
    return mapOfSlot_[static_cast<std::size_t>(slot)];
}

// Takes two steps: the index entry for the node gives a byte offset into the node data, and the
// first word there is the record's head. The nodes stream is left directly behind the head, where
// readNode goes on.
std::uint32_t TGraphFile::readNodeHead(os::InputStream& index, os::InputStream& nodes, std::uint32_t slot,
                                       std::uint32_t localId, std::uint32_t& entry) {
    if (slot >= kSlotCount) throwMapFormat();
    // The entry number wraps in 32 bits before it becomes a position.
    const std::uint32_t number = headerWord(kNodeIndexStarts + 4 * slot) + localId;
    const std::uint64_t position = headerOffset(kNodeIndexOffset) + 4 * std::uint64_t{number};
    // The sum can wrap only if the header's offset is near 2^64, and a wrapped sum is smaller than
    // what was added to. Without the test it could land on a valid position.
    if (position < headerOffset(kNodeIndexOffset)) throwMapFormat();
    seekTo(index, position);
    entry = readU32(index);
    const std::uint64_t node = headerOffset(kNodeDataOffset) + entry;
    if (node < entry) throwMapFormat();
    // The index entry has been read in full by now, so index and nodes may be the same stream, as
    // they are for turnTableIndex.
    seekTo(nodes, node);
    return readU32(nodes);
}

// Fills out, reusing its vectors, and returns it. If it throws, out may hold a head or edges of
// the failed record and must not be used.
map::TGraphNode& TGraphFile::readNode(std::uint32_t direction, std::uint32_t slot, std::uint32_t localId,
                                      map::TGraphNode& out) {
    if (!loaded_ || direction > 1) throwMapFormat();
    os::InputStream& nodes = *nodeStreams_[direction];
    out.head = readNodeHead(*indexStreams_[direction], nodes, slot, localId, out.offset);
    const std::uint32_t costClass = out.costClass();
    if (costClass >= costClasses_.size()) throwMapFormat();
    const std::uint32_t n = out.edgeCount();
    // The record does not store how many costs it has: it is the number of edges times the columns
    // of its cost class. The class must thus be checked before the costs can be read.
    const std::uint32_t k = costClasses_[costClass] >> 24;
    out.edges.resize(n);
    out.costs.resize(std::size_t{n} * k);
    if (n == 0) return out;
    std::uint8_t bytes[8];
    for (map::TGraphEdge& e : out.edges) {
        readExact(nodes, bytes, 8);
        e.w0 = decodeWord(bytes);
        e.w1 = decodeWord(bytes + 4);
    }
    for (std::uint32_t& cost : out.costs) cost = readU32(nodes);
    return out;
}

std::uint32_t TGraphFile::turnTableIndex(std::uint32_t slot, std::uint32_t localId) {
    if (!loaded_) throwMapFormat();
    std::uint32_t entry = 0;
    // The table index is the top 15 bits of the head. It is not compared with the tables here;
    // turnTable refuses one that is too large.
    return readNodeHead(*turnIndexStream_, *turnIndexStream_, slot, localId, entry) >> 17;
}

const map::TurnTable* TGraphFile::turnTable(std::uint32_t index) const {
    if (index >= turnTables_.size()) throwMapFormat();
    return &turnTables_[index];
}

// An absent key gives 0, the same as the first key, so the result alone does not tell whether the
// key exists.
std::uint32_t TGraphFile::findProfileKey(const std::uint32_t* key) const {
    for (std::size_t p = 0; p < profileKeys_.size(); ++p)
        if (profileKeys_[p] == *key) return static_cast<std::uint32_t>(p);
    return 0;
}

// Returns the first column of the class, counted from the start of the class, whose row has the
// key's bit set, and 0 if none has.
std::uint32_t TGraphFile::costColumn(std::uint32_t costClass, std::uint32_t keyPosition) const {
    if (costClass >= costClasses_.size()) throwMapFormat();
    const std::uint64_t keys = profileKeys_.size();
    // Without keys no bit is set; position 0 is what an absent key gives.
    if (keys == 0) return 0;
    if (keyPosition >= keys) throwMapFormat();
    const std::uint32_t entry = costClasses_[costClass];
    const std::uint32_t first = entry & 0xFFFFFF;
    for (std::uint32_t k = 0; k < entry >> 24; ++k) {
        // With 3 keys, a class starting at column 1 and key position 2, k = 0 tests bit 5 and k =
        // 1 tests bit 8, which is bit 0 of byte 1.
        const std::uint64_t bit = (std::uint64_t{first} + k) * keys + keyPosition;
        if ((applicability_[bit >> 3] >> (bit & 7)) & 1) return k;
    }
    return 0;
}

// The pointer leads into conditionItems_ and is good for count items; with a count of 0 it must
// not be read. The start needs no check, as readConditions admitted only runs inside the items.
const map::ConditionItem* TGraphFile::conditionGroup(std::uint32_t group, std::uint32_t& count) const {
    if (group >= conditionGroups_.size()) throwMapFormat();
    const std::uint32_t entry = conditionGroups_[group];
    count = entry >> 24;
    return conditionItems_.data() + ((entry >> 8) & 0xFFFF);
}

const map::DateTimeRule* TGraphFile::ruleList(std::uint32_t list, std::uint32_t& count) const {
    if (list >= ruleLists_.size()) throwMapFormat();
    const std::uint32_t entry = ruleLists_[list];
    count = entry >> 24;
    return rules_.data() + (entry & 0xFFFFFF);
}

// The table is built on the first call, which C++ guarantees to happen once even with several
// threads, and the reference stays valid until the program ends.
const map::RoutingProfile& defaultRoutingProfile(std::uint32_t index) {
    static const std::array<map::RoutingProfile, 32> table = [] {
        std::array<map::RoutingProfile, 32> t;
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i].initForKind(i == 2 || i == 3 ? static_cast<std::int32_t>(i) : 0);
        return t;
    }();
    return table[index < table.size() ? index : 0];
}

std::unique_ptr<map::TGraph> createTGraphFile() { return std::make_unique<TGraphFile>(); }

}  // namespace routing
