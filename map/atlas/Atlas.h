// The map of all maps: one Map over every map of an atlas folder (its bare
// index "Index.yti") or of an atlas file (".ym7", the index inside a "GYM3"
// container).  Maps are numbered in the order of the index's entries and are
// opened only when a request first needs one (AtlasMapTable); the answers
// that the index holds (bounds, stamp, tables) need no map at all.
//
// The virtual operations follow Map's slots; behind them comes the atlas's
// own slot, the hold value of its map table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/atlas/AtlasEntry.h"
#include "map/atlas/AtlasGroups.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/AtlasMapTable.h"
#include "map/atlas/AtlasTypeQueries.h"
#include "map/atlas/MapConflictResolver.h"
#include "map/atlas/ModelsIndex.h"
#include "map/formats/MapUserDataCell.h"
#include "map/formats/MapWithoutRoadGraph.h"
#include "map/formats/RenderHook.h"

namespace map {

class AtlasSearchHost;
class SubtypeTable;
class SubtypeTranslator;

// How an opened map receives its subtype translator from the atlas: as the
// hook that the map owns, so that the map's own answer ("has a hook") tells
// the atlas not to lend another.
class SubtypeTranslatorHook final : public RenderHook {
public:
    explicit SubtypeTranslatorHook(std::unique_ptr<SubtypeTranslator> translator);
    ~SubtypeTranslatorHook() override;
    const SubtypeTranslator& translator() const { return *translator_; }

private:
    std::unique_ptr<SubtypeTranslator> translator_;
};

class Atlas : public MapWithoutRoadGraph, public AtlasTypeSource, public AtlasGroupHost {
public:
    // open flag: read the subtype table.
    static constexpr std::uint32_t kReadSubtypes = 0x20;
    // Section bits of Atlas::getMapAll.
    static constexpr std::uint32_t kAllSections = 0xFFFF;
    // Modes of Atlas::getMap.
    static constexpr std::uint32_t kRoutingMapsOnly = 0;
    static constexpr std::uint32_t kRoutingAndFlag4 = 1;
    static constexpr std::uint32_t kAnyMap = 2;
    // Maps idle this long (ms) may be closed when the view leaves them.
    static constexpr std::uint32_t kIdleMilliseconds = 10000;

    // The registry's create step for both atlas entries.
    static Map* create(MapFileLocation& location);

    explicit Atlas(MapFileLocation& location);

    // --- slots 1 to 10 ---
    ~Atlas() override;
    // An atlas file's own file name; otherwise the base map's file, else
    // the first atlas file among the groups, else empty.
    void getName(os::String& out) override;
    bool open(std::uint32_t loadFlags) override;
    // Maps are loaded one at a time through getMap.
    bool load(std::uint32_t loadFlags) override;
    void setLanguage(std::uint16_t languageId) override;
    void draw(MapRenderContext& context, std::int32_t value) override;
    void drawPasses(MapRenderContext& context, std::int32_t value) override;
    bool isAtlasFlag3() override;
    void getMapDescriptions(std::vector<std::unique_ptr<MapDescription>>& out) override;

    // --- slots 11 to 20 ---
    void getTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                   os::LocalizedNames& extra) override;
    std::uint32_t getMapCodeAt(const os::Point& point) override;
    std::uint32_t getMapCodeOf(const MapObject& object) override;
    void getLanguages(std::vector<std::uint16_t>& out) override;
    void getDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override;
    std::uint32_t getStamp() override;
    AdditionalIndex* getAdditionalIndex() override;
    void getModelRecords(ModelRecordList& out, std::int32_t value) override;
    void searchHouses(const MapObject& object, SubObjectFilter& filter, std::int32_t query,
                      FoundObjectStream*& listA, FoundObjectStream*& listB, StreamHolder* holder) override;
    MapInfoReader* createInfoReader() override;

    // --- slots 21 to 40 ---
    // The slot's single word cannot carry a kind, code and subtype: the
    // atlas answers hasObjectType(const ObjectKey&).
    using MapWithoutRoadGraph::hasObjectType;
    bool hasObjectType(const ObjectKey& type);
    std::uint32_t getHeaderWord268() override;
    // hasAddressIndex.
    bool hasAdditionalIndexData() override;
    // hasObjectTypeIndex.
    bool hasSearchIndex() override;
    FoundObjectStream* searchObjects(SearchRequest& request) override;
    std::uint16_t getObjectLanguage(const MapObject& object) override;
    // objectTypes: owned by the caller, null without types.
    TypeCursor* createTypeCursor() override;
    os::StreamSource* getIndexSection(std::int32_t& offset) override;
    os::StreamSource* locateNamePrefixIndex(std::int32_t& offset) override;
    bool isRecordFilterValid() override;
    void setRecordFilterValid(bool valid) override;
    os::BitSet* getRecordFilter() override;

    // --- slots 41 to 80 ---
    RoutingProfileSection* createRoutingSection(const RoutingParameters* parameters) override;
    void getGraphDataRef(os::RefPtr<os::RefObject>& out) override;
    void getSectionContextRef(os::RefPtr<os::RefObject>& out) override;
    bool writeGraphStamp(os::OutputStream& stream) override;
    os::StreamSource* graphStamp(std::uint64_t& out) override;
    std::uint32_t getRoutingGraphFlags() override;
    std::int32_t collectGraphEntries(std::int32_t graph, std::vector<std::int32_t>& out) override;
    bool hasGraphTable() override;
    void drawGraphTable(MapRenderContext& context, std::int32_t value) override;
    void routingTmcHook(std::int32_t value) override;
    bool hasModelContent() override;
    bool drawCoverage(MapRenderContext& context, std::uint32_t colour) override;

    // --- slots 81 to 103 ---
    bool isModelLayerHidden() override;
    bool skipsAtlasLayerPass() override;
    bool hasModelLayer() override;
    bool hasVectorContent() override;
    bool hasModelFlag3() override;
    // hasSubtypeTable: index version above 60 and a subtype table position.
    bool hasTable30Section() override;
    bool hasAreaList() override;
    bool hasModelFlag7() override;
    std::uint8_t getRenderMode() override;
    // The atlas's table is a SubtypeTable, which this slot's type cannot
    // carry: subtypeTable() hands it out.
    TypeTable* getTypeTable() override;
    void setRenderHook(RenderHook* hook) override;
    TypeTableReader* createTypeTable() override;
    std::uint32_t getObjectCount() override;
    // Sets the hold value of the map table's memory-holder registration.
    void setCacheCapacity(std::int32_t capacity) override;
    void drawModels(MapRenderContext& context) override;
    TmcLocationTable* getTmcLocationTable() override;
    std::int32_t getGraphItem(std::int32_t a, std::int32_t b) override;
    // mapSource.
    os::StreamSource* getStreamSource(std::int32_t mapNumber) override;

    // --- slot 104: the atlas's own ---
    virtual std::int32_t holdValue();

    // --- the map table ---
    // Map n opened and loaded with the section bits, or null: n out of
    // range, the mode refuses the map, or the registry cannot open it.  A
    // map whose stamp differs from its entry's throws
    // IndexOutOfDateException.  Request flags: AtlasMapTable::kKeep,
    // kExtraDetail, kUse.
    Map* getMap(std::uint32_t n, std::uint32_t flags, std::uint32_t mode, std::uint32_t sections);
    Map* getMapAll(std::uint32_t n, std::uint32_t flags) { return getMap(n, flags, kAnyMap, kAllSections); }
    void releaseMap(std::uint32_t n, std::uint32_t flags);
    void releaseAllMaps(std::uint32_t flags);
    void closeMap(std::uint32_t n);
    // Closes the maps nobody holds whose last keep is at least 10,000 ms
    // before now and whose bounds neither overlap nor touch rect.
    void closeIdleMaps(const os::Rect& rect, std::uint32_t now);
    // Recomputes the process-wide count of held maps and returns it.
    std::uint32_t countHeldMaps();
    AtlasMapState& mapState(std::uint32_t n) { return table_.state(n); }
    // Null when n is not below the map count.
    const AtlasIndexEntry* mapEntry(std::uint32_t n) const;
    AtlasMapTable& mapTable() { return table_; }
    // Bit 0: the map's routing capability mask shares no bit with the
    // request's feature mask; bits 2 to 7: the map's routing feature bits.
    static std::uint32_t routingRefusal(const AtlasMapState& state, const RoutingParameters& request);
    // A routing map with a precision above 25.
    static bool isFineRoutingMap(const AtlasMapState& state);
    // A new source over map n's bytes, owned by the caller; null for n out
    // of range.
    os::StreamSource* mapSource(std::uint32_t n);
    // The path that map n is opened from (within an atlas file: the file).
    os::String mapPath(std::uint32_t n);

    // --- index data ---
    std::uint32_t mapCount() const { return mapCount_; }
    const AtlasIndexHeader& header() const { return header_; }
    // The content length of an atlas file's container; 0 for a bare index.
    std::uint32_t containerLength() const { return containerLength_; }
    // Null for a bare index or when the container has none.
    const AtlasEntry* description() const { return description_.get(); }
    std::uint32_t attributeDataWord() const { return attributeDataWord_; }
    std::uint8_t attributeVersion() const { return attributeVersion_; }
    const std::vector<std::uint16_t>& attributeKeys() const { return attributeKeys_; }
    const std::vector<AtlasAttributeRecord>& attributeRecords() const { return attributeRecords_; }
    bool hasSubtypeTable() const;
    SubtypeTable* subtypeTable() const { return subtypes_.get(); }
    // Null when the atlas has no subtype table.
    std::unique_ptr<SubtypeTranslator> subtypeTranslatorFor(std::uint32_t n) const;
    // Where the models index lies (header offset 140); 0 when none.
    std::uint32_t modelsIndexPosition() const { return header_.modelsIndex; }
    // Read on opening; empty without a models index.
    ModelsIndex& modelsIndex() { return models_; }
    const std::vector<std::uint32_t>& modelMaps() const { return modelMaps_; }
    AtlasGroups& groups() { return *groups_; }
    MapConflictResolver& conflicts() { return *conflicts_; }
    AtlasTypeQueries& typeQueries() { return typeQueries_; }
    LocalizedNameTableReader& tableA() { return index_->tableA(); }
    LocalizedNameTableReader& tableB() { return index_->tableB(); }
    // The map that drawing chose as the base map; null when none.
    Map* baseMap() const { return baseMap_; }
    MapUserDataCell& userDataCell() { return userData_; }

    // AtlasTypeSource.
    os::StreamSource& typeIndexSource() override;
    const AtlasIndexHeader& typeIndexHeader() const override { return header_; }
    const SubtypeTable* typeSubtypes() const override { return subtypes_.get(); }

    // AtlasGroupHost.
    const AtlasIndexHeader& indexHeader() const override { return header_; }
    os::StreamSource& indexSource() override;
    const os::String& atlasPath() const override { return path(); }
    std::uint32_t atlasFileOffset() const override;
    std::uint32_t ownDataTable() const override { return attributeDataWord_; }
    std::uint8_t ownAttributeVersion() const override { return attributeVersion_; }
    const std::vector<AtlasIndexEntry>& mapEntries() const override { return entries_; }
    AtlasNameStore& nameStore() override { return *nameStore_; }
    LocalizedNameTableReader& nameTableA() override { return index_->tableA(); }
    const AtlasEntry* ownDescription() const override { return description_.get(); }
    bool baseMapLocation(os::String& path, std::uint32_t& offset) override;
    bool baseMapTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                       os::LocalizedNames& extra) override;

    // The process-wide count of held maps, as countHeldMaps last left it;
    // 0 again when an atlas goes.
    static std::uint32_t heldMapCount();
    // Milliseconds spent drawing maps that hold only 3D models, for the
    // dashboard; the drawing adds to it, a new atlas starts it at 0.
    static std::uint32_t modelOnlyDrawMilliseconds();
    static void addModelOnlyDrawMilliseconds(std::uint32_t milliseconds);

    // --- drawing and map selection ---

    // --- objects near a point ---

    // --- name and category search ---
    // startNameSearch: a cursor (owned by the caller) that merges one result
    // source per map group by score; with several groups the atlas's own
    // group 0 has none.  Maps are opened only while their best possible
    // score can still compete.  The search starts, and hints receives the
    // characters that may follow the text, on the cursor's first current or
    // next.
    FoundObjectStream* searchByText(const os::Point& center, const os::Rect& area,
                                    ObjectTypeSet* typeSelection, const os::SearchPattern& pattern,
                                    os::String* hints, std::uint32_t value) override;
    // What the group index match asks of this atlas.
    AtlasSearchHost& searchHost();

    // --- nearest object ---
    // findNearest: the smallest distance from rect to an object the request
    // accepts (all ones: none).  The request's map list and candidate store
    // carry what one query learns to the next.
    std::int64_t searchObjectsWithCallback(const os::Rect& rect, const SearchRequest& request,
                                           SearchCallback& callback) override;

    // --- object details, name merging and parents ---

    // --- pattern search and object resolution ---

    // --- TMC location look-ups ---

private:
    bool readIndex(std::uint32_t flags);
    void readAttributeTable();
    bool modeAdmits(std::uint32_t n, std::uint32_t mode);
    Map* openFromRegistry(std::uint32_t n, std::uint32_t sections);
    void lendTranslator(std::uint32_t n, Map& map);

    // drawing and map selection

    // objects near a point

    // name and category search
    std::unique_ptr<AtlasSearchHost> searchHost_;

    // nearest object

    // object details, name merging and parents

    // pattern search and object resolution

    // TMC location look-ups

    AtlasIndexHeader header_;
    std::unique_ptr<AtlasIndexFile> index_;
    std::vector<AtlasIndexEntry> entries_;
    std::uint32_t mapCount_ = 0;
    std::uint32_t containerLength_ = 0;
    std::uint32_t containerHeaderSize_ = 0;
    // The whole atlas file (a clone of the source it came in), for the map
    // sources; null for a bare index.
    std::unique_ptr<os::StreamSource> fileSource_;
    std::unique_ptr<AtlasEntry> description_;
    std::uint32_t attributeDataWord_ = 0;
    std::uint8_t attributeVersion_ = 0;
    std::vector<std::uint16_t> attributeKeys_;
    std::vector<AtlasAttributeRecord> attributeRecords_;
    std::unique_ptr<SubtypeTable> subtypes_;
    std::unique_ptr<AtlasNameStore> nameStore_;
    std::unique_ptr<AtlasGroups> groups_;
    std::unique_ptr<AtlasConflictRules> conflictRules_;
    std::unique_ptr<MapConflictResolver> conflicts_;
    ModelsIndex models_;
    std::vector<std::uint32_t> modelMaps_;
    AtlasTypeQueries typeQueries_{*this};
    MapUserDataCell userData_;
    Map* baseMap_ = nullptr;
    // Declared last so that it goes first: the maps it closes still find
    // the user-data cell and the tables they point at.
    AtlasMapTable table_;
};

// Installs the atlas's create step in the map format registry.
void registerAtlasClass();

}  // namespace map
