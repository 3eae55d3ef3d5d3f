#include "program/glue/ObjectTypeTextsWiring.h"

#include "base/text/String.h"
#include "tracks/exchange/ObjectTypeNames.h"

namespace program {

ProgramObjectTypeTexts& ProgramObjectTypeTexts::instance() {
    static ProgramObjectTypeTexts texts;
    return texts;
}

os::String ProgramObjectTypeTexts::typeName(std::int32_t kind, std::uint16_t code, bool marine,
                                            std::uint32_t mapCode) {
    // The card's marine flag and map code are the tables' alternate name
    // and variant.
    return tracks::mapObjectTypeName(kind, code, marine, mapCode);
}

bool ProgramObjectTypeTexts::isBuildingType(std::uint16_t) { return false; }

}  // namespace program
