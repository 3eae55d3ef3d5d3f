// A small road network laid out in metres around a fixed place, answering
// the road matcher's atlas queries, and a generator of noisy 1 Hz fixes that
// drive along a sequence of its elements.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "guidance/matching/RoadQueries.h"

namespace guidance::testing {

class FakeRoadNetwork final : public RoadQueries {
public:
    // Where metre (0, 0) lies.
    static constexpr double kLongitude = 0.3;
    static constexpr double kLatitude = 0.5;

    // A point in metres east and north of the origin as map units.
    static os::Point unitsAt(double east, double north);
    static void metresOf(const os::Point& p, double& east, double& north);

    std::uint32_t addNode(double east, double north);
    // A road between two nodes: element forwardId(road) runs a to b,
    // backwardId(road) b to a unless the road is one-way.  Returns the road.
    std::uint32_t addRoad(std::uint32_t a, std::uint32_t b, bool oneWay = false, std::uint16_t kind = 3);
    static std::uint32_t forwardId(std::uint32_t road) { return 100 + 2 * road; }
    static std::uint32_t backwardId(std::uint32_t road) { return 101 + 2 * road; }

    // The element's start and end in metres; false for an unknown id.
    bool elementEnds(std::uint32_t element, double& ax, double& ay, double& bx, double& by) const;

    void findRoadElements(const os::Point& point, float radius, const app::RouteOptions& options,
                          std::vector<RoadHit>& out) override;
    std::uint32_t elementLinks(std::uint32_t element, std::uint32_t node, const app::RouteOptions& options,
                               std::vector<RoadLink>& out) override;
    bool elementInfo(std::uint32_t element, map::RoadPoint& out) override;
    std::uint32_t maxLinksPerNode() override { return 8; }

    // What was asked.
    float lastRadius = 0.0f;
    std::uint32_t searches = 0;
    std::uint32_t infoCalls = 0;
    std::uint32_t linkCalls = 0;
    // When set, the next search throws os::Exception.
    bool failNextSearch = false;

private:
    struct Node {
        double east;
        double north;
    };
    struct Road {
        std::uint32_t a;
        std::uint32_t b;
        bool oneWay;
        std::uint16_t kind;
    };
    bool element(std::uint32_t id, std::uint32_t& from, std::uint32_t& to, const Road*& road) const;

    std::vector<Node> nodes_;
    std::vector<Road> roads_;
};

// A drive along elements of the network: each leg runs along one element
// from one share of its length to another.
struct DriveLeg {
    std::uint32_t element = 0;
    double from = 0.0;
    double to = 1.0;
};

struct GeneratedFix {
    app::GpsFix fix;
    // The element the vehicle was on.
    std::uint32_t element = 0;
};

class TraceGenerator {
public:
    TraceGenerator(const FakeRoadNetwork& network, std::uint32_t seed) : network_(network), random_(seed) {}

    // Fixes every second at speedKmh, with positions off by a normal noise
    // of noiseMetres, headings by headingNoise degrees, and the given
    // accuracy radius.
    std::vector<GeneratedFix> drive(const std::vector<DriveLeg>& legs, double speedKmh, double noiseMetres,
                                    double headingNoise, float accuracy);

private:
    // Portable across standard libraries: Box-Muller over mt19937's
    // specified output.
    double gaussian();

    const FakeRoadNetwork& network_;
    std::mt19937 random_;
};

// A complete fix at the point, time seconds after a fixed start.
app::GpsFix fixAt(const os::Point& point, double seconds, float speedKmh, float heading, float accuracy);

}  // namespace guidance::testing
