/*
 * Builds a list of category entries sorted by name, files map objects under them, and keeps lists
 * of address codes by level and record. build leaves two orders behind: the entries sorted by
 * name, and a position map that leads from a name's place in the input list to its sorted index.
 * addObject takes the input place from the map data and goes through that map, so it needs a build
 * first.
 */
#include "map/formats/indexes/CategoryTable.h"

#include <algorithm>
#include <new>

#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {
constexpr std::uint32_t kSetBuckets = 16;

void addNumber(NumberSet& set, std::uint32_t number) {
    if (set.insert(number, 1) == nullptr) throw std::bad_alloc();
}
}  // namespace

CategoryEntry::CategoryEntry()
    : parishes(kSetBuckets), cities(kSetBuckets), districts(kSetBuckets), streets(kSetBuckets) {}

void CategoryTable::build(const std::vector<os::String>& names) {
    entries_.clear();
    entries_.setOwnsItems(true);
    positionMap_.clear();
    const auto n = static_cast<std::uint32_t>(names.size());
    resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        auto* entry = new CategoryEntry();
        entry->name = names[i];
        entry->position = static_cast<std::int32_t>(i + 1);
        entries_.set(i, entry);
    }
    if (n > 1) {
        std::vector<CategoryEntry*> sorted(n);
        for (std::uint32_t i = 0; i < n; ++i) sorted[i] = entries_[i];
        std::sort(sorted.begin(), sorted.end(), [](const CategoryEntry* a, const CategoryEntry* b) {
            return a->name.compareRangeNoCase(b->name) < 0;
        });
        for (std::uint32_t i = 0; i < n; ++i) entries_.set(i, sorted[i]);
    }
    // The map is the inverse of the sort: names "b", "a" sort to "a" (position 2), "b" (position
    // 1), so position 1 leads to index 1 and position 2 to index 0.
    positionMap_.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i)
        positionMap_[static_cast<std::uint32_t>(entries_[i]->position - 1)] = static_cast<std::int32_t>(i);
}

void CategoryTable::resize(std::uint32_t n) {
    if (!entries_.resize(n)) throw std::bad_alloc();
}

void CategoryTable::addObject(std::uint16_t kind, std::uint16_t typeCode, const os::Rect& bounds,
                              const CategoryReferences& refs) {
    // Zero is refused before the subtraction below, where it would wrap to the largest index. The
    // checks come before the first change, so a refused object leaves the table as it was.
    if (refs.category == 0 || refs.category > positionMap_.size())
        throwDamaged(u"object category outside the table");
    // A shrinking resize drops entries that the position map still names,
    // and a grown table has null slots: neither may be reached.
    const std::int32_t at = positionMap_[refs.category - 1];
    if (at < 0 || static_cast<std::uint32_t>(at) >= entries_.count())
        throwDamaged(u"object category no longer in the table");
    CategoryEntry* entry = entries_[static_cast<std::uint32_t>(at)];
    if (entry == nullptr) throwDamaged(u"object category without an entry");
    entry->bounds.extendByRect(bounds);
    // These three numbers are filed even when zero, unlike the street; a parish of -1 becomes the
    // key 0xFFFFFFFF.
    addNumber(entry->parishes, static_cast<std::uint32_t>(refs.parish));
    addNumber(entry->cities, refs.city);
    addNumber(entry->districts, refs.district);
    if (refs.street != 0) addNumber(entry->streets, refs.street);
    // The sums wrap as 32-bit numbers; the halves truncate toward zero.
    const auto sx = static_cast<std::int32_t>(static_cast<std::uint32_t>(bounds.x0) +
                                              static_cast<std::uint32_t>(bounds.x1));
    const auto sy = static_cast<std::int32_t>(static_cast<std::uint32_t>(bounds.y0) +
                                              static_cast<std::uint32_t>(bounds.y1));
    entry->objects.push_back(CategoryObject{kind, typeCode, sx / 2, sy / 2});
}

std::unordered_map<std::uint32_t, AddressCodeLists::Codes>& AddressCodeLists::mapFor(std::int32_t level) {
    if (level == 5) return maps_[2];
    if (level == 4) return maps_[1];
    // Levels other than 4 and 5 share the first map, so one record number filed at levels 1 and 2
    // names a single list.
    return maps_[0];
}

AddressCodeLists::Codes* AddressCodeLists::storeCodes(std::int32_t level, std::uint32_t record,
                                                      Codes& codes) {
    auto& map = mapFor(level);
    auto found = map.find(record);
    if (found != map.end()) return &found->second;
    Codes stored;
    stored.swap(codes);
    // Elements of an unordered_map stay in place when later insertions rehash it, so the pointer
    // handed out remains good.
    return &map.emplace(record, std::move(stored)).first->second;
}

const AddressCodeLists::Codes* AddressCodeLists::find(std::int32_t level, std::uint32_t record) const {
    const auto& map = const_cast<AddressCodeLists*>(this)->mapFor(level);
    auto found = map.find(record);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace map
