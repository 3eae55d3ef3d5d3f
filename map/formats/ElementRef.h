// A reference to one element of a map's road graph: the element id, the map
// that owns it, and the element's data, loaded part by part on demand.  A
// reference never touches a map that is no longer the one its user data
// cell names.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "map/formats/RoadPoint.h"

namespace map {

class Map;

class ElementRef {
public:
    // Part bit of the element's names.
    static constexpr std::uint32_t kNames = 0x08;

    // The empty reference: id -1, no map.
    ElementRef() = default;
    // map is not owned; its owner keeps it alive while its cell holds it.
    ElementRef(std::int32_t elementId, Map* map) : elementId_(elementId), map_(map) {}
    // The element data may own what routing loads into it: a copy is made
    // only on purpose, through withoutData.
    ElementRef(const ElementRef&) = delete;
    ElementRef& operator=(const ElementRef&) = delete;
    ElementRef(ElementRef&&) = default;
    ElementRef& operator=(ElementRef&&) = default;

    // Makes out a reference to the same element with nothing loaded.
    ElementRef& withoutData(ElementRef& out) const;
    // The element data with every asked part loaded, or null: no map, a
    // map its cell no longer holds, or a load that failed (the parts loaded
    // stay as they were, so the next call asks again).  Throws nothing.
    RoadPoint* ensureParts(std::uint32_t parts, std::int32_t extra);
    // The element's name in its map's language; empty when it cannot be
    // loaded.
    os::String& getName(os::String& out);

    std::int32_t elementId() const { return elementId_; }
    Map* map() const { return map_; }
    std::uint32_t loadedParts() const { return loaded_; }

private:
    std::int32_t elementId_ = -1;
    Map* map_ = nullptr;
    RoadPoint data_;
    std::uint32_t loaded_ = 0;
};

}  // namespace map
