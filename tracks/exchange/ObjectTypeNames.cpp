/*
 * Turns the numeric type code of a map object into a translated name. The kind selects one of the
 * generated tables, a point code is first normalised, and a linear scan then finds its row. The
 * tables hold source texts that are translated only at the lookup, so a name follows the language
 * loaded at that moment.
 */
#include "tracks/exchange/ObjectTypeNames.h"

#include <iterator>

#include "base/text/String.h"
#include "base/text/Translate.h"

namespace tracks {

namespace {

struct ObjectTypeNameRow {
    std::uint16_t code;
    os::TrText text;
};

// Written at build time from ObjectTypeNames.txt.
#include "tracks/exchange/ObjectTypeNames.inc"

static_assert(std::size(kPointTypeNames) == 380);
static_assert(std::size(kPopulationRangeNames) == 17);
static_assert(std::size(kPolylineTypeNames) == 47);
static_assert(std::size(kPolygonTypeNames) == 83);

template <std::size_t N>
os::String typeNameIn(const ObjectTypeNameRow (&rows)[N], std::uint16_t code) {
    for (const ObjectTypeNameRow& row : rows) {
        if (row.code == code) return os::tr(row.text);
    }
    return os::String();
}

}  // namespace

os::String mapObjectTypeName(std::int32_t kind, std::uint16_t code, bool alternate, std::uint32_t variant) {
    switch (kind) {
    case 0: {
        const std::uint32_t shortName = variant & 1u;
        if (alternate && shortName != 0) return os::String();
        // The range is taken from the incoming code, so the two adjustments below cannot feed each
        // other: 0x1A05 becomes 0x1605, and 0x0100 with variant 1 becomes 0x0101.
        const std::uint32_t high = code >> 8;
        // The codes 0x17xx..0x1Bxx are navaids that share the names of 0x16xx.
        if (high >= 0x17 && high <= 0x1B) code = static_cast<std::uint16_t>(0x1600 | (code & 0xFF));
        // The cities 0x01xx..0x11xx keep their short name at the odd code.
        if (high >= 0x01 && high <= 0x11) code = static_cast<std::uint16_t>(code + shortName);
        return alternate ? typeNameIn(kPopulationRangeNames, code) : typeNameIn(kPointTypeNames, code);
    }
    case 1:
        return typeNameIn(kPolylineTypeNames, code);
    case 2:
    case 3:
        return typeNameIn(kPolygonTypeNames, code);
    default:
        return os::String();
    }
}

}  // namespace tracks
