/*
 * Keeps a drawn and a named type set for one scale level and refills both when the level asked for
 * differs from the one kept or from the filter's computed level. A refill runs in a fixed order:
 * fillFromFilter replaces both sets, addExtraTypes puts in a subclass's own types, and the
 * constant point type goes in last. Callers get references to the members, so a later refill
 * changes what they see.
 */
#include "search/poi/PoiFilterTypes.h"

#include "map/formats/objects/MapObject.h"
#include "search/poi/PoiFilterCategories.h"

namespace search {

namespace {

// As the filter adds it: drawn and named whatever the categories say.
constexpr std::uint16_t kEveryLevelPoint = 10240;

void addAll(map::ObjectTypeSet& from, map::ObjectTypeSet& to) {
    map::ObjectKey key;
    for (bool more = from.first(key); more; more = from.next(key))
        to.add(key.kind, key.typeCode, key.subtype);
}

}  // namespace

// level_ starts one past the filter's highest level, so the first types() call within range misses
// and fills the sets.
PoiFilterTypes::PoiFilterTypes(PoiFilterCategories& filter, Fill fill)
    : filter_(filter), fill_(fill), level_(filter.maxScaleLevel() + 1) {}

PoiFilterTypes::~PoiFilterTypes() = default;

const map::ObjectTypeSet& PoiFilterTypes::types(std::int32_t level, const map::ObjectTypeSet*& labelled) {
    labelled = &labelled_;
    if (level == level_ && level == filter_.computedLevel()) return visible_;
    level_ = level;
    fillFromFilter(level);
    addExtraTypes();
    visible_.add(0, kEveryLevelPoint, 0);
    labelled_.add(0, kEveryLevelPoint, 0);
    return visible_;
}

void PoiFilterTypes::fillFromFilter(std::int32_t level) {
    const map::ObjectTypeSet* named = nullptr;
    const map::ObjectTypeSet& shown = filter_.visibleTypes(level, named);
    labelled_ = *named;
    if (fill_ == Fill::kCopy) {
        visible_ = shown;
        return;
    }
    visible_.clear();
    map::ObjectTypeSet points = shown;
    map::ObjectKey key;
    // Stops at the first key of another kind, which counts on kind 0 keys coming first in the set.
    for (bool more = points.first(key); more && key.kind == 0; more = points.next(key)) {
        if (map::ObjectType::isGroupedCode(key.typeCode)) visible_.add(0, key.typeCode, key.subtype);
    }
}

PoiFilterPointTypes::PoiFilterPointTypes(PoiFilterCategories& filter, Fill fill, std::uint16_t code,
                                         std::uint16_t range)
    : PoiFilterTypes(filter, fill), code_(code), range_(range) {}

void PoiFilterPointTypes::addExtraTypes() {
    visible_.add(0, code_, range_);
    labelled_.add(0, code_, range_);
}

PoiFilterSetTypes::PoiFilterSetTypes(PoiFilterCategories& filter, Fill fill, const map::ObjectTypeSet& extra)
    : PoiFilterTypes(filter, fill), extra_(extra) {}

void PoiFilterSetTypes::addExtraTypes() {
    addAll(extra_, visible_);
    addAll(extra_, labelled_);
}

}  // namespace search
