// The classic map of one town of the model: German names with English as the
// map's further language, the address directory (country, region, the town,
// its streets), the house numbers of every street from its buildings and its
// interpolation ranges, the points of interest by category and the
// indexes the searches need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapwriter/SmallMapWriter.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// What a category of points of interest is in the maps: its type code and
// its type table name in both languages.
struct PoiCategoryType {
    std::uint32_t typeCode = 0;
    const char16_t* de = u"";
    const char16_t* en = u"";
};
const PoiCategoryType& poiCategoryType(PoiCategory category);

// The type code of the house records (buildings and interpolated numbers):
// the address point type the map's own house numbers carry.  The codes up to
// 0x1100 are the settlement classes, which would make every house a place.
inline constexpr std::uint32_t kHouseTypeCode = 0x2800;

// One house number interpolated along a line: its text and where it falls,
// in map units.
struct InterpolatedNumber {
    std::u16string number;
    Node at;
};
// The numbers of an interpolation from its first to its last, spaced along
// the line by length; the scheme's step (2 for odd and even, 1 for all).
std::vector<InterpolatedNumber> interpolatedNumbers(const Model& model, const Interpolation& interpolation);

// What of the model belongs to each town, by index, in model order: found
// in one pass, so that writing the maps of a region of many towns does not
// go through the whole model for each.
struct TownFeatures {
    std::vector<std::uint32_t> streets;
    std::vector<std::uint32_t> buildings;
    std::vector<std::uint32_t> interpolations;
    std::vector<std::uint32_t> pois;
};
// Features naming a town the model does not have are left out.
std::vector<TownFeatures> featuresByTown(const Model& model);

// The description the map is written from; throws std::invalid_argument for
// a town that is not there or a model whose references are broken.  The
// features are featuresByTown's of the model.
map::writer::SmallMapDescription classicMapDescription(const Model& model, std::uint32_t town);
map::writer::SmallMapDescription classicMapDescription(const Model& model,
                                                       const std::vector<TownFeatures>& features,
                                                       std::uint32_t town);

// The map file's bytes.
std::vector<std::uint8_t> writeClassicMap(const Model& model, std::uint32_t town);
std::vector<std::uint8_t> writeClassicMap(const Model& model, const std::vector<TownFeatures>& features,
                                          std::uint32_t town);

}  // namespace map::demo
