#include "map/formats/ElementRef.h"

#include "base/system/Exception.h"
#include "map/formats/Map.h"
#include "map/formats/MapUserDataCell.h"

namespace map {

ElementRef& ElementRef::withoutData(ElementRef& out) const {
    out.elementId_ = elementId_;
    out.map_ = map_;
    out.data_ = RoadPoint{};
    out.loaded_ = 0;
    return out;
}

RoadPoint* ElementRef::ensureParts(std::uint32_t parts, std::int32_t extra) {
    if (map_ == nullptr) return nullptr;
    // A map without a cell is not one the atlas handed out; no answer is
    // safer than using it.
    const auto* cell = static_cast<const MapUserDataCell*>(map_->userData());
    if (cell == nullptr || cell->map != map_) return nullptr;
    const std::uint32_t missing = parts & ~loaded_;
    if (missing == 0) return &data_;
    try {
        if (!map_->loadElementParts(elementId_, &data_, missing, extra)) return nullptr;
    } catch (const os::Exception&) {
        // A damaged map answers like one that cannot load the parts.
        return nullptr;
    }
    loaded_ |= missing;
    return &data_;
}

os::String& ElementRef::getName(os::String& out) {
    out = os::String();
    if (RoadPoint* data = ensureParts(kNames, 0)) out = data->names.get(map_->languageId());
    return out;
}

}  // namespace map
