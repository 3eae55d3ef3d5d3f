#include "map/formats/RoutingVectorMap.h"

#include "base/log/Log.h"

namespace map {

namespace {

RoutingSectionLayer* g_sectionLayer = nullptr;

MapFileLocation& unusedLocation() {
    static MapFileLocation location;
    return location;
}

constexpr std::uint8_t kKeepKindIndexOpen = 0;

}  // namespace

void RoutingVectorMap::setSectionLayer(RoutingSectionLayer* layer) { g_sectionLayer = layer; }

RoutingSectionLayer* RoutingVectorMap::sectionLayer() { return g_sectionLayer; }

RoutingVectorMap::RoutingVectorMap(MapFileLocation& location) : VectorMapBase(location, kKeepKindIndexOpen) {}

// The initialiser of the virtual base runs only in the most derived class.
RoutingVectorMap::RoutingVectorMap() : VectorMapBase(unusedLocation(), kKeepKindIndexOpen) {}

RoutingVectorMap::~RoutingVectorMap() {
    // The section objects may still use the shared data and the texts held
    // by the section context, so those go last.
    routingContext_.reset();
    furtherSection_.reset();
    elementCounter_.reset();
    sectionReaders_[0].reset();
    sectionReaders_[1].reset();
    std::vector<std::int32_t>().swap(layerList_);
    sectionContext_.release();
    graphData_.release();
}

void RoutingVectorMap::getGraphDataRef(os::RefPtr<os::RefObject>& out) {
    if (out.get() == graphData_.get() && out) return;
    out.copy(graphData_.get());
}

void RoutingVectorMap::getSectionContextRef(os::RefPtr<os::RefObject>& out) {
    if (out.get() == sectionContext_.get() && out) return;
    out.copy(sectionContext_.get());
}

std::int32_t RoutingVectorMap::getElementIdBits() {
    if (!graphData_) return 0;
    return graphData_->fullWordIds ? 32 : graphData_->idBits;
}

std::int32_t RoutingVectorMap::countGraphElements(std::int32_t a, std::int32_t b) {
    return elementCounter_ ? elementCounter_->countElements(a, b) : 0;
}

std::int32_t RoutingVectorMap::getGraphLevel() { return graphData_ ? graphData_->level : 0; }

bool RoutingVectorMap::drawCoverage(MapRenderContext&, std::uint32_t) { return false; }

bool RoutingVectorMap::decodeObjects(std::uint32_t, SearchItem&, const os::Point&, std::int32_t,
                                     std::uint32_t) {
    return false;
}

os::StreamSource* RoutingVectorMap::locateNamePrefixIndex(std::int32_t& offset) {
    offset = 0;
    return nullptr;
}

os::StreamSource* RoutingVectorMap::locateKindIndex(std::int32_t& offset, std::int32_t&) {
    offset = 0;
    return nullptr;
}

bool RoutingVectorMap::open(std::uint32_t loadFlags) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) {
        // Without this line a build that forgot the layer would look like
        // a damaged map.
        os::Log::printf(u"No road graph layer installed to open %ls", path());
        return false;
    }
    return layer->open(*this, loadFlags);
}

bool RoutingVectorMap::load(std::uint32_t loadFlags) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return false;
    return layer->load(*this, loadFlags);
}

void RoutingVectorMap::draw(MapRenderContext& context, std::int32_t value) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) {
        return;
    }
    layer->draw(*this, context, value);
}

MapObjectList* RoutingVectorMap::findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                                 std::int32_t radius, ObjectSelection* selection) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return nullptr;
    return layer->findObjectsNear(*this, levels, x, y, radius, selection);
}

FoundObjectStream* RoutingVectorMap::searchObjects(SearchRequest& request) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return nullptr;
    return layer->searchObjects(*this, request);
}

void RoutingVectorMap::readObjectCodes(const SearchItem& item, std::vector<os::LocalizedNames>& out) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) {
        return;
    }
    layer->readObjectCodes(*this, item, out);
}

bool RoutingVectorMap::resolveObjectInfo(FoundObject& found) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return false;
    return layer->resolveObjectInfo(*this, found);
}

TypeCursor* RoutingVectorMap::createTypeCursor() {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return nullptr;
    return layer->createTypeCursor(*this);
}

std::uint32_t RoutingVectorMap::getObjectCount() {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->getObjectCount(*this);
}

void RoutingVectorMap::readRoutePart(os::InputStream& stream) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) {
        return;
    }
    layer->readRoutePart(*this, stream);
}

RouteResult& RoutingVectorMap::buildRoute(RouteResult& result, const RoutingParameters* parameters) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return result;
    return layer->buildRoute(*this, result, parameters);
}

RoadGraph* RoutingVectorMap::getRoadGraph(std::int32_t graph) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return nullptr;
    return layer->getRoadGraph(*this, graph);
}

bool RoutingVectorMap::writeGraphInfo(std::int32_t value) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return false;
    return layer->writeGraphInfo(*this, value);
}

bool RoutingVectorMap::readGraphInfo(std::pair<std::int32_t, std::int32_t>& out) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return false;
    return layer->readGraphInfo(*this, out);
}

std::uint32_t RoutingVectorMap::getRoutingFeatures(const RoutingParameters* parameters) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->getRoutingFeatures(*this, parameters);
}

std::uint32_t RoutingVectorMap::getRoutingGraphFlags() {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->getRoutingGraphFlags(*this);
}

std::int32_t RoutingVectorMap::findElementNear(const os::Point& point, std::int32_t localId,
                                               std::int32_t radius) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->findElementNear(*this, point, localId, radius);
}

std::int32_t RoutingVectorMap::matchRoads(const os::Point* points, std::uint32_t count, RoadMatch* out) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->matchRoads(*this, points, count, out);
}

JamProvider* RoutingVectorMap::createJamProvider() {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return nullptr;
    return layer->createJamProvider(*this);
}

std::int32_t RoutingVectorMap::collectGraphEntries(std::int32_t graph, std::vector<std::int32_t>& out) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->collectGraphEntries(*this, graph, out);
}

std::int32_t RoutingVectorMap::snapToRoad(const os::Point& point, std::int32_t viewLevel, RoadMatch& out) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->snapToRoad(*this, point, viewLevel, out);
}

std::int32_t RoutingVectorMap::findNearestRoad(const os::Point& point, std::int32_t radius, RoadMatch& out) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->findNearestRoad(*this, point, radius, out);
}

std::int32_t RoutingVectorMap::findRoadsNear(const os::Point& point, std::int32_t radius,
                                             std::vector<RoadMatch*>& out, std::int32_t limit) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->findRoadsNear(*this, point, radius, out, limit);
}

void RoutingVectorMap::getElementPoint(std::int32_t localId, os::Point& out) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) {
        return;
    }
    layer->getElementPoint(*this, localId, out);
}

std::int32_t RoutingVectorMap::describeEdge(std::int32_t a, std::int32_t localId, EdgeInfo& out,
                                            std::int32_t value) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->describeEdge(*this, a, localId, out, value);
}

std::int32_t RoutingVectorMap::nextGraphElement(std::int32_t element, std::int32_t& out) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->nextGraphElement(*this, element, out);
}

bool RoutingVectorMap::loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                                        std::int32_t value) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return false;
    return layer->loadElementParts(*this, localId, data, parts, value);
}

std::int32_t RoutingVectorMap::getElementValue(std::int32_t localId) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->getElementValue(*this, localId);
}

std::int32_t RoutingVectorMap::getEdgePair(std::int32_t a, std::int32_t b, std::uint8_t& out1,
                                           std::uint8_t& out2, std::int32_t value) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->getEdgePair(*this, a, b, out1, out2, value);
}

std::int32_t RoutingVectorMap::connectElements(std::int32_t a, std::int32_t b, std::int32_t c) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->connectElements(*this, a, b, c);
}

bool RoutingVectorMap::hasGraphTable() {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return false;
    return layer->hasGraphTable(*this);
}

void RoutingVectorMap::drawGraphTable(MapRenderContext& context, std::int32_t value) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) {
        return;
    }
    layer->drawGraphTable(*this, context, value);
}

GraphTableReader* RoutingVectorMap::createGraphTableReader() {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return nullptr;
    return layer->createGraphTableReader(*this);
}

void RoutingVectorMap::getDataBounds(os::Rect& bounds, std::vector<os::Point>& polygons) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) {
        bounds = os::Rect();
        return;
    }
    layer->getDataBounds(*this, bounds, polygons);
}

std::int32_t RoutingVectorMap::getGraphItem(std::int32_t a, std::int32_t b) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return 0;
    return layer->getGraphItem(*this, a, b);
}

void RoutingVectorMap::routingTmcHook(std::int32_t value) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) {
        return;
    }
    layer->routingTmcHook(*this, value);
}

bool RoutingVectorMap::readString(std::int32_t ref, os::String& out, std::uint16_t languageId) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return false;
    return layer->readString(*this, ref, out, languageId);
}

void RoutingVectorMap::readOutline(os::StreamSource* source, const FoundObject& found,
                                   std::vector<os::Point>& out) {
    RoutingSectionLayer* layer = sectionLayer();
    if (!layer) return;
    layer->readOutline(*this, source, found, out);
}

RoutingVectorMapTmc::RoutingVectorMapTmc(MapFileLocation& location)
    : VectorMapBase(location, kKeepKindIndexOpen), RoutingVectorMap(), TmcLocationTables() {}

}  // namespace map
