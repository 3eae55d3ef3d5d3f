// The one information record of a found or listed map object: what the map
// readers fill, what a pooled found object keeps, what the result lists, the
// search history, the places ahead and the object cards read.  It is a plain
// value: copied whole, compared by its users.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"

namespace map {

struct ObjectInfo {
    // Flag bits; the others are carried unchanged.
    static constexpr std::uint32_t kFlagCarried0 = 0x01;
    static constexpr std::uint32_t kFlagMarine = 0x02;
    static constexpr std::uint32_t kFlagCarried2 = 0x04;
    // The house number stands in name; readers take name where they want
    // houseNumber.
    static constexpr std::uint32_t kFlagHouseInName = 0x08;

    // A brand number that names no brand of the atlas.
    static constexpr std::uint16_t kNoBrand = 0xFFFF;
    // A scale that was never recorded.
    static constexpr std::uint16_t kNoScale = 0xFFFF;

    // Where the map that filled the record left its readers, so that it can
    // come back for further names, contacts, shapes and named points.  Only
    // the map that wrote these reads them.
    struct ReadState {
        // A bit position in a map stream; byte 0 means "none".
        struct BitPosition {
            std::uint32_t byte = 0;
            std::uint8_t bit = 0;
        };
        // The texts of the detail block that the object records carry beside
        // the name.
        struct Detail {
            os::String fileName;
            os::String secondText;
            os::String thirdText;
            os::String fourthText;
            std::uint16_t fourthLanguage = 0xFFFF;
            std::uint8_t mapFlagByte = 0;
        };

        // Reader flag bits.
        // The object has a name of its own (3D model objects).
        static constexpr std::uint32_t kOwnName = 0x01;
        static constexpr std::uint32_t kRendererGeometry = 0x04;
        static constexpr std::uint32_t kFurtherName = 0x08;

        // The name the map's own lists show, before any language choice.
        os::String baseName;
        // The text the searches compare: a name or a house number.
        os::String keyText;
        os::String addressText;
        std::uint16_t nameLanguage = 0xFFFF;
        std::uint32_t dataReference = 0;
        std::uint32_t outlinePosition = 0;

        os::Point firstPoint;
        os::Point basePoint;
        os::Point boundsCorner;
        bool hasBounds = false;

        std::uint32_t pointCount = 0;
        std::uint8_t levelIndex = 0;
        std::uint8_t resolutionBits = 0;
        std::uint8_t coordinateBits = 0;

        // Where the geometry, contacts and named points of the record lie,
        // in bits.
        std::uint32_t geometryBits = 0;
        std::uint32_t contactsBits = 0;
        std::uint32_t namedPointsBits = 0;
        std::uint32_t namedPointCount = 0;
        // The named points of 3D model objects: their own delta shift and the
        // level whose coders they are stored with.
        std::uint8_t namedPointsShift = 0;
        std::uint8_t namedPointsLevel = 0;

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

    // 0 point, 1 line, 2 and 3 area objects (one class when compared).
    std::int32_t kind = 0;
    std::uint16_t typeCode = 0;
    std::int16_t typeExtra = -1;
    // The object's own name; for a house the house number.
    os::String name;
    // The wider address (region, district).
    os::String address;
    os::String place;
    os::String street;
    os::String houseNumber;
    os::String text6;
    os::LocalizedNames names;
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
    std::int32_t word3 = 0;
    std::uint8_t byte1 = 0;
    std::uint8_t byte2 = 0;
    std::uint8_t byte3 = 0;
    std::int32_t rank = 0;
    // The map object's identity in its map; the found objects take the last
    // two words as their reference, and a last word of 0 means no map object
    // stands behind the record.
    std::int32_t objectRef[4] = {0, 0, 0, 0};
    os::Point position;
    // The point distances are measured from.
    os::Point refPoint;
    std::int32_t word4 = 0;
    std::int32_t word5 = 0;
    std::int32_t word6 = 0;
    std::int32_t word7 = 0;
    std::int32_t word8 = 0;
    // Detail level of the map the object comes from.
    std::uint8_t level = 0;
    std::int16_t short2 = -1;
    std::int32_t word9 = 0;
    os::String info;
    std::int32_t word10 = 0;
    std::uint32_t flags = 0;

    // 1 to 65534 name a brand of the atlas's brand table.
    std::uint16_t brandNumber = kNoBrand;
    // Filled from the brand table when the record is made.
    os::String brandName;
    // The atlas's number of the map that holds the object; later questions
    // about the object go there.
    std::uint32_t mapNumber = 0;
    // Where the object is drawn and shown, which may differ from position.
    os::Point displayPosition;
    std::uint16_t scale = kNoScale;

    ReadState read;
};

}  // namespace map
