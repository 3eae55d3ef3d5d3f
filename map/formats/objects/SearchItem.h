// The information record of a found or listed object, as the map readers
// fill it and the result lists, orders and information screens read it.
// The map area defines it because every map class writes it; the search and
// dialog code above adds what it needs of it in place.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"

namespace map {

struct SearchItem {
    // The texts of the detail block that the object records carry beside the
    // name: further references in the current language and the map's flag byte.
    struct Detail {
        os::String fileName;
        os::String secondText;
        os::String thirdText;
        os::String fourthText;
        std::uint16_t fourthLanguage = 0xFFFF;
        std::uint8_t mapFlagByte = 0;
    };

    // A bit position in a map stream; byte 0 means "none".
    struct BitPosition {
        std::uint32_t byte = 0;
        std::uint8_t bit = 0;
    };

    // Flag bits.
    // The object has a name of its own (3D model objects).
    static constexpr std::uint32_t kOwnName = 0x01;
    static constexpr std::uint32_t kRendererGeometry = 0x04;
    static constexpr std::uint32_t kFurtherName = 0x08;

    std::int32_t kind = 0;
    std::uint16_t typeCode = 0;
    std::uint16_t categoryIndex = 0xFFFF;
    os::String categoryText;

    os::String displayName;
    os::String baseName;
    // The text the searches compare: a name or a house number.
    os::String keyText;
    os::String ownerText;
    os::String streetName;
    os::String addressText;

    os::LocalizedNames names;
    std::uint16_t nameLanguage = 0xFFFF;

    std::uint32_t objectId[2] = {0, 0};
    std::uint32_t dataReference = 0;
    // The atlas's number of the map the object came from; a list over
    // several maps sets it and sends later questions on the item there.
    std::uint32_t mapNumber = 0;
    std::uint32_t outlinePosition = 0;

    os::Point center;
    os::Point firstPoint;
    os::Point basePoint;
    os::Point boundsCorner;
    bool hasBounds = false;

    std::uint32_t pointCount = 0;
    std::uint8_t levelIndex = 0;
    std::uint8_t resolutionBits = 0;
    std::uint8_t coordinateBits = 0;

    // Where the geometry, contacts and named points of the record lie, in bits.
    std::uint32_t geometryBits = 0;
    std::uint32_t contactsBits = 0;
    std::uint32_t namedPointsBits = 0;
    std::uint32_t namedPointCount = 0;
    // The named points of 3D model objects: their own delta shift and the
    // level whose coders they are stored with.
    std::uint8_t namedPointsShift = 0;
    std::uint8_t namedPointsLevel = 0;

    // Where an object record lies and ends, for the readers that come back
    // to it (further names, contacts, named points).
    std::uint32_t recordOffset = 0;
    std::uint32_t recordEnd = 0;
    std::uint32_t recordsAreaEnd = 0;
    BitPosition furtherNames;
    BitPosition additionalInfo;

    std::uint8_t priority = 0;
    std::uint32_t mode = 0;
    bool groupedWithAddress = false;
    Detail detail;
    std::uint32_t flags = 0;
};

}  // namespace map
