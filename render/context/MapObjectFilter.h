// The filter of map objects that decode-and-draw consults: which objects and
// keys are to be drawn, per map.  The render context holds it without
// owning it; without one every question answers false.
#pragma once

#include <cstdint>

namespace render {

class MapObjectFilter {
public:
    virtual ~MapObjectFilter() = default;
    virtual bool hasObject(std::uint32_t object) const = 0;
    virtual bool hasKey(std::uint32_t key) const = 0;
    // Records an object (a leaf's offset) drawn from a recording.
    virtual void addObject(std::uint32_t object) = 0;
    virtual void addMap(std::int32_t map) = 0;
    virtual void selectMap(std::int32_t map) = 0;
};

}  // namespace render
