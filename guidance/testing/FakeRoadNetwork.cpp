/*
 * Answers road queries by scanning a small list of straight roads, and turns a list of legs into
 * timed, noisy fixes. A road is stored once but seen as two directed elements; element() turns an
 * id back into a road and a direction, and the end, link and info queries all rest on it. Geometry
 * is worked out in metres and converted to map units for the points handed out. Roads hold node
 * indices that are not checked, so nodes must be added before a query reaches their roads. The
 * generator reads the network through elementEnds() and builds each fix with fixAt().
 */
#include "guidance/testing/FakeRoadNetwork.h"

#include <algorithm>
#include <cmath>

#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "map/formats/RoadPoint.h"

namespace guidance::testing {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111319.49;

// A degree of longitude shrinks with the cosine of the latitude. Both conversions use the origin's
// cosine for every point, which keeps them inverse to each other.
double cosOrigin() { return std::cos(FakeRoadNetwork::kLatitude * kPi / 180.0); }

}  // namespace

os::Point FakeRoadNetwork::unitsAt(double east, double north) {
    return {os::geo::degreesToUnits(kLongitude + east / (kMetresPerDegree * cosOrigin())),
            os::geo::degreesToUnits(kLatitude + north / kMetresPerDegree)};
}

void FakeRoadNetwork::metresOf(const os::Point& p, double& east, double& north) {
    east = (os::geo::unitsToDegrees(p.x) - kLongitude) * kMetresPerDegree * cosOrigin();
    north = (os::geo::unitsToDegrees(p.y) - kLatitude) * kMetresPerDegree;
}

std::uint32_t FakeRoadNetwork::addNode(double east, double north) {
    nodes_.push_back({east, north});
    return static_cast<std::uint32_t>(nodes_.size() - 1);
}

std::uint32_t FakeRoadNetwork::addRoad(std::uint32_t a, std::uint32_t b, bool oneWay, std::uint16_t kind) {
    roads_.push_back({a, b, oneWay, kind});
    return static_cast<std::uint32_t>(roads_.size() - 1);
}

// Ids count up from 100 in pairs, even for forward and odd for backward: 105 gives (105 - 100) / 2
// = 2, so road 2 run from b to a. The road pointer points into roads_ and holds only until the
// next addRoad().
bool FakeRoadNetwork::element(std::uint32_t id, std::uint32_t& from, std::uint32_t& to,
                              const Road*& road) const {
    if (id < 100 || (id - 100) / 2 >= roads_.size()) return false;
    road = &roads_[(id - 100) / 2];
    const bool forward = (id - 100) % 2 == 0;
    if (!forward && road->oneWay) return false;
    from = forward ? road->a : road->b;
    to = forward ? road->b : road->a;
    return true;
}

bool FakeRoadNetwork::elementEnds(std::uint32_t id, double& ax, double& ay, double& bx, double& by) const {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    const Road* road = nullptr;
    if (!element(id, from, to, road)) return false;
    ax = nodes_[from].east;
    ay = nodes_[from].north;
    bx = nodes_[to].east;
    by = nodes_[to].north;
    return true;
}

// Appends to out without clearing it, unlike elementLinks(). Hits come in road order, forward
// before backward, not sorted by distance.
void FakeRoadNetwork::findRoadElements(const os::Point& point, float radius, const app::RouteOptions&,
                                       std::vector<RoadHit>& out) {
    ++searches;
    lastRadius = radius;
    // The flag is cleared before the throw, so exactly one search fails. That search is still
    // counted and out stays as it was.
    if (failNextSearch) {
        failNextSearch = false;
        throw os::Exception(u"search failed");
    }
    double px = 0.0;
    double py = 0.0;
    metresOf(point, px, py);
    for (std::uint32_t r = 0; r < roads_.size(); ++r) {
        for (const std::uint32_t id : {forwardId(r), backwardId(r)}) {
            double ax = 0.0;
            double ay = 0.0;
            double bx = 0.0;
            double by = 0.0;
            if (!elementEnds(id, ax, ay, bx, by)) continue;
            const double dx = bx - ax;
            const double dy = by - ay;
            const double len2 = dx * dx + dy * dy;
            // Share of the element at which the point projects, held to its ends. For an element
            // from (0, 0) to (100, 0) and a point at (130, 40), 13000 / 10000 = 1.3 becomes 1, so
            // the closest point is (100, 0), 50 m away. An element of no length takes its start,
            // which avoids dividing by zero.
            const double t =
                len2 > 0.0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
            RoadHit hit;
            hit.element = id;
            hit.segment = 0;
            hit.segmentStart = unitsAt(ax, ay);
            hit.segmentEnd = unitsAt(bx, by);
            hit.closest = unitsAt(ax + t * dx, ay + t * dy);
            hit.distance = os::geo::distance(point, hit.closest);
            // A hit exactly at the radius is kept.
            if (hit.distance > radius) continue;
            hit.oneWay = roads_[r].oneWay;
            hit.oppositeId = id == forwardId(r) ? backwardId(r) : forwardId(r);
            out.push_back(hit);
        }
    }
}

std::uint32_t FakeRoadNetwork::elementLinks(std::uint32_t id, std::uint32_t node, const app::RouteOptions&,
                                            std::vector<RoadLink>& out) {
    ++linkCalls;
    out.clear();
    for (std::uint32_t r = 0; r < roads_.size(); ++r) {
        for (const std::uint32_t next : {forwardId(r), backwardId(r)}) {
            std::uint32_t from = 0;
            std::uint32_t to = 0;
            const Road* road = nullptr;
            // Only elements that start at the node are links, so a one-way road is not offered at
            // its far end.
            if (!element(next, from, to, road) || from != node) continue;
            // No turning back at a node: the way back is the same road.
            if ((next - 100) / 2 == (id - 100) / 2) continue;
            const double length =
                std::hypot(nodes_[to].east - nodes_[from].east, nodes_[to].north - nodes_[from].north);
            RoadLink link;
            link.element = next;
            link.farNode = to;
            // The length is rounded to whole metres before the shift; the bits below it stay zero.
            link.packedLength = static_cast<std::uint32_t>(std::lround(length)) << RoadLink::kLengthShift;
            out.push_back(link);
        }
    }
    return static_cast<std::uint32_t>(out.size());
}

bool FakeRoadNetwork::elementInfo(std::uint32_t id, map::RoadPoint& out) {
    ++infoCalls;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    const Road* road = nullptr;
    if (!element(id, from, to, road)) return false;
    out.startNode = from;
    out.endNode = to;
    out.roadCategory = road->kind;
    out.length = static_cast<std::uint32_t>(
        std::lround(std::hypot(nodes_[to].east - nodes_[from].east, nodes_[to].north - nodes_[from].north)));
    return true;
}

// The flags must name each field filled here, so a new field needs its flag too. Seconds may be
// fractional: 1.5 becomes 1500 ms after the start.
app::GpsFix fixAt(const os::Point& point, double seconds, float speedKmh, float heading, float accuracy) {
    app::GpsFix fix;
    const os::DateTime start = os::DateTime::fromFields(2026, 5, 4, 10, 0, 0, 0, true);
    fix.time = start.addMilliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000.0)));
    fix.longitude = static_cast<float>(os::geo::unitsToDegrees(point.x));
    fix.latitude = static_cast<float>(os::geo::unitsToDegrees(point.y));
    fix.speed = speedKmh;
    fix.heading = heading;
    fix.horizontalError = accuracy;
    fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED |
                app::GpsFix::FIX_HEADING | app::GpsFix::FIX_HORIZONTAL_ERROR;
    return fix;
}

double TraceGenerator::gaussian() {
    // Adding 1 keeps u1 above zero, where the logarithm would be infinite. The two draws stand in
    // separate statements so that their order, and with it the trace for a seed, is fixed.
    const double u1 = (static_cast<double>(random_()) + 1.0) / 4294967297.0;
    const double u2 = static_cast<double>(random_()) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

// Walks the legs at a constant step and carries the remainder over each joint. At 36 km/h the step
// is 10 m: a 25 m leg gets fixes at 0, 10 and 20 m, and the next leg starts 5 m in. The speed must
// be above zero, or the walk would not advance. A leg with an unknown element is skipped and takes
// no time.
std::vector<GeneratedFix> TraceGenerator::drive(const std::vector<DriveLeg>& legs, double speedKmh,
                                                double noiseMetres, double headingNoise, float accuracy) {
    std::vector<GeneratedFix> out;
    const double step = speedKmh / 3.6;
    double carried = 0.0;  // metres into the current leg where the next fix falls
    double seconds = 0.0;
    for (const DriveLeg& leg : legs) {
        double ax = 0.0;
        double ay = 0.0;
        double bx = 0.0;
        double by = 0.0;
        if (!network_.elementEnds(leg.element, ax, ay, bx, by)) continue;
        const double length = std::hypot(bx - ax, by - ay);
        const double legLength = (leg.to - leg.from) * length;
        // With east as the first argument the angle runs clockwise from north; due west gives -90,
        // which becomes 270.
        const double bearing = std::fmod(std::atan2(bx - ax, by - ay) * 180.0 / kPi + 360.0, 360.0);
        for (; carried < legLength; carried += step) {
            const double t = leg.from + carried / length;
            // Noise is drawn even when its size is zero, in the order east, north, heading, so the
            // same seed gives the same random sequence whatever the noise settings.
            const double east = ax + t * (bx - ax) + noiseMetres * gaussian();
            const double north = ay + t * (by - ay) + noiseMetres * gaussian();
            const double heading = std::fmod(bearing + headingNoise * gaussian() + 360.0, 360.0);
            GeneratedFix g;
            g.fix = fixAt(FakeRoadNetwork::unitsAt(east, north), seconds, static_cast<float>(speedKmh),
                          static_cast<float>(heading), accuracy);
            g.element = leg.element;
            out.push_back(g);
            seconds += 1.0;
        }
        // A leg shorter than the carried distance yields no fix and only reduces it.
        carried -= legLength;
    }
    return out;
}

}  // namespace guidance::testing
