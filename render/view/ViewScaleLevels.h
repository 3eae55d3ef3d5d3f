// The map view's scale table as the map classes and the atlas read it: a
// scale value (a map's level value) becomes the index of the view's scale
// level with that value.  The program installs it at start-up.
#pragma once

#include <cstdint>

#include "map/formats/objects/MapObject.h"

namespace render {

class ViewScaleLevels final : public map::ScaleLevels {
public:
    std::int32_t scaleLevelOf(std::int32_t scaleValue) const override;

    // The one the program installs.
    static const ViewScaleLevels& instance();
};

}  // namespace render
