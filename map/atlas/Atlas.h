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
#include "map/atlas/AtlasRouteHook.h"
#include "map/atlas/AtlasTypeQueries.h"
#include "map/atlas/MapConflictResolver.h"
#include "map/atlas/ModelsIndex.h"
#include "map/formats/MapUserDataCell.h"
#include "map/formats/MapWithoutRoadGraph.h"
#include "map/formats/RenderHook.h"

namespace graphics {
class Painter;
}

namespace os {
class ProgressBase;
}

namespace map {

class AtlasResultList;
class JamsPacketReader;
class AtlasSearchHost;
class SearchJob;
class MapObjectSource;
class GraphTableReader;
class SubtypeTable;
class SubtypeTranslator;
class TGraph;

// What the map selection of a frame decided for one map.
struct AtlasDrawRecord {
    static constexpr std::int8_t kNone = 127;
    // 0 within the map's level range, 2 (L - A) + entry flag bit 7 when the
    // view is finer; kNone: not a candidate.
    std::int8_t priority = kNone;
    // For routing maps the level distance of a detail map; kNone otherwise.
    std::int8_t detail = kNone;
    // Drawn as a normal map.
    std::uint8_t drawn = 0;
    std::uint8_t overlay = 0;
    std::uint32_t stamp = 0;
    os::Rect bounds{0, 0, 0, 0};
};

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
    void draw(MapRenderContextSeam& context, std::int32_t value) override;
    void drawPasses(MapRenderContextSeam& context, std::int32_t value) override;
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
                      FoundObjectIterator*& listA, FoundObjectIterator*& listB,
                      StreamHolder* holder) override;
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
    FoundObjectIterator* searchObjects(SearchRequest& request) override;
    // A found object of one of the atlas's maps is resolved by the map its
    // map number names, opened for the time it takes; false when that map
    // is not available.
    bool resolveObjectInfo(FoundObject& found) override;
    std::uint16_t getObjectLanguage(const MapObject& object) override;
    // objectTypes: owned by the caller, null without types.
    TypeCursor* createTypeCursor() override;
    os::StreamSource* getIndexSection(std::int32_t& offset) override;
    os::StreamSource* locateNamePrefixIndex(std::int32_t& offset) override;
    bool isRecordFilterValid() override;
    void setRecordFilterValid(bool valid) override;
    os::BitSet* getRecordFilter() override;

    // --- slots 41 to 80 ---
    RoutingProfileSection* createRoutingSection(const app::RouteOptions* parameters) override;
    void getGraphDataRef(os::RefPtr<os::RefObject>& out) override;
    void getSectionContextRef(os::RefPtr<os::RefObject>& out) override;
    bool writeGraphStamp(os::OutputStream& stream) override;
    os::StreamSource* graphStamp(std::uint64_t& out) override;
    std::uint32_t getRoutingGraphFlags() override;
    std::int32_t collectGraphEntries(std::int32_t graph, std::vector<std::int32_t>& out) override;
    bool hasGraphTable() override;
    void drawGraphTable(MapRenderContextSeam& context, std::int32_t value) override;
    void routingTmcHook(std::int32_t value) override;
    bool hasModelContent() override;
    bool drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) override;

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
    void drawModels(MapRenderContextSeam& context) override;
    TmcLocationTable* getTmcLocationTable() override;
    std::int32_t getGraphItem(std::int32_t a, std::int32_t b) override;
    // mapSource.
    os::StreamSource* getStreamSource(std::int32_t mapNumber) override;

    // --- slot 104: the atlas's own ---
    virtual std::int32_t holdValue();

    // --- routes, through the routing engine's hook (AtlasRouteHook.h) ---
    // Without a hook: nothing read.  Routes over the atlas are built by the
    // routing engine, not by the atlas (its buildRoute builds none).
    std::unique_ptr<app::RouteObject> readRoutePart(os::InputStream& stream) override;
    // Merged over the atlas's routing maps by the hook; 0 without it.
    std::uint32_t getRoutingFeatures(const app::RouteOptions* options) override;
    // The routing engine's state; null until the engine gives one.
    AtlasRoutingSlot* routingSlot() const { return routingSlot_.get(); }
    // Replaces (and destroys) the state.
    void setRoutingSlot(std::unique_ptr<AtlasRoutingSlot> slot);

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
    static std::uint32_t routingRefusal(const AtlasMapState& state, const app::RouteOptions& request);
    // A routing map with a precision above 25.
    static bool isFineRoutingMap(const AtlasMapState& state);
    // The first candidate (a non-zero word per map number, in number order)
    // that is a routing map with a precision above 23 and whose routing data
    // holds the point: true with its number in mapNumber.  False without the
    // routing engine's hook.
    bool findRoutingMapAt(const std::vector<std::uint32_t>& candidates, const os::Point& point,
                          std::int32_t& mapNumber);
    // A new source over map n's bytes, owned by the caller; null for n out
    // of range.
    os::StreamSource* mapSource(std::uint32_t n);
    // A new reader of the jam data packets ("YJRD") of routing map n, which
    // keeps its swap files in dataDirectory; null for n out of range, a map
    // without a road graph and one whose jams come as overlay packets (that
    // reader borrows the open map).  Map errors give null too.
    std::unique_ptr<JamsPacketReader> createJamReader(std::uint32_t n, const os::String& dataDirectory);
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
    // Milliseconds spent drawing the maps that draw in 3D only (the point
    // maps), for the dashboard; the drawing adds to it, a new atlas starts
    // it at 0.
    static std::uint32_t threeDOnlyDrawMilliseconds();
    static void addThreeDOnlyDrawMilliseconds(std::uint32_t milliseconds);

    // --- the routing graph ---
    // Creates the atlas's routing graph through the installed factory and
    // reads it from the first group (the atlas's own index, then its
    // sub-atlases) whose index, of version 76 or later, places the image
    // with its appended data position.  Nothing for an atlas below format
    // 76, one that has a graph already, or while no factory is installed.
    // A damaged image or group table (MapFormatException), or a position
    // behind the end of its file, leaves the atlas with a graph that is not
    // loaded; other exceptions pass on and leave the atlas as it was.
    void loadRoutingGraph();
    void releaseRoutingGraph();
    // Null without one; test isLoaded before use.
    TGraph* routingGraph() const { return routingGraph_.get(); }

    // --- drawing and map selection ---
    // The outline iterator: the index's outline rings of the routing maps
    // in map number order; owned by the caller.
    GraphTableReader* createGraphTableReader() override;
    // prepareView.
    std::int32_t drawAtlasIndex(MapRenderContextSeam& context, os::Point& center,
                                std::int32_t& level) override;
    // When the view shows no map: a level (a scale level, -1 to keep the
    // view's) and a center at which one shows; closes idle maps.  Returns 1.
    std::int32_t prepareView(MapRenderContextSeam& context, os::Point& center, std::int32_t& level);
    // Steps 1 to 9 of draw: which maps the frame draws and in which order
    // (lastDrawList), without drawing them.  Leaves the records for draw.
    void selectMaps(MapRenderContextSeam& context);
    // The maps of the last frame, in drawing order.
    const std::vector<std::uint32_t>& lastDrawList() const { return lastDrawList_; }
    // The maps of the last frame drawn as detail maps.
    const std::vector<std::uint32_t>& lastDetailList() const { return lastDetailList_; }
    // The selection's record of map n in the last frame.
    const AtlasDrawRecord& drawRecord(std::uint32_t n) const;
    // The selection's coverage cells of the last frame (one pixel a cell).
    const graphics::Painter* coverageGrid() const;
    // Milliseconds the last frame's selection took.
    std::uint32_t selectionMilliseconds() const { return selectionMilliseconds_; }
    void drawMap(std::uint32_t n, MapRenderContextSeam& context, std::int32_t value, bool detail);
    // The 3D model maps (the slot drawModels does nothing for the atlas).
    void drawModelMaps(MapRenderContextSeam& context);
    void paintCoverage(std::uint32_t n, MapRenderContextSeam& context, std::uint32_t code,
                       std::int32_t firstRow);
    void paintOutline(std::uint32_t n, MapRenderContextSeam& context, std::uint32_t code);
    // Appends map n's outline rings (its bounds when it has none) clipped to
    // rect, one point list a ring.
    void clipPolygons(MapRenderContextSeam& context, std::uint32_t n, const os::Rect& rect,
                      PolygonList& list);

    // --- objects near a point ---
    // The slot asks without a progress: nothing cancels it.
    MapObjectList* findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                   std::int32_t radius, ObjectSelection* selection) override;
    // The objects of the selection's types (null: every type) within radius
    // metres of (x, y), gathered from every map that may hold them; owned by
    // the caller, null when none.  levels.mode 0 asks the maps of the level
    // range, 1 every map, 2 every map from the most detailed level down until
    // a level answered.  The list keeps the answering maps taken until it
    // goes.  The progress (null: none) may cancel between maps: null, and
    // every map taken is given back.
    AtlasResultList* findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y, float radius,
                                     ObjectSelection* selection, os::ProgressBase* progress);

    // --- name and category search ---
    // startNameSearch: a search job (owned by the caller) that merges one
    // source per map group by distance; with several groups the atlas's own
    // group 0 has none.  Maps are opened only while their best possible
    // score can still compete.  hints is emptied at once; the search starts,
    // and hints receives the characters that may follow the text, on the
    // job's first current or next.
    FoundObjectIterator* searchByText(const os::Point& center, const os::Rect& area,
                                      ObjectTypeSet* typeSelection, const os::SearchPattern& pattern,
                                      os::String* hints, std::uint32_t value) override;
    // What the group index match asks of this atlas.
    AtlasSearchHost& searchHost();
    // The objects of types (null: all) around (x, y) whose names match
    // pattern, nearest first over every map of the atlas: each map is
    // searched once the results reach its area.  hints, when given, receives the characters that may follow
    // the typed text; a non-zero *stop ends the search.
    std::unique_ptr<SearchJob> findNearest(std::int32_t x, std::int32_t y, ObjectTypeSet* types,
                                           const os::SearchPattern& pattern, os::String* hints,
                                           const std::uint8_t* stop);

    // --- nearest object ---
    // findNearest: the smallest distance from rect to an object the request
    // accepts (all ones: none).  The request's map list and candidate store
    // carry what one query learns to the next.
    std::int64_t searchObjectsWithCallback(const os::Rect& rect, const SearchRequest& request,
                                           SearchCallback& callback) override;

    // --- object details, name merging and parents ---
    // fillObjectDetails: the names come from the index's attribute table when
    // it names the object, else from the object's map; a place (kind 3) then
    // gathers the names that the maps of the other groups give the same place.
    void loadObjectDetails(MapObject& object) override;
    // parentOf: the object's map answers; null when it cannot be opened.
    MapObject* getObjectOwner(const MapObject& object) override;
    // The attribute flags of the object's top-level ancestor; 1103 when the
    // attribute table has no entry for it.
    std::uint32_t topLevelFlags(const MapObject& object);
    // What the searches of a name merge must keep to: only objects of kind,
    // and only groups whose key list shares a key with keys (sorted).
    struct MergeRestriction {
        bool active = false;
        std::uint8_t kind = 0;
        const std::vector<std::uint16_t>* keys = nullptr;
    };
    const MergeRestriction& mergeRestriction() const { return mergeRestriction_; }

    // --- pattern search and object resolution ---
    // The kinds the groups' name tables can index, one result slot each.
    static constexpr std::uint32_t kNameTableKinds = 24;
    // The kind whose names are searched with the query's multi-word parts
    // marked; such lists take every language.
    static constexpr std::uint8_t kMarkedNameKind = 22;
    // The findObjects mode whose tables carry a map filter list.
    static constexpr std::uint32_t kMapFilterMode = 5;
    // Top-level flag of a parent whose child tables hold a second pass and
    // an extra table of marked names.
    static constexpr std::uint32_t kSecondPassFlag = 0x1000;

    // What findObjects looks for: the words as the user gave them (one word
    // may hold blanks, "Main Street") and the pattern whose error steps and
    // costs the matching takes (none: exact, case ignored).
    struct NameQuery {
        std::vector<os::String> words;
        const os::SearchPattern* settings = nullptr;
    };

    // Objects named by the query over every group's name tables, or, with a
    // parent and a non-zero mode, over the child tables of the parent's
    // chain.  codes: first characters the results must start with (a blank
    // stands for a name part behind the word separator); empty takes all.
    // The lists (whole-name matches of kinds 21 down to 0, 22 and 23, then
    // the matches of a later word in the same order) are merged by match
    // rank, whole-name matches first on equal ranks, equal objects joined.
    // Owned by the caller; null when no table gave a list.  Stream errors
    // pass through.
    MapObjectSource* findObjects(const NameQuery& query, const std::vector<std::uint16_t>& codes,
                                 MapObject* parent, std::uint32_t mode);

    // While a restriction is in force, findObjects searches only tables of
    // that kind, takes whole-name matches only, leaves the search state and
    // the pattern settings of the surrounding search alone, skips groups
    // whose flag is set and groups whose key list shares no key with
    // sortedKeys (which must stay alive until the restriction ends).
    void restrictSearches(std::uint8_t kind, const std::vector<std::uint16_t>& sortedKeys);
    void endSearchRestriction();
    bool searchesRestricted() const { return restricted_; }

    // The children (buildings, crossings) of an object whose chain members
    // carry child tables, matched by the pattern: per chain member and map,
    // the map is asked with the object's own data from its group file.
    // The whole matches and the partial ones, ordered by their found
    // objects' group value; tagged with the object's language when only
    // whole matches came.  Owned by the caller; null when nothing matched.
    FoundObjectIterator* findAddressObjects(const MapObject& object, const os::SearchPattern& pattern,
                                            CharacterIndex* hints, std::int32_t query) override;
    // Whether a map that holds a member of the object's chain resolves it
    // (has the sub-data the query asks for).
    bool hasObjectSubData(const MapObject& object, std::int32_t query) override;

    // --- TMC location look-ups ---
    // (Map's slots 97 and 98 cannot carry a key, an extent or a list: the
    // atlas answers through these and leaves the slots as Map has them.)
    // A traffic location: its key and the 32-bit value a map looks up.
    struct TmcLocationKey {
        std::uint32_t key = 0;
        std::uint32_t value = 0;
    };
    // The row of kTmcCountryRows that the key names (its extended country
    // code 0 matching any); 0 when none does.
    static std::uint32_t tmcCountryIndex(std::uint32_t key);
    // The key of a row (row 0's for a row beyond the table) with a table number.
    static std::uint32_t tmcKey(std::uint32_t row, std::uint32_t table);
    // Whether the row's country is the key's; lastTable receives the row's
    // last table number.  False for a row beyond the table.
    static bool tmcRowMatches(std::uint32_t key, std::uint32_t row, std::uint32_t& lastTable);
    // Empties out and fills it with the chain of codes that the first group
    // whose table knows the location yields (AtlasTmcTable::walk); word
    // holds the code in bits 0 to 15 and the direction above.  False when
    // no group yields any.
    bool findTmcLocationByKey(std::uint32_t word, std::uint32_t key, std::uint32_t extent,
                              std::vector<std::uint16_t>& out, bool endToo);
    // The first answer other than {0, 0} of the routing maps of the groups
    // whose table serves the key's country and table number; {0, 0} when
    // none answers.
    void findTmcLocation(const TmcLocationKey& location, TmcLocation& out);

private:
    bool readIndex(std::uint32_t flags);
    void readAttributeTable();
    bool modeAdmits(std::uint32_t n, std::uint32_t mode);
    Map* openFromRegistry(std::uint32_t n, std::uint32_t sections);
    void lendTranslator(std::uint32_t n, Map& map);

    // drawing and map selection
    struct DrawState;
    struct DrawStateDelete {
        void operator()(DrawState* state) const;
    };
    DrawState& drawState();
    std::int32_t cellSize(MapRenderContextSeam& context) const;
    // Half a cell in map units: bounds smaller than it both ways never draw.
    std::int32_t halfCellLength(MapRenderContextSeam& context, std::int32_t cell) const;
    void coverageStep(MapRenderContextSeam& context, std::int32_t firstRow);
    void detailStep(MapRenderContextSeam& context, std::int32_t firstRow);
    void drawSelected(MapRenderContextSeam& context, std::int32_t value);
    std::unique_ptr<DrawState, DrawStateDelete> draw_;
    std::vector<std::uint32_t> lastDrawList_;
    std::vector<std::uint32_t> lastDetailList_;
    std::uint32_t selectionMilliseconds_ = 0;

    // objects near a point
    struct NearCandidate {
        std::uint32_t map = 0;
        // The map's highest level (entry byte 24).
        std::uint32_t sortKey = 0;
    };
    void chooseNearMaps(const NearLevels& levels, const os::Rect& area, float radius,
                        ObjectSelection* selection);
    bool nearMapPasses(std::uint32_t n, std::uint32_t lowest, std::uint32_t highest, const os::Rect& area,
                       float radius, ObjectSelection* selection);
    void dropConflictingNearMaps();
    // The maps the last draw listed, in its order (lastDrawList); none
    // before the first draw.
    virtual const std::vector<std::uint32_t>& nearDrawList();
    // Metres from point to the coverage outline that the index keeps for map
    // n: 0 inside it; -1 without an outline, outside the map's bounds, or
    // when the outline does not read.
    float coverageDistance(std::uint32_t n, const os::Point& point);
    std::vector<NearCandidate> nearCandidates_;

    // name and category search
    std::unique_ptr<AtlasSearchHost> searchHost_;

    // nearest object

    // object details, name merging and parents
    struct NameVariant {
        os::String text;
        // Held apart so that the list a search is restricted to stays where
        // it is while the variants grow.
        std::unique_ptr<std::vector<std::uint16_t>> languages;
    };
    bool detailsFromAttributeTable(MapObject& object);
    void mergePlaceNames(MapObject& object);
    // The text in that language joins the variants; searchedUpTo: the
    // variants before it were searched already.
    void addNameVariant(const os::String& text, std::uint16_t language, std::size_t searchedUpTo);
    // The objects named words (in the restriction's languages) of kind under
    // the parent of object, from the maps the restriction lets through: the
    // atlas's pattern search, restricted.
    virtual void findSamePlaceCandidates(const std::vector<os::String>& words, const MapObject& object,
                                         std::uint8_t kind, std::vector<MapObject*>& out);
    bool mergeInProgress_ = false;
    MergeRestriction mergeRestriction_;
    std::vector<NameVariant> nameVariants_;
    // One visited byte per group while a merge runs.

    // pattern search and object resolution
    friend class AtlasPatternSearch;
    bool restricted_ = false;
    std::uint8_t restrictedKind_ = 0;
    const std::vector<std::uint16_t>* restrictedKeys_ = nullptr;
    // The caller's words joined, their marked form and the form that looks
    // for a later word, as the name indexes are searched with them.
    std::vector<os::String> patternScratch_;
    std::vector<std::uint8_t> characterScratch_;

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
    std::unique_ptr<TGraph> routingGraph_;
    // Declared last so that it goes first: the maps it closes still find
    // the user-data cell and the tables they point at.
    AtlasMapTable table_;
    // Last of all, so that it goes before the map table: the routing state
    // may still reach the atlas's maps while it goes.
    std::unique_ptr<AtlasRoutingSlot> routingSlot_;
};

// Installs the atlas's create step in the map format registry.
void registerAtlasClass();

}  // namespace map
