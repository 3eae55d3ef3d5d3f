// The vector maps whose objects lie in an object table with spatial indexes
// (header word at 92 zero): header versions 20 and 21, 22 with the traffic
// location part, and 23, whose indexes start with a version byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/collections/StringMap.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/RenderHook.h"
#include "map/formats/SpatialIndex.h"
#include "map/formats/TmcLocationTables.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/indexes/TypeTableReader.h"

namespace os {
class BitReader;
}

namespace map {

class CategoryTable;

// What the drawing reads of an object record.  The category text points
// into the map's kept type table (or at an empty string), so that reading a
// record for a label allocates nothing.
struct PointRecord {
    std::uint16_t typeCode = 0;
    std::int32_t categoryIndex = -1;
    const os::String* categoryText = nullptr;
};

// How the readers of a classic map reach its indexes and records.
class ClassicIndexSource {
public:
    virtual ~ClassicIndexSource() = default;
    // Opens index at the header's index offset, to the end of the file.
    virtual void openIndex(SpatialIndex& index) = 0;
    // Name reference (further ones passed over), type code (0xFFFF passes
    // through), point and category of the record the reader stands at.
    virtual void readPointRecord(os::BitReader& reader, PointRecord& out, std::int32_t& nameRef,
                                 os::Point& point) = 0;
    // The flag with which object records read their name reference.
    virtual bool referenceFlag() = 0;
};

class ClassicVectorMap : public ClassicIndexSource, public virtual VectorMapBase {
public:
    explicit ClassicVectorMap(MapFileLocation& location);
    ~ClassicVectorMap() override;

    static Map* create(MapFileLocation& location) { return new ClassicVectorMap(location); }

    void openIndex(SpatialIndex& index) override;
    void readPointRecord(os::BitReader& reader, PointRecord& out, std::int32_t& nameRef,
                         os::Point& point) override;
    bool referenceFlag() override { return false; }

    bool open(std::uint32_t loadFlags) override;
    // Keeps only the first record's bytes 8 and 9 (the rest stay zero); its
    // bytes 4 to 7 give the object table's position.
    std::int32_t readTypeRecords(std::uint32_t offset, std::uint32_t count) override;

    bool hasModelContent() override { return true; }
    bool hasVectorContent() override { return true; }
    bool hasModelFlag3() override { return false; }
    // Both stored words start at -1, so a map not yet opened answers true.
    bool hasTable30Section() override { return table30Word() != 0; }
    std::uint8_t getRenderMode() override { return hasHook_; }
    void setRenderHook(RenderHook* hook) override;

    bool decodeObjects(std::uint32_t offset, ObjectInfo& info, const os::Point& reference,
                       std::int32_t referenceCosine, std::uint32_t flags) override;
    void draw(MapRenderContextSeam& context, std::int32_t value) override;
    bool drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) override;
    bool resolveObjectInfo(FoundObject& found) override;
    // The first step of a search's record: the record read as resolving
    // reads it, with the same answer and exceptions, but its texts left
    // for completeFoundObject.  False leaves the object unresolved and its
    // record empty, as a failed resolution does.
    bool placeFoundObject(FoundObject& found);
    // Resolves a placed object whose texts are pending; nothing otherwise.
    void completeFoundObject(FoundObject& found);
    MapObjectList* findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                   std::int32_t radius, ObjectSelection* selection) override;
    FoundObjectIterator* searchObjects(SearchRequest& request) override;
    std::int64_t searchObjectsWithCallback(const os::Rect& rect, const SearchRequest& request,
                                           SearchCallback& callback) override;
    void getCoverage(MapRenderContextSeam& context, os::Rect& bounds, PolygonList& polygons) override;
    std::uint32_t getObjectCount() override;
    TypeTable* getTypeTable() override;
    TypeTableReader* createTypeTable() override;
    TypeCursor* createTypeCursor() override;
    // The base's answer; the records of a classic kind index carry no kind.
    os::StreamSource* locateKindIndex(std::int32_t& offset, std::int32_t& kind) override;
    // The name-search section that the additional-sections record's words
    // at 20 (its header) and 28 (its first byte) name; null when either is
    // 0.  A section that does not lie inside the file throws
    // MapFormatException.
    std::unique_ptr<os::InputStream> nameData(std::uint32_t& length, std::uint32_t& header) override;
    // Its object records: the name-search entries of its points name them
    // by record.
    std::uint32_t elementCount() override { return getObjectCount(); }

    // The contact strings of a decoded record by their keys; null when it
    // has no additional information block.  Owned by the caller.
    os::StringMap* readContacts(const ObjectInfo& info);
    // The named points that follow a record decoded with 0x8000.
    void readNamedPoints(const ObjectInfo& info, std::vector<os::Point>& points,
                         std::vector<os::String>& names);
    // Hands the address references of every record, in record order, to the
    // additional index's category table.
    void enumerateAddressRefs(CategoryTable& categories);
    // The additional index's callback: its flag is the new index, whose
    // categories receive the address references.
    void invoke(std::int32_t messageId, std::intptr_t flag) override;
    // name, names and number of one type table entry.
    void readTypeEntry(TypeTableEntry& entry, os::BitReader& reader, std::uint16_t number);

    // The index level whose cells are about width map units wide.
    static std::int32_t indexLevel(std::int32_t width);
    // Refills bits from a selection through the kind index (all clear
    // without one), sized to the object count.
    void fillObjectFilter(ObjectSelection* selection, os::BitSet& bits);

    // --- the object table ---
    void decodePoint(os::Point& out, os::BitReader& reader) const;
    std::uint64_t recordOffset(std::uint32_t id);
    std::uint32_t objectTablePosition() const { return tablePosition_; }
    std::int32_t xBase() const { return xBase_; }
    std::int32_t yBase() const { return yBase_; }
    std::uint32_t xWidth() const { return xWidth_; }
    std::uint32_t yWidth() const { return yWidth_; }
    std::uint32_t recordOffsetWidth() const { return offsetWidth_; }
    std::uint32_t objectDataSize() const { return dataSize_; }
    std::uint8_t coordinateBits() const { return coordinateBits_; }

    // Operations that belong to road graphs: a classic map has none.
    std::unique_ptr<app::RouteObject> readRoutePart(os::InputStream& stream) override;
    app::RouteResult& buildRoute(app::RouteResult& result, const app::RouteOptions* options) override;
    std::int32_t matchRoads(const os::Point* points, std::uint32_t count, RoadMatch* out) override;
    std::int32_t snapToRoad(const os::Point& point, std::int32_t viewLevel, RoadMatch& out) override;
    std::int32_t findNearestRoad(const os::Point& point, std::int32_t radius, RoadMatch& out) override;
    std::int32_t findRoadsNear(const os::Point& point, std::int32_t radius, std::vector<RoadMatch*>& out,
                               std::int32_t limit) override;
    std::int32_t getElementIdBits() override;
    std::int32_t countGraphElements(std::int32_t a, std::int32_t b) override;
    void getElementPoint(std::int32_t localId, os::Point& out) override;
    std::int32_t describeEdge(std::int32_t a, std::int32_t localId, EdgeInfo& out,
                              std::int32_t value) override;
    std::int32_t nextGraphElement(std::int32_t element, std::int32_t& out) override;
    std::int32_t getGraphLevel() override;
    bool loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                          std::int32_t value) override;
    std::int32_t getElementValue(std::int32_t localId) override;
    std::int32_t getEdgePair(std::int32_t a, std::int32_t b, std::uint8_t& out1, std::uint8_t& out2,
                             std::int32_t value) override;
    std::int32_t connectElements(std::int32_t a, std::int32_t b, std::int32_t c) override;

    // The index a nearest-first search cursor walks: the one the last
    // cursor gave back when it is still open on this map, else a new one.
    std::unique_ptr<SpatialIndex> takeSearchIndex();
    // Keeps a finished cursor's index for the next search (one at most);
    // its nodes stay under the index's own memory-pressure release.
    void keepSearchIndex(std::unique_ptr<SpatialIndex> index);

    SpatialIndex& indexA() { return indexA_; }
    SpatialIndex& indexB() { return indexB_; }
    SpatialIndex& indexC() { return indexC_; }
    RenderHook* renderHook() const { return renderHook_.get(); }
    os::BitSet& objectBits() { return objectBits_; }
    os::InputStream* secondStream() const { return secondStream_.get(); }
    void setSecondStream(std::unique_ptr<os::InputStream> stream) { secondStream_ = std::move(stream); }

protected:
    // For the derived classes, which construct VectorMapBase themselves.
    ClassicVectorMap();
    // The grid variant and version byte of this class's indexes.
    void openIndexWith(SpatialIndex& index, bool hasVersionByte, std::uint8_t variant);

private:
    void initObjectTable();
    // A reader at the byte position of the map stream; positions outside
    // the file throw MapFormatException.
    os::BitReader readerAt(std::uint64_t position, const char16_t* what);
    // A decoding table the records need, loaded on first use; a map
    // without it throws MapFormatException.
    const PrefixCodeTable& recordTable(std::uint32_t id);
    // nameText without giving up out's buffer.
    void labelText(std::int32_t ref, os::String& out);
    void readCategory(os::BitReader& reader, std::int32_t& index, const os::String*& text);
    // decodeObjects; placeOnly reads past the names and leaves the
    // record's names, key, category and file name texts alone.
    bool decodeRecord(std::uint32_t offset, ObjectInfo& info, std::uint32_t flags, bool placeOnly);

    std::int32_t xBase_ = 0;
    std::int32_t yBase_ = 0;
    std::uint32_t xRange_ = 0;
    std::uint32_t yRange_ = 0;
    std::uint32_t xWidth_ = 0;
    std::uint32_t yWidth_ = 0;
    std::uint32_t offsetWidth_ = 0;
    std::uint32_t dataSize_ = 0;
    std::uint32_t tablePosition_ = 0;
    std::uint8_t coordinateBits_ = 0;
    // Read on first use and kept: the drawing points into its names.
    std::unique_ptr<TypeTable> typeTable_;
    // What a draw reuses from record to record, so that it allocates nothing
    // once warm.
    os::String labelName_;
    PointLabelRequest labelRequest_;
    char16_t labelBuffer_[64] = {};
    // The group cache of callback searches whose provider keeps none.
    os::BitSet groupScratch_;
    // Declared so that they are destroyed in the order the map lets go of
    // them: the hook and the second stream, the bit set, then C, B and A.
    SpatialIndex indexA_;
    SpatialIndex indexB_;
    SpatialIndex indexC_;
    std::unique_ptr<SpatialIndex> searchIndex_;
    os::BitSet objectBits_;
    std::unique_ptr<os::InputStream> secondStream_;
    std::unique_ptr<RenderHook> renderHook_;
    std::uint8_t hasHook_ = 0;
};

// Header version 22: adds the traffic location part.
class ClassicVectorMapTmc : public TmcLocationTables, public ClassicVectorMap {
public:
    explicit ClassicVectorMapTmc(MapFileLocation& location);

    static Map* create(MapFileLocation& location) { return new ClassicVectorMapTmc(location); }

    void openIndex(SpatialIndex& index) override;
    bool referenceFlag() override { return referenceFlagBit(); }

protected:
    ClassicVectorMapTmc();
};

// Header version 23: its indexes start with a version byte.
class ClassicVectorMapV23 : public ClassicVectorMapTmc {
public:
    explicit ClassicVectorMapV23(MapFileLocation& location);

    static Map* create(MapFileLocation& location) { return new ClassicVectorMapV23(location); }

    void openIndex(SpatialIndex& index) override;
};

}  // namespace map
