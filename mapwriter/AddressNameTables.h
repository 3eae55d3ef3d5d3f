// The address name tables of an atlas group: the tables through which the
// atlas finds countries, the places below a country and the streets below a
// place by their names, and where a street's data lies in its map.
//
// The group's own table (the index's object attribute table) lists the top
// level; each object with children names, as its child table offset, a
// table of its children with one name index per kind; a street names a
// child table of the maps that hold it (one map: only the offset of its data
// there).  Hit codes carry the language index in the low bits and the record
// index above it.  The data table gives each map of the group a word; a map
// that keeps its street data itself has no data in the group file, and its
// word names the data table itself, so that the atlas asks the map.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace map::writer {

struct AddressTableObject {
    // The object's kind (0 country, 1 region, 3 city, 4 district, 5 street),
    // its map's position in the group and its record number there.
    std::int32_t kind = 0;
    std::uint32_t mapIndex = 0;
    std::uint32_t objectId = 0;
    // Names by language; names in a language the tables do not list are
    // left out.
    std::vector<std::pair<std::uint16_t, std::u16string>> names;
    // Index of the parent among the objects; none: the top level.
    std::optional<std::uint32_t> parent;
    // Objects further up whose tables list this one too (a town below its
    // region is found below its country as well).
    std::vector<std::uint32_t> furtherParents;
    // Streets: where their data lies in their map (0: none) and the bounds
    // (x0, y0, x1, y1) that data is stored against; the middle of the bounds
    // is the street's position.
    std::uint32_t streetData = 0;
    std::optional<std::array<std::int32_t, 4>> bounds;
};

struct AddressTables {
    // The languages of the hit codes, in the order of their indexes.
    std::vector<std::uint16_t> languages;
    // The maps of the group; every map with streets gets a data table word.
    std::uint32_t mapCount = 0;
    // Every top-level object must be of one kind: the group's own table has
    // one name index.
    std::vector<AddressTableObject> objects;
};

struct WrittenAddressTables {
    std::vector<std::uint8_t> bytes;
    // Where the group's own table lies (the index header's word 28).
    std::uint32_t ownTable = 0;
    // Per object, its child table offset (0: none).
    std::vector<std::uint32_t> childTables;
};

// The tables as they lie from position (a multiple of 4) of the group file.
// Throws std::invalid_argument for top-level objects of several kinds, a
// parent index outside the list, a cycle, a further parent no higher up
// than the object itself, a kind outside 0 to 23, a position that is not a
// multiple of 4 or no language.
WrittenAddressTables writeAddressTables(const AddressTables& tables, std::uint32_t position);

}  // namespace map::writer
