// The classic map of one town of the model: German names with English as the
// map's further language, the address directory (country, region, the town,
// its streets), the house numbers of every street from its buildings and its
// interpolation ranges, the points of interest by category and the
// indexes the searches need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demoatlas/TownModel.h"
#include "tools/mapwriter/SmallMapWriter.h"

namespace demo {

// What a category of points of interest is in the maps: its type code and
// its type table name in both languages.
struct PoiCategoryType {
    std::uint32_t typeCode = 0;
    const char16_t* de = u"";
    const char16_t* en = u"";
};
const PoiCategoryType& poiCategoryType(PoiCategory category);

// The type code of the house records (buildings and interpolated numbers).
inline constexpr std::uint32_t kHouseTypeCode = 0x1100;

// One house number interpolated along a line: its text and where it falls,
// in map units.
struct InterpolatedNumber {
    std::u16string number;
    Node at;
};
// The numbers of an interpolation from its first to its last, spaced along
// the line by length; the scheme's step (2 for odd and even, 1 for all).
std::vector<InterpolatedNumber> interpolatedNumbers(const Model& model, const Interpolation& interpolation);

// The streets, buildings, interpolations and points of interest of each
// town, as indexes into the model in model order, found in one pass: the
// maps of a region of many towns are written from these, where a pass over
// the whole model for every town would cost as much as all the rest.
// Features that name no town of the model are in no list.
struct TownFeatures {
    std::vector<std::vector<std::uint32_t>> streets, buildings, interpolations, pois;
};
TownFeatures featuresByTown(const Model& model);

// The description the map is written from; throws std::invalid_argument for
// a town that is not there or a model whose references are broken.
map::writer::SmallMapDescription classicMapDescription(const Model& model, std::uint32_t town);
// The same from the model's features by town.
map::writer::SmallMapDescription classicMapDescription(const Model& model, std::uint32_t town,
                                                       const TownFeatures& features);

// The map file's bytes.
std::vector<std::uint8_t> writeClassicMap(const Model& model, std::uint32_t town);
std::vector<std::uint8_t> writeClassicMap(const Model& model, std::uint32_t town,
                                          const TownFeatures& features);

}  // namespace demo
