/*
 * Sets up the classic map classes, opens their spatial indexes, keeps one search index for reuse
 * and holds the render hook. The classes share openIndexWith and differ in the version byte and
 * variant their openIndex passes to it. A search cursor's index leaves through takeSearchIndex and
 * comes back through keepSearchIndex. The road graph operations report that there is nothing.
 */
#include "map/formats/ClassicVectorMap.h"

#include "app/route/RouteResult.h"
#include "base/streams/Stream.h"

namespace map {

namespace {

// The classes below the most derived one name the virtual base too, but only
// the most derived class's initialiser runs.
MapFileLocation& unusedLocation() {
    // Gives the ignored initialisers something to bind to. Their arguments are not evaluated
    // either, so building a derived map does not come through here.
    static MapFileLocation location;
    return location;
}

constexpr std::uint8_t kKeepKindIndexOpen = 1;

}  // namespace

ClassicVectorMap::ClassicVectorMap(MapFileLocation& location) : VectorMapBase(location, kKeepKindIndexOpen) {}

ClassicVectorMap::ClassicVectorMap() : VectorMapBase(unusedLocation(), kKeepKindIndexOpen) {}

ClassicVectorMap::~ClassicVectorMap() = default;

// takeSearchIndex tests a kept index against this same source and header word. Change them in both
// places, or the test no longer tells whether the index fits.
void ClassicVectorMap::openIndexWith(SpatialIndex& index, bool hasVersionByte, std::uint8_t variant) {
    index.open(streamSource(), headerWord(88), 0, hasVersionByte, variant);
}

void ClassicVectorMap::openIndex(SpatialIndex& index) { openIndexWith(index, false, 0); }

std::unique_ptr<SpatialIndex> ClassicVectorMap::takeSearchIndex() {
    // Moving it out first empties the slot whatever the test below decides, so two cursors never
    // share an index; a second one taken meanwhile opens its own.
    std::unique_ptr<SpatialIndex> index = std::move(searchIndex_);
    // Reading a cursor's index again spares the header, the top cells and
    // the nodes' storage; one opened on another source (the map was opened
    // again since) is not reused.
    if (index && index->isOpen() && index->source() == streamSource() && index->offset() == headerWord(88))
        return index;
    // This also frees a kept index that no longer fits. The virtual openIndex then picks the
    // layout of the map's own class.
    index = std::make_unique<SpatialIndex>();
    openIndex(*index);
    return index;
}

// The first index given back wins. If two cursors overlap, the later one finds the slot taken and
// its index is freed on return, as it is passed by value.
void ClassicVectorMap::keepSearchIndex(std::unique_ptr<SpatialIndex> index) {
    if (!index || searchIndex_) return;
    index->finish();
    searchIndex_ = std::move(index);
}

// The map takes ownership: a different hook deletes the old one, and null drops it and sets the
// flag behind getRenderMode to 0.
void ClassicVectorMap::setRenderHook(RenderHook* hook) {
    // The hook already held stays: resetting to it would delete it.
    if (hook != renderHook_.get()) renderHook_.reset(hook);
    hasHook_ = hook ? 1 : 0;
}

std::unique_ptr<app::RouteObject> ClassicVectorMap::readRoutePart(os::InputStream&) { return nullptr; }
app::RouteResult& ClassicVectorMap::buildRoute(app::RouteResult& result, const app::RouteOptions*) {
    return result;
}
// Here and in the operations below, output arguments are left untouched, so a caller must go by
// the returned 0 or false before reading them.
std::int32_t ClassicVectorMap::matchRoads(const os::Point*, std::uint32_t, RoadMatch*) { return 0; }
std::int32_t ClassicVectorMap::snapToRoad(const os::Point&, std::int32_t, RoadMatch&) { return 0; }
std::int32_t ClassicVectorMap::findNearestRoad(const os::Point&, std::int32_t, RoadMatch&) { return 0; }
std::int32_t ClassicVectorMap::findRoadsNear(const os::Point&, std::int32_t, std::vector<RoadMatch*>&,
                                             std::int32_t) {
    return 0;
}
std::int32_t ClassicVectorMap::getElementIdBits() { return 0; }
std::int32_t ClassicVectorMap::countGraphElements(std::int32_t, std::int32_t) { return 0; }
void ClassicVectorMap::getElementPoint(std::int32_t, os::Point&) {}
std::int32_t ClassicVectorMap::describeEdge(std::int32_t, std::int32_t, EdgeInfo&, std::int32_t) { return 0; }
std::int32_t ClassicVectorMap::nextGraphElement(std::int32_t, std::int32_t&) { return 0; }
std::int32_t ClassicVectorMap::getGraphLevel() { return 0; }
bool ClassicVectorMap::loadElementParts(std::int32_t, RoadPoint*, std::uint32_t, std::int32_t) {
    return false;
}
std::int32_t ClassicVectorMap::getElementValue(std::int32_t) { return 0; }
std::int32_t ClassicVectorMap::getEdgePair(std::int32_t, std::int32_t, std::uint8_t&, std::uint8_t&,
                                           std::int32_t) {
    return 0;
}
std::int32_t ClassicVectorMap::connectElements(std::int32_t, std::int32_t, std::int32_t) { return 0; }

// VectorMapBase is built first, from this location, when this is the most derived class; the one
// ClassicVectorMap() names is then ignored.
ClassicVectorMapTmc::ClassicVectorMapTmc(MapFileLocation& location)
    : VectorMapBase(location, kKeepKindIndexOpen), TmcLocationTables(), ClassicVectorMap() {}

// Serves ClassicVectorMapV23, which passes the real location to the virtual base itself.
ClassicVectorMapTmc::ClassicVectorMapTmc()
    : VectorMapBase(unusedLocation(), kKeepKindIndexOpen), TmcLocationTables(), ClassicVectorMap() {}

// Variant 1 without a version byte; the plain classic map opens with variant 0.
void ClassicVectorMapTmc::openIndex(SpatialIndex& index) { openIndexWith(index, false, 1); }

ClassicVectorMapV23::ClassicVectorMapV23(MapFileLocation& location)
    : VectorMapBase(location, kKeepKindIndexOpen), ClassicVectorMapTmc() {}

// Variant 1 as in the parent class, but with the version byte. Inheriting the parent's openIndex
// would open these indexes as if that byte were not there.
void ClassicVectorMapV23::openIndex(SpatialIndex& index) { openIndexWith(index, true, 1); }

}  // namespace map
