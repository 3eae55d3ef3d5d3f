// The one interface behind which every kind of map stands: vector maps, 3D
// model maps, raster texture maps and the atlas.  The virtual operations are
// declared in the order of their slots; a derived class keeps that order and
// appends its own operations behind them.  Operations report failure by their
// result; only the stream and format readers underneath throw, and those
// exceptions pass through to the caller.
//
// Maps are created and opened only through the registry (MapFormatRegistry.h)
// or Map::open.
//
// The routing maps and the atlas know several slots by other names.  The
// slots line up by position; where the arguments differ, the map class that
// implements the slot decides them.  Operations that have no slot stay
// members of their class.
//
//   slot  declared here                      also known as
//   23    hasAdditionalIndexData             hasAddressIndex
//   24    hasSearchIndex                     hasObjectTypeIndex
//   26    searchObjects                      searchNear
//   27    searchObjectsWithCallback          findNearest
//   31    loadObjectDetails                  fillObjectDetails
//   32    getObjectOwner                     parentOf
//   34    createTypeCursor                   objectTypes
//   41    searchByText                       startNameSearch
//   42    collectAddressParts                findObjects
//   43    findAddressObjects                 object search by name pattern
//   44    hasObjectSubData                   object resolution
//   53    getRoutingFeatures                 routingFeatureMask
//   54    getRoutingGraphFlags               routingCapabilityMask
//   55    findElementNear                    isNearestRoad
//   64    getElementPoint                    nodePosition
//   66    nextGraphElement                   nextPendingNode
//   67    getGraphLevel                      coordinate precision (31 without a graph)
//   68    loadElementParts                   edgeAttributes
//   70    getElementValue                    edgeDirectionValue
//   71    getEdgePair                        turnInfo
//   72    connectElements                    junctionSignposts (the item count)
//   73    hasGraphTable                      hasOutline
//   74    drawGraphTable                     fillOutline
//   75    createGraphTableReader             outlineIterator
//   86    hasTable30Section                  hasSubtypeTable
//   90    getTypeTable                       subtypeTable
//   94    setCacheCapacity                   the hold value of the map's memory holder
//   97    findObjectsByCode                  findTmcLocationByKey
//   98    lookupTmcLocation                  findTmcLocation
//   100   drawAtlasIndex                     prepareView
//   103   getStreamSource                    mapSource
//   104   (the atlas's own)                  Atlas::holdValue
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/MapTypes.h"

namespace os {
class InputStream;
class OutputStream;
class SearchPattern;
}  // namespace os

namespace map {

class MapFormatRegistry;
class RoutingProfileSection;

class Map {
public:
    static constexpr std::uint16_t kNoLanguage = 0xFFFF;

    // Takes over the location's stream source, clears location.streamSource
    // and opens the map's stream over the whole of it.  A cleared field means
    // the map owned the source, also when this or a derived constructor throws
    // afterwards (the source is then destroyed with the map's parts).
    explicit Map(MapFileLocation& location);
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // --- slots 1 to 10 ---
    virtual ~Map();
    // The file name part of the path (what follows the last backslash).
    virtual void getName(os::String& out);
    virtual bool open(std::uint32_t loadFlags) = 0;
    virtual bool load(std::uint32_t loadFlags) = 0;
    virtual void setLanguage(std::uint16_t languageId);
    virtual void draw(MapRenderContextSeam& context, std::int32_t value) = 0;
    virtual void drawModelLayer(MapRenderContextSeam& context, std::int32_t value);
    // Draws stages 2, 1 and 0; the queued objects are drawn once, after 2.
    virtual void drawPasses(MapRenderContextSeam& context, std::int32_t value);
    virtual bool isAtlasFlag3();
    virtual void getMapDescriptions(std::vector<std::unique_ptr<MapDescription>>& out);

    // --- slots 11 to 20 ---
    virtual void getTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                           os::LocalizedNames& extra);
    virtual std::uint32_t getMapCodeAt(const os::Point& point);
    virtual std::uint32_t getMapCodeOf(const MapObject& object);
    virtual void getLanguages(std::vector<std::uint16_t>& out);
    virtual void getDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day);
    virtual std::uint32_t getStamp();
    // Owned by the caller; null when the map has none.
    virtual AdditionalIndex* getAdditionalIndex();
    virtual void getModelRecords(ModelRecordList& out, std::int32_t value);
    virtual void searchHouses(const MapObject& object, SubObjectFilter& filter, std::int32_t query,
                              FoundObjectIterator*& listA, FoundObjectIterator*& listB, StreamHolder* holder);
    // Owned by the caller; null when the map has none.
    virtual MapInfoReader* createInfoReader();

    // --- slots 21 to 30 ---
    virtual bool hasObjectType(std::uint32_t type);
    virtual std::uint32_t getHeaderWord268();
    virtual bool hasAdditionalIndexData();
    virtual bool hasSearchIndex();
    // Owned by the caller; null when nothing is near.
    // selection null admits every type.
    virtual MapObjectList* findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                           std::int32_t radius, ObjectSelection* selection);
    // Not const: a search may write the radius it used back into the request.
    // Owned by the caller; null when nothing qualifies.
    virtual FoundObjectIterator* searchObjects(SearchRequest& request);
    virtual std::int64_t searchObjectsWithCallback(const os::Rect& rect, const SearchRequest& request,
                                                   SearchCallback& callback);
    virtual RouteJob* createRouteJob(const app::RouteOptions* parameters);
    virtual void readObjectCodes(const ObjectInfo& item, std::vector<os::LocalizedNames>& out);
    virtual bool resolveObjectInfo(FoundObject& found);

    // --- slots 31 to 40 ---
    virtual void loadObjectDetails(MapObject& object);
    virtual MapObject* getObjectOwner(const MapObject& object);
    virtual std::uint16_t getObjectLanguage(const MapObject& object);
    virtual TypeCursor* createTypeCursor();
    virtual os::StreamSource* getIndexSection(std::int32_t& offset);
    virtual os::StreamSource* locateNamePrefixIndex(std::int32_t& offset);
    virtual os::StreamSource* locateKindIndex(std::int32_t& offset, std::int32_t& kind);
    virtual bool isRecordFilterValid();
    virtual void setRecordFilterValid(bool valid);
    virtual os::BitSet* getRecordFilter();

    // --- slots 41 to 50 ---
    virtual FoundObjectIterator* searchByText(const os::Point& center, const os::Rect& area,
                                              ObjectTypeSet* typeSelection, const os::SearchPattern& pattern,
                                              os::String* hints, std::uint32_t value);
    virtual MapObjectList* collectAddressParts(const MapObject& object, std::int32_t query);
    // Owned by the caller; null when there is no sub-object.
    virtual FoundObjectIterator* findAddressObjects(const MapObject& object, const os::SearchPattern& pattern,
                                                    CharacterIndex* hints, std::int32_t query);
    virtual bool hasObjectSubData(const MapObject& object, std::int32_t query);
    // The route a stored route part gives; null when the map cannot read
    // one.
    virtual std::unique_ptr<app::RouteObject> readRoutePart(os::InputStream& stream) = 0;
    virtual app::RouteResult& buildRoute(app::RouteResult& result, const app::RouteOptions* options) = 0;
    // A section that weighs the road graph for one request; owned by the
    // caller, null for maps without a road graph.
    virtual RoutingProfileSection* createRoutingSection(const app::RouteOptions* parameters);
    virtual void getGraphDataRef(os::RefPtr<os::RefObject>& out);
    virtual void getSectionContextRef(os::RefPtr<os::RefObject>& out);
    virtual bool writeGraphStamp(os::OutputStream& stream);

    // --- slots 51 to 60 ---
    // Owned by the caller; null for maps without a graph stamp.
    virtual os::StreamSource* graphStamp(std::uint64_t& out);
    virtual bool hasRoutingGraph() = 0;
    virtual std::uint32_t getRoutingFeatures(const app::RouteOptions* parameters);
    virtual std::uint32_t getRoutingGraphFlags();
    virtual std::int32_t findElementNear(const os::Point& point, std::int32_t localId, std::int32_t radius);
    virtual std::int32_t matchRoads(const os::Point* points, std::uint32_t count, RoadMatch* out) = 0;
    virtual JamProvider* createJamProvider();
    virtual std::int32_t collectGraphEntries(std::int32_t graph, std::vector<std::int32_t>& out);
    virtual std::int32_t snapToRoad(const os::Point& point, std::int32_t viewLevel, RoadMatch& out) = 0;
    virtual std::int32_t findNearestRoad(const os::Point& point, std::int32_t radius, RoadMatch& out) = 0;

    // --- slots 61 to 70 ---
    virtual std::int32_t findRoadsNear(const os::Point& point, std::int32_t radius,
                                       std::vector<RoadMatch*>& out, std::int32_t limit) = 0;
    virtual std::int32_t getElementIdBits() = 0;
    virtual std::int32_t countGraphElements(std::int32_t a, std::int32_t b) = 0;
    virtual void getElementPoint(std::int32_t localId, os::Point& out) = 0;
    virtual std::int32_t describeEdge(std::int32_t a, std::int32_t localId, EdgeInfo& out,
                                      std::int32_t value) = 0;
    virtual std::int32_t nextGraphElement(std::int32_t element, std::int32_t& out) = 0;
    virtual std::int32_t getGraphLevel() = 0;
    virtual bool loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                                  std::int32_t value) = 0;
    virtual bool elementHeaderFlag(std::int32_t localId) = 0;
    virtual std::int32_t getElementValue(std::int32_t localId) = 0;

    // --- slots 71 to 80 ---
    virtual std::int32_t getEdgePair(std::int32_t a, std::int32_t b, std::uint8_t& out1, std::uint8_t& out2,
                                     std::int32_t value) = 0;
    virtual std::int32_t connectElements(std::int32_t a, std::int32_t b, std::int32_t c) = 0;
    virtual bool hasGraphTable();
    virtual void drawGraphTable(MapRenderContextSeam& context, std::int32_t value);
    virtual GraphTableReader* createGraphTableReader();
    virtual void routingTmcHook(std::int32_t value);
    virtual bool hasModelContent() = 0;
    virtual bool drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) = 0;
    // Appends the coverage polygons in view and extends bounds by them.
    virtual void getCoverage(MapRenderContextSeam& context, os::Rect& bounds, PolygonList& polygons);
    virtual void getDataBounds(os::Rect& bounds, std::vector<os::Point>& polygons);

    // --- slots 81 to 90 ---
    virtual bool isModelLayerHidden();
    virtual bool skipsAtlasLayerPass();
    virtual bool hasModelLayer();
    virtual bool hasVectorContent();
    virtual bool hasModelFlag3();
    virtual bool hasTable30Section();
    virtual bool hasAreaList();
    virtual bool hasModelFlag7();
    virtual std::uint8_t getRenderMode();
    virtual TypeTable* getTypeTable();

    // --- slots 91 to 103 ---
    // The map owns the hook.
    virtual void setRenderHook(RenderHook* hook);
    virtual TypeTableReader* createTypeTable();
    virtual std::uint32_t getObjectCount();
    virtual void setCacheCapacity(std::int32_t capacity);
    virtual void drawModels(MapRenderContextSeam& context);
    virtual void fillBounds(MapRenderContextSeam& context);
    virtual void findObjectsByCode(std::uint32_t code, MapObjectList*& out);
    virtual void lookupTmcLocation(TmcLocation& out, std::uint32_t locationCode);
    virtual TmcLocationTable* getTmcLocationTable();
    // Fits the view to the map: center (in and out) and the scale level
    // (out, -1: keep the view's).
    virtual std::int32_t drawAtlasIndex(MapRenderContextSeam& context, os::Point& center,
                                        std::int32_t& level);
    virtual std::int32_t getGraphItem(std::int32_t a, std::int32_t b);
    virtual void getInitialView(ViewPoint& out);
    virtual os::StreamSource* getStreamSource(std::int32_t mapNumber);
    // The map's name data for the atlas index (its name-search section): a
    // stream over length bytes from the section's first byte through its
    // header, which starts header bytes in.  Null, with length and header
    // 0, when the map has none.  Owned by the caller.
    virtual std::unique_ptr<os::InputStream> nameData(std::uint32_t& length, std::uint32_t& header);
    // How many objects the atlas's searches can ask the map for: the ids
    // 0 to count - 1 of its candidate sets (the index entry's element
    // count).  0: the searches leave the map out.
    virtual std::uint32_t elementCount();

    // --- over the current map (normally the atlas) ---
    static std::uint32_t mapCodeAt(const os::Point& point);
    static std::uint32_t mapCodeOf(const MapObject& object);
    // The program-wide current map; null when no map is open.  Not owned.
    static Map* currentMap();
    static void setCurrentMap(Map* map);

    // --- opening ---
    // The source for a location: null for an empty path; a file source, and
    // a window over it from the offset on when the offset is not 0.  Owned by
    // the caller.  A negative offset, or one past the end of the file, throws
    // os::IOException.
    static os::StreamSource* createStreamSource(const MapFileLocation& location);
    // Detects the format of the file at location, creates the map and opens
    // it.  Null when the path is empty or the map's own open fails; a file
    // that no format accepts throws UnknownMapFormatException.
    static Map* open(const MapFileLocation& location, std::uint32_t loadFlags, std::uint16_t languageId,
                     void* userData);

    // --- fields ---
    const os::String& path() const { return path_; }
    std::int32_t offset() const { return offset_; }
    const os::Rect& bounds() const { return bounds_; }
    void* userData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }
    std::uint16_t languageId() const { return languageId_; }

protected:
    os::InputStream* stream() const { return stream_.get(); }
    os::StreamSource* streamSource() const { return streamSource_.get(); }
    void setBounds(const os::Rect& bounds) { bounds_ = bounds; }
    void setOffset(std::int32_t offset) { offset_ = offset; }
    // Closes the map's stream and hands its source to the caller, who must
    // give the map a source again (setStreamSource) before it reads.
    os::StreamSource* takeStreamSource();
    // Takes source as the map's stream source and opens the map's stream
    // over its start.
    void setStreamSource(os::StreamSource* source);

private:
    // The registry sets the language field without the map's own reaction
    // to setLanguage: the map is not open yet.
    friend class MapFormatRegistry;

    // Declared source first so that the stream goes first.
    std::unique_ptr<os::StreamSource> streamSource_;
    std::unique_ptr<os::InputStream> stream_;
    os::String path_;
    std::int32_t offset_;
    os::Rect bounds_;
    void* userData_ = nullptr;
    std::uint16_t languageId_ = kNoLanguage;
};

}  // namespace map
