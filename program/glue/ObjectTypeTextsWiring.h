// The names of map object types that object cards, search results and the
// history show: the tracks area's tables, behind the screens' seam.
#pragma once

#include <cstdint>

#include "screens/mapscreen/cards/CardServices.h"

namespace program {

class ProgramObjectTypeTexts final : public screens::ObjectTypeTexts {
public:
    static ProgramObjectTypeTexts& instance();

    os::String typeName(std::int32_t kind, std::uint16_t code, bool marine, std::uint32_t mapCode) override;
    // No type table of the maps marks building types yet: none is one, as
    // the seam's default answers.
    bool isBuildingType(std::uint16_t code) override;
};

}  // namespace program
