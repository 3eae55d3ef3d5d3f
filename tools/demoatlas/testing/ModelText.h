// A model as lines of text, with nodes given by their positions and streets
// by their names, so that two models that tell the same story compare equal
// however their nodes and streets are numbered, and a difference shows as a
// readable diff.  Roads and restrictions keep their order (restrictions and
// streets name roads by index); the other kinds are sorted, as readers may
// list them in another order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapwriter/Utf8Text.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo::testing {

inline std::string utf8(const std::u16string& text) { return writer::utf8Of(text); }

inline std::string namesText(const Names& names) { return "de=" + utf8(names.de) + " en=" + utf8(names.en); }

// Each position gets a leading blank, so callers append the result directly. An index out of range
// ends the text with a note instead of reading past the nodes: {0, 9} in a model of two nodes
// gives the first position, then "(node 9 missing)".
inline std::string nodesText(const Model& model, const std::vector<std::uint32_t>& nodes) {
    std::string text;
    for (std::uint32_t node : nodes) {
        if (node >= model.nodes.size()) return text + " (node " + std::to_string(node) + " missing)";
        text += " (" + std::to_string(model.nodes[node].x) + "," + std::to_string(model.nodes[node].y) + ")";
    }
    return text;
}

// Tells no street, a bad index and a valid street apart, so a broken model still prints. Only the
// German name appears here; a differing English name shows up on the street's own line.
inline std::string streetText(const Model& model, const std::optional<std::uint32_t>& street,
                              const std::u16string& number) {
    if (!street) return " no street";
    if (*street >= model.streets.size()) return " street " + std::to_string(*street) + " missing";
    return " at " + utf8(model.streets[*street].name.de) + " " + utf8(number);
}

// Builds two runs of lines: towns, roads and restrictions in model order, then the other kinds
// sorted as one list.
inline std::vector<std::string> modelText(const Model& model) {
    std::vector<std::string> lines;
    for (const Town& town : model.towns) lines.push_back("town " + namesText(town.name));
    // Flags and the ref appear only when set, and the kind as its enum number. The empty number
    // passed to streetText leaves just a blank after the street's name.
    for (const Road& road : model.roads)
        lines.push_back("road kind=" + std::to_string(static_cast<int>(road.kind)) + " " +
                        namesText(road.name) + (road.ref.empty() ? "" : " ref=" + utf8(road.ref)) +
                        (road.oneWay ? " oneway" : "") + (road.roundabout ? " roundabout" : "") +
                        (road.bridge ? " bridge" : "") + (road.tunnel ? " tunnel" : "") +
                        streetText(model, road.street, u"") + nodesText(model, road.nodes));
    // From and to are printed as road indices, so they match between two models only if the roads
    // stand in the same order; via is printed by position.
    for (const Restriction& restriction : model.restrictions)
        lines.push_back(std::string(restriction.kind == Restriction::Kind::No ? "no" : "only") + " from=" +
                        std::to_string(restriction.from) + " to=" + std::to_string(restriction.to) + " via" +
                        nodesText(model, {restriction.via}));
    std::vector<std::string> sorted;
    for (const Street& street : model.streets) {
        std::string line = "street " + namesText(street.name) + " roads";
        // The road indices keep the street's own order, so "roads 2 5" and "roads 5 2" count as
        // different.
        for (std::uint32_t road : street.roads) line += " " + std::to_string(road);
        sorted.push_back(line);
    }
    // Outlines are printed from their first node on, so the same ring begun at another corner
    // gives another line.
    for (const Building& building : model.buildings)
        sorted.push_back("building height=" + std::to_string(building.heightMetres) +
                         streetText(model, building.street, building.number) +
                         nodesText(model, building.outline));
    for (const Interpolation& interpolation : model.interpolations)
        sorted.push_back("interpolation " + std::to_string(interpolation.first) + "-" +
                         std::to_string(interpolation.last) +
                         " scheme=" + std::to_string(static_cast<int>(interpolation.scheme)) +
                         streetText(model, interpolation.street, u"") +
                         nodesText(model, interpolation.nodes));
    for (const Poi& poi : model.pois)
        sorted.push_back("poi category=" + std::to_string(static_cast<int>(poi.category)) + " " +
                         namesText(poi.name) + streetText(model, poi.street, poi.number) +
                         nodesText(model, {poi.node}));
    for (const Area& area : model.areas)
        sorted.push_back("area kind=" + std::to_string(static_cast<int>(area.kind)) + " " +
                         namesText(area.name) + nodesText(model, area.outline));
    for (const Waterway& waterway : model.waterways)
        sorted.push_back("waterway " + namesText(waterway.name) + nodesText(model, waterway.nodes));
    // The order is that of text, not of numbers: "building height=12" comes before "building
    // height=9". Equal lines all stay, so a doubled building still shows as a difference.
    std::sort(sorted.begin(), sorted.end());
    lines.insert(lines.end(), sorted.begin(), sorted.end());
    return lines;
}

}  // namespace map::demo::testing
