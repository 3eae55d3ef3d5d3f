// The map look of the default skin: styles with zoom bands for the land,
// water, parks, buildings, roads by class, rail, waterways, route lines,
// points of interest and the skin's own 3D objects, in a day and a night
// palette, written from a table of styles into the map sections of the skin
// files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skin::maker {

// The POI icon numbers the map look names ("poi%d.png" of the package).
inline constexpr int kMapLookIconCount = 16;

// The records of the map sections, each one line per record.
struct MapLookSections {
    std::string polygons;
    std::string polylines;
    std::string points;
    std::string brandPoints;
    std::string starPoints;
    std::string interfaceIcons;
    std::string interfaceBrandPoints;
};
MapLookSections mapLookSections(bool night);

// The area styles as the polygons section holds them, for drawing the same
// look with other renderers: one entry per type and band, in file order.
// Colours are 0xRRGGBB.
struct MapLookAreaBand {
    std::uint16_t type = 0;
    // The band applies while the view's level is below this bound (the last
    // band of a type also beyond it).
    int levelBound = 0;
    // No fill: the type is hidden in this band.
    bool filled = false;
    // A brush pattern over the fill colour.
    bool patterned = false;
    std::uint32_t fill = 0;
    bool outlined = false;
    std::uint32_t outline = 0;
};
std::vector<MapLookAreaBand> mapLookAreaBands(bool night);
// The colour the map is drawn on (the polygons section's first line).
std::uint32_t mapLookBackground(bool night);
// The band of the type that applies at the level; null for a type without
// a style.
const MapLookAreaBand* areaBandAt(const std::vector<MapLookAreaBand>& bands, std::uint16_t type, int level);

// The line styles as the polylines section holds them (every subtype has
// the same bands), for drawing the same look with other renderers: one
// entry per type and band, in file order.  Colours are 0xRRGGBB.
struct MapLookLineBand {
    std::uint16_t type = 0;
    // As the area bands' bound.
    int levelBound = 0;
    // No line: the type is hidden in this band.
    bool drawn = false;
    // "solid", "dash" or "dot" (dashes and dots are one pixel wide).
    std::string pen;
    // The width: the pixels, or the larger of the pixels and the metres
    // at the view's scale when metres is not 0.
    int pixels = 0;
    int metres = 0;
    std::uint32_t colour = 0;
    // The second pen: a solid line of outlinePixels in the outline colour.
    bool outlined = false;
    int outlinePixels = 0;
    std::uint32_t outline = 0;
};
std::vector<MapLookLineBand> mapLookLineBands(bool night);
const MapLookLineBand* lineBandAt(const std::vector<MapLookLineBand>& bands, std::uint16_t type, int level);

// The look of names on the map as the map sections give it: the skin font
// of the names along a line type (empty for a type without a style), the
// fonts of point and area names, and the text and halo colours all of them
// share (0xRRGGBB).
std::string mapLookLineLabelFont(std::uint16_t type);
inline constexpr const char* kMapLookPointLabelFont = "PointLabelFont";
inline constexpr const char* kMapLookAreaLabelFont = "PolygonLabelFont";
std::uint32_t mapLookLabelColour(bool night);
std::uint32_t mapLookLabelHalo(bool night);

// A whole skin file of the default skin: every section of the complete
// file, with the map sections from the map look.
std::string defaultSkinFile(bool night);

}  // namespace skin::maker
