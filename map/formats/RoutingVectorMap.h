// The vector maps that carry a road graph (header word at 92 not zero):
// header versions 19 to 21, and 22 with the traffic location part.  Their
// objects lie in graph sections, which the road graph layer reads: the maps
// hold that layer's objects and hand it nearly every operation.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/memory/RefObject.h"
#include "map/formats/TmcLocationTables.h"
#include "map/formats/VectorMapBase.h"
#include "map/sections/MapSectionContext.h"

namespace map {

class RoutingVectorMap;

// The road graph data that a map shares with the routing code.
class GraphData : public os::RefObject {
public:
    // Element ids stored as full 32-bit words.
    bool fullWordIds = false;
    std::uint8_t idBits = 0;
    std::uint8_t level = 0;
};

// A section object of the road graph layer, owned by the map.
class GraphSection {
public:
    virtual ~GraphSection() = default;
};

// The section that counts graph elements.
class ElementCounter : public GraphSection {
public:
    virtual std::int32_t countElements(std::int32_t a, std::int32_t b) = 0;
};

// How the readers of a routing map reach the outline of a found item.
class RoutingMapSource {
public:
    virtual ~RoutingMapSource() = default;
    virtual void readOutline(os::StreamSource* source, const FoundObject& found,
                             std::vector<os::Point>& out) = 0;
};

// The road graph layer: opens routing maps (filling their members) and
// answers their operations, each with the map and the operation's own
// arguments.
class RoutingSectionLayer {
public:
    virtual ~RoutingSectionLayer() = default;
    virtual bool open(RoutingVectorMap& map, std::uint32_t loadFlags) = 0;
    virtual bool load(RoutingVectorMap& map, std::uint32_t loadFlags) = 0;
    virtual void draw(RoutingVectorMap& map, MapRenderContext& context, std::int32_t value) = 0;
    virtual MapObjectList* findObjectsNear(RoutingVectorMap& map, const NearLevels& levels, std::int32_t x,
                                           std::int32_t y, std::int32_t radius,
                                           ObjectSelection* selection) = 0;
    virtual FoundObjectStream* searchObjects(RoutingVectorMap& map, SearchRequest& request) = 0;
    virtual void readObjectCodes(RoutingVectorMap& map, const SearchItem& item,
                                 std::vector<os::LocalizedNames>& out) = 0;
    virtual bool resolveObjectInfo(RoutingVectorMap& map, FoundObject& found) = 0;
    virtual TypeCursor* createTypeCursor(RoutingVectorMap& map) = 0;
    virtual std::uint32_t getObjectCount(RoutingVectorMap& map) = 0;
    virtual void readRoutePart(RoutingVectorMap& map, os::InputStream& stream) = 0;
    virtual RouteResult& buildRoute(RoutingVectorMap& map, RouteResult& result,
                                    const RoutingParameters* parameters) = 0;
    virtual RoadGraph* getRoadGraph(RoutingVectorMap& map, std::int32_t graph) = 0;
    virtual bool writeGraphInfo(RoutingVectorMap& map, std::int32_t value) = 0;
    virtual bool readGraphInfo(RoutingVectorMap& map, std::pair<std::int32_t, std::int32_t>& out) = 0;
    virtual std::uint32_t getRoutingFeatures(RoutingVectorMap& map, const RoutingParameters* parameters) = 0;
    virtual std::uint32_t getRoutingGraphFlags(RoutingVectorMap& map) = 0;
    virtual std::int32_t findElementNear(RoutingVectorMap& map, const os::Point& point, std::int32_t localId,
                                         std::int32_t radius) = 0;
    virtual std::int32_t matchRoads(RoutingVectorMap& map, const os::Point* points, std::uint32_t count,
                                    RoadMatch* out) = 0;
    virtual JamProvider* createJamProvider(RoutingVectorMap& map) = 0;
    virtual std::int32_t collectGraphEntries(RoutingVectorMap& map, std::int32_t graph,
                                             std::vector<std::int32_t>& out) = 0;
    virtual std::int32_t snapToRoad(RoutingVectorMap& map, const os::Point& point, std::int32_t viewLevel,
                                    RoadMatch& out) = 0;
    virtual std::int32_t findNearestRoad(RoutingVectorMap& map, const os::Point& point, std::int32_t radius,
                                         RoadMatch& out) = 0;
    virtual std::int32_t findRoadsNear(RoutingVectorMap& map, const os::Point& point, std::int32_t radius,
                                       std::vector<RoadMatch*>& out, std::int32_t limit) = 0;
    virtual void getElementPoint(RoutingVectorMap& map, std::int32_t localId, os::Point& out) = 0;
    virtual std::int32_t describeEdge(RoutingVectorMap& map, std::int32_t a, std::int32_t localId,
                                      EdgeInfo& out, std::int32_t value) = 0;
    virtual std::int32_t nextGraphElement(RoutingVectorMap& map, std::int32_t element, std::int32_t& out) = 0;
    virtual bool loadElementParts(RoutingVectorMap& map, std::int32_t localId, RoadPoint* data,
                                  std::uint32_t parts, std::int32_t value) = 0;
    virtual std::int32_t getElementValue(RoutingVectorMap& map, std::int32_t localId) = 0;
    virtual std::int32_t getEdgePair(RoutingVectorMap& map, std::int32_t a, std::int32_t b,
                                     std::uint8_t& out1, std::uint8_t& out2, std::int32_t value) = 0;
    virtual std::int32_t connectElements(RoutingVectorMap& map, std::int32_t a, std::int32_t b,
                                         std::int32_t c) = 0;
    virtual bool hasGraphTable(RoutingVectorMap& map) = 0;
    virtual void drawGraphTable(RoutingVectorMap& map, MapRenderContext& context, std::int32_t value) = 0;
    virtual GraphTableReader* createGraphTableReader(RoutingVectorMap& map) = 0;
    virtual void getDataBounds(RoutingVectorMap& map, os::Rect& bounds, std::vector<os::Point>& polygons) = 0;
    virtual std::int32_t getGraphItem(RoutingVectorMap& map, std::int32_t a, std::int32_t b) = 0;
    virtual void routingTmcHook(RoutingVectorMap& map, std::int32_t value) = 0;
    virtual bool readString(RoutingVectorMap& map, std::int32_t ref, os::String& out,
                            std::uint16_t languageId) = 0;
    virtual void readOutline(RoutingVectorMap& map, os::StreamSource* source, const FoundObject& found,
                             std::vector<os::Point>& out) = 0;
};

class RoutingVectorMap : public RoutingMapSource, public virtual VectorMapBase {
public:
    explicit RoutingVectorMap(MapFileLocation& location);
    ~RoutingVectorMap() override;

    static Map* create(MapFileLocation& location) { return new RoutingVectorMap(location); }

    // The layer that opens routing maps and answers for them; installed by
    // the program at start (not owned).  Without one a routing map does not
    // open.
    static void setSectionLayer(RoutingSectionLayer* layer);
    static RoutingSectionLayer* sectionLayer();

    // Answered by the map itself.
    void getGraphDataRef(os::RefPtr<os::RefObject>& out) override;
    void getSectionContextRef(os::RefPtr<os::RefObject>& out) override;
    // 0 for a map without graph data.
    std::int32_t getElementIdBits() override;
    std::int32_t countGraphElements(std::int32_t a, std::int32_t b) override;
    std::int32_t getGraphLevel() override;
    bool hasVectorContent() override { return true; }
    bool hasModelFlag3() override { return false; }
    bool drawCoverage(MapRenderContext& context, std::uint32_t colour) override;
    bool decodeObjects(std::uint32_t offset, SearchItem& info, const os::Point& reference,
                       std::int32_t referenceCosine, std::uint32_t flags) override;
    os::StreamSource* locateNamePrefixIndex(std::int32_t& offset) override;
    os::StreamSource* locateKindIndex(std::int32_t& offset, std::int32_t& kind) override;

    // Handed to the road graph layer.
    bool open(std::uint32_t loadFlags) override;
    bool load(std::uint32_t loadFlags) override;
    void draw(MapRenderContext& context, std::int32_t value) override;
    MapObjectList* findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                   std::int32_t radius, ObjectSelection* selection) override;
    FoundObjectStream* searchObjects(SearchRequest& request) override;
    void readObjectCodes(const SearchItem& item, std::vector<os::LocalizedNames>& out) override;
    bool resolveObjectInfo(FoundObject& found) override;
    TypeCursor* createTypeCursor() override;
    std::uint32_t getObjectCount() override;
    void readRoutePart(os::InputStream& stream) override;
    RouteResult& buildRoute(RouteResult& result, const RoutingParameters* parameters) override;
    RoadGraph* getRoadGraph(std::int32_t graph) override;
    bool writeGraphInfo(std::int32_t value) override;
    bool readGraphInfo(std::pair<std::int32_t, std::int32_t>& out) override;
    std::uint32_t getRoutingFeatures(const RoutingParameters* parameters) override;
    std::uint32_t getRoutingGraphFlags() override;
    std::int32_t findElementNear(const os::Point& point, std::int32_t localId, std::int32_t radius) override;
    std::int32_t matchRoads(const os::Point* points, std::uint32_t count, RoadMatch* out) override;
    JamProvider* createJamProvider() override;
    std::int32_t collectGraphEntries(std::int32_t graph, std::vector<std::int32_t>& out) override;
    std::int32_t snapToRoad(const os::Point& point, std::int32_t viewLevel, RoadMatch& out) override;
    std::int32_t findNearestRoad(const os::Point& point, std::int32_t radius, RoadMatch& out) override;
    std::int32_t findRoadsNear(const os::Point& point, std::int32_t radius, std::vector<RoadMatch*>& out,
                               std::int32_t limit) override;
    void getElementPoint(std::int32_t localId, os::Point& out) override;
    std::int32_t describeEdge(std::int32_t a, std::int32_t localId, EdgeInfo& out,
                              std::int32_t value) override;
    std::int32_t nextGraphElement(std::int32_t element, std::int32_t& out) override;
    bool loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                          std::int32_t value) override;
    std::int32_t getElementValue(std::int32_t localId) override;
    std::int32_t getEdgePair(std::int32_t a, std::int32_t b, std::uint8_t& out1, std::uint8_t& out2,
                             std::int32_t value) override;
    std::int32_t connectElements(std::int32_t a, std::int32_t b, std::int32_t c) override;
    bool hasGraphTable() override;
    void drawGraphTable(MapRenderContext& context, std::int32_t value) override;
    GraphTableReader* createGraphTableReader() override;
    void getDataBounds(os::Rect& bounds, std::vector<os::Point>& polygons) override;
    std::int32_t getGraphItem(std::int32_t a, std::int32_t b) override;
    void routingTmcHook(std::int32_t value) override;
    bool readString(std::int32_t ref, os::String& out, std::uint16_t languageId) override;
    void readOutline(os::StreamSource* source, const FoundObject& found,
                     std::vector<os::Point>& out) override;

    // For the road graph layer: the base's own open and text reader, and
    // the members it fills.
    bool openBase(std::uint32_t loadFlags) { return VectorMapBase::open(loadFlags); }
    bool loadBase(std::uint32_t loadFlags) { return VectorMapBase::load(loadFlags); }
    bool readBaseString(std::int32_t ref, os::String& out, std::uint16_t languageId) {
        return VectorMapBase::readString(ref, out, languageId);
    }
    os::StreamSource* mapSource() const { return streamSource(); }
    os::RefPtr<GraphData>& graphData() { return graphData_; }
    os::RefPtr<MapSectionContext>& sectionContext() { return sectionContext_; }
    std::unique_ptr<GraphSection>& sectionReader(int i) { return sectionReaders_[i]; }
    std::unique_ptr<ElementCounter>& elementCounter() { return elementCounter_; }
    std::unique_ptr<GraphSection>& routingContext() { return routingContext_; }
    std::unique_ptr<GraphSection>& furtherSection() { return furtherSection_; }
    std::uint32_t& layerWord() { return layerWord_; }
    std::vector<std::int32_t>& layerList() { return layerList_; }

protected:
    // For RoutingVectorMapTmc, which constructs VectorMapBase itself.
    RoutingVectorMap();

private:
    os::RefPtr<GraphData> graphData_;
    os::RefPtr<MapSectionContext> sectionContext_;
    std::unique_ptr<GraphSection> sectionReaders_[2];
    std::unique_ptr<ElementCounter> elementCounter_;
    std::unique_ptr<GraphSection> routingContext_;
    std::unique_ptr<GraphSection> furtherSection_;
    std::uint32_t layerWord_ = 0;
    std::vector<std::int32_t> layerList_;
};

// Header version 22: adds the traffic location part.
class RoutingVectorMapTmc : public RoutingVectorMap, public TmcLocationTables {
public:
    explicit RoutingVectorMapTmc(MapFileLocation& location);

    static Map* create(MapFileLocation& location) { return new RoutingVectorMapTmc(location); }

    bool tmcCheck(const MapObject&) override { return true; }
};

}  // namespace map
