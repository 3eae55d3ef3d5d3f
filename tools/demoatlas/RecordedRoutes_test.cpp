// The routes the engine builds on the demo town and on a generated region,
// against the routes it built when the record beside this test was made:
// random pairs of positions, each routed for the car (fastest and shortest),
// the truck, the bicycle and the pedestrian, without jams and through a
// fixed jam set.  A change that is only meant to make routing faster must
// leave every route as it was, element for element.
//
// Each record line: the map ("town" or "region"), the pair, the request,
// then "none" or the route's cost, length, element count and a digest of its
// stream form (its ends, and every element with its direction).
//
// The whole record takes minutes in a sanitized build, so such a build
// compares every pair whose number is a multiple of kSanitizedStride; an
// optimised build compares them all.  ORVALIS_RECORD_ROUTES=1 writes the
// record afresh from what the engine builds now (and then fails, so that a
// run that writes it is never taken for a run that checked it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/TempFolder.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/multimap/routes/MapRoute.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

constexpr const char* kRecordFile = ORVALIS_DEMOATLAS_SOURCE "/testdata/recorded_routes.txt";

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVALIS_RECORDED_ROUTES_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ORVALIS_RECORDED_ROUTES_SANITIZED)
#define ORVALIS_RECORDED_ROUTES_SANITIZED 1
#endif
#ifdef ORVALIS_RECORDED_ROUTES_SANITIZED
constexpr std::uint32_t kSanitizedStride = 100;
#else
constexpr std::uint32_t kSanitizedStride = 1;
#endif

constexpr std::uint32_t kTownSeed = 1;
constexpr std::uint32_t kTownPairs = 200;
constexpr std::uint32_t kRegionSeed = 5;
constexpr std::uint32_t kRegionSize = 3;
constexpr std::uint32_t kRegionPairs = 2000;
constexpr std::int32_t kTruck = 7;

struct Request {
    const char* name;
    std::int32_t vehicle;
    std::int32_t optimization;
    bool jams;
};

constexpr Request kRequests[] = {
    {"car-fastest", kCar, kFastestRoute, false},       {"car-shortest", kCar, kShortestRoute, false},
    {"truck", kTruck, kFastestRoute, false},           {"bicycle", kBicycle, kFastestRoute, false},
    {"pedestrian", kPedestrian, kFastestRoute, false}, {"car-fastest-jams", kCar, kFastestRoute, true},
    {"car-shortest-jams", kCar, kShortestRoute, true}, {"truck-jams", kTruck, kFastestRoute, true},
    {"bicycle-jams", kBicycle, kFastestRoute, true},   {"pedestrian-jams", kPedestrian, kFastestRoute, true},
};

std::uint32_t recordMix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// One map's fixed jams: about one directed element in twelve has news, by a
// hash of the map and the reference: a few closed, some slowed by 3/2 to
// 6/1, some explicitly free.
class FixedMapJams final : public app::JamSource {
public:
    explicit FixedMapJams(std::int32_t mapNumber) : map_(static_cast<std::uint32_t>(mapNumber)) {}

    std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) override {
        const std::uint32_t h = recordMix(map_, ref);
        a = 1;
        b = 1;
        switch (h % 48) {
        case 0:
            return kClosed;
        case 1:
        case 2:
            return kFree;
        case 3:
        case 4:
        case 5:
            a = 3;
            b = 2;
            return 1;
        case 6:
            a = 6;
            return 2;
        default:
            return kNoInfo;
        }
    }
    bool hasInfo(std::uint32_t ref) override {
        std::int32_t a = 1;
        std::int32_t b = 1;
        return status(ref, a, b) != kNoInfo;
    }
    std::int32_t statusForDelay(std::uint32_t delayed, std::uint32_t base) override {
        return delayed >= 2 * std::uint64_t{base} ? 2 : delayed > base ? 1 : kFree;
    }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return 7; }
    bool isActive(std::int32_t) override { return true; }

private:
    std::uint32_t map_;
};

// The jam set over the atlas: every map has its fixed jams.
class FixedAtlasJams final : public routing::multimap::MultiMapJamSource {
public:
    std::unique_ptr<app::JamSource> forMap(std::int32_t mapNumber, std::int32_t, float) override {
        return std::make_unique<FixedMapJams>(mapNumber);
    }
    std::int32_t status(std::uint32_t, std::int32_t& a, std::int32_t& b) override {
        a = 1;
        b = 1;
        return kNoInfo;
    }
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return 7; }
    bool isActive(std::int32_t) override { return true; }
};

std::uint64_t digestOf(const os::Vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        h ^= bytes[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

struct RecordedPair {
    os::Point from;
    os::Point to;
};

// Positions a little off the nodes of roads, so that the engine projects
// each onto a road of the map; drawn by seed, the same on every machine.
std::vector<RecordedPair> drawRecordedPairs(const Model& model, std::uint32_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto position = [&]() {
        const Road& road = model.roads[random() % model.roads.size()];
        const Node& node = model.nodes[road.nodes[random() % road.nodes.size()]];
        const auto offset = [&]() { return static_cast<std::int32_t>(random() % 2001) - 1000; };
        return os::Point{node.x + offset(), node.y + offset()};
    };
    std::vector<RecordedPair> pairs;
    while (pairs.size() < count) {
        RecordedPair p;
        p.from = position();
        p.to = position();
        pairs.push_back(p);
    }
    return pairs;
}

// What the engine builds for the pair and the request, as a record line's
// tail.
std::string routeRecord(routing::multimap::AtlasRouteEngine& engine, map::Atlas& atlas,
                        const RecordedPair& pair, const Request& request, FixedAtlasJams& jams) {
    app::RouteOptions options;
    options.vehicleClass = request.vehicle;
    options.optimization = request.optimization;
    options.useJams = request.jams;
    const app::RoutePlanPoint from(pair.from);
    const app::RoutePlanPoint to(pair.to);
    app::RouteResult result;
    result.from = &from;
    result.to = &to;
    result.options = &options;
    result.jams = request.jams ? &jams : nullptr;
    engine.buildRoute(atlas, result, &options);
    auto* route = dynamic_cast<guidance::Route*>(result.route.get());
    if (route == nullptr) return "none";
    os::CBufferOutputStream stream(4096);
    route->save(stream);
    std::ostringstream line;
    std::size_t elements = 0;
    for (guidance::RouteIteratorHolder it = route->createElementIterator(0); it->isValid() && it->next();)
        ++elements;
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(digestOf(stream.bytes())));
    line << route->pathCost() << ' ' << route->length() << ' ' << elements << ' ' << digest;
    return line.str();
}

struct RecordedMap {
    const char* name;
    Model model;
    std::uint32_t seed;
    std::uint32_t pairs;
};

// Record lines by their key (map, pair, request).
std::map<std::string, std::string> readRecord() {
    std::map<std::string, std::string> out;
    std::ifstream in(kRecordFile);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string map, pair, request;
        fields >> map >> pair >> request;
        std::string rest;
        std::getline(fields, rest);
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        out[map + ' ' + pair + ' ' + request] = rest;
    }
    return out;
}

TEST(RecordedRoutesTest, EveryRouteIsTheRouteOnRecord) {
    const bool recording = std::getenv("ORVALIS_RECORD_ROUTES") != nullptr;
    const std::uint32_t stride = recording ? 1 : kSanitizedStride;
    const std::map<std::string, std::string> record =
        recording ? std::map<std::string, std::string>{} : readRecord();
    ASSERT_TRUE(recording || !record.empty()) << kRecordFile << " is missing";
    std::ofstream out;
    if (recording) out.open(kRecordFile);

    RecordedMap maps[] = {
        {"town", generateTown(kTownSeed), kTownSeed, kTownPairs},
        {"region", generateRegion(kRegionSeed, kRegionSize), kRegionSeed, kRegionPairs},
    };
    FixedAtlasJams jams;
    std::size_t compared = 0;
    std::size_t found = 0;
    for (RecordedMap& m : maps) {
        SCOPED_TRACE(m.name);
        os::testing::TempFolder folder("recorded-routes");
        makeDemoAtlas(m.model, demoAtlasMaps(m.model, m.seed), {}, folder.hostOf("atlas"));
        OpenedDemoAtlas opened(folder.hostOf("atlas"));
        routing::multimap::AtlasRouteEngine engine;
        const std::vector<RecordedPair> pairs = drawRecordedPairs(m.model, m.pairs, m.seed * 7919u + 13u);
        for (std::uint32_t p = 0; p < pairs.size(); p += stride) {
            for (const Request& request : kRequests) {
                const std::string key = std::string(m.name) + ' ' + std::to_string(p) + ' ' + request.name;
                const std::string got = routeRecord(engine, opened.atlas(), pairs[p], request, jams);
                found += got != "none" ? 1 : 0;
                ++compared;
                if (recording) {
                    out << key << ' ' << got << '\n';
                    continue;
                }
                const auto it = record.find(key);
                ASSERT_NE(it, record.end()) << key << " is not on record";
                EXPECT_EQ(got, it->second) << key << " from " << pairs[p].from.x << ", " << pairs[p].from.y
                                           << " to " << pairs[p].to.x << ", " << pairs[p].to.y;
            }
        }
    }
    // Nearly every pair has a route for every request: the record says
    // something about the routes, not only that there are none.
    EXPECT_GT(found, compared * 9 / 10);
    EXPECT_FALSE(recording) << "the record was written afresh to " << kRecordFile;
}

}  // namespace
}  // namespace map::demo
