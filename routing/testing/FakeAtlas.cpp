#include "routing/testing/FakeAtlas.h"

#include <algorithm>

#include "app/modules/RoutingGraph.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/formats/RoadPoint.h"

namespace routing::testing {

namespace {

using app::RoutingGraph;
using multimap::AdjacencyHead;
using multimap::AdjacentEdgeRecord;
using multimap::kNoElement;

// Values packed least significant bit first into little-endian 32-bit
// words, as the atlas index keeps its bit streams.
class FakeAtlasBitPacker {
public:
    explicit FakeAtlasBitPacker(std::vector<std::uint8_t>& out) : out_(out), start_(out.size()) {}
    void put(std::uint32_t width, std::uint32_t value) {
        for (std::uint32_t i = 0; i < width; ++i, ++bit_) {
            const std::size_t byte = start_ + bit_ / 8;
            if (byte >= out_.size()) out_.resize(byte + 1, 0);
            if ((value >> i) & 1u) out_[byte] = static_cast<std::uint8_t>(out_[byte] | (1u << (bit_ % 8)));
        }
    }
    // Pads to whole words.
    void finish() { out_.resize(start_ + (bit_ + 31) / 32 * 4, 0); }

private:
    std::vector<std::uint8_t>& out_;
    std::size_t start_;
    std::uint64_t bit_ = 0;
};

std::uint8_t widthOf(std::uint32_t value) {
    std::uint8_t w = 0;
    while (w < 32 && (value >> w) != 0) ++w;
    return w;
}

// A named record cursor over a list of names.
class FakeAtlasNameCursor final : public multimap::NamedRecordCursor {
public:
    explicit FakeAtlasNameCursor(const std::vector<os::String>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            multimap::NamedRecord r;
            r.word0 = static_cast<std::uint32_t>(i);
            r.name = names[i];
            records_.push_back(r);
        }
    }
    const multimap::NamedRecord* current() override {
        return at_ < records_.size() ? &records_[at_] : nullptr;
    }
    const multimap::NamedRecord* next() override {
        if (at_ < records_.size()) ++at_;
        return current();
    }

private:
    std::vector<multimap::NamedRecord> records_;
    std::size_t at_ = 0;
};

bool listed(const std::vector<std::uint32_t>& nodes, std::uint32_t node) {
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

}  // namespace

// --- the junction table -------------------------------------------------------------

FakeJunctionTable::FakeJunctionTable(std::vector<FakeJunction> junctions, std::uint32_t flags)
    : junctions_(std::move(junctions)), flags_(flags) {
    for (std::size_t k = 0; k < junctions_.size(); ++k)
        for (std::uint32_t member : junctions_[k].members) junctionOf_[member] = static_cast<std::int32_t>(k);
}

std::int32_t FakeJunctionTable::junctionOf(std::uint32_t elementId) const {
    const auto it = junctionOf_.find(elementId);
    return it == junctionOf_.end() ? -1 : it->second;
}

std::uint32_t FakeJunctionTable::memberIn(std::int32_t junction, std::int32_t mapNumber) const {
    if (junction < 0 || static_cast<std::size_t>(junction) >= junctions_.size()) return kNoElement;
    for (std::uint32_t member : junctions_[static_cast<std::size_t>(junction)].members)
        if (RoutingGraph::mapOfElementId(member) == mapNumber) return member;
    return kNoElement;
}

void FakeJunctionTable::members(std::int32_t junction, std::vector<Member>& out) const {
    out.clear();
    if (junction < 0 || static_cast<std::size_t>(junction) >= junctions_.size()) return;
    for (std::uint32_t member : junctions_[static_cast<std::size_t>(junction)].members)
        out.push_back(Member{member, false});
}

os::Point FakeJunctionTable::point(std::int32_t junction) const {
    if (junction < 0 || static_cast<std::size_t>(junction) >= junctions_.size()) return os::Point{0, 0};
    return junctions_[static_cast<std::size_t>(junction)].point;
}

// --- one map --------------------------------------------------------------------------

FakeRoutingMap::FakeRoutingMap(const FakeAtlasMap& description) : description_(description) {}

std::uint32_t FakeRoutingMap::edgeId(std::uint32_t i) const {
    return description_.edgeIds.empty() ? i : description_.edgeIds[i];
}

std::uint32_t FakeRoutingMap::edgeOf(std::uint32_t localId) const {
    if (description_.edgeIds.empty()) return localId < description_.edges.size() ? localId : kNoElement;
    const auto it = std::find(description_.edgeIds.begin(), description_.edgeIds.end(), localId);
    return it == description_.edgeIds.end() ? kNoElement
                                            : static_cast<std::uint32_t>(it - description_.edgeIds.begin());
}

multimap::MapRoadGraph* FakeRoutingMap::routingGraph(const app::RouteOptions*) { return graph_; }

std::uint32_t FakeRoutingMap::routingFeatureMask(const app::RouteOptions*) {
    return description_.featureValue;
}

std::int32_t FakeRoutingMap::pointEdgeTest(const os::Point&, std::uint32_t edge, std::int32_t) {
    const std::uint32_t e = edgeOf(edge);
    return e == kNoElement ? 0 : description_.edges[e].pointTest;
}

std::unique_ptr<multimap::NamedRecordCursor> FakeRoutingMap::namedRecordCursor() {
    if (description_.namedRecords.empty()) return nullptr;
    return std::make_unique<FakeAtlasNameCursor>(description_.namedRecords);
}

std::int32_t FakeRoutingMap::nearestRoadEx(std::uint32_t& extra, const os::Point&, std::int32_t, std::int32_t,
                                           multimap::NearestRoadRecord& out) {
    if (!description_.nearestFound) return 0;
    out = description_.nearest;
    extra = description_.nearestExtra;
    return 1;
}

std::int32_t FakeRoutingMap::nearestRoad(const os::Point&, const app::RouteOptions*,
                                         multimap::NearestRoadRecord& out) {
    if (!description_.nearestFound) return 0;
    out = description_.nearest;
    return 1;
}

std::int32_t FakeRoutingMap::roadsNear(const os::Point&, float, std::vector<multimap::NearbyRoadRecord>& out,
                                       std::int32_t) {
    out.insert(out.end(), description_.nearby.begin(), description_.nearby.end());
    return description_.nearby.empty() ? 0 : 1;
}

void FakeRoutingMap::nodePoint(std::uint32_t node, os::Point& out) {
    if (node < description_.nodes.size()) out = description_.nodes[node];
}

std::uint32_t FakeRoutingMap::adjacentEdges(std::uint32_t from, std::uint32_t node, AdjacencyHead& head,
                                            std::vector<AdjacentEdgeRecord>& out, std::int32_t) {
    lastFrom_ = from;
    if (node >= description_.nodes.size()) return 0;
    head.junction = false;
    head.node = node;
    head.point = description_.nodes[node];
    const std::size_t before = out.size();
    const auto kindOf = [&](std::uint32_t far) {
        if (listed(description_.borderNodes, far)) return AdjacentEdgeRecord::kBorderNode;
        if (listed(description_.junctionNodes, far)) return AdjacentEdgeRecord::kJunction;
        return AdjacentEdgeRecord::kPlainNode;
    };
    for (std::uint32_t i = 0; i < description_.edges.size(); ++i) {
        const FakeAtlasEdge& e = description_.edges[i];
        for (std::uint32_t direction = 0; direction < 2; ++direction) {
            const bool usable = direction == 0 ? e.along && e.from == node : e.against && e.to == node;
            if (!usable) continue;
            AdjacentEdgeRecord r;
            r.word0 = direction;
            r.edge = edgeId(i);
            r.farNode = direction == 0 ? e.to : e.from;
            r.word3 = direction == 0 ? e.cost : e.backCost;
            r.setNodeKind(kindOf(r.farNode));
            r.word5 = e.length;
            r.third = e.third;
            out.push_back(r);
        }
    }
    return static_cast<std::uint32_t>(out.size() - before);
}

bool FakeRoutingMap::loadElementParts(std::uint32_t element, map::RoadPoint& out, std::uint32_t parts,
                                      const app::RouteOptions*) {
    const std::uint32_t e = edgeOf(element);
    if (e == kNoElement) return false;
    if ((parts & map::RoadPoint::kSummary) != 0) {
        const FakeAtlasEdge& edge = description_.edges[e];
        out.objectId[0] = element;
        out.objectId[1] = element;
        out.startNode = edge.from;
        out.endNode = edge.to;
        out.cost = edge.cost;
        out.length = edge.length;
    }
    return true;
}

std::int32_t FakeRoutingMap::elementAttribute(std::uint32_t element) {
    const std::uint32_t e = edgeOf(element);
    return e == kNoElement ? 0 : description_.edges[e].attribute;
}

std::int32_t FakeRoutingMap::directionClass(std::uint32_t element) {
    const std::uint32_t e = edgeOf(element);
    return e == kNoElement ? 0 : description_.edges[e].directionClass;
}

std::int32_t FakeRoutingMap::turnRule(std::uint32_t from, std::uint32_t to, std::uint8_t& first,
                                      std::uint8_t& second, std::int32_t) {
    const auto it = description_.turns.find({from, to});
    if (it == description_.turns.end()) return 0;
    first = it->second.first;
    second = it->second.second;
    return it->second.answer;
}

std::int32_t FakeRoutingMap::turnNames(std::uint32_t from, std::uint32_t to, std::int32_t) {
    const auto it = description_.turns.find({from, to});
    return it == description_.turns.end() ? 0 : it->second.names;
}

// --- the atlas ----------------------------------------------------------------------------

FakeAtlas::FakeAtlas(FakeAtlasDescription description) : description_(std::move(description)) {
    // Position 0 means "no polygons": the stream starts with a word of its
    // own.
    coverageData_.assign(4, 0);
    const std::size_t count = description_.maps.size();
    throws_.assign(count, false);
    missing_.assign(count, false);
    for (std::uint32_t n = 0; n < count; ++n) {
        const FakeAtlasMap& m = description_.maps[n];
        maps_.push_back(std::make_unique<FakeRoutingMap>(m));
        multimap::MapViewRecord record;
        record.routing = m.routing;
        record.precision = m.precision;
        if (m.explicitBounds) {
            record.bounds = m.bounds;
        } else {
            os::Rect bounds;
            for (const os::Point& p : m.nodes) bounds.extendByPoint(p);
            for (const std::vector<os::Point>& polygon : m.coverage)
                for (const os::Point& p : polygon) bounds.extendByPoint(p);
            record.bounds = bounds.isNull() ? os::Rect{0, 0, 0, 0} : bounds;
        }
        records_.push_back(record);
        storeCoverage(n);
    }
}

FakeAtlas::~FakeAtlas() = default;

void FakeAtlas::storeCoverage(std::uint32_t n) {
    const FakeAtlasMap& m = description_.maps[n];
    if (m.coverage.empty()) return;
    multimap::CoveragePolygons& c = records_[n].coverage;
    const std::uint32_t shift = 31u - m.precision;
    const auto stored = [shift](std::int32_t v) {
        return shift >= 32 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(v) >> shift);
    };
    std::int32_t minX = INT32_MAX, minY = INT32_MAX;
    std::uint32_t maxCount = 0;
    for (const std::vector<os::Point>& polygon : m.coverage) {
        maxCount = std::max<std::uint32_t>(maxCount, static_cast<std::uint32_t>(polygon.size()));
        for (const os::Point& p : polygon) {
            minX = std::min(minX, stored(p.x));
            minY = std::min(minY, stored(p.y));
        }
    }
    if (minX == INT32_MAX) minX = minY = 0;
    std::uint32_t maxDx = 0, maxDy = 0;
    for (const std::vector<os::Point>& polygon : m.coverage) {
        for (const os::Point& p : polygon) {
            maxDx = std::max(maxDx, static_cast<std::uint32_t>(stored(p.x) - minX));
            maxDy = std::max(maxDy, static_cast<std::uint32_t>(stored(p.y) - minY));
        }
    }
    c.position = static_cast<std::uint32_t>(coverageData_.size());
    c.count = static_cast<std::uint32_t>(m.coverage.size());
    c.countWidth = widthOf(maxCount);
    c.xWidth = widthOf(maxDx);
    c.yWidth = widthOf(maxDy);
    c.xOrigin = minX;
    c.yOrigin = minY;
    FakeAtlasBitPacker bits(coverageData_);
    for (const std::vector<os::Point>& polygon : m.coverage) {
        bits.put(c.countWidth, static_cast<std::uint32_t>(polygon.size()));
        for (const os::Point& p : polygon) {
            bits.put(c.xWidth, static_cast<std::uint32_t>(stored(p.x) - minX));
            bits.put(c.yWidth, static_cast<std::uint32_t>(stored(p.y) - minY));
        }
    }
    bits.finish();
}

void FakeAtlas::setOpenThrows(std::uint32_t n, bool throws) { throws_[n] = throws; }
void FakeAtlas::setMissing(std::uint32_t n, bool missing) { missing_[n] = missing; }

std::uint32_t FakeAtlas::nodeId(std::uint32_t n, std::uint32_t node) const {
    return RoutingGraph::makeElementId(static_cast<std::int32_t>(n), node);
}

std::uint32_t FakeAtlas::edgeId(std::uint32_t n, std::uint32_t edge) const {
    return RoutingGraph::makeElementId(static_cast<std::int32_t>(n), maps_[n]->edgeId(edge));
}

std::uint32_t FakeAtlas::junctionId(std::uint32_t k) { return RoutingGraph::junctionId(k); }

std::uint32_t FakeAtlas::featureValue(std::uint32_t n, const app::RouteOptions&) {
    return description_.maps[n].featureValue;
}

multimap::RoutingMapOperations* FakeAtlas::openMap(std::uint32_t n, std::uint32_t flags, std::uint32_t kind,
                                                   std::uint32_t loadMode) {
    openCalls_.push_back(OpenCall{n, flags, kind, loadMode});
    if (n >= maps_.size()) return nullptr;
    if (kind != kAnyMap && !records_[n].routing) return nullptr;
    if (throws_[n]) throw os::Exception(u"The atlas index is out of date");
    if (missing_[n]) return nullptr;
    return maps_[n].get();
}

std::unique_ptr<map::JunctionTable> FakeAtlas::createJunctionTable() {
    if (!description_.hasJunctionTable) return nullptr;
    return std::make_unique<FakeJunctionTable>(description_.junctions, description_.junctionTableFlags);
}

std::unique_ptr<os::InputStream> FakeAtlas::openCoverageData() {
    return std::make_unique<os::CMemoryInputStream>(coverageData_.data(),
                                                    static_cast<std::uint32_t>(coverageData_.size()));
}

}  // namespace routing::testing
