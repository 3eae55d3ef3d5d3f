// A hand-made town for the tests of the demo atlas's outputs: two streets
// with buildings and an interpolation range, a one-way lane between them
// (its south end is the town's first node after the centre), a point of
// interest of every
// category a few hundred metres from the centre, names in both languages.
// Towns of a region stand side by side, 2 km apart.
#pragma once

#include <cstdint>
#include <string>

#include "tools/demoatlas/TownModel.h"

namespace map::demo::testing {

// Stored units of 24 coordinate bits: 128 map units each.
inline constexpr std::int32_t kSmallTownUnit = 128;

inline std::u16string numbered(const char16_t* stem, std::uint32_t n) {
    std::u16string out = stem;
    for (char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
    return out;
}

// Adds town t of the model around (50 N, 8 E + 2 km t).
inline void addSmallTown(Model& m, std::uint32_t t) {
    const std::int32_t x0 = (static_cast<std::int32_t>(8 * kUnitsPerDegree) / kSmallTownUnit +
                             1300 * static_cast<std::int32_t>(t)) *
                            kSmallTownUnit;
    const std::int32_t y0 =
        (static_cast<std::int32_t>(50 * kUnitsPerDegree) / kSmallTownUnit) * kSmallTownUnit;
    const auto node = [&](std::int32_t dx, std::int32_t dy) {
        m.nodes.push_back({x0 + dx * kSmallTownUnit, y0 + dy * kSmallTownUnit});
        return static_cast<std::uint32_t>(m.nodes.size() - 1);
    };
    Town town;
    town.name = {numbered(u"Lindenau ", t), numbered(u"Lindenau ", t)};
    town.centre = {x0, y0};
    town.min = {x0 - 400 * kSmallTownUnit, y0 - 400 * kSmallTownUnit};
    town.max = {x0 + 400 * kSmallTownUnit, y0 + 400 * kSmallTownUnit};
    m.towns.push_back(town);

    const auto street = [&](const char16_t* de, const char16_t* en) {
        m.streets.push_back({{numbered(de, t), numbered(en, t)}, t, {}});
        return static_cast<std::uint32_t>(m.streets.size() - 1);
    };
    const std::uint32_t main = street(u"Hauptstraße ", u"Main Street ");
    const std::uint32_t station = street(u"Bahnhofstraße ", u"Station Road ");
    // Both streets run east from the centre, 60 units apart; their roads
    // meet at the centre, and a one-way lane runs north from the one to the
    // other, 150 units east.
    const std::uint32_t centre = node(0, 0);
    const std::uint32_t laneSouth = node(150, 0);
    const std::uint32_t laneNorth = node(150, 60);
    Road mainRoad;
    mainRoad.nodes = {centre, laneSouth, node(200, 0)};
    mainRoad.name = m.streets[main].name;
    mainRoad.street = main;
    mainRoad.town = t;
    Road stationRoad;
    stationRoad.nodes = {centre, node(0, 60), laneNorth, node(200, 60)};
    stationRoad.name = m.streets[station].name;
    stationRoad.street = station;
    stationRoad.kind = RoadKind::Tertiary;
    stationRoad.town = t;
    Road lane;
    lane.nodes = {laneSouth, laneNorth};
    lane.oneWay = true;
    lane.town = t;
    m.streets[main].roads.push_back(static_cast<std::uint32_t>(m.roads.size()));
    m.roads.push_back(mainRoad);
    m.streets[station].roads.push_back(static_cast<std::uint32_t>(m.roads.size()));
    m.roads.push_back(stationRoad);
    m.roads.push_back(lane);

    // Odd numbers in buildings north of Main Street, even ones interpolated
    // along its south side; one building on Station Road.
    const auto building = [&](std::uint32_t s, std::int32_t x, std::int32_t y, const char16_t* number) {
        Building b;
        b.outline = {node(x, y), node(x + 6, y), node(x + 6, y + 6), node(x, y + 6)};
        b.heightMetres = 9;
        b.street = s;
        b.number = number;
        b.town = t;
        m.buildings.push_back(b);
    };
    building(main, 20, 6, u"1");
    building(main, 60, 6, u"3");
    building(main, 100, 6, u"5");
    building(station, 40, 66, u"7");
    Interpolation even;
    even.nodes = {node(20, -8), node(100, -8), node(180, -8)};
    even.street = main;
    even.first = 2;
    even.last = 10;
    even.scheme = Interpolation::Scheme::Even;
    even.town = t;
    m.interpolations.push_back(even);

    static const char16_t* const kNames[kPoiCategoryCount][2] = {
        {u"Zum Anker", u"The Anchor"},      {u"Café Linde", u"Linden Cafe"},
        {u"Tankstelle Süd", u"South Fuel"}, {u"Löwen-Apotheke", u"Lion Pharmacy"},
        {u"Sparkasse", u"Savings Bank"},    {u"Frischmarkt", u"Fresh Market"},
        {u"Hotel Post", u"Post Hotel"},     {u"Heimatmuseum", u"Local Museum"},
    };
    for (int c = 0; c < kPoiCategoryCount; ++c) {
        Poi p;
        p.node = node(-100 + 25 * c, -60);
        p.category = static_cast<PoiCategory>(c);
        p.name = {kNames[c][0], kNames[c][1]};
        p.street = c % 2 == 0 ? std::optional<std::uint32_t>(main) : std::nullopt;
        p.town = t;
        m.pois.push_back(p);
    }
}

inline Model smallTownModel(std::uint32_t towns = 1) {
    Model m;
    m.coordinateBits = 24;
    m.country = {u"Deutschland", u"Germany"};
    m.region = {u"Hessen", u"Hesse"};
    for (std::uint32_t t = 0; t < towns; ++t) addSmallTown(m, t);
    return m;
}

}  // namespace map::demo::testing
