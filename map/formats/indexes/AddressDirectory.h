// The address directory of a vector map: one bit-packed table per address
// level, each record naming its parent in the level above.  Objects of the
// address kinds are records of these tables (object id = record number).
//
// The table extents are checked against the file when the directory is
// built, so no record read can leave its table; a directory whose tables lie
// outside the file throws MapFormatException.
#pragma once

#include <array>
#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"

namespace os {
class InputStream;
}  // namespace os

namespace map {

class MapObject;
class VectorMapBase;

// The 64-byte block the header extension points to: positions are byte
// positions of the map file (0: no table), counts are record counts.
struct AddressDescriptor {
    std::uint32_t countryPosition = 0;
    std::uint32_t countryCount = 0;
    std::uint32_t regionPosition = 0;
    std::uint32_t regionCount = 0;
    std::uint32_t cityPosition = 0;
    std::uint32_t cityCount = 0;
    std::uint32_t subAreaPosition = 0;
    std::uint32_t subAreaCount = 0;
    std::uint32_t streetPosition = 0;
    std::uint32_t streetCount = 0;
    std::uint32_t extraNamePosition = 0;
    std::uint32_t extraNameCount = 0;
    std::uint32_t parishPosition = 0;
    std::uint32_t parishCount = 0;
    std::uint32_t districtPosition = 0;
    std::uint32_t districtCount = 0;

    static AddressDescriptor fromBytes(const std::array<std::uint8_t, 64>& bytes);
};

// What one directory record gives an object.
struct AddressRecord {
    os::String name;
    os::LocalizedNames names;
    os::Point labelPoint{0, 0};
    os::Rect bounds{0, 0, 0, 0};
    std::uint8_t sizeClass = 0;
    std::uint8_t scale = 0;
    // kFromDirectory once filled from the directory.
    std::uint8_t flags = 0;
    std::int32_t recordNumber = 0;
};

class AddressDirectory {
public:
    static constexpr std::uint8_t kFromDirectory = 0x04;
    // readRecord: every language of the name, not only the map's own.
    static constexpr std::uint32_t kAllLanguages = 0x20;
    static constexpr std::int32_t kAnyParent = -1;

    // map must be open; stream is the map's file.  Throws MapFormatException
    // when a table of the descriptor lies outside the file.
    AddressDirectory(VectorMapBase& map, os::InputStream& stream);

    // Null when the map has no directory.
    const AddressDescriptor* present() const { return present_ ? &descriptor_ : nullptr; }

    // Levels 0 to 5 and 8 (sub-areas); numbers are 1-based for levels 4, 5
    // and 8.  False when there is no such record or its parent differs.
    bool readRecord(std::int32_t level, std::int32_t parent, std::int32_t number, AddressRecord& details,
                    std::uint32_t flags);
    // The stored parent of a record of levels 1 to 5, or -1.
    std::int32_t parentNumber(std::int32_t level, std::int32_t number);
    // Counted from 0; empty when there is none.
    os::String subAreaName(std::int32_t index);
    os::String extraName(std::int32_t index, std::uint16_t& language);
    // The district's name followed by the names of the levels above it that
    // differ from the one before.  True when the district itself has a name.
    bool addressLine(std::int32_t district, os::String& out, bool full);

    // What the map answers for Map::loadObjectDetails: always marks the
    // object's details loaded.
    void loadObjectDetails(MapObject& object);
    // What the map answers for Map::getObjectOwner.
    MapObject* getObjectOwner(const MapObject& object);

private:
    struct Table {
        std::uint32_t position = 0;
        std::uint32_t count = 0;
        std::uint32_t parentWidth = 0;
        // Bits before the parent number (unused bits, size class).
        std::uint32_t leading = 0;
        bool sizeClass = false;
        bool hasParent = false;
        bool valid = false;
    };

    Table table(std::int32_t level) const;
    std::uint32_t recordWidth(const Table& t) const;
    std::uint64_t recordBit(const Table& t, std::uint32_t index) const;
    std::int32_t nameRefAt(std::uint64_t bit);
    // The name of record index (from 0) of a table whose records hold no
    // parent bits; empty when there is no such record.
    os::String nameOf(std::int32_t level, std::int32_t index, std::uint16_t& language);
    void checkTable(std::uint32_t position, std::uint32_t count, std::uint32_t width);

    VectorMapBase& map_;
    os::InputStream& stream_;
    AddressDescriptor descriptor_;
    bool present_ = false;
    std::uint32_t nameWidth_ = 0;
};

}  // namespace map
