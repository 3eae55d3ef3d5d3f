// The drawing map of one town of the model: a 3D model map whose TINS
// drawing data holds what the program draws of the town besides the roads
// of its routing map.  Its tree chooses between four levels of detail:
//  - near (view levels up to 4): the land, water, parks, buildings with
//    their heights, the river and the points of interest, at the model's
//    precision, with no roads (the atlas draws the routing map's there);
//  - the town (levels 5 to 10; the atlas draws the routing map no coarser
//    than level 4): the same areas, the river, every road but footways and
//    the points of interest;
//  - the region (levels 11 to 23): the land, water, parks, the river and the
//    roads from tertiary up, on a grid four times coarser;
//  - far (the coarsest levels): the land, water and the main roads, coarser
//    again.
// Under each level the objects are split by area into lists of at most 33.
// The near level holds its buildings and lakes in group sections instead of
// leaves, so that a frame draws each once: kind-8 nodes over cells of at
// most 32 objects, the buildings as areas with their heights, then each lake
// whose outline is convex with an even number of points, at least six, as a
// named coarse ring refined to its outline (other water stays in leaves);
// their fields are coded with the coders the leaves use.
// Areas are flat or raised triangulated areas (leaf kind 164), the river and
// the roads polylines (162), points of interest point groups (161); each
// carries its German name from the map's string section.
//
// Beside it the town's model map, from which the atlas's tilted view takes
// what stands up from the ground: a 3D model map of the same shape whose
// TINS data also lists a model record per building (its id, shown on both
// levels, its footprint the building's outline), so that the atlas takes
// it for a map of 3D models.  Its two levels (near, view levels up to 5,
// and the town, levels 6 to 10) hold the buildings as raised areas with
// their heights and a parapet one height step tall along either side of
// every bridge, all in leaves (data with model records gives up the point
// buffer that group sections are read into).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapwriter/MapHeaderWriter.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// An object as the tool wrote it, in map units.
struct DrawnObject {
    // 1 near, 2 the town, 3 the region, 4 far.
    std::uint8_t level = 0;
    // 161 point, 162 polyline, 164 area.
    std::uint8_t leafKind = 0;
    // The type word as written: an area's code, a polyline's code (class 0),
    // a point's code.
    std::uint32_t type = 0;
    // Height steps of a raised area (0: flat).
    std::uint8_t height = 0;
    // An area's ring (counter-clockwise, the first point not repeated), a
    // line's points, a point's single point.
    std::vector<Node> points;
    // Empty: no name.
    std::u16string name;
};

// An object of the near level's group sections as the tool wrote it, in map
// units, an area of one ring: a building with its height steps or a lake
// (refined: a coarse ring whose edges are refined).
struct DrawnGroupObject {
    std::uint32_t type = 0;
    std::uint8_t height = 0;
    // The points with every refinement merged; the coarse ring of a refined
    // area is every second point, from the first.
    std::vector<Node> points;
    bool refined = false;
    // Empty: no name.
    std::u16string name;
};

struct DrawingMap {
    std::vector<std::uint8_t> bytes;
    // Bits of a name id in the records, the has-name bit included.
    std::uint32_t nameWidth = 0;
    // The leaves' objects.
    std::vector<DrawnObject> objects;
    // The group sections' objects, in the order of their cells and of the
    // kind-8 nodes holding the cells.
    std::vector<DrawnGroupObject> groupObjects;
};

// Metres of one height step of a raised area.
inline constexpr float kMetresPerHeightStep = 3.0f;

// Where the drawing data starts in the file.
inline constexpr std::size_t kDrawingDataAt = map::writer::kMapHeaderBytes;

// "drawing.y3d" for a single town, else "drawing<t>.y3d" with t in at
// least two digits.
std::string drawingMapFileName(std::uint32_t town, std::size_t towns);

// "models.y3d" for a single town, else "models<t>.y3d" with t in at least
// two digits.
std::string modelMapFileName(std::uint32_t town, std::size_t towns);

// The map file of the town.
// Throws std::invalid_argument for a town the model does not have.
DrawingMap writeTownDrawingMap(const Model& model, std::uint32_t town);
// The town's model map; its objects are the raised areas of its levels
// (levels 1 and 2); it has no group objects.
// Throws std::invalid_argument for a town the model does not have.
DrawingMap writeTownModelMap(const Model& model, std::uint32_t town);

}  // namespace map::demo
