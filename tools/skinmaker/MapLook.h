// The map look of the default skin: styles with zoom bands for the land,
// water, parks, buildings, roads by class, rail, waterways, route lines and
// points of interest, in a day and a night palette, written from a table of
// styles into the map sections of the skin files.
#pragma once

#include <string>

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
};
MapLookSections mapLookSections(bool night);

// A whole skin file of the default skin: every section of the complete
// file, with the map sections from the map look.
std::string defaultSkinFile(bool night);

}  // namespace skin::maker
