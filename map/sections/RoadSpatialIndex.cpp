/*
 * Holds the three process-wide factories through which the spatial index, the ring walker and the
 * street grid reader are made, and the default behaviour of the optional virtual methods. Each
 * create call passes its arguments to the installed factory, or returns null when there is none.
 * The defaults do nothing or report failure, so an implementation overrides just what it supports
 * and callers can call the rest without asking first.
 */
#include "map/sections/RoadSpatialIndex.h"

#include <atomic>

#include "base/streams/Stream.h"

namespace map {

namespace {

// Constant-initialized, so a factory installed during another file's static initialization is not
// overwritten later.
std::atomic<RoadSpatialIndex::Factory> g_factory{nullptr};
std::atomic<RoadRingWalker::Factory> g_walkerFactory{nullptr};
std::atomic<StreetGridReader::Factory> g_gridFactory{nullptr};

}  // namespace

IndexAreaFilter::~IndexAreaFilter() = default;

// Leaves the rectangle untouched; a caller may read it only after true.
bool IndexAreaFilter::area(os::Rect&) const { return false; }

// A filter that overrides area has to override this as well, or it would reject all cells asked
// for through it.
bool IndexAreaFilter::acceptsFor(const os::Rect&, const os::Rect&) const { return false; }

RoadSpatialIndex::~RoadSpatialIndex() = default;

void RoadSpatialIndex::detailOffsets(IndexAreaFilter&, std::vector<std::uint64_t>&) {}

void RoadSpatialIndex::configureCostModel(std::int32_t, RoutingQueryContext*, MapGraphSection*) {}

void RoadSpatialIndex::attachTrafficData(TrafficDataView*) {}

void RoadSpatialIndex::attachBlockedEdgeTest(BlockedEdgeTest*) {}

void RoadSpatialIndex::attachTrafficCostRecord(const TrafficCostRecord*) {}

void RoadSpatialIndex::restrictEnd(std::int32_t, std::int32_t) {}

bool RoadSpatialIndex::makeCandidate(const EdgeRecord&, const NodeRecord&, RouteCandidate&, os::Rect&) {
    return false;
}

// Reports no path, the same answer a real search gives when the ends are not connected.
std::int32_t RoadSpatialIndex::pathSearch(const std::vector<RouteCandidate>&,
                                          const std::vector<RouteCandidate>&, RoutingQueryContext&,
                                          os::ProgressBase*) {
    return -1;
}

void RoadSpatialIndex::setFactory(Factory factory) { g_factory.store(factory); }

RoadSpatialIndex::Factory RoadSpatialIndex::factory() { return g_factory.load(); }

// The pointer is loaded once, so a setFactory(nullptr) on another thread cannot slip in between
// the test and the call.
std::unique_ptr<RoadSpatialIndex> RoadSpatialIndex::create(RoadGraphData& data, MapGraphSection& section) {
    const Factory make = g_factory.load();
    return make ? make(data, section) : nullptr;
}

RoadRingWalker::~RoadRingWalker() = default;

void RoadRingWalker::setFactory(Factory factory) { g_walkerFactory.store(factory); }

RoadRingWalker::Factory RoadRingWalker::factory() { return g_walkerFactory.load(); }

// Takes the stream by value: without a factory it is closed on return, and the caller does not get
// it back.
std::unique_ptr<RoadRingWalker> RoadRingWalker::create(RoadGraphData& data,
                                                       std::unique_ptr<os::InputStream> stream,
                                                       const os::Point& center) {
    const Factory make = g_walkerFactory.load();
    return make ? make(data, std::move(stream), center) : nullptr;
}

StreetGridReader::~StreetGridReader() = default;

void StreetGridReader::setFactory(Factory factory) { g_gridFactory.store(factory); }

StreetGridReader::Factory StreetGridReader::factory() { return g_gridFactory.load(); }

std::unique_ptr<StreetGridReader> StreetGridReader::create(RoadGraphData& data,
                                                           std::unique_ptr<os::InputStream> stream) {
    const Factory make = g_gridFactory.load();
    return make ? make(data, std::move(stream)) : nullptr;
}

}  // namespace map
