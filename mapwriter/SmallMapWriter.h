// A complete classic vector map from a plain description of a few places:
// the names, the address directory (country, region, cities, streets), the
// decoding tables the records need, the type table and the object records
// of the points of interest and of the buildings along the streets.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapwriter/NameSearchSectionWriter.h"
#include "mapwriter/StreetDataWriter.h"
#include "mapwriter/VectorMapWriter.h"

namespace map::writer {

// Coordinates are the stored values; with the default 31 coordinate bits
// they are map units, with fewer they are shifted left by 31 - bits into map
// units.  |x| and |y| stay below 2^30, and shifted and doubled they must fit
// the header's 32-bit bounds.
struct SmallMapHouse {
    std::u16string number;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // With street data: the sub-area the building belongs to (its second
    // address text).
    std::optional<std::u16string> subArea{};
};

// Where a street meets another one; stored coordinates as the houses'.
struct SmallMapCrossing {
    std::u16string street;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    // Raw outline values, the coordinate bits each.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> outline;
};

struct SmallMapStreet {
    std::u16string name;
    // Index into the cities.
    std::uint32_t city = 0;
    std::vector<SmallMapHouse> houses;
    // Street data only.
    std::vector<SmallMapCrossing> crossings{};
    std::vector<StreetRangeGroup> rangeGroups{};
};

struct SmallMapPoint {
    std::u16string name;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct SmallMapPoi {
    std::u16string name;
    // The type table entry; equal names share one entry.
    std::u16string typeName;
    std::uint32_t typeCode = 0x2A00;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Index into the streets; the point's address is that street's.
    std::optional<std::uint32_t> street;
    // Phone, description, fax, web page, e-mail; empty texts are left out.
    std::vector<std::u16string> contacts;
    std::vector<SmallMapPoint> namedPoints;
};

// A further language of the map's texts: each text as it reads in that
// language.  A text not listed reads as in the main language (house numbers,
// names that are the same in both).
struct SmallMapLanguage {
    std::uint16_t id = 0;
    std::map<std::u16string, std::u16string> texts;
};

struct SmallMapDescription {
    std::uint32_t version = 21;
    std::uint16_t language = 1033;
    // Listed in the language table in this order.
    std::vector<SmallMapLanguage> furtherLanguages{};
    // The header's stamp and release date.
    std::uint32_t stamp = 0;
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t coordinateBits = 31;
    std::u16string country;
    std::u16string region;
    std::vector<std::u16string> cities;
    std::vector<SmallMapStreet> streets;
    std::vector<SmallMapPoi> pois;
    // Buildings are named by their house number and have no category.  The
    // house-number type by default: the codes up to 0x1100 with a low byte
    // of 0 are settlements, which readers list and label as towns.
    std::uint32_t buildingTypeCode = 0x2800;
    // Street entries in the additional information (the traffic layout from
    // version 22 on), buildings with their numbers as extra names.  Off, the
    // file is what it was without them.
    bool streetData = false;
    std::uint8_t streetDataVersion = 3;
    // The width of the range groups' raw points; 0 takes the widest value's.
    std::uint8_t rangePointBits = 0;
    // Further bits of the header flags word: 17 and 20 (with one type
    // record a set address presence bit is followed by an unused bit), 31
    // (from version 22 name references may carry further names).
    std::uint32_t extraFlags = 0;
    // Type records beyond the first are zero.
    std::uint32_t typeRecordCount = 1;
    // Names behind a point of interest's name, by its index (a map of
    // version 22 or later with flags bit 31 only).
    std::map<std::uint32_t, std::vector<std::u16string>> furtherNames;
    // The spatial index over every record (its deepest level is the
    // coordinate bits, which must be 11 or more), the kind index of the
    // records' types (subtype: the type table number, 0 for buildings) and
    // the name prefix index of every word of their names, upper-cased.
    bool indexes = false;
    // A third spatial index over the same records (header word 116).
    bool thirdIndex = false;
    // The second address reference (table 13) of points of interest with a
    // street, by their index: a category number from 1.
    std::map<std::uint32_t, std::uint32_t> secondRefs;
    // A name-search section (version 8, positions) over every named street,
    // point of interest and settlement; see SmallMapFile::nameSearch for
    // what its entries name.
    bool nameSearch = false;
};

struct SmallMapFile {
    VectorMapFile file;
    // Reference index of every text written (names, numbers, contacts).
    std::map<std::u16string, std::uint32_t> references;
    // String reference width, the presence bit included.
    int referenceWidth = 0;
    // File byte position of each record (object id base + offset), as
    // record ids run: the points of interest first, then the buildings.
    std::vector<std::uint32_t> poiRecords;
    // Per street, per house.
    std::vector<std::vector<std::uint32_t>> buildingRecords;
    // Record numbers of the streets in the directory (counted from 1).
    std::vector<std::uint32_t> streetRecords;
    // Type table number of each point of interest's type (from 1); the
    // table is sorted by name.
    std::vector<std::uint32_t> poiTypeNumbers;
    // With street data, per street: its entry's byte (the street object's
    // data reference; 0 for a street with nothing to tell) and the bounds in
    // map units its crossings are stored against (x0, y0, x1, y1).
    std::vector<std::uint32_t> streetEntries;
    std::vector<std::array<std::int32_t, 4>> streetBounds;
    // With nameSearch, the names its section holds, in the order given to
    // the section writer: the cities, the streets, then the points of
    // interest that have a name, each in the main language and then in every
    // further language where it reads differently.  An entry names its object as the map
    // files it: a point of interest by its record id (its index among the
    // records, group 0, the map's record kind, and its type code), a street
    // by its directory record (from 1, group 5, the street level, code 0)
    // at its first house, a city by its directory record (from 1, group 3,
    // the city level, code 0) at the first house of its streets; positions
    // in map units, 0 where there is no house.
    std::vector<NameSearchName> nameSearch;
};

// Throws std::invalid_argument for a description that names a city or a
// street that is not there, or a point outside the int32 bounds.
SmallMapFile writeSmallMap(const SmallMapDescription& description);

}  // namespace map::writer
