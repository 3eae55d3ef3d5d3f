// The default skin's area look as a Mapnik style, so that Mapnik can draw
// the demo town's OpenStreetMap export as the program draws its maps: the
// skin's background as the map's, and per area type one rule that selects
// the type's ways by their tag and fills them (and outlines them where the
// skin does) in the colours of the band that applies at one view level.
// Types hidden at that level get no rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skin::maker {

// The ways of an area type: those whose tag key has the value.
struct MapnikAreaRule {
    std::uint16_t type = 0;
    std::string key;
    std::string value;
};

struct MapnikStyleRequest {
    std::vector<MapnikAreaRule> areas;
    int level = 8;
    bool night = false;
    // With a file, the layer reads its multipolygons through Mapnik's OGR
    // input; without, the layer has no data source and its user gives it
    // one.
    std::string osmFile;
};

// Style and layer name.
inline constexpr const char* kMapnikAreaLayer = "areas";
// Map in web Mercator, data in WGS 84.
inline constexpr const char* kMapnikMapSrs = "epsg:3857";
inline constexpr const char* kMapnikDataSrs = "epsg:4326";

// The Map XML.  Throws std::invalid_argument for a tag that is no plain
// name or value (it would need quoting inside the filter).
std::string mapnikStyleXml(const MapnikStyleRequest& request);

}  // namespace skin::maker
