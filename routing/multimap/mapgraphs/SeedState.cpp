#include "routing/multimap/mapgraphs/SeedState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/multimap/mapgraphs/RoadGrid.h"
#include "routing/multimap/mapgraphs/SectionRoadGraph.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kSeedClosed = 0xFFFFFFFFu;
constexpr std::uint32_t kSeedLengthMask = 0x3FFFFFFu;

// Travel toward the end node needs passage bit 27, toward the start node
// bit 26.
bool seedPassable(const EdgeRecord& record, std::uint32_t direction) {
    return ((record.passage() >> (direction != 0 ? 27 : 26)) & 1u) != 0;
}

// The element's cost travelled in direction (1: toward its end node)
// through the model; -1 when that way is not passable or closed.
std::uint32_t seedTravelCost(const EdgeRecord& record, std::uint32_t direction, CostModel* model) {
    if (!seedPassable(record, direction)) return kSeedClosed;
    SearchEdge edge;
    SearchEdge::fromGraphEdge(edge, record, direction, 0);
    if (edge.cost() == kSeedClosed || model == nullptr) return edge.cost();
    return model->adjustEdgeCost(direction, record.id(), edge.cost());
}

struct SeedCandidateEntry {
    EdgePosition position;
    // Off-road distance grown by the penalties, and the plain one.
    float grown = 0.0f;
    float distance = 0.0f;
    std::uint32_t element = 0;
};

}  // namespace

SeedState::SeedState(MapSearchGraph& graph) : graph_(graph) {}

void SeedState::setModel(CostModel* model, const app::RoutePlanPoint& point, bool isStart) {
    model_ = model;
    point_ = point;
    isStart_ = isStart;
}

MapRoadGraph& SeedState::seedGraph() { return graph_.roadGraph(); }

std::uint32_t SeedState::seedBaseId(const std::vector<EdgePosition>&) { return graph_.edgeCount(); }

bool SeedState::projectOnElement(std::uint32_t element, const os::Point& point, EdgePosition& out,
                                 float& distance) {
    EdgePosition position;
    if (!graph_.roadGraph().edgeRecord(element, position.record)) return false;
    std::vector<os::Point3> points;
    graph_.roadGraph().polyline(element, points);
    if (points.empty()) return false;
    const std::uint32_t length = position.record.passage() & kSeedLengthMask;
    // A map's section shows its edges turned round (SectionRoadGraph.h).
    // There the position is measured as the map's own engine measures it,
    // in whole metres along the stored way, so that a seed costs what the
    // map's own route would; other graphs' lengths are shares of the
    // polyline.
    const bool turned = dynamic_cast<const SectionRoadGraph*>(&graph_.roadGraph()) != nullptr;
    if (turned) std::reverse(points.begin(), points.end());
    const std::size_t n = points.size();

    // Map units shrink with the latitude in x.
    const double scale = os::fixedCos(point.y) / 32768.0;
    const auto scaledDistance = [scale](const os::Point& a, const os::Point& b) {
        const double dx = (static_cast<double>(b.x) - a.x) * scale;
        const double dy = static_cast<double>(b.y) - a.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    const auto metres = [](const os::Point& a, const os::Point& b) {
        return static_cast<std::uint32_t>(os::geo::distance(a, b) + 0.5f);
    };

    double best = scaledDistance(point, points.front().xy());
    double bestShare = 0.0;
    std::uint32_t bestMetres = 0;
    std::size_t bestSegment = 0;
    os::Point3 bestPoint = points.front();
    double along = 0.0;
    std::uint32_t alongMetres = 0;
    for (std::size_t i = 1; i < n && !(point == points.front().xy()); ++i) {
        const os::Point3& a = points[i - 1];
        const os::Point3& b = points[i];
        const double ax = (static_cast<double>(b.x) - a.x) * scale;
        const double ay = static_cast<double>(b.y) - a.y;
        const double qx = (static_cast<double>(point.x) - a.x) * scale;
        const double qy = static_cast<double>(point.y) - a.y;
        const double squaredLength = ax * ax + ay * ay;
        const double t =
            squaredLength > 0.0 ? std::clamp((qx * ax + qy * ay) / squaredLength, 0.0, 1.0) : 0.0;
        const os::Point3 nearest{
            a.x + static_cast<std::int32_t>(std::lround(t * (static_cast<double>(b.x) - a.x))),
            a.y + static_cast<std::int32_t>(std::lround(t * (static_cast<double>(b.y) - a.y))),
            a.z + static_cast<std::int32_t>(std::lround(t * (static_cast<double>(b.z) - a.z)))};
        const double d = scaledDistance(point, nearest.xy());
        const double segment = std::sqrt(squaredLength);
        if (d < best) {
            best = d;
            bestShare = along + t * segment;
            bestMetres = alongMetres + metres(a.xy(), nearest.xy());
            bestSegment = i;
            bestPoint = nearest;
        }
        along += segment;
        alongMetres += metres(a.xy(), b.xy());
    }
    bool atLast = false;
    if (n > 1 && point == points.back().xy()) {
        atLast = true;
        best = 0.0;
        bestShare = along;
        bestMetres = length;
        bestSegment = n - 1;
        bestPoint = points.back();
    }

    std::uint32_t offset = 0;
    if (turned) {
        offset = length - std::min(bestMetres, length);
    } else if (along > 0.0) {
        offset = static_cast<std::uint32_t>(std::lround(static_cast<double>(length) * (bestShare / along)));
        offset = std::min(offset, length);
    }
    position.point = bestPoint.xy();
    position.pointWithHeight = bestPoint;
    // The point that ends the segment, in the graph's order of the points:
    // there the stored first point is the last, and the stored last the
    // first.
    std::size_t segment = bestSegment;
    if (turned) segment = bestSegment == 0 ? n - 1 : atLast ? 0 : n - bestSegment;
    position.segment = static_cast<std::int32_t>(segment);
    position.offset = offset;
    position.further = 0;
    out = position;
    distance = static_cast<float>(best);
    return true;
}

bool SeedState::findPositions(std::vector<EdgePosition>& positions, std::vector<std::uint32_t>& elements) {
    positions.clear();
    elements.clear();
    const os::Point point = point_.position();

    // The growing square decides which roads count: the first square that
    // holds a road's nearest point ends the growth.  A road's nearest point
    // lies within its polyline's box, so only roads whose box meets the
    // square can count; each is projected once, when a square first reaches
    // its box.
    const RoadGrid& grid = graph_.roadGrid();
    std::vector<SeedCandidateEntry> found;
    std::vector<std::uint32_t> tried, near, fresh;
    const auto project = [&](std::uint32_t e) {
        SeedCandidateEntry entry;
        if (!projectOnElement(e, point, entry.position, entry.distance)) return;
        const EdgeRecord& record = entry.position.record;
        bool usable = false;
        for (std::uint32_t direction : {1u, 0u}) {
            if (seedTravelCost(record, direction, model_) != kSeedClosed) usable = true;
        }
        if (!usable) return;
        entry.grown = model_ != nullptr ? model_->seedPenalty(e, entry.distance, false) : entry.distance;
        entry.element = e;
        found.push_back(entry);
    };

    const float last = static_cast<float>(os::geo::metresToUnits(kLastHalfSideMetres));
    float half = static_cast<float>(os::geo::metresToUnits(kFirstHalfSideMetres));
    const double scale = os::fixedCos(point.y) / 32768.0;
    const auto inSquare = [&](const SeedCandidateEntry& entry, float side) {
        const double dx = std::fabs((static_cast<double>(entry.position.point.x) - point.x) * scale);
        const double dy = std::fabs(static_cast<double>(entry.position.point.y) - point.y);
        return dx <= side && dy <= side;
    };
    // The square's reach in map units, two units wider than the test above
    // for its rounding; in x without bound where the scale vanishes.
    const auto reach = [](double units) {
        return static_cast<std::int64_t>(std::min(std::ceil(units) + 2.0, 4294967296.0));
    };
    std::vector<std::size_t> inside;
    for (;;) {
        const std::int64_t dx = reach(scale > 0.0 ? static_cast<double>(half) / scale : 4294967296.0);
        const std::int64_t dy = reach(static_cast<double>(half));
        grid.roadsIn(std::int64_t{point.x} - dx, std::int64_t{point.y} - dy, std::int64_t{point.x} + dx,
                     std::int64_t{point.y} + dy, near);
        fresh.clear();
        std::set_difference(near.begin(), near.end(), tried.begin(), tried.end(), std::back_inserter(fresh));
        for (const std::uint32_t e : fresh) project(e);
        const std::size_t before = tried.size();
        tried.insert(tried.end(), fresh.begin(), fresh.end());
        std::inplace_merge(tried.begin(), tried.begin() + static_cast<std::ptrdiff_t>(before), tried.end());
        inside.clear();
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (inSquare(found[i], half)) inside.push_back(i);
        }
        if (!inside.empty() || half >= last) break;
        half = std::min(half * 2.0f, last);
    }
    // In road order before the stable sort, so that equal distances keep it.
    std::sort(inside.begin(), inside.end(),
              [&](std::size_t a, std::size_t b) { return found[a].element < found[b].element; });
    if (inside.empty()) return false;
    std::stable_sort(inside.begin(), inside.end(),
                     [&](std::size_t a, std::size_t b) { return found[a].grown < found[b].grown; });
    const float nearest = found[inside.front()].grown;
    for (std::size_t i : inside) {
        if (found[i].grown > nearest + kTieUnits) break;
        positions.push_back(found[i].position);
        elements.push_back(found[i].position.record.id());
    }
    return true;
}

std::uint32_t SeedState::leaveCost(const EdgePosition& position, std::uint32_t direction) {
    const EdgeRecord& record = position.record;
    const std::uint32_t d = direction != 0 ? 1 : 0;
    // The destination's virtual edges are searched backwards: the road is
    // travelled from that end toward the position.
    const std::uint32_t travel = isStart_ ? d : 1 - d;
    const std::uint32_t full = seedTravelCost(record, travel, model_);
    if (full == kSeedClosed) return kSeedClosed;
    const std::uint32_t length = record.passage() & kSeedLengthMask;
    const std::uint32_t offset = std::min(position.offset, length);
    const std::uint32_t part = d != 0 ? length - offset : offset;
    // The share of the cost the model gave the whole element.
    std::uint32_t cost = 0;
    if (length != 0) cost = static_cast<std::uint32_t>(std::uint64_t{full} * part / length);
    if (model_ != nullptr && isStart_) {
        const std::uint64_t sum = std::uint64_t{cost} + model_->headingPenalty(record.id(), travel);
        cost = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kSeedClosed - 1));
    }
    return cost;
}

}  // namespace routing::multimap
