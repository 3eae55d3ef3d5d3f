// make_demo_atlas --out DIR [--seed S] [--size N] [--osm FILE]
//
// Writes the demo atlas into DIR: the classic, routing and drawing maps of the
// generated town (of a region of N x N towns, or of the OpenStreetMap
// extract) and the earth texture, the index the map library creates from
// them, and the exports beside them: town.osm, roads.edges, turns.edges,
// car_roads.edges, car_turns.edges, car_shapes.edges, town_preview.png and,
// for a generated town, town_tmc.rds (its traffic broadcast as RDS groups).
// A region's index carries its overview (placed by the index header's words
// 64 and 68).  The atlas is opened and asked, a route among the questions,
// before DIR is touched, so a run that fails for any reason leaves DIR as it
// was and no file of its own.
//
// Exit codes: 0 written, 1 the atlas could not be made, 2 bad arguments.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "search/indexbuild/SearchIndexFactory.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/OsmExport.h"
#include "tools/demoatlas/OsmImport.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"
#include "tools/demoatlas/TownPreview.h"
#include "tools/demoatlas/TownTmc.h"

namespace {

constexpr const char* kUsage = "usage: make_demo_atlas --out DIR [--seed S] [--size N] [--osm FILE]\n";

struct Options {
    std::string out;
    std::uint32_t seed = 1;
    std::uint32_t size = 1;
    std::optional<std::string> osm;
};

bool number(const char* text, std::uint32_t& value) {
    if (!text || !*text) return false;
    std::uint64_t v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(*c - '0');
        if (v > 0xFFFFFFFFu) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

// The reason the arguments are refused, or nothing.
std::optional<std::string> parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (flag != "--out" && flag != "--seed" && flag != "--size" && flag != "--osm")
            return "unknown argument " + flag;
        if (!value) return flag + " needs a value";
        ++i;
        if (flag == "--out") {
            options.out = value;
        } else if (flag == "--seed") {
            if (!number(value, options.seed)) return "the seed is not a number: " + std::string(value);
        } else if (flag == "--size") {
            if (!number(value, options.size) || options.size == 0 || options.size > map::demo::kMaxRegionSize)
                return "the size is not a number from 1 to " + std::to_string(map::demo::kMaxRegionSize) +
                       ": " + value;
            if (options.size > map::demo::kMaxAtlasRegionSize)
                return "an atlas indexes at most 159 routing maps, one per town: the size is at most " +
                       std::to_string(map::demo::kMaxAtlasRegionSize);
        } else {
            options.osm = value;
        }
    }
    if (options.out.empty()) return std::string("--out DIR is missing");
    if (options.osm && options.size != 1) return std::string("--osm and --size exclude each other");
    return std::nullopt;
}

// The model of the run: the generator's town (or its region of size x size
// towns), or the OpenStreetMap extract.
map::demo::Model model(const Options& options) {
    if (options.osm) return map::demo::importOsm(*options.osm);
    return options.size == 1 ? map::demo::generateTown(options.seed)
                             : map::demo::generateRegion(options.seed, options.size);
}

// The files beside the maps, from the model the maps were written from.
std::vector<map::demo::AtlasExport> exports(const map::demo::Model& model) {
    std::vector<map::demo::AtlasExport> out;
    out.push_back(
        {{"town.osm"}, [&model](const std::vector<std::string>& p) { map::demo::writeOsmXml(model, p[0]); }});
    out.push_back({{"roads.edges", "turns.edges"}, [&model](const std::vector<std::string>& p) {
                       map::demo::writeEdgeLists(model, map::demo::buildRoadGraph(model), p[0], p[1]);
                   }});
    out.push_back({{"car_roads.edges", "car_turns.edges"}, [&model](const std::vector<std::string>& p) {
                       map::demo::writeCarEdgeLists(model, map::demo::buildRoadGraph(model), p[0], p[1]);
                   }});
    out.push_back({{"car_shapes.edges"}, [&model](const std::vector<std::string>& p) {
                       map::demo::writeCarEdgeShapes(model, map::demo::buildRoadGraph(model), p[0]);
                   }});
    out.push_back({{"town_preview.png"}, [&model](const std::vector<std::string>& p) {
                       map::demo::writeTownPreview(model, p[0], 1024);
                   }});
    // A replay of the town's traffic broadcast, for TMCDataPath; imported
    // towns have no location codes and get none.
    std::string replay =
        map::demo::townTmcReplay(map::demo::townTmc(model, map::demo::buildRoadGraph(model)));
    if (!replay.empty()) {
        out.push_back({{map::demo::kTownTmcReplayFile}, [replay](const std::vector<std::string>& p) {
                           std::ofstream file(p[0], std::ios::binary | std::ios::trunc);
                           file << replay;
                           file.close();
                           if (!file) throw std::runtime_error("cannot write " + p[0]);
                       }});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::optional<std::string> refused = parse(argc, argv, options)) {
        std::fprintf(stderr, "make_demo_atlas: %s\n%s", refused->c_str(), kUsage);
        return 2;
    }
    // As the program does at start-up: the index gets the maps' names.
    map::TextSearchIndexFactory::install(&search::SearchIndexFactory::instance());
    try {
        const map::demo::Model town = model(options);
        const map::demo::AtlasReadBack check =
            map::demo::makeDemoAtlas(town, map::demo::demoAtlasMaps(town, options.seed), exports(town),
                                     options.out);
        std::printf("make_demo_atlas: %u maps of %zu towns in %s\n", check.mapCount, town.towns.size(),
                    options.out.c_str());
        for (const map::demo::TownReadBack& t : check.towns)
            std::printf(
                "  map %u: a street with %zu house numbers, %zu kinds of places near the centre, a "
                "junction of %zu edges out and %zu in\n",
                t.mapNumber, t.houseNumbers.size(), t.poiTypesNearCentre.size(), t.leaving.size(),
                t.arriving.size());
        std::printf("  a route of cost %lld from %d, %d to %d, %d\n",
                    static_cast<long long>(check.route.cost), check.route.from[0], check.route.from[1],
                    check.route.to[0], check.route.to[1]);
        if (!check.junctions.empty())
            std::printf("  %zu junctions, %zu overview nodes\n", check.junctions.size(),
                        check.overviewNodes.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo_atlas: %s\n", e.what());
        return 1;
    }
}
