// The default skin's area look as a Mapnik style, so that Mapnik can draw
// the demo town's OpenStreetMap export as the program draws its maps: the
// skin's background as the map's, and per area type one rule that selects
// the type's ways by their tag and fills them (and outlines them where the
// skin does) in the colours of the band that applies at one view level.
// Types hidden at that level get no rule.
//
// Given line rules, the ways of each line type are stroked in a layer of
// their own over the areas, in the colour and width of the type's band at
// the level, over a wider line in the outline colour where the band has an
// outline; dashed and dotted pens one pixel wide.
//
// Given label rules, the names go on in layers of their own, drawn over the
// areas: along the
// ways of the line types named (in the font of the type's line style), at
// the points, and inside the areas, all in the map's label colour with its
// halo colour around; and, given a shield image, the road numbers ("ref")
// of the line types in shields with the skin's first shield text colour.
// Fonts are DejaVu Sans, Book or Bold as the skin's font is, at the skin
// font's pixel size.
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

// The ways of a line type: those whose tag key has the value.
struct MapnikLineRule {
    std::uint16_t type = 0;
    std::string key;
    std::string value;
};

// The features of a type that carry a name: ways, points or areas whose tag
// key has the value.
struct MapnikLabelRule {
    std::uint16_t type = 0;
    std::string key;
    std::string value;
};

struct MapnikStyleRequest {
    std::vector<MapnikAreaRule> areas;
    std::vector<MapnikLineRule> lines;
    // Ground metres per pixel at the level, for line widths given in metres;
    // 0 takes their pixels alone.
    double metresPerPixel = 0;
    std::vector<MapnikLabelRule> lineLabels;
    std::vector<MapnikLabelRule> pointLabels;
    std::vector<MapnikLabelRule> areaLabels;
    // The image behind road numbers; none: no shields.
    std::string shieldFile;
    int level = 8;
    bool night = false;
    // With a file, the layers read it through Mapnik's OGR input (areas
    // from its multipolygons, way names from its lines, point names from
    // its points; that input files "ref" and most point tags under
    // other_tags, so shields and point rules need a data source with those
    // fields); without, the layers have no data source and their user gives
    // them one.
    std::string osmFile;
};

// Style and layer names, in drawing order.
inline constexpr const char* kMapnikAreaLayer = "areas";
inline constexpr const char* kMapnikLineLayer = "lines";
inline constexpr const char* kMapnikAreaLabelLayer = "area_labels";
inline constexpr const char* kMapnikLineLabelLayer = "line_labels";
inline constexpr const char* kMapnikPointLabelLayer = "point_labels";
// Map in web Mercator, data in WGS 84.
inline constexpr const char* kMapnikMapSrs = "epsg:3857";
inline constexpr const char* kMapnikDataSrs = "epsg:4326";

// The Map XML.  Throws std::invalid_argument for a tag that is no plain
// name or value (it would need quoting inside the filter), and for a line
// label type without a line style.  Line rules of types without a style
// are refused too.
std::string mapnikStyleXml(const MapnikStyleRequest& request);

}  // namespace skin::maker
