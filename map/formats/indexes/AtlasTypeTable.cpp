#include "map/formats/indexes/AtlasTypeTable.h"

#include <algorithm>
#include <stdexcept>

#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {

// Element 0 of a map vector holds no entry, so two types numbered 0 would
// silently overwrite each other there.
const TypeTableEntry* checkedNumber(const TypeTableEntry* e) {
    if (e != nullptr && e->number == 0) throwDamaged(u"type numbered 0");
    return e;
}

void setElement(TypeEntryVector& v, std::uint16_t n, TypeTableEntry* entry) {
    if (n == 0) throwDamaged(u"type numbered 0");
    if (v.size() <= n) v.resize(static_cast<std::size_t>(n) + 1, nullptr);
    v[n] = entry;
}

std::uint16_t translateIn(const TypeEntryVector& v, std::uint16_t local) {
    if (local == 0) return TypeNumberMap::kNone;
    // A number the map never defined has no answer of its own; kNone keeps
    // such a caller away from memory it does not own.
    if (local >= v.size() || v[local] == nullptr) return TypeNumberMap::kNone;
    return v[local]->number;
}

std::uint16_t maxNumberOf(const TypeEntryVector& v) {
    if (v.empty()) return TypeNumberMap::kNone;
    return static_cast<std::uint16_t>(v.size() - 1);
}

// Walks the table's list in name order.
class ListCursor : public TypeTableReader {
public:
    using List = std::list<std::unique_ptr<TypeTableEntry>>;
    explicit ListCursor(const List& list) : it_(list.begin()), end_(list.end()) {}
    const TypeTableEntry* current() override { return it_ == end_ ? nullptr : it_->get(); }
    const TypeTableEntry* advance() override {
        if (it_ != end_) ++it_;
        return current();
    }

private:
    List::const_iterator it_;
    List::const_iterator end_;
};

// Walks one map vector from number 1.
class VectorCursor : public TypeTableReader {
public:
    explicit VectorCursor(const TypeEntryVector& v) : v_(&v) {}
    const TypeTableEntry* current() override { return number_ < v_->size() ? (*v_)[number_] : nullptr; }
    const TypeTableEntry* advance() override {
        if (number_ < v_->size()) ++number_;
        return current();
    }

private:
    const TypeEntryVector* v_;
    std::size_t number_ = 1;
};

}  // namespace

std::uint32_t TypeNumberMap::reserved() const { return 0; }
const TypeTableEntry* TypeNumberMap::entryOf(std::uint16_t) const { return nullptr; }

std::uint16_t MapTypeNumbers::translate(std::uint16_t local) const { return translateIn(*entries_, local); }
std::uint16_t MapTypeNumbers::maxNumber() const { return maxNumberOf(*entries_); }
std::uint16_t OwnedTypeNumbers::translate(std::uint16_t local) const { return translateIn(entries_, local); }
std::uint16_t OwnedTypeNumbers::maxNumber() const { return maxNumberOf(entries_); }

AtlasTypeTable::AtlasTypeTable(std::uint32_t mapCount) : mapVectors_(mapCount) {}

AtlasTypeTable::~AtlasTypeTable() = default;

TypeTableEntry* AtlasTypeTable::insertEntry(EntryList::iterator before, const TypeTableEntry& from,
                                            std::uint16_t number) {
    auto entry = std::make_unique<TypeTableEntry>();
    entry->name = from.name;
    entry->names = from.names;
    entry->number = number;
    if (number > highest_) highest_ = number;
    return entries_.insert(before, std::move(entry))->get();
}

void AtlasTypeTable::merge(TypeTableReader& cursor, TypeEntryVector& vector) {
    const TypeTableEntry* e = checkedNumber(cursor.current());
    if (e == nullptr) return;
    if (entries_.empty()) {
        // The first map keeps its own numbers.
        for (; e != nullptr; e = checkedNumber(cursor.advance()))
            setElement(vector, e->number, insertEntry(entries_.end(), *e, e->number));
        return;
    }
    auto p = entries_.begin();
    while (p != entries_.end() && e != nullptr) {
        const int c = (*p)->name.compareRange(e->name);
        if (c < 0) {
            ++p;
        } else if (c > 0) {
            setElement(vector, e->number, insertEntry(p, *e, freshNumber()));
            e = checkedNumber(cursor.advance());
        } else {
            if (e->names.size() > (*p)->names.size()) (*p)->names = e->names;
            setElement(vector, e->number, p->get());
            e = checkedNumber(cursor.advance());
            ++p;
        }
    }
    for (; e != nullptr; e = checkedNumber(cursor.advance())) {
        setElement(vector, e->number, insertEntry(entries_.end(), *e, freshNumber()));
    }
}

std::uint16_t AtlasTypeTable::freshNumber() const {
    // The first map keeps its own numbers, which may leave gaps; a number
    // past the count alone could then repeat one of them and make the
    // old-to-new map of renumber ambiguous.
    const std::size_t above = std::max<std::size_t>(entries_.size(), highest_);
    if (above < 0xFFFF) return static_cast<std::uint16_t>(above + 1);
    // A first table that used 0xFFFF itself leaves nothing above it; 16 bits
    // would wrap to 0, the number of no entry.  The lowest number nobody
    // carries keeps the numbers distinct, so renumber's map stays one to
    // one; the atlas is renumbered 1 ... count right after anyway.
    std::vector<bool> used(0x10000, false);
    for (const auto& entry : entries_) used[entry->number] = true;
    for (std::uint32_t n = 1; n <= 0xFFFF; ++n)
        if (!used[n]) return static_cast<std::uint16_t>(n);
    throwDamaged(u"more than 65535 object types");
}

TypeEntryVector& AtlasTypeTable::newSlot(std::uint32_t mapIndex) {
    if (mapIndex >= mapVectors_.size()) throw std::out_of_range("atlas map index");
    mapVectors_[mapIndex] = std::make_unique<TypeEntryVector>();
    return *mapVectors_[mapIndex];
}

void AtlasTypeTable::addMap(std::uint32_t mapIndex, TypeTableReader& cursor) {
    if (cursor.current() == nullptr) return;
    merge(cursor, newSlot(mapIndex));
}

std::unique_ptr<std::vector<std::uint16_t>> AtlasTypeTable::renumber() {
    if (entries_.empty()) return nullptr;
    // Old numbers may lie above the count when the first map left gaps.
    const std::size_t size = std::max<std::size_t>(entries_.size(), highest_) + 1;
    auto m = std::make_unique<std::vector<std::uint16_t>>(size, TypeNumberMap::kNone);
    bool changed = false;
    std::uint16_t k = 1;
    for (auto& entry : entries_) {
        const std::uint16_t old = entry->number;
        entry->number = k;
        (*m)[old] = k;
        if (old != k) changed = true;
        k = static_cast<std::uint16_t>(k + 1);
    }
    highest_ = static_cast<std::uint16_t>(entries_.size());
    if (!changed) return nullptr;
    return m;
}

const TypeEntryVector* AtlasTypeTable::slot(std::uint32_t mapIndex) const {
    return mapIndex < mapVectors_.size() ? mapVectors_[mapIndex].get() : nullptr;
}

std::unique_ptr<MapTypeNumbers> AtlasTypeTable::mapTranslator(std::uint32_t mapIndex) const {
    const TypeEntryVector* v = slot(mapIndex);
    return v ? std::make_unique<MapTypeNumbers>(*v) : nullptr;
}

std::unique_ptr<TypeTableReader> AtlasTypeTable::entries() const {
    if (entries_.empty()) return nullptr;
    return std::make_unique<ListCursor>(entries_);
}

std::int32_t AtlasTypeTable::mapNumberCount(std::uint32_t mapIndex) const {
    const TypeEntryVector* v = slot(mapIndex);
    return v && !v->empty() ? static_cast<std::int32_t>(v->size() - 1) : 0;
}

std::unique_ptr<TypeTableReader> AtlasTypeTable::mapEntries(std::uint32_t mapIndex) const {
    const TypeEntryVector* v = slot(mapIndex);
    if (!v || v->empty()) return nullptr;
    return std::make_unique<VectorCursor>(*v);
}

std::unique_ptr<OwnedTypeNumbers> AtlasTypeTable::addStoredTable(std::uint32_t storedMapCount,
                                                                 const std::vector<std::uint16_t>& mapIndexes,
                                                                 StoredTypeTable& stored) {
    std::unique_ptr<TypeTableReader> cursor = stored.entries();
    if (!cursor) return nullptr;
    // Every stored map needs a place in this atlas; checked before the loop
    // so that a wild count costs nothing.
    if (!mapIndexes.empty() && mapIndexes.size() < storedMapCount) throwDamaged(u"stored map list too short");
    if (mapIndexes.empty() && storedMapCount > mapVectors_.size())
        throwDamaged(u"more stored maps than the atlas has");

    // The whole stored table is read and checked before any of it is merged,
    // so that a table rejected as damaged leaves this one as it was.
    std::vector<TypeTableEntry> storedEntries;
    std::vector<bool> storedNumbers(0x10000, false);
    for (const TypeTableEntry* e = checkedNumber(cursor->current()); e != nullptr;
         e = checkedNumber(cursor->advance())) {
        storedEntries.push_back(*e);
        storedNumbers[e->number] = true;
    }
    cursor.reset();

    // Per stored map: its slot, and for every local number the stored number
    // it leads to (0 for a gap).
    struct StoredMap {
        std::uint32_t index;
        std::vector<std::uint16_t> targets;
    };
    std::vector<StoredMap> maps;
    for (std::uint32_t i = 0; i < storedMapCount; ++i) {
        std::unique_ptr<TypeNumberMap> s = stored.mapNumbers(i);
        if (!s) continue;
        const std::uint32_t index = mapIndexes.empty() ? i : mapIndexes[i];
        if (index >= mapVectors_.size()) throwDamaged(u"stored map index outside the atlas");
        StoredMap& map = maps.emplace_back(StoredMap{index, {}});
        const std::uint16_t n = s->maxNumber();
        // A translator without a vector answers 0xFFFF, which is no count.
        if (n == TypeNumberMap::kNone) continue;
        map.targets.assign(static_cast<std::size_t>(n) + 1, 0);
        for (std::uint32_t j = 1; j <= n; ++j) {
            const std::uint16_t b = s->translate(static_cast<std::uint16_t>(j));
            // A number the stored map left unused stays a gap.
            if (b == TypeNumberMap::kNone) continue;
            const TypeTableEntry* target = s->entryOf(b);
            if (target == nullptr) throwDamaged(u"stored type number without an entry");
            if (target->number == 0 || !storedNumbers[target->number])
                throwDamaged(u"stored map names a type outside the stored table");
            map.targets[j] = target->number;
        }
    }

    auto result = std::make_unique<OwnedTypeNumbers>();
    TypeEntryCursor copies(storedEntries);
    merge(copies, result->entries());
    // merge set an element for every stored number, so each target has one.
    const TypeEntryVector& byStored = result->entries();
    for (const StoredMap& map : maps) {
        TypeEntryVector& slot = newSlot(map.index);
        for (std::size_t j = 1; j < map.targets.size(); ++j)
            if (map.targets[j] != 0)
                setElement(slot, static_cast<std::uint16_t>(j), byStored[map.targets[j]]);
    }
    return result;
}

}  // namespace map
