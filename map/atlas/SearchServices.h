// What the atlas's searches need of the search code above the map area: the
// point-of-interest categories, the readers of a group's name and category
// indexes; the sources and job that merge the results of several maps by
// priority are in SearchJob.h.  The search area installs its categories and readers at start-up;
// until it does there are no categories and no group index can be read, and
// the maps then match names themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/formats/SearchJob.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/objects/FoundObject.h"

namespace map {

class GroupCategoryIndexReader;
class GroupNameIndexReader;
struct AtlasGroup;
struct AtlasIndexEntry;
class ObjectTypeSet;

// A category added at run time below a row of the category table: a
// sub-type the atlas's maps report for a type, or an entry the application
// adds (the hotel booking service, "All").  The table keeps them sorted by
// this order.
struct UserPoiCategory {
    // The table row it hangs under.
    std::int32_t baseRow = 0;
    // 0 for entries the application adds without a key.
    std::uint16_t subtype = 0;
    std::uint16_t skinValue2 = 0;
    std::uint16_t skinValue1 = 0;
    // 65535 for atlas sub-types, 1 for the booking service's entry, 0 for "All".
    std::uint16_t value = 0;
    os::String name;

    // By base row (unsigned), then value, then name in UTF-16 units, case
    // and all.
    friend bool operator<(const UserPoiCategory& a, const UserPoiCategory& b) {
        const auto rowA = static_cast<std::uint32_t>(a.baseRow), rowB = static_cast<std::uint32_t>(b.baseRow);
        if (rowA != rowB) return rowA < rowB;
        if (a.value != b.value) return a.value < b.value;
        return a.name.less(b.name);
    }
};

class PoiCategoriesSeam {
public:
    virtual ~PoiCategoriesSeam() = default;

    // The installed table, else one without categories.
    static PoiCategoriesSeam& instance();
    // Not owned; null puts the empty table back.
    static void install(PoiCategoriesSeam* categories);
    // The installed table; null while the empty one serves.
    static PoiCategoriesSeam* installed();

    virtual std::uint32_t count() const = 0;
    // The category of a type; -1 for a type no category holds.
    virtual std::int32_t categoryOf(std::int32_t kind, std::uint16_t code) const = 0;
    // Adds the types of a category to out; false for an unknown category.
    virtual bool fillTypeSet(std::uint32_t category, ObjectTypeSet& out) const = 0;
    // Whether the type set made from the general category (kind 0, code
    // 5120, taken up to its top-level group) and selection is empty.
    virtual bool generalTypeSetEmpty(ObjectTypeSet& selection) const = 0;

    // The distinct types of selection that some category holds.
    std::uint32_t namedCategories(ObjectTypeSet& selection) const;

protected:
    PoiCategoriesSeam() = default;
};

// Makes the readers of a group's name and category indexes, whose layout
// belongs to the search code.
class GroupIndexReaders {
public:
    virtual ~GroupIndexReaders() = default;

    // Null until the search code installs its readers.  Not owned.
    static GroupIndexReaders* installed();
    static void install(GroupIndexReaders* readers);

    // The readers of group's indexes; entries are the atlas's map entries,
    // whose id ranges turn the indexes' map objects into global ids.  Both
    // must outlive the reader.
    virtual std::unique_ptr<GroupNameIndexReader> makeNameIndexReader(
        const std::vector<AtlasIndexEntry>& entries, const AtlasGroup& group) = 0;
    virtual std::unique_ptr<GroupCategoryIndexReader> makeCategoryIndexReader(
        const std::vector<AtlasIndexEntry>& entries, const AtlasGroup& group) = 0;

protected:
    GroupIndexReaders() = default;
};

// A search's estimate of the best score a map can give: metres from the
// reference point to the map's bounds, 0 inside them.
float searchScoreEstimate(const os::Point& reference, const os::Rect& bounds);

// The score by which results are merged: the found object's priority.
inline float searchScore(const FoundObject& found) { return found.priority(); }

}  // namespace map
