#include "map/sections/RoadSpatialIndex.h"

#include <atomic>

namespace map {

namespace {

std::atomic<RoadSpatialIndex::Factory> g_factory{nullptr};

}  // namespace

RoadSpatialIndex::~RoadSpatialIndex() = default;

void RoadSpatialIndex::setFactory(Factory factory) { g_factory.store(factory); }

RoadSpatialIndex::Factory RoadSpatialIndex::factory() { return g_factory.load(); }

std::unique_ptr<RoadSpatialIndex> RoadSpatialIndex::create(RoadGraphData& data, MapGraphSection& section) {
    const Factory make = g_factory.load();
    return make ? make(data, section) : nullptr;
}

}  // namespace map
