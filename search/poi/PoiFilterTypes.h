// One user's copy of the POI filter's type sets (a map layer, a search
// screen): the types it draws and names at a scale level, made from the
// filter and widened by the user's own extra types, and kept until the
// level or the filter changes.
#pragma once

#include <cstdint>

#include "map/formats/indexes/ObjectTypeSet.h"

namespace search {

class PoiFilterCategories;

class PoiFilterTypes {
public:
    // How the sets are made from the filter: both copied, or the named set
    // copied and the drawn one kept to the filter's settlement and state
    // points (the codes a map groups by size).
    enum class Fill { kCopy, kGroupedPoints };

    // Borrowed: the filter outlives this.
    PoiFilterTypes(PoiFilterCategories& filter, Fill fill);
    virtual ~PoiFilterTypes();
    PoiFilterTypes(const PoiFilterTypes&) = delete;
    PoiFilterTypes& operator=(const PoiFilterTypes&) = delete;

    // The drawn types at the level; labelled gets the named ones.
    const map::ObjectTypeSet& types(std::int32_t level, const map::ObjectTypeSet*& labelled);

protected:
    // The filter's sets at the level into visible_ and labelled_.
    virtual void fillFromFilter(std::int32_t level);
    // The user's own types, added to both sets after the fill.
    virtual void addExtraTypes() {}

    PoiFilterCategories& filter_;
    map::ObjectTypeSet visible_;
    map::ObjectTypeSet labelled_;

private:
    Fill fill_;
    std::int32_t level_;
};

// With one point type (a code and a sub-type range, 0 the whole code) of
// its own in both sets.
class PoiFilterPointTypes : public PoiFilterTypes {
public:
    PoiFilterPointTypes(PoiFilterCategories& filter, Fill fill, std::uint16_t code, std::uint16_t range);

protected:
    void addExtraTypes() override;

private:
    std::uint16_t code_;
    std::uint16_t range_;
};

// With every type of another set in both sets.
class PoiFilterSetTypes : public PoiFilterTypes {
public:
    // extra is copied.
    PoiFilterSetTypes(PoiFilterCategories& filter, Fill fill, const map::ObjectTypeSet& extra);

protected:
    void addExtraTypes() override;

private:
    map::ObjectTypeSet extra_;
};

}  // namespace search
