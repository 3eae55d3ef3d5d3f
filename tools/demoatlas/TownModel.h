// The demo atlas's world before it is written: nodes, ways and turn
// restrictions in the manner of OpenStreetMap, with the addresses, points of
// interest, buildings and areas of one or more towns.  The generator makes
// it, the OpenStreetMap import reads it from an extract, and every output
// (the classic and routing maps, the OSM XML, the edge lists, the preview)
// is written from it, so they all tell one story.
//
// Coordinates are map units (2^31 to a full turn), already at the maps'
// precision: every value is a multiple of 2^(31 - coordinateBits), so what
// the maps store is exactly what the model holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace map::demo {

inline constexpr double kUnitsPerDegree = 2147483648.0 / 360.0;
inline constexpr std::uint16_t kGerman = 1031;
inline constexpr std::uint16_t kEnglish = 1033;

// A name in the maps' two languages; an unnamed thing has both empty.  The
// import fills a missing language from the plain name.
struct Names {
    std::u16string de;
    std::u16string en;
    bool empty() const { return de.empty() && en.empty(); }
};

struct Node {
    std::int32_t x = 0;  // east
    std::int32_t y = 0;  // north
};

// Road kinds, most important first; OpenStreetMap's highway values map onto
// them (trunk and primary to Primary, unclassified and living streets to
// Residential, paths, cycle and foot ways to Footway).
enum class RoadKind : std::uint8_t {
    Motorway,
    MotorwayLink,
    Primary,
    Secondary,
    Tertiary,
    Residential,
    Service,
    Footway,
};

struct Road {
    // Two or more nodes; consecutive nodes differ.
    std::vector<std::uint32_t> nodes;
    RoadKind kind = RoadKind::Residential;
    Names name;
    // Its road numbers as OpenStreetMap's ref gives them ("A 5", or several
    // joined by ';'); empty for a road without a number.
    std::u16string ref;
    // Passable only in the order of its nodes.
    bool oneWay = false;
    bool roundabout = false;
    bool bridge = false;
    bool tunnel = false;
    // The street whose addresses lie along it (index into Model::streets).
    std::optional<std::uint32_t> street;
    // The map that holds it (index into Model::towns).
    std::uint32_t town = 0;
};

// An address street: one name in one town, made of one or more roads.
struct Street {
    Names name;
    std::uint32_t town = 0;
    std::vector<std::uint32_t> roads;
};

// A turn restriction at `via`, a node both roads pass through: `no` forbids
// turning from `from` into `to` there; `only` forbids every other way out of
// `from` at that node.
struct Restriction {
    enum class Kind : std::uint8_t { No, Only };
    Kind kind = Kind::No;
    std::uint32_t from = 0;  // road
    std::uint32_t via = 0;   // node
    std::uint32_t to = 0;    // road
};

// A building: a closed ring of nodes (the first is not repeated at the
// end), its height and, when it has one, its address.
struct Building {
    std::vector<std::uint32_t> outline;
    float heightMetres = 0;
    std::optional<std::uint32_t> street;
    std::u16string number;
    std::uint32_t town = 0;
};

// House numbers interpolated along a line of nodes, from the number at the
// first node to the number at the last.
struct Interpolation {
    enum class Scheme : std::uint8_t { Odd, Even, All };
    std::vector<std::uint32_t> nodes;
    std::uint32_t street = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    Scheme scheme = Scheme::All;
    std::uint32_t town = 0;
};

// The categories of points of interest, and the OpenStreetMap tags they come
// from and go back to: amenity=restaurant, cafe, fuel, pharmacy, bank,
// shop=supermarket, tourism=hotel, museum.
enum class PoiCategory : std::uint8_t {
    Restaurant,
    Cafe,
    Fuel,
    Pharmacy,
    Bank,
    Supermarket,
    Hotel,
    Museum,
};
inline constexpr int kPoiCategoryCount = 8;

struct Poi {
    std::uint32_t node = 0;
    PoiCategory category = PoiCategory::Restaurant;
    Names name;
    std::optional<std::uint32_t> street;
    std::u16string number;
    std::uint32_t town = 0;
};

// Parks and water are areas (closed rings, as buildings); a river is a
// line of nodes.
struct Area {
    enum class Kind : std::uint8_t { Park, Water };
    Kind kind = Kind::Park;
    std::vector<std::uint32_t> outline;
    Names name;
    std::uint32_t town = 0;
};

struct Waterway {
    std::vector<std::uint32_t> nodes;
    Names name;
    std::uint32_t town = 0;
};

// One map's worth: a town's name, its centre and the bounds of everything
// assigned to it.  A region of several towns joins them by motorways and
// country roads whose nodes at a town's edge belong to both towns' roads.
struct Town {
    Names name;
    Node centre;
    Node min;
    Node max;
};

struct Model {
    std::uint8_t coordinateBits = 24;
    std::vector<Node> nodes;
    std::vector<Town> towns;
    std::vector<Road> roads;
    std::vector<Street> streets;
    std::vector<Restriction> restrictions;
    std::vector<Building> buildings;
    std::vector<Interpolation> interpolations;
    std::vector<Poi> pois;
    std::vector<Area> areas;
    std::vector<Waterway> waterways;
    // Country and region names, for the address directory.
    Names country;
    Names region;
};

}  // namespace map::demo
