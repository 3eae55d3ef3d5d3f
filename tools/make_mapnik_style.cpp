// Writes the default skin's area and label look as a Mapnik style for the demo town's
// OpenStreetMap export (make_demo_atlas writes it beside the maps), so that
// Mapnik draws the export as the program draws the town's maps.
//
//   make_mapnik_style --out style.xml [--level N] [--night] [--osm town.osm]
//
// The level is the view level whose skin bands give the colours (default
// 8, where the whole demo town fits on an 800x480 screen).  With --osm the
// layers read that file through Mapnik's OGR input; without, they have no
// data source.  The file is written under a temporary name and renamed
// when complete.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/demoatlas/OsmExport.h"
#include "tools/skinmaker/MapnikStyle.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: make_mapnik_style --out style.xml [--level N] [--night] [--osm town.osm]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    skin::maker::MapnikStyleRequest request;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--osm" && hasValue) {
            request.osmFile = argv[++i];
        } else if (arg == "--level" && hasValue) {
            char* end = nullptr;
            const long level = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || level < 0 || level > 40) return usage();
            request.level = static_cast<int>(level);
        } else if (arg == "--night") {
            request.night = true;
        } else {
            return usage();
        }
    }
    if (out.empty()) return usage();
    for (const map::demo::OsmAreaTag& tag : map::demo::osmAreaTags()) {
        request.areas.push_back({tag.type, tag.key, tag.value});
        request.areaLabels.push_back({tag.type, tag.key, tag.value});
    }
    for (const map::demo::OsmAreaTag& tag : map::demo::osmRoadTags())
        request.lineLabels.push_back({tag.type, tag.key, tag.value});
    for (const map::demo::OsmAreaTag& tag : map::demo::osmPointTags())
        request.pointLabels.push_back({tag.type, tag.key, tag.value});
    try {
        const std::string xml = skin::maker::mapnikStyleXml(request);
        const std::string temporary = out + ".part";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file << xml;
            file.close();
            if (!file) throw std::runtime_error("cannot write " + temporary);
        }
        std::filesystem::rename(temporary, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_mapnik_style: %s\n", e.what());
        return 1;
    }
    return 0;
}
