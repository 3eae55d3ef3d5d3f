// The categories of a map's additional index: one entry per category name,
// sorted by name without regard to case, in which the map's objects of that
// category are gathered with their bounds and address references.  Beside
// it, the code lists that the index files under address elements.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/collections/PtrArray.h"
#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"

namespace map {

struct CategoryObject {
    std::uint16_t kind = 0;
    std::uint16_t typeCode = 0;
    // The center of the object's bounds.
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A set of 32-bit numbers: the keys of a small hash map whose values are 1.
using NumberSet = os::HashMap<std::uint32_t, std::uint8_t>;

struct CategoryEntry {
    CategoryEntry();

    // The 1-based position of the name in the list that built the table.
    std::int32_t position = 0;
    os::String name;
    // The union of the bounds of the objects added.
    os::Rect bounds;
    std::vector<CategoryObject> objects;
    NumberSet parishes;
    // City numbers plus 1, as the callers hand them over.
    NumberSet cities;
    NumberSet districts;
    NumberSet streets;
};

// What an object's address refers to.  category is the 1-based position of
// the category name in the list that built the table.
struct CategoryReferences {
    std::uint32_t category = 0;
    std::int32_t parish = 0;
    std::uint32_t city = 0;
    std::uint32_t district = 0;
    std::uint32_t street = 0;
};

class CategoryTable {
public:
    CategoryTable() = default;
    CategoryTable(const CategoryTable&) = delete;
    CategoryTable& operator=(const CategoryTable&) = delete;

    // Fills an empty table: one entry per name, sorted by name without
    // regard to case (names equal that way come in no defined order).
    void build(const std::vector<os::String>& names);
    // New slots are null; an owning table destroys the entries it drops.
    void resize(std::uint32_t n);
    // Throws map::MapFormatException when the category is not one of the
    // table's positions: the position comes from the map data.
    void addObject(std::uint16_t kind, std::uint16_t typeCode, const os::Rect& bounds,
                   const CategoryReferences& refs);

    std::uint32_t count() const { return entries_.count(); }
    CategoryEntry* entry(std::uint32_t i) const { return i < entries_.count() ? entries_[i] : nullptr; }
    // Element p is the index of the entry whose position is p + 1.
    const std::vector<std::int32_t>& positionMap() const { return positionMap_; }

private:
    os::PtrArray<CategoryEntry> entries_;
    std::vector<std::int32_t> positionMap_;
};

// The code lists of address elements, one map per level group.
class AddressCodeLists {
public:
    // The codes of one address element: texts in every language.
    using Codes = std::vector<os::LocalizedNames>;

    // Files codes under record.  A record already filed keeps its first list
    // and codes stays as it was; otherwise the stored list takes the codes
    // over and codes comes back empty.  The stored list of the record.
    Codes* storeCodes(std::int32_t level, std::uint32_t record, Codes& codes);
    // The list filed under record at that level, or null.
    const Codes* find(std::int32_t level, std::uint32_t record) const;

private:
    std::unordered_map<std::uint32_t, Codes>& mapFor(std::int32_t level);

    std::unordered_map<std::uint32_t, Codes> maps_[3];
};

}  // namespace map
