// OpenStreetMap extracts come from anywhere: whatever bytes arrive as XML
// must give a model whose every index points at something, or the import's
// own error, never a crash or another exception.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/demoatlas/OsmImport.h"

namespace {

// Requires at least `least` entries, each a valid index, with no node directly after itself. A
// node may return later in the list: 4,7,9,4 passes, 4,4,7 aborts.
void checkNodes(const map::demo::Model& model, const std::vector<std::uint32_t>& nodes, std::size_t least) {
    if (nodes.size() < least) std::abort();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] >= model.nodes.size()) std::abort();
        if (i > 0 && nodes[i] == nodes[i - 1]) std::abort();
    }
}

// A missing street passes; only a set index is held to the range.
void checkStreet(const map::demo::Model& model, const std::optional<std::uint32_t>& street) {
    if (street && *street >= model.streets.size()) std::abort();
}

void check(const map::demo::Model& model) {
    // The grid the coordinates must lie on: coordinateBits of 25 gives 1 << 6 = 64, so x = -128
    // passes and x = 100 aborts with remainder 36.
    const std::int32_t step = std::int32_t{1} << (31 - model.coordinateBits);
    for (const map::demo::Node& node : model.nodes)
        if (node.x % step != 0 || node.y % step != 0) std::abort();
    // Input without a single road must therefore end in OsmImportError, not in an empty model.
    if (model.towns.size() != 1 || model.roads.empty()) std::abort();
    for (const map::demo::Road& road : model.roads) {
        checkNodes(model, road.nodes, 2);
        checkStreet(model, road.street);
    }
    for (std::uint32_t s = 0; s < model.streets.size(); ++s) {
        if (model.streets[s].roads.empty()) std::abort();
        // The range test comes first because the second test indexes roads. A listed road has to
        // name this same street back, so one road cannot be listed by two streets.
        for (std::uint32_t road : model.streets[s].roads)
            if (road >= model.roads.size() || model.roads[road].street != s) std::abort();
    }
    for (const map::demo::Restriction& restriction : model.restrictions) {
        if (restriction.from >= model.roads.size() || restriction.to >= model.roads.size()) std::abort();
        if (restriction.via >= model.nodes.size()) std::abort();
        // Both roads must run through the via node. The indexing here relies on the range checks
        // above.
        for (std::uint32_t road : {restriction.from, restriction.to}) {
            const std::vector<std::uint32_t>& nodes = model.roads[road].nodes;
            if (std::find(nodes.begin(), nodes.end(), restriction.via) == nodes.end()) std::abort();
        }
    }
    for (const map::demo::Building& building : model.buildings) {
        checkNodes(model, building.outline, 3);
        checkStreet(model, building.street);
    }
    for (const map::demo::Interpolation& interpolation : model.interpolations) {
        checkNodes(model, interpolation.nodes, 2);
        checkStreet(model, interpolation.street);
    }
    for (const map::demo::Poi& poi : model.pois) {
        if (poi.node >= model.nodes.size()) std::abort();
        checkStreet(model, poi.street);
    }
    for (const map::demo::Area& area : model.areas) checkNodes(model, area.outline, 3);
    for (const map::demo::Waterway& waterway : model.waterways) checkNodes(model, waterway.nodes, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        // The view carries its length, as the bytes have no terminator and may contain zeros. Only
        // the import's own error is caught, so another exception escapes and ends the run.
        check(
            map::demo::importOsmData(std::string_view(reinterpret_cast<const char*>(data), size), "osm", "fuzz"));
    } catch (const map::demo::OsmImportError&) {
    }
    return 0;
}
