#include "routing/graph/MapRoadIndex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/geometry/MapUnits.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/threads/Progress.h"
#include "map/sections/CandidatePathSearch.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoadGraphData.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/sections/RoutingProfileSection.h"
#include "map/sections/RoutingQueryContext.h"
#include "routing/graph/RoadSpatialIndexFile.h"

namespace routing {

namespace {

using map::EdgeRecord;
using map::RoadSpatialIndex;

// Edge details parts that hold the edge list.
constexpr std::uint32_t kEdgeListPart = 1;

std::uint32_t shiftOf(const map::RoadGraphData& data) {
    return 31 - std::min<std::uint32_t>(data.header().coordinateBits, 31);
}

os::Rect toCells(const os::Rect& r, std::uint32_t s) {
    return os::Rect(r.x0 >> s, r.y0 >> s, r.x1 >> s, r.y1 >> s);
}

std::int32_t saturated(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::uint32_t wholeMetres(const os::Point& a, const os::Point& b) {
    return static_cast<std::uint32_t>(os::geo::distance(a, b) + 0.5f);
}

// Offsets the query takes, each once, in the order the index gives them.
class OffsetCollector {
public:
    void take(const std::vector<std::uint32_t>& ids, std::vector<std::uint64_t>& out) {
        for (const std::uint32_t id : ids)
            if (seen_.insert(id).second) out.push_back(id);
    }

private:
    std::unordered_set<std::uint32_t> seen_;
};

// The filter's say per box of index cells.
class FilterQuery final : public SpatialQuery {
public:
    explicit FilterQuery(map::IndexAreaFilter& filter) : filter_(filter) {}
    bool accepts(const os::Rect& box) const override { return filter_.accepts(box); }

private:
    map::IndexAreaFilter& filter_;
};

// Takes nothing and keeps the union of the boxes it was shown: over the
// root's entries, the bounds of the whole index.
class BoundsQuery final : public SpatialQuery {
public:
    bool accepts(const os::Rect& box) const override {
        bounds.x0 = std::min(bounds.x0, box.x0);
        bounds.y0 = std::min(bounds.y0, box.y0);
        bounds.x1 = std::max(bounds.x1, box.x1);
        bounds.y1 = std::max(bounds.y1, box.y1);
        return false;
    }
    mutable os::Rect bounds;
};

// Cells in the larger of the two axes from center to the nearest and the
// farthest cell of box.
std::int64_t nearRing(const os::Rect& box, const os::Point& c) {
    const std::int64_t dx =
        std::max<std::int64_t>({std::int64_t{box.x0} - c.x, 0, std::int64_t{c.x} - box.x1});
    const std::int64_t dy =
        std::max<std::int64_t>({std::int64_t{box.y0} - c.y, 0, std::int64_t{c.y} - box.y1});
    return std::max(dx, dy);
}

std::int64_t farRing(const os::Rect& box, const os::Point& c) {
    const std::int64_t dx =
        std::max(std::abs(std::int64_t{box.x0} - c.x), std::abs(std::int64_t{box.x1} - c.x));
    const std::int64_t dy =
        std::max(std::abs(std::int64_t{box.y0} - c.y), std::abs(std::int64_t{box.y1} - c.y));
    return std::max(dx, dy);
}

// The boxes that reach ring k: an entry of ring k lies in them.
class RingQuery final : public SpatialQuery {
public:
    RingQuery(const os::Point& center, std::int64_t ring) : center_(center), ring_(ring) {}
    bool accepts(const os::Rect& box) const override {
        return nearRing(box, center_) <= ring_ && ring_ <= farRing(box, center_);
    }

private:
    os::Point center_;
    std::int64_t ring_;
};

// The entries of the stored tree whose boxes meet a rectangle, in the
// tree's shape and order: node 0 is the root's entries; an item entry holds
// items [first, first + count), a child entry names its node in first.  An
// item of a tree with item boxes is handed out when its own box is taken.
struct IndexWindow {
    struct Entry {
        os::Rect box;
        bool item = false;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    struct Item {
        os::Rect box;
        std::uint32_t id = 0;
    };
    // Map units.
    os::Rect area;
    bool itemBoxes = false;
    std::vector<std::vector<Entry>> nodes;
    std::vector<Item> items;
    bool valid = false;
};

// A walk of the stored tree over a window's rectangle, as a filter would
// make it for that rectangle, that keeps what it takes in the window.
class WindowRecorder final : public SpatialQuery {
public:
    WindowRecorder(const map::IndexAreaFilter& filter, IndexWindow& window,
                   const std::vector<std::uint32_t>& ids)
        : filter_(filter), window_(window), ids_(ids) {
        window_.nodes.assign(1, {});
        window_.items.clear();
        path_.push_back(0);
    }
    bool accepts(const os::Rect& box) const override {
        const bool taken = filter_.acceptsFor(box, window_.area);
        // The test of an item's own box, whose id goes out next when taken.
        if (itemPending_) {
            itemPending_ = false;
            if (taken) {
                window_.items.push_back({box, static_cast<std::uint32_t>(ids_.size())});
                ++window_.nodes[path_.back()].back().count;
            }
        }
        return taken;
    }
    void onItemEntry(const os::Rect& box) override {
        close();
        window_.nodes[path_.back()].push_back(
            {box, true, static_cast<std::uint32_t>(window_.items.size()), 0});
        firstId_ = ids_.size();
        open_ = true;
    }
    void onEntry(const os::Rect&) override { itemPending_ = window_.itemBoxes; }
    void onChildStart(const os::Rect& box) override {
        close();
        const auto child = static_cast<std::uint32_t>(window_.nodes.size());
        window_.nodes[path_.back()].push_back({box, false, child, 0});
        window_.nodes.emplace_back();
        path_.push_back(child);
    }
    void onChildEnd() override {
        close();
        path_.pop_back();
    }
    // Without item boxes the ids the last item entry handed out are its
    // items; with them the items kept where their ids would go, which
    // stand there now.
    void close() {
        if (!open_) return;
        open_ = false;
        IndexWindow::Entry& e = window_.nodes[path_.back()].back();
        if (!window_.itemBoxes) {
            for (std::size_t i = firstId_; i < ids_.size(); ++i)
                window_.items.push_back({os::Rect(), ids_[i]});
            e.count = static_cast<std::uint32_t>(ids_.size() - firstId_);
            return;
        }
        for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
            IndexWindow::Item& item = window_.items[i];
            item.id = ids_[item.id];
        }
    }

private:
    const map::IndexAreaFilter& filter_;
    IndexWindow& window_;
    const std::vector<std::uint32_t>& ids_;
    std::vector<std::uint32_t> path_;
    std::size_t firstId_ = 0;
    bool open_ = false;
    mutable bool itemPending_ = false;
};

// The stored index of one map's road graph.
//
// Consecutive fixes ask about areas a few metres apart, and in a large map
// the tree's upper nodes hold many entries (every road that crosses their
// middle lines), which each of those queries would read again.  So a query
// of a small fixed area reads the entries of a wider window around it once
// and answers from them until a query leaves the window; the answers stay
// those of the stored tree, as the filter itself judges every kept box.
// The window belongs to the index and goes with its map.
class StoredRoadIndex final : public RoadSpatialIndex {
public:
    // Margin of a window around the area that made it, in metres north and
    // south (east and west in proportion to the area).
    static constexpr float kWindowMargin = 250.0f;
    // Areas taller than this many metres are read from the tree alone.
    static constexpr float kLargestWindowedArea = 1200.0f;

    StoredRoadIndex(map::RoadGraphData& data, map::MapGraphSection& section,
                    std::unique_ptr<os::InputStream> stream, bool windowed)
        : section_(section),
          stream_(std::move(stream)),
          index_(*stream_),
          shift_(shiftOf(data)),
          windowed_(windowed) {}

    void edgesIn(const os::Rect& rect, std::vector<std::uint32_t>& edges,
                 std::vector<std::uint64_t>& detailOffsets) override {
        SpatialQuery query(toCells(rect, shift_));
        std::vector<std::uint64_t> offsets;
        collect(query, offsets);
        map::ScopedRawMode raw(section_);
        map::EdgeDetails details;
        const std::uint32_t count = section_.edgeCount();
        for (const std::uint64_t offset : offsets) {
            details.clear();
            section_.readEdgeDetails(offset, details, kEdgeListPart);
            for (const std::uint32_t edge : details.edges) {
                if (edge >= count) continue;
                edges.push_back(edge);
                detailOffsets.push_back(offset);
            }
        }
    }

    bool projectOnEdge(const os::Point& position, std::uint32_t edge, Projection& out) override {
        if (edge >= section_.edgeCount()) return false;
        if (!project(edge, position, out)) return false;
        out.edge = edge;
        return true;
    }

    void projectWithin(const os::Point& position, std::int32_t radius,
                       std::vector<Projection>& out) override {
        const std::int64_t r = std::max(radius, 0);
        const os::Rect area(saturated(position.x - r), saturated(position.y - r), saturated(position.x + r),
                            saturated(position.y + r));
        std::vector<std::uint32_t> edges;
        std::vector<std::uint64_t> offsets;
        edgesIn(area, edges, offsets);
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        for (const std::uint32_t edge : edges) {
            Projection p;
            if (!project(edge, position, p) || p.distance > radius) continue;
            p.edge = edge;
            out.push_back(p);
        }
    }

    void detailOffsets(map::IndexAreaFilter& filter, std::vector<std::uint64_t>& offsets) override {
        if (windowed_ && fromWindow(filter, offsets)) return;
        FilterQuery query(filter);
        collect(query, offsets);
    }

    // The cost model and the traffic data reach the search through the
    // context's evaluator; the blocked-edge test comes on its own.
    void attachBlockedEdgeTest(map::BlockedEdgeTest* test) override { blocked_ = test; }
    void restrictEnd(std::int32_t end, std::int32_t value) override {
        if (end == 0 || end == 1) restrictions_[static_cast<std::size_t>(end)] = value;
    }

    bool makeCandidate(const EdgeRecord& edge, const map::NodeRecord& node, map::RouteCandidate& out,
                       os::Rect& area) override {
        if ((edge.flags & (EdgeRecord::kForward | EdgeRecord::kBackward)) == 0) return false;
        if (edge.edgeId >= section_.edgeCount()) return false;
        os::Point3 at;
        section_.nodePoint(node.id, at);
        Projection p;
        if (!project(edge.edgeId, at.xy(), p)) return false;
        out = map::RouteCandidate{};
        out.edge = edge;
        out.reference = at.xy();
        out.projection = {p.point.x, p.point.y, p.measures[0]};
        out.fourth = p.measures[1];
        out.flagA = 1;
        out.flagB = 1;
        out.extra = {p.measures[2], static_cast<std::int32_t>(std::min<std::int64_t>(p.distance, INT32_MAX))};
        area = bounds_;
        return true;
    }

    std::int32_t pathSearch(const std::vector<map::RouteCandidate>& from,
                            const std::vector<map::RouteCandidate>& to, map::RoutingQueryContext& context,
                            os::ProgressBase* progress) override;

private:
    void collect(SpatialQuery& query, std::vector<std::uint64_t>& offsets) {
        std::vector<std::uint32_t> ids;
        index_.queryArea(*stream_, query, ids);
        OffsetCollector().take(ids, offsets);
    }

    // False when the filter's area is not one the window can answer.
    bool fromWindow(map::IndexAreaFilter& filter, std::vector<std::uint64_t>& offsets) {
        os::Rect area;
        if (!filter.area(area)) return false;
        // An area wrapped at the antimeridian or a large one: the tree.
        if (area.x0 > area.x1 || area.y0 > area.y1) return false;
        const std::int64_t height = std::int64_t{area.y1} - area.y0;
        if (height > os::geo::metresToUnits(kLargestWindowedArea)) return false;
        if (!(window_.valid && window_.area.containsRect(area)) && !makeWindow(filter, area, height))
            return false;
        std::vector<std::uint32_t> ids;
        replay(0, filter, ids);
        OffsetCollector().take(ids, offsets);
        return true;
    }

    bool makeWindow(const map::IndexAreaFilter& filter, const os::Rect& area, std::int64_t height) {
        const std::int64_t my = os::geo::metresToUnits(kWindowMargin);
        const std::int64_t width = std::int64_t{area.x1} - area.x0;
        const std::int64_t mx = height > 0 ? my * width / height : my;
        window_.area = os::Rect(saturated(area.x0 - mx), saturated(area.y0 - my), saturated(area.x1 + mx),
                                saturated(area.y1 + my));
        window_.valid = false;
        window_.itemBoxes = index_.itemBoxes();
        std::vector<std::uint32_t> ids;
        try {
            WindowRecorder recorder(filter, window_, ids);
            index_.queryArea(*stream_, recorder, ids);
            recorder.close();
        } catch (const os::Exception&) {
            // Damage beyond the area may not fail a query that never reads
            // it: the tree answers, as it would without the window.
            window_.nodes.clear();
            window_.items.clear();
            return false;
        }
        window_.valid = true;
        return true;
    }

    // The ids the stored tree hands a filter inside the window, in its
    // order: the kept entries are every entry whose box meets the window,
    // and a box the filter takes meets its area and so the window.
    void replay(std::uint32_t node, map::IndexAreaFilter& filter, std::vector<std::uint32_t>& ids) const {
        for (const IndexWindow::Entry& e : window_.nodes[node]) {
            if (!filter.accepts(e.box)) continue;
            if (e.item) {
                for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
                    const IndexWindow::Item& item = window_.items[i];
                    if (!window_.itemBoxes || filter.accepts(item.box)) ids.push_back(item.id);
                }
            } else {
                replay(e.first, filter, ids);
            }
        }
    }

    // The polyline of the stored edge, its bounds and the metres of its
    // segments; false without points.
    bool readLine(std::uint32_t edge) {
        map::ScopedRawMode raw(section_);
        EdgeRecord record;
        section_.readEdge(edge, record);
        line_.clear();
        section_.edgePolyline3D(record, line_);
        if (line_.empty()) return false;
        points_.clear();
        for (const os::Point3& p : line_) points_.push_back(p.xy());
        os::Rect::boundsOfPoints(bounds_, points_.data(), static_cast<std::uint32_t>(points_.size()));
        return true;
    }

    std::uint32_t lineMetres() const {
        std::uint32_t metres = 0;
        for (std::size_t i = 1; i < points_.size(); ++i) metres += wholeMetres(points_[i - 1], points_[i]);
        return metres;
    }

    // The nearest point of the edge's polyline (ties: the earlier segment);
    // measures: its height, the index of the point that ends its segment
    // (0 at the first point) and the metres along the polyline from its
    // first point; distance: map units, truncated.
    bool project(std::uint32_t edge, const os::Point& position, Projection& out) {
        if (!readLine(edge)) return false;
        const std::vector<os::Point>& p = points_;
        auto units = [&position](double x, double y) {
            return static_cast<std::int64_t>(std::hypot(double(position.x) - x, double(position.y) - y));
        };
        if (p.size() == 1 || position == p.front()) {
            out.point = p.front();
            out.measures = {line_.front().z, 0, 0};
            out.distance = units(p.front().x, p.front().y);
            return true;
        }
        double best = -1, bestT = 0;
        std::size_t segment = 0;
        os::Point nearest;
        for (std::size_t i = 1; i < p.size(); ++i) {
            const double ax = p[i - 1].x, ay = p[i - 1].y;
            const double dx = double(p[i].x) - ax, dy = double(p[i].y) - ay;
            const double l2 = dx * dx + dy * dy;
            const double t =
                l2 > 0 ? std::clamp(((position.x - ax) * dx + (position.y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
            const os::Point q{static_cast<std::int32_t>(std::lround(ax + dx * t)),
                              static_cast<std::int32_t>(std::lround(ay + dy * t))};
            const double ex = double(position.x) - q.x, ey = double(position.y) - q.y;
            const double d2 = ex * ex + ey * ey;
            if (best < 0 || d2 < best) {
                best = d2;
                bestT = t;
                segment = i;
                nearest = q;
            }
        }
        std::uint32_t along = 0;
        for (std::size_t i = 1; i < segment; ++i) along += wholeMetres(p[i - 1], p[i]);
        along += wholeMetres(p[segment - 1], nearest);
        const std::int32_t z0 = line_[segment - 1].z, z1 = line_[segment].z;
        out.point = nearest;
        out.measures = {static_cast<std::int32_t>(std::lround(z0 + (double(z1) - z0) * bestT)),
                        static_cast<std::int32_t>(segment),
                        static_cast<std::int32_t>(std::min(along, lineMetres()))};
        out.distance = static_cast<std::int64_t>(std::sqrt(best));
        return true;
    }

    map::MapGraphSection& section_;
    std::unique_ptr<os::InputStream> stream_;
    SpatialIndex index_;
    std::uint32_t shift_;
    bool windowed_;
    IndexWindow window_;
    std::vector<os::Point3> line_;
    std::vector<os::Point> points_;
    os::Rect bounds_;

    map::BlockedEdgeTest* blocked_ = nullptr;
    std::array<std::int32_t, 2> restrictions_{-1, -1};
};

std::int32_t StoredRoadIndex::pathSearch(const std::vector<map::RouteCandidate>& from,
                                         const std::vector<map::RouteCandidate>& to,
                                         map::RoutingQueryContext& context, os::ProgressBase* progress) {
    map::CandidatePathSearch search{section_, [this](std::uint32_t edge, std::int64_t& metres) {
                                        if (!readLine(edge)) return false;
                                        metres = lineMetres();
                                        return true;
                                    }};
    search.blocked = blocked_;
    search.restrictions = restrictions_;
    return search.run(from, to, context, progress);
}

// Rings of index cells around the center's cell, nearest first: ring k
// holds the entries whose nearest cell lies k cells away (in the larger of
// the two axes).  Once the rings cover the bounds of the index the walk is
// over.
class StoredRingWalker final : public map::RoadRingWalker {
public:
    StoredRingWalker(map::RoadGraphData& data, std::unique_ptr<os::InputStream> stream,
                     const os::Point& center)
        : stream_(std::move(stream)), index_(*stream_) {
        const std::uint32_t s = shiftOf(data);
        center_ = os::Point{center.x >> s, center.y >> s};
        BoundsQuery bounds;
        std::vector<std::uint32_t> none;
        index_.queryArea(*stream_, bounds, none);
        empty_ = bounds.bounds.isNull();
        if (!empty_) {
            nearest_ = nearRing(bounds.bounds, center_);
            farthest_ = farRing(bounds.bounds, center_);
        }
    }

    void nextRing(bool first, std::vector<std::uint64_t>& offsets) override {
        if (first) {
            ring_ = -1;
            over_ = empty_;
            taken_ = OffsetCollector();
        }
        if (over_) return;
        // Rings short of the index hold nothing: the walk starts at the
        // first that reaches it.
        ring_ = std::max(ring_ + 1, nearest_);
        if (ring_ > farthest_) {
            over_ = true;
            return;
        }
        RingQuery query(center_, ring_);
        std::vector<std::uint32_t> ids;
        index_.queryArea(*stream_, query, ids);
        taken_.take(ids, offsets);
    }

    float radius() const override {
        if (over_) return 4294967296.0f;
        return static_cast<float>(std::max<std::int64_t>(ring_, 0));
    }

    bool isUnitSpan() const override { return over_; }

private:
    std::unique_ptr<os::InputStream> stream_;
    SpatialIndex index_;
    os::Point center_;
    std::int64_t ring_ = -1;
    std::int64_t nearest_ = 0;
    std::int64_t farthest_ = -1;
    bool empty_ = true;
    bool over_ = false;
    OffsetCollector taken_;
};

// The entries around a point for the streets of the address search: those
// whose boxes hold the point, then the nearest others within kReach metres.
class StoredStreetGrid final : public map::StreetGridReader {
public:
    static constexpr float kReach = 50.0f;

    StoredStreetGrid(map::RoadGraphData& data, std::unique_ptr<os::InputStream> stream)
        : stream_(std::move(stream)), index_(*stream_), shift_(shiftOf(data)) {}

    void query(const os::Point& point, std::int32_t cosine, std::vector<std::uint64_t>& offsets) override {
        std::vector<std::uint32_t> ids;
        index_.nearestStart(*stream_, point, cosine, ids);
        // The index measures in cells: a cell is 2^shift map units.
        const float limit = std::ldexp(kReach, -static_cast<int>(shift_));
        for (;;) {
            const std::size_t before = ids.size();
            index_.nearestNext(*stream_, limit, ids);
            if (ids.size() == before) break;
        }
        OffsetCollector().take(ids, offsets);
    }

private:
    std::unique_ptr<os::InputStream> stream_;
    SpatialIndex index_;
    std::uint32_t shift_;
};

}  // namespace

namespace {

std::unique_ptr<map::RoadSpatialIndex> storedRoadIndex(map::RoadGraphData& data,
                                                       map::MapGraphSection& section, bool windowed) {
    const std::uint64_t at = data.header().roadSpatialIndex;
    if (at == 0) return nullptr;
    std::unique_ptr<os::InputStream> stream(section.streams().provider().openStream(at, 0));
    if (!stream) return nullptr;
    return std::make_unique<StoredRoadIndex>(data, section, std::move(stream), windowed);
}

}  // namespace

std::unique_ptr<map::RoadSpatialIndex> makeRoadSpatialIndex(map::RoadGraphData& data,
                                                            map::MapGraphSection& section) {
    return storedRoadIndex(data, section, true);
}

std::unique_ptr<map::RoadSpatialIndex> makeUnwindowedRoadSpatialIndex(map::RoadGraphData& data,
                                                                      map::MapGraphSection& section) {
    return storedRoadIndex(data, section, false);
}

std::unique_ptr<map::RoadRingWalker> makeRoadRingWalker(map::RoadGraphData& data,
                                                        std::unique_ptr<os::InputStream> stream,
                                                        const os::Point& center) {
    if (!stream) return nullptr;
    return std::make_unique<StoredRingWalker>(data, std::move(stream), center);
}

std::unique_ptr<map::StreetGridReader> makeStreetGrid(map::RoadGraphData& data,
                                                      std::unique_ptr<os::InputStream> stream) {
    if (!stream) return nullptr;
    return std::make_unique<StoredStreetGrid>(data, std::move(stream));
}

void installRoadSpatialIndex() {
    map::RoadSpatialIndex::setFactory(&makeRoadSpatialIndex);
    map::RoadRingWalker::setFactory(&makeRoadRingWalker);
    map::StreetGridReader::setFactory(&makeStreetGrid);
}

}  // namespace routing
