// What the street searches of the classic and the traffic entry layouts
// share: the entry's reader, the building and house number passes and the
// result lists.  For VectorMapStreets.cpp and TmcLocationTables.cpp only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/streams/BitReader.h"
#include "base/text/String.h"
#include "map/formats/StreetData.h"
#include "map/formats/objects/FoundObjectStreams.h"

namespace map {

class MapObject;
class SubObjectFilter;
class VectorMapBase;
struct ObjectInfo;

namespace streets {

constexpr std::uint32_t kBuildingCosine = 0x8000;
// Address, sub-area (second), level 5 (third) and extra name (fourth) texts.
constexpr std::uint32_t kBuildingTestFlags = 60;
// The same with the names, bounds and the map flag.
constexpr std::uint32_t kBuildingFlags = 1707;
constexpr std::uint16_t kHouseNumberType = 0x2800;

// Absolute bit position of the reader in its stream.
std::uint64_t bitPosition(const os::BitReader& reader);
os::BitReader readerAt(os::InputStream& stream, std::uint64_t bitPosition);
void alignToByte(os::BitReader& reader);
// A count of items of itemBits each that must fit in what is left.
void checkFits(const os::BitReader& reader, std::uint64_t count, std::uint64_t itemBits);

// The house number being searched when the object's parent is one (detail
// 22): its display name; else empty.
os::String houseFilterText(MapObject& object);

// Reads the building id width and count ids of it; the ids come back as
// object ids of the map.
std::vector<std::uint32_t> readBuildingIds(VectorMapBase& map, os::BitReader& reader, std::uint32_t count);

// Whether one of the buildings has a house number and the sub-area name
// filter.
bool hasBuildingNamed(VectorMapBase& map, const std::vector<std::uint32_t>& ids, const os::String& filter);

// The two lists a street search fills: whole and partial matches.
struct StreetLists {
    std::unique_ptr<SortedFoundObjectStream> whole;
    std::unique_ptr<SortedFoundObjectStream> partial;

    // Classifies the item and adds it to the list its result names.
    void add(SubObjectFilter& filter, ObjectInfo& item, std::uint16_t mapNumber,
             const std::vector<os::LocalizedNames>* furtherNames);
};

// Both taken: a list and none stay as they are; two become one merged list.
std::unique_ptr<FoundObjectIterator> mergeLists(std::unique_ptr<FoundObjectIterator> a,
                                              std::unique_ptr<FoundObjectIterator> b);

// The texts every building and house number item of a street carries.
struct StreetTexts {
    os::String ownerText;
    os::String streetName;
};

void searchBuildings(VectorMapBase& map, const std::vector<std::uint32_t>& ids, const os::String& filterText,
                     const StreetTexts& texts, SubObjectFilter& filter, std::uint16_t mapNumber,
                     StreetLists& out);

// The house numbers of groups range groups, read from reader.
void searchHouseNumbers(VectorMapBase& map, const StreetDataHeader& header, os::BitReader& reader,
                        std::uint32_t groups, const StreetTexts& texts, SubObjectFilter& filter,
                        std::uint16_t mapNumber, StreetLists& out);

// Hands the lists out: each replaces what the caller held only when made.
void handOut(StreetLists& lists, FoundObjectIterator*& listA, FoundObjectIterator*& listB);
void handOut(std::unique_ptr<FoundObjectIterator> a, std::unique_ptr<FoundObjectIterator> b,
             FoundObjectIterator*& listA, FoundObjectIterator*& listB);

}  // namespace streets
}  // namespace map
