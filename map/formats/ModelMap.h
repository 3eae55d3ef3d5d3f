// 3D model maps (".y3d"): the common 208-byte map header with the magic
// "GY3d", then TINS drawing data to the end of the file.  Names, languages,
// the address directory and the additional sections work as for vector maps;
// opening and loading read the TINS header and tables, and the objects are
// described, listed and drawn by the map's own painter (MapPainter.h), which
// walks the drawing data.  Every
// position of the content counts from byte 208 of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/StringMap.h"
#include "base/memory/MemoryPressure.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/ModelNearestCursor.h"
#include "map/formats/TmcLocationTables.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/decoding/MapNameSource.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

class ObjectPointList;

// The model records of a map, as the atlas reads them into its 3D models
// index.
class ModelRecordList {
public:
    std::vector<ModelRecord> records;
};

// Format versions 1 to 5.
class ModelMap : public MapNameSource, public virtual VectorMapBase {
public:
    // Load parts.
    static constexpr std::uint32_t kNamesPart = 0x0C;
    static constexpr std::uint32_t kObjectsPart = 0x10;

    explicit ModelMap(MapFileLocation& location);
    ~ModelMap() override;

    static Map* create(MapFileLocation& location) { return new ModelMap(location); }

    // MapNameSource: the texts of the map's string section.
    bool readNames(std::int32_t reference, os::LocalizedNames& out) override;
    void readName(std::int32_t reference, os::String& out, std::uint16_t* language) override;

    bool open(std::uint32_t loadFlags) override;
    // Names (0x04 or 0x08, loaded together) and objects (0x10); what was
    // loaded once stays loaded.
    bool load(std::uint32_t loadFlags) override;
    void getTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                   os::LocalizedNames& extra) override;
    void getModelRecords(ModelRecordList& out, std::int32_t value) override;

    // Drawing, describing and listing walk the drawing data with the map's
    // painter.
    void draw(MapRenderContextSeam& context, std::int32_t value) override;
    void drawModels(MapRenderContextSeam& context) override;
    bool drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) override;
    void getCoverage(MapRenderContextSeam& context, os::Rect& bounds, PolygonList& polygons) override;
    void fillBounds(MapRenderContextSeam& context) override { Map::fillBounds(context); }
    bool decodeObjects(std::uint32_t id, ObjectInfo& info, const os::Point& reference,
                       std::int32_t referenceCosine, std::uint32_t flags) override;
    bool resolveObjectInfo(FoundObject& found) override;
    MapObjectList* findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                   std::int32_t radius, ObjectSelection* selection) override;
    FoundObjectIterator* searchObjects(SearchRequest& request) override;
    TypeCursor* createTypeCursor() override;
    std::uint32_t getObjectCount() override;
    void getInitialView(ViewPoint& out) override;
    // The additional index callback: the renderer lists the objects and
    // their address references fill the new index.
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

    bool hasModelContent() override { return true; }
    bool hasModelLayer() override { return true; }
    bool hasVectorContent() override { return true; }
    bool hasModelFlag3() override;
    bool hasAreaList() override;
    bool hasModelFlag7() override;

    // No road graph.
    bool hasRoutingGraph() override { return false; }
    std::unique_ptr<app::RouteObject> readRoutePart(os::InputStream& stream) override;
    app::RouteResult& buildRoute(app::RouteResult& result, const app::RouteOptions* options) override;
    std::int32_t matchRoads(const os::Point* points, std::uint32_t count, RoadMatch* out) override;
    std::int32_t snapToRoad(const os::Point& point, std::int32_t viewLevel, RoadMatch& out) override;
    std::int32_t findNearestRoad(const os::Point& point, std::int32_t radius, RoadMatch& out) override;
    std::int32_t findRoadsNear(const os::Point& point, std::int32_t radius, std::vector<RoadMatch*>& out,
                               std::int32_t limit) override;
    std::int32_t getElementIdBits() override { return 0; }
    std::int32_t countGraphElements(std::int32_t a, std::int32_t b) override;
    void getElementPoint(std::int32_t localId, os::Point& out) override;
    std::int32_t describeEdge(std::int32_t a, std::int32_t localId, EdgeInfo& out,
                              std::int32_t value) override;
    std::int32_t nextGraphElement(std::int32_t element, std::int32_t& out) override;
    std::int32_t getGraphLevel() override { return 31; }
    bool loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                          std::int32_t value) override;
    bool elementHeaderFlag(std::int32_t) override { return false; }
    std::int32_t getElementValue(std::int32_t) override { return 0; }
    std::int32_t getEdgePair(std::int32_t a, std::int32_t b, std::uint8_t& out1, std::uint8_t& out2,
                             std::int32_t value) override;
    std::int32_t connectElements(std::int32_t, std::int32_t, std::int32_t) override { return 0; }

    // --- behind the object operations ---
    // At most maximum points of a described object into out; the number of
    // points it has up to maximum.  Fewer than 2 write nothing.
    std::uint32_t readPoints(const ObjectInfo& info, os::Point* out, std::uint32_t maximum);
    // Null without contact data.  Owned by the caller.
    os::StringMap* readContacts(const ObjectInfo& info);
    // Null without named points.  Owned by the caller.
    ObjectPointList* readNamedPoints(const ObjectInfo& info);

    TinsDataBlock* block() const { return block_.get(); }
    MapPainter& painter() { return painter_; }
    // Sorted by id; empty until the first nearest search.
    const ModelObjectIds& objectIds() const { return ids_; }
    std::uint32_t releaseIds(std::uint32_t bytes);
    // The entry of the id table in the memory-pressure registry.
    os::MemoryPressure::Handle idTableHolder() const { return holder_; }

protected:
    // For the derived classes, which construct VectorMapBase themselves.
    ModelMap();

private:
    class Describer;
    class Tree;

    void registerHolder();
    // Files the object's codes under the street, district or city whose
    // name it bears.
    void fileCodes(AdditionalIndex& index, const ObjectInfo& info, std::uint32_t street,
                   std::uint32_t district, std::uint32_t city);
    void buildObjectIds();
    FoundObjectIterator* createCursor(const ModelNearestCursor::Start& start, os::CacheBase& holder);
    // A request over the drawing data with its defaults.
    DrawStyle request(std::uint8_t mode) const;

    std::unique_ptr<TinsDataBlock> block_;
    os::MemoryPressure::Handle holder_ = nullptr;
    ModelObjectIds ids_;
    MapPainter painter_;
};

// Format versions 6 to 8: adds the traffic location part.
class ModelMapTmc : public TmcLocationTables, public ModelMap {
public:
    explicit ModelMapTmc(MapFileLocation& location);

    static Map* create(MapFileLocation& location) { return new ModelMapTmc(location); }

protected:
    ModelMapTmc();
};

// Format version 0x7FFFFFFF: its object codes and its additional index
// contribution are the renderer's.
class ModelMapTmcExt : public ModelMapTmc {
public:
    explicit ModelMapTmcExt(MapFileLocation& location);

    static Map* create(MapFileLocation& location) { return new ModelMapTmcExt(location); }

    bool readObjectCodesChecked(const ObjectInfo& item, std::vector<os::LocalizedNames>& names) override;
    void invoke(std::int32_t messageId, std::intptr_t flag) override;
};

// The objects findObjectsNear found, described on demand.
class ModelObjectList final : public MapObjectList {
public:
    ModelObjectList(ModelMap& map, std::vector<std::uint32_t>&& ids);

    std::uint32_t count() override { return static_cast<std::uint32_t>(ids_.size()); }
    bool get(std::uint32_t index, ObjectInfo& out, std::uint32_t flags) override;
    os::StringMap* readContacts(const ObjectInfo& item) override;
    std::uint32_t readPoints(const ObjectInfo& item, os::Point* out, std::uint32_t maximum) override;

    const std::vector<std::uint32_t>& ids() const { return ids_; }

private:
    ModelMap& map_;
    std::vector<std::uint32_t> ids_;
};

}  // namespace map
