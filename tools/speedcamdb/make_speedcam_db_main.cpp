// make_speedcam_db --out DIR --drive-from X,Y --drive-to X,Y [--seed S]
//                  [--map-code TEXT] [--map-numbers A,B]
//
// Writes the demo town's speed-camera database DIR/demo.ysc and the file
// index DIR/index.ind that lists it for the demo map (its code and two
// numbers as given, "" and 0, 0 unless given).  The town is the demo atlas
// tool's town of the seed (1 unless given), the cameras those of
// DemoCameras.h, three of them on the car's route between the two road
// nodes given in map units (the end-to-end drive's).  Each file is written
// under a temporary name and then put in place; the database is first read
// back with the program's own reader (DemoReadBack.h), and a camera lost on
// the way fails the run and leaves neither file.
//
// Exit codes: 0 written, 1 the files could not be made, 2 bad arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/speedcamdb/DemoCameras.h"
#include "tools/speedcamdb/DemoReadBack.h"
#include "tools/speedcamdb/SpeedcamWriter.h"

namespace {

namespace db = warnings::speedcamdb;

constexpr const char* kUsage =
    "usage: make_speedcam_db --out DIR --drive-from X,Y --drive-to X,Y [--seed S] [--map-code TEXT] "
    "[--map-numbers A,B]\n";

struct Options {
    std::string out;
    std::optional<db::MapPoint> from;
    std::optional<db::MapPoint> to;
    std::uint32_t seed = 1;
    std::string mapCode;
    std::uint32_t mapNumbers[2] = {0, 0};
};

bool integer(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

// "A,B" as two numbers of the range.
bool pair(const char* text, long long low, long long high, long long out[2]) {
    const std::string s = text;
    const std::size_t comma = s.find(',');
    return comma != std::string::npos && integer(s.substr(0, comma), low, high, out[0]) &&
           integer(s.substr(comma + 1), low, high, out[1]);
}

std::optional<std::string> parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return flag + " needs a value";
        long long two[2] = {0, 0};
        long long one = 0;
        if (flag == "--out") {
            options.out = value;
        } else if (flag == "--drive-from" || flag == "--drive-to") {
            if (!pair(value, INT32_MIN, INT32_MAX, two)) return flag + " is not X,Y in map units: " + value;
            (flag == "--drive-from" ? options.from : options.to) =
                db::MapPoint{static_cast<std::int32_t>(two[0]), static_cast<std::int32_t>(two[1])};
        } else if (flag == "--seed") {
            if (!integer(value, 0, UINT32_MAX, one)) return "the seed is not a number: " + std::string(value);
            options.seed = static_cast<std::uint32_t>(one);
        } else if (flag == "--map-code") {
            options.mapCode = value;
        } else if (flag == "--map-numbers") {
            if (!pair(value, 0, UINT32_MAX, two)) return "--map-numbers is not A,B: " + std::string(value);
            options.mapNumbers[0] = static_cast<std::uint32_t>(two[0]);
            options.mapNumbers[1] = static_cast<std::uint32_t>(two[1]);
        } else {
            return "unknown argument " + flag;
        }
    }
    if (options.out.empty()) return std::string("--out DIR is missing");
    if (!options.from || !options.to) return std::string("--drive-from and --drive-to are needed");
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::optional<std::string> refused = parse(argc, argv, options)) {
        std::fprintf(stderr, "make_speedcam_db: %s\n%s", refused->c_str(), kUsage);
        return 2;
    }
    try {
        const map::demo::Model town = map::demo::generateTown(options.seed);
        const map::demo::RoadGraph graph = map::demo::buildRoadGraph(town);
        const std::vector<db::DemoCamera> cameras =
            db::demoTownCameras(town, graph, *options.from, *options.to);
        std::vector<db::Camera> records;
        for (const db::DemoCamera& c : cameras) records.push_back(c.camera);
        const db::DatabaseHeader header = db::demoTownHeader(town);
        db::DatabaseLayout layout;
        const std::vector<std::uint8_t> database =
            db::writeDatabase(records, header, &layout, db::kSingleIdLeaves);

        db::IndexedFile listed;
        listed.path = "demo.ysc";
        listed.created = header.created;
        listed.bounds = header.bounds;
        listed.areas = header.areas;
        listed.mapCode = options.mapCode;
        listed.mapNumber1 = options.mapNumbers[0];
        listed.mapNumber2 = options.mapNumbers[1];
        const std::vector<std::uint8_t> index = db::writeFileIndex(1, {listed});

        std::filesystem::create_directories(options.out);
        std::filesystem::remove(options.out + "/demo.ysc");
        std::filesystem::remove(options.out + "/index.ind");
        db::writeFile(options.out + "/demo.ysc.check", database);
        const std::vector<std::string> problems =
            db::readBackDatabase(options.out, "demo.ysc.check", records, layout);
        std::filesystem::remove(options.out + "/demo.ysc.check");
        if (!problems.empty()) {
            for (const std::string& p : problems) std::fprintf(stderr, "make_speedcam_db: %s\n", p.c_str());
            std::fprintf(stderr, "make_speedcam_db: the reader does not read back what was written\n");
            return 1;
        }
        db::writeFile(options.out + "/demo.ysc", database);
        db::writeFile(options.out + "/index.ind", index);
        std::printf("make_speedcam_db: %zu cameras in %s/demo.ysc (%zu bytes)\n", cameras.size(),
                    options.out.c_str(), database.size());
        for (const db::DemoCamera& c : cameras)
            std::printf("  %s at %d, %d on link %u\n", c.what.c_str(), c.camera.position.point->x,
                        c.camera.position.point->y, c.camera.position.links.front().linkId);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_speedcam_db: %s\n", e.what());
        return 1;
    }
}
