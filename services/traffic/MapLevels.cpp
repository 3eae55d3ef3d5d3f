/*
 * Holds one map's levels: byte values by key, a coarse table, and path records whose values hang
 * off them as chains of links. An edit finds its record through the node index chains and then
 * changes that record's links; pathsAt walks the same index chains and reads the values back with
 * valuesOf. Records and links refer to one another by array index, and index 0 is a zero entry, so
 * 0 can mean none. A record that loses its last value is flagged, and rebuildIndexes later frees
 * its index and drops its ids.
 */
#include "services/traffic/MapLevels.h"

#include <algorithm>
#include <cstring>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"

namespace services::traffic {

namespace {

[[noreturn]] void throwBadBody() { throw os::IOException(u"IO Exception"); }

void storeLe32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v >> 16);
    at[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t loadLe32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

// The record as the file holds it: the 64 bytes in their order,
// little-endian.
void encodeRecord(const PathRecord& r, std::uint8_t* out) {
    out[0] = r.operation;
    std::memcpy(out + 1, r.reserved0, 3);
    out[4] = r.flags;
    out[5] = r.kind;
    out[6] = r.present[0];
    out[7] = r.present[1];
    std::memcpy(out + 8, r.reserved1, 4);
    storeLe32(out + 12, r.flagsWord);
    storeLe32(out + 16, r.node[0]);
    storeLe32(out + 20, r.node[1]);
    storeLe32(out + 24, r.value[0]);
    storeLe32(out + 28, r.value[1]);
    std::memcpy(out + 32, r.reserved2, 8);
    storeLe32(out + 40, r.idStart);
    storeLe32(out + 44, r.idCount);
    storeLe32(out + 48, r.next[0]);
    storeLe32(out + 52, r.next[1]);
    storeLe32(out + 56, r.valueKey);
    storeLe32(out + 60, r.firstLink);
}

PathRecord decodeRecord(const std::uint8_t* in) {
    PathRecord r;
    r.operation = in[0];
    std::memcpy(r.reserved0, in + 1, 3);
    r.flags = in[4];
    r.kind = in[5];
    r.present[0] = in[6];
    r.present[1] = in[7];
    std::memcpy(r.reserved1, in + 8, 4);
    r.flagsWord = loadLe32(in + 12);
    r.node[0] = loadLe32(in + 16);
    r.node[1] = loadLe32(in + 20);
    r.value[0] = loadLe32(in + 24);
    r.value[1] = loadLe32(in + 28);
    std::memcpy(r.reserved2, in + 32, 8);
    r.idStart = loadLe32(in + 40);
    r.idCount = loadLe32(in + 44);
    r.next[0] = loadLe32(in + 48);
    r.next[1] = loadLe32(in + 52);
    r.valueKey = loadLe32(in + 56);
    r.firstLink = loadLe32(in + 60);
    return r;
}

bool isZeroRecord(const PathRecord& r) {
    std::uint8_t bytes[64];
    encodeRecord(r, bytes);
    return std::all_of(bytes, bytes + 64, [](std::uint8_t b) { return b == 0; });
}

// Reads exactly what the body holds; a count is trusted only as far as the
// bytes behind it reach.
class BodyReader {
public:
    explicit BodyReader(os::InputStream& in) : in_(in) {}

    // read() may hand over less than asked, so the loop goes on until n bytes are there; a read of
    // nothing before that means the body is short.
    void bytes(void* to, std::uint32_t n) {
        auto* at = static_cast<std::uint8_t*>(to);
        while (n > 0) {
            const std::uint32_t got = in_.read(at, n);
            if (got == 0) throwBadBody();
            at += got;
            n -= got;
        }
    }
    std::uint8_t u8() {
        std::uint8_t b;
        bytes(&b, 1);
        return b;
    }
    std::uint32_t u32() {
        std::uint8_t b[4];
        bytes(b, 4);
        return loadLe32(b);
    }
    // A count of entries of entrySize bytes each that must all be there.
    std::uint32_t count(std::uint32_t entrySize) {
        const std::uint32_t n = u32();
        const std::int64_t at = in_.tell();
        const std::uint64_t size = in_.size();
        if (at < 0 || static_cast<std::uint64_t>(at) > size) throwBadBody();
        // The product is taken in 64 bits: 2^30 records of 64 bytes would wrap to 0 in 32 bits and
        // pass. Refusing here comes before anything is stored for the entries.
        if (std::uint64_t{n} * entrySize > size - static_cast<std::uint64_t>(at)) throwBadBody();
        return n;
    }

private:
    os::InputStream& in_;
};

class BodyWriter {
public:
    explicit BodyWriter(os::OutputStream& out) : out_(out) {}
    void bytes(const void* data, std::uint32_t n) { os::OutputStream::writeAll(out_, data, n); }
    void u8(std::uint8_t v) { bytes(&v, 1); }
    void u32(std::uint32_t v) {
        std::uint8_t b[4];
        storeLe32(b, v);
        bytes(b, 4);
    }

private:
    os::OutputStream& out_;
};

template <class V>
void copyHashMap(const os::HashMap<std::uint32_t, V>& from, os::HashMap<std::uint32_t, V>& to) {
    auto& source = const_cast<os::HashMap<std::uint32_t, V>&>(from);
    typename os::HashMap<std::uint32_t, V>::Iterator it(source);
    while (const V* value = it.next()) to.insert(it.key(), *value);
}

template <class V, class Write>
void writeHashMap(BodyWriter& w, const os::HashMap<std::uint32_t, V>& map, Write writeValue) {
    w.u32(map.count());
    auto& source = const_cast<os::HashMap<std::uint32_t, V>&>(map);
    typename os::HashMap<std::uint32_t, V>::Iterator it(source);
    while (const V* value = it.next()) {
        w.u32(it.key());
        writeValue(*value);
    }
}

}  // namespace

MapLevels::MapLevels() = default;

// Link indexes mean the same in the copied arrays, so the free link list carries over. The node
// indexes and the free record list are not copied; rebuildIndexes makes them, and also drops the
// ids of records that were deleted in other.
MapLevels::MapLevels(const MapLevels& other)
    : parameter_(other.parameter_),
      shift_(other.shift_),
      records_(other.records_),
      ids_(other.ids_),
      links_(other.links_),
      freeLink_(other.freeLink_) {
    copyHashMap(other.coarse_, coarse_);
    copyHashMap(other.valueKeys_, valueKeys_);
    copyHashMap(other.bytes_, bytes_);
    rebuildIndexes();
}

bool MapLevels::byteValue(std::uint32_t key, std::uint8_t& out) const {
    const std::uint8_t* found = bytes_.find(key);
    if (found == nullptr) return false;
    out = *found;
    return true;
}

void MapLevels::setByteValue(std::uint32_t key, std::uint8_t value) { bytes_.insert(key, value); }

void MapLevels::removeByteValue(std::uint32_t key) { bytes_.erase(key); }

// start is both the value a key gets from its first id and the shift that lookups use. With start
// 2, ids 0x10, 0x1F and 0x11 give key 1 the value 4. The addition is cut to a byte, so 255 is
// followed by 0.
void MapLevels::setCoarseMap(const std::vector<std::uint32_t>& ids, std::uint8_t start) {
    coarse_.clear(true);
    for (const std::uint32_t id : ids) {
        const std::uint32_t key = id >> 4;
        const std::uint8_t* old = coarse_.find(key);
        coarse_.insert(key, old != nullptr ? static_cast<std::uint8_t>(*old + 1) : start);
    }
    shift_ = start;
}

bool MapLevels::coarseValue(std::uint32_t elementId, std::uint8_t& out) const {
    // Shifting a 32-bit value by 32 or more is undefined in C++, and shift_ can be up to 255; from
    // 8 on the key is taken as 0.
    const std::uint32_t bits = 4u * shift_;
    const std::uint8_t* found = coarse_.find(bits >= 32 ? 0u : elementId >> bits);
    if (found == nullptr) return false;
    out = *found;
    return true;
}

// Having no ids is kept apart from a first id of 0, so a path without ids matches another without
// ids.
std::optional<std::uint32_t> MapLevels::firstId(const PathRecord& record) const {
    if (record.idCount == 0) return std::nullopt;
    return ids_[record.idStart];
}

// Gives the index of the live record with the same group, kind, nodes and first id, or 0. A record
// is chained under the directions it had when it was indexed, so one with direction 1 alone is not
// on the from node's chain; hence the second search from the to node.
std::uint32_t MapLevels::findRecord(const PathRecord& change, std::optional<std::uint32_t> first) const {
    const IndexMap& index = indexes_[change.group()];
    // The chains are bounded by the record count, whatever they hold.
    const std::uint32_t limit = records_.size();
    const std::uint32_t* head = index.find(indexKey(change.node[0], change.kind, 0));
    std::uint32_t steps = 0;
    for (std::uint32_t i = head != nullptr ? *head : 0; i != 0 && i < limit && steps < limit;
         i = records_[i].next[0], ++steps) {
        const PathRecord& r = records_[i];
        if (!r.isDeleted() && r.node[1] == change.node[1] && firstId(r) == first) return i;
    }
    head = index.find(indexKey(change.node[1], change.kind, 1));
    steps = 0;
    for (std::uint32_t i = head != nullptr ? *head : 0; i != 0 && i < limit && steps < limit;
         i = records_[i].next[1], ++steps) {
        const PathRecord& r = records_[i];
        if (!r.isDeleted() && r.node[0] == change.node[0] && firstId(r) == first) return i;
    }
    return 0;
}

// Puts the record at the head of the chain of each direction it has, with the older head behind
// it. next is written just when there is an older head, so callers zero both entries first.
void MapLevels::indexRecord(std::uint32_t index) {
    PathRecord& r = records_[index];
    IndexMap& map = indexes_[r.group()];
    for (std::uint32_t d = 0; d < 2; ++d) {
        if (!r.hasDirection(d)) continue;
        const std::uint32_t key = indexKey(r.node[d], r.kind, d);
        if (const std::uint32_t* older = map.find(key)) r.next[d] = *older;
        map.insert(key, index);
    }
}

void MapLevels::applyRecord(const PathRecord& change, const std::vector<std::uint32_t>& ids) {
    // Index 0 must be taken before a path is added, because 0 stands for not found and for the end
    // of a chain.
    if (records_.empty()) records_.append(PathRecord{});
    const std::optional<std::uint32_t> first =
        ids.empty() ? std::nullopt : std::optional<std::uint32_t>(ids.front());
    std::uint32_t index = findRecord(change, first);
    // The low four bits choose: 1 adds the path if needed and sets values, 3 sets values of a
    // known path, 2 removes them. Other numbers change nothing.
    switch (change.operation & 0x0F) {
    case 1: {
        if (index == 0) {
            if (freeRecord_ != 0) {
                index = freeRecord_;
                // next[0] links the free list and has to be read before the change overwrites the
                // record.
                freeRecord_ = records_[index].next[0];
            } else {
                index = records_.append(PathRecord{});
            }
            PathRecord& r = records_[index];
            r = change;
            r.flags &= static_cast<std::uint8_t>(~PathRecord::kDeleted);
            r.next[0] = r.next[1] = 0;
            // The low five bits come from the change, with the prepend flag and the group among
            // them; the own index sits above. Index 2 in group 1 gives 2 | 64 = 66.
            r.flagsWord = (change.flagsWord & 0x1Fu) | (index << 5);
            r.idStart = ids_.size();
            r.idCount = static_cast<std::uint32_t>(ids.size());
            ids_.appendRun(ids.data(), r.idCount);
            r.firstLink = 0;
            indexRecord(index);
        }
        [[fallthrough]];
    }
    case 3:
        if (index == 0) return;
        for (std::uint32_t d = 0; d < 2; ++d) {
            if (!change.hasDirection(d)) continue;
            setValue(index, d, change.hasDirection(1 - d), change.valueKey, change.value[d],
                     (change.flagsWord & PathRecord::kPrependFlag) != 0);
        }
        return;
    case 2:
        if (index == 0) return;
        for (std::uint32_t d = 0; d < 2; ++d) {
            if (change.hasDirection(d)) removeValue(index, change.valueKey, d);
        }
        return;
    default:
        return;
    }
}

void MapLevels::setValue(std::uint32_t record, std::uint32_t direction, bool otherPresent,
                         std::uint32_t valueKey, std::uint32_t value, bool prepend) {
    const std::uint32_t* known = valueKeys_.find(valueKey);
    if (known != nullptr) {
        for (std::uint32_t l = records_[record].firstLink; l != 0; l = links_[l].next()) {
            LevelLink& link = links_[l];
            if (link.slot() == *known && link.direction() == direction) {
                // Just the value changes: the link keeps its place and the mark for the other
                // direction that it was made with.
                link.value = value;
                return;
            }
        }
    }
    // A key past the 64 slots or a link past 2^24 cannot be stored in a
    // link: the value is not kept rather than stored under another key.
    const std::uint32_t slot = known != nullptr ? *known : valueKeys_.count();
    if (slot >= kMaxSlots) return;
    if (freeLink_ == 0 && links_.size() >= kMaxLinks) return;
    // Both refusals come before this insert, so a value that is not kept does not use up a slot.
    if (known == nullptr) valueKeys_.insert(valueKey, slot);

    std::uint32_t l = freeLink_;
    if (l != 0) {
        freeLink_ = links_[l].next();
    } else {
        if (links_.empty()) links_.append(LevelLink{});
        l = links_.append(LevelLink{});
    }
    LevelLink& link = links_[l];
    // next is still 0 here and is filled in below. Direction 1 with the other present in slot 2
    // gives 0x08000003.
    link.word = (direction & 1u) | (otherPresent ? 2u : 0u) | (slot << 26);
    link.value = value;
    PathRecord& r = records_[record];
    // A value that is not prepended goes right behind the head: adding 1, 2, 3 gives 1 3 2, and
    // prepending 4 then gives 4 1 3 2.
    if (prepend || r.firstLink == 0) {
        link.setNext(r.firstLink);
        r.firstLink = l;
    } else {
        LevelLink& head = links_[r.firstLink];
        link.setNext(head.next());
        head.setNext(l);
    }
}

void MapLevels::removeValue(std::uint32_t record, std::uint32_t valueKey, std::uint32_t direction) {
    const std::uint32_t* slot = valueKeys_.find(valueKey);
    if (slot == nullptr) return;
    PathRecord& r = records_[record];
    std::uint32_t previous = 0;
    for (std::uint32_t l = r.firstLink; l != 0; previous = l, l = links_[l].next()) {
        LevelLink& link = links_[l];
        if (link.slot() != *slot || link.direction() != direction) continue;
        if (previous == 0) {
            r.firstLink = link.next();
        } else {
            links_[previous].setNext(link.next());
        }
        // The next field now serves the free list, so the chain has to be closed around the link
        // first.
        link.setNext(freeLink_);
        freeLink_ = l;
        break;
    }
    // The record stays in its index chains, which is why the searches skip deleted records; its
    // index becomes free at the next rebuildIndexes. The value key keeps its slot.
    if (r.firstLink == 0) r.flags |= PathRecord::kDeleted;
}

// Replaces the copy's present bytes and values, which still hold what the change that made the
// record carried, with those stored under valueKey. The first matching link of a direction wins.
bool MapLevels::valuesOf(PathRecord& copy, std::uint32_t valueKey) const {
    copy.present[0] = copy.present[1] = 0;
    copy.value[0] = copy.value[1] = 0;
    const std::uint32_t* slot = valueKeys_.find(valueKey);
    if (slot == nullptr) return false;
    for (std::uint32_t l = copy.firstLink; l != 0; l = links_[l].next()) {
        const LevelLink& link = links_[l];
        if (link.slot() != *slot || copy.present[link.direction()] != 0) continue;
        copy.present[link.direction()] = 1;
        copy.value[link.direction()] = link.value;
    }
    return copy.present[0] != 0 || copy.present[1] != 0;
}

bool MapLevels::pathsAt(std::uint32_t valueKey, std::uint32_t node, std::uint32_t kind,
                        std::vector<PathRecord>& out) const {
    // Bits 8, 9, 28 and 29 are tried in this order: 0x10000200 has 28 and 9 and gives group 1.
    // Without any of them the group stays 0.
    std::uint32_t group = 0;
    if (valueKey & (1u << 8)) {
        group = 0;
    } else if (valueKey & (1u << 9)) {
        group = 1;
    } else if (valueKey & (1u << 28)) {
        group = 2;
    } else if (valueKey & (1u << 29)) {
        group = 3;
    }
    out.clear();
    const IndexMap& index = indexes_[group];
    const std::uint32_t limit = records_.size();
    // Direction 0 comes first, and within a direction the most recently indexed record. A record
    // whose two nodes are the same and that is indexed in both directions can be returned twice.
    for (std::uint32_t d = 0; d < 2; ++d) {
        const std::uint32_t* head = index.find(indexKey(node, kind, d));
        std::uint32_t steps = 0;
        for (std::uint32_t i = head != nullptr ? *head : 0; i != 0 && i < limit && steps < limit;
             i = records_[i].next[d], ++steps) {
            if (records_[i].isDeleted()) continue;
            PathRecord copy = records_[i];
            if (valuesOf(copy, valueKey)) out.push_back(copy);
        }
    }
    return !out.empty();
}

bool MapLevels::elementIds(std::uint32_t record, std::vector<std::uint32_t>& out) const {
    if (record == 0 || record >= records_.size() || records_[record].isDeleted()) return false;
    const PathRecord& r = records_[record];
    out.clear();
    out.reserve(r.idCount);
    for (std::uint32_t i = 0; i < r.idCount; ++i) out.push_back(ids_[r.idStart + i]);
    return true;
}

void MapLevels::clearIndexes() {
    for (IndexMap& index : indexes_) index.clear(true);
}

// Walks upwards, so higher indexes end nearer the head of the chains and of the free list: with
// records 1 and 3 deleted, the next new record gets 3 and the one after it 1.
void MapLevels::rebuildIndexes() {
    clearIndexes();
    freeRecord_ = 0;
    bool anyDeleted = false;
    for (std::uint32_t i = 1; i < records_.size(); ++i) {
        PathRecord& r = records_[i];
        r.next[0] = r.next[1] = 0;
        if (r.isDeleted()) {
            r.next[0] = freeRecord_;
            freeRecord_ = i;
            anyDeleted = true;
        } else {
            indexRecord(i);
        }
    }
    if (anyDeleted) compactIds();
}

void MapLevels::compactIds() {
    // The lists in the order they lie in the array, so that the live ones
    // keep their order when they move down.
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 1; i < records_.size(); ++i) {
        PathRecord& r = records_[i];
        if (r.isDeleted()) {
            r.idStart = 0;
            r.idCount = 0;
        } else {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return records_[a].idStart < records_[b].idStart;
    });
    // Built aside because the lists are still read from ids_. With three ids of a deleted record
    // in front, a live list at start 3 moves to 0.
    ChunkedArray<std::uint32_t, 1024> kept;
    for (const std::uint32_t i : order) {
        PathRecord& r = records_[i];
        const std::uint32_t start = kept.size();
        for (std::uint32_t k = 0; k < r.idCount; ++k) kept.append(ids_[r.idStart + k]);
        r.idStart = start;
    }
    ids_ = std::move(kept);
}

// These arrays refer to one another by index and go together. valueKeys_ is left, so keys keep the
// slots they have.
void MapLevels::clearRecords() {
    records_.clear();
    freeRecord_ = 0;
    links_.clear();
    freeLink_ = 0;
    ids_.clear();
    clearIndexes();
}

void MapLevels::clear() {
    bytes_.clear(true);
    clearRecords();
    coarse_.clear(true);
    shift_ = 0;
}

// readBody takes the fields in exactly this order and width, so the two change together. The zero
// entries, deleted records and free links are written too, which keeps the stored indexes valid.
void MapLevels::writeBody(os::OutputStream& out) const {
    BodyWriter w(out);
    writeHashMap(w, bytes_, [&](std::uint8_t v) { w.u8(v); });
    w.u8(parameter_);
    w.u32(shift_);
    writeHashMap(w, coarse_, [&](std::uint8_t v) { w.u32(v); });
    w.u32(records_.size());
    std::uint8_t record[64];
    for (std::uint32_t i = 0; i < records_.size(); ++i) {
        encodeRecord(records_[i], record);
        w.bytes(record, sizeof record);
    }
    w.u32(ids_.size());
    for (std::uint32_t i = 0; i < ids_.size(); ++i) w.u32(ids_[i]);
    writeHashMap(w, valueKeys_, [&](std::uint32_t v) { w.u32(v); });
    w.u32(links_.size());
    for (std::uint32_t i = 0; i < links_.size(); ++i) {
        w.u32(links_[i].word);
        w.u32(links_[i].value);
    }
}

void MapLevels::readBody(os::InputStream& in) {
    BodyReader r(in);
    clear();
    // clear() leaves the value keys, and a key left from before would be taken for a duplicate
    // below.
    valueKeys_.clear(true);
    freeLink_ = 0;

    for (std::uint32_t n = r.count(5); n > 0; --n) {
        const std::uint32_t key = r.u32();
        bytes_.insert(key, r.u8());
    }
    parameter_ = r.u8();
    const std::uint32_t shift = r.u32();
    if (shift > 0xFF) throwBadBody();
    shift_ = static_cast<std::uint8_t>(shift);
    for (std::uint32_t n = r.count(8); n > 0; --n) {
        const std::uint32_t key = r.u32();
        const std::uint32_t value = r.u32();
        if (value > 0xFF) throwBadBody();
        coarse_.insert(key, static_cast<std::uint8_t>(value));
    }
    std::uint8_t record[64];
    for (std::uint32_t n = r.count(64); n > 0; --n) {
        r.bytes(record, sizeof record);
        records_.append(decodeRecord(record));
    }
    for (std::uint32_t n = r.count(4); n > 0; --n) ids_.append(r.u32());
    const std::uint32_t keys = r.count(8);
    // Also keeps slot below 64, so that each slot has its own bit in slotsSeen.
    if (keys > kMaxSlots) throwBadBody();
    std::uint64_t slotsSeen = 0;
    for (std::uint32_t n = keys; n > 0; --n) {
        const std::uint32_t key = r.u32();
        const std::uint32_t slot = r.u32();
        // The slots are 0 to count - 1, each once: the next key gets the
        // count as its slot.
        if (slot >= keys || (slotsSeen & (std::uint64_t{1} << slot)) != 0) throwBadBody();
        slotsSeen |= std::uint64_t{1} << slot;
        if (valueKeys_.find(key) != nullptr) throwBadBody();
        valueKeys_.insert(key, slot);
    }
    for (std::uint32_t n = r.count(8); n > 0; --n) {
        LevelLink link;
        link.word = r.u32();
        link.value = r.u32();
        links_.append(link);
    }
    // Has to come before the rebuild, which may read the ids by each record's start and count.
    checkLinks();
    rebuildIndexes();
}

void MapLevels::checkLinks() const {
    if (!records_.empty() && !isZeroRecord(records_[0])) throwBadBody();
    if (!links_.empty() && (links_[0].word != 0 || links_[0].value != 0)) throwBadBody();
    // Shared by all records, so a link met a second time is refused whether it closes a loop or
    // hangs on two records; this is also what ends the walk.
    std::vector<bool> used(links_.size(), false);
    for (std::uint32_t i = 1; i < records_.size(); ++i) {
        const PathRecord& r = records_[i];
        // Added in 64 bits, as a start of 0xFFFFFFFF and a count of 2 would wrap to 1.
        if (std::uint64_t{r.idStart} + r.idCount > ids_.size()) throwBadBody();
        for (std::uint32_t l = r.firstLink; l != 0; l = links_[l].next()) {
            if (l >= links_.size() || used[l]) throwBadBody();
            used[l] = true;
        }
    }
}

}  // namespace services::traffic
