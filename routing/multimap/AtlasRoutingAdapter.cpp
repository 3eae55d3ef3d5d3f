// The atlas routing source over the program's atlas: its map table and view
// records, its index header, the junction table of its index, and its maps
// opened through Atlas::getMap.  A map's routing operations are the Map
// slots that the slot table at the top of map/formats/Map.h names for them;
// slots whose arguments cannot carry the records asked for (the road
// queries and the adjacency, whose map-side records do not exist yet)
// answer as a map that finds nothing.
#include <memory>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "app/route/RouteManager.h"
#include "app/route/RouteResult.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroups.h"
#include "map/atlas/AtlasJunctionTable.h"
#include "map/formats/RoadPoint.h"
#include "map/sections/TGraph.h"
#include "routing/multimap/AtlasRoutingSource.h"
#include "routing/multimap/OverviewGraphData.h"

namespace routing::multimap {

namespace {

// One map of the atlas seen through its routing slots.
class AtlasMapSlots final : public RoutingMapOperations {
public:
    // The pointer is borrowed, not owned. The slots use it without a null test, so bind must come
    // before any of them; openMap binds on every call and never passes null.
    void bind(map::Map* map) { map_ = map; }

    // The maps have no road graph object of this kind yet.
    MapRoadGraph* routingGraph(const app::RouteOptions*) override { return nullptr; }
    bool isRoutable() override { return map_->hasRoutingGraph(); }
    std::uint32_t routingFeatureMask(const app::RouteOptions* options) override {
        return map_->getRoutingFeatures(options);
    }
    // The unsigned edge number becomes signed on the way, so an all-ones number reaches the map as
    // -1.
    std::int32_t pointEdgeTest(const os::Point& point, std::uint32_t edge, std::int32_t value) override {
        return map_->findElementNear(point, static_cast<std::int32_t>(edge), value);
    }
    std::unique_ptr<NamedRecordCursor> namedRecordCursor() override { return nullptr; }
    std::int32_t nearestRoadEx(std::uint32_t&, const os::Point&, std::int32_t, std::int32_t,
                               NearestRoadRecord&) override {
        return 0;
    }
    std::int32_t nearestRoad(const os::Point&, const app::RouteOptions*, NearestRoadRecord&) override {
        return 0;
    }
    std::int32_t roadsNear(const os::Point&, float, std::vector<NearbyRoadRecord>&, std::int32_t) override {
        return 0;
    }
    std::uint32_t routingParameter() override { return static_cast<std::uint32_t>(map_->getElementIdBits()); }
    void nodePoint(std::uint32_t node, os::Point& out) override {
        map_->getElementPoint(static_cast<std::int32_t>(node), out);
    }
    std::uint32_t adjacentEdges(std::uint32_t, std::uint32_t, AdjacencyHead&,
                                std::vector<AdjacentEdgeRecord>&, std::int32_t) override {
        return 0;
    }
    std::uint32_t routingPriority() override { return static_cast<std::uint32_t>(map_->getGraphLevel()); }
    // The options are not passed on: the map gets only the element, the record to fill and the
    // mask of wanted parts.
    bool loadElementParts(std::uint32_t element, map::RoadPoint& out, std::uint32_t parts,
                          const app::RouteOptions*) override {
        return map_->loadElementParts(static_cast<std::int32_t>(element), &out, parts, 0);
    }
    std::int32_t elementAttribute(std::uint32_t element) override {
        return map_->elementHeaderFlag(static_cast<std::int32_t>(element)) ? 1 : 0;
    }
    std::int32_t directionClass(std::uint32_t element) override {
        return map_->getElementValue(static_cast<std::int32_t>(element));
    }
    std::int32_t turnRule(std::uint32_t from, std::uint32_t to, std::uint8_t& first, std::uint8_t& second,
                          std::int32_t value) override {
        return map_->getEdgePair(static_cast<std::int32_t>(from), static_cast<std::int32_t>(to), first,
                                 second, value);
    }
    std::int32_t turnNames(std::uint32_t from, std::uint32_t to, std::int32_t value) override {
        return map_->connectElements(static_cast<std::int32_t>(from), static_cast<std::int32_t>(to), value);
    }

    // The end points, options and progress are lent to a local result for the length of the call,
    // so they need to live no longer than that. The jam data and the list of further routes have
    // no place in that result and are not used.
    std::unique_ptr<guidance::Route> buildRoute(const app::RoutePlanPoint& from, const app::RoutePlanPoint& to,
                                                const app::RouteOptions* options, RoutingJamData*,
                                                os::ProgressBase* progress,
                                                std::vector<std::unique_ptr<guidance::Route>>*) override {
        app::RouteResult result;
        result.from = &from;
        result.to = &to;
        result.options = options;
        result.progress = progress;
        map_->buildRoute(result, options);
        // From here on the local pointer owns the route, so an object that is not a guidance route
        // is destroyed on the null return instead of leaking.
        std::unique_ptr<app::RouteObject> made = std::move(result.route);
        auto* route = dynamic_cast<guidance::Route*>(made.get());
        if (route == nullptr) return nullptr;
        // Ownership passes by hand because the cast gives only a plain pointer. The cast has to
        // succeed before the release, and the release has to come before the function ends, or the
        // route would be leaked or deleted twice.
        made.release();
        return std::unique_ptr<guidance::Route>(route);
    }
    // Ownership moves as in buildRoute: a part that reads as another kind of object is destroyed
    // here and the caller gets null. The stream has by then been read from, so its position is not
    // restored.
    std::unique_ptr<guidance::Route> readRoute(os::InputStream& stream) override {
        std::unique_ptr<app::RouteObject> read = map_->readRoutePart(stream);
        auto* route = dynamic_cast<guidance::Route*>(read.get());
        if (route == nullptr) return nullptr;
        read.release();
        return std::unique_ptr<guidance::Route>(route);
    }
    std::int32_t routeEndCandidates(const app::RoutePlanPoint&, bool, std::int32_t, const app::RouteOptions*,
                                    EndCandidates&, std::int32_t) override {
        return 0;
    }
    bool elementPosition(std::uint32_t, os::Point&) override { return false; }
    std::uint8_t routingAttributeByte(bool) override { return 0; }
    std::unique_ptr<guidance::Route> routePart(MapRoadGraph*, const app::RouteOptions*, const EdgePosition&,
                                               const EdgePosition&, const std::vector<RoutePartElement>&,
                                               std::uint8_t, bool) override {
        return nullptr;
    }

private:
    map::Map* map_ = nullptr;
};

// Refers to the atlas without owning it, so the atlas must outlive the adapter. There is one slot
// object per map number, made when that map is first opened and kept until the adapter goes; the
// overview files are kept the same way.
class AtlasRoutingAdapter final : public AtlasRoutingSource {
public:
    explicit AtlasRoutingAdapter(map::Atlas& atlas) : atlas_(atlas), slots_(atlas.mapCount()) {}

    std::uint32_t mapCount() override { return atlas_.mapCount(); }

    MapViewRecord viewRecord(std::uint32_t n) override { return viewRecordOf(atlas_.mapState(n)); }

    // Judged from the map's record in the atlas table and the request's options, so no map is
    // opened for the answer here.
    std::uint32_t featureValue(std::uint32_t n, const app::RouteOptions& options) override {
        return map::Atlas::routingRefusal(atlas_.mapState(n), options);
    }

    // The result belongs to the adapter, and a second open of the same number gives the same
    // object again. A number out of range or a map that the atlas does not hand out gives null.
    RoutingMapOperations* openMap(std::uint32_t n, std::uint32_t flags, std::uint32_t kind,
                                  std::uint32_t loadMode) override {
        // The slots are counted once, at construction, so the number is compared with that count
        // before the atlas is asked.
        if (n >= slots_.size()) return nullptr;
        map::Map* map = atlas_.getMap(n, flags, kind, loadMode);
        if (map == nullptr) return nullptr;
        // Reusing the object keeps pointers from earlier calls pointing at a live object; the bind
        // below then moves all of them to the map just opened.
        if (!slots_[n]) slots_[n] = std::make_unique<AtlasMapSlots>();
        // The table may have closed and opened the map again since.
        slots_[n]->bind(map);
        return slots_[n].get();
    }

    // The header is read afresh on each call rather than copied at construction.
    std::uint32_t routingFlags() override { return atlas_.header().flags; }
    // The index keeps no routing value of its own.
    std::uint32_t routingValue() override { return 0; }
    std::uint32_t junctionTablePosition() override { return atlas_.header().borderNodeTables; }
    std::unique_ptr<map::JunctionTable> createJunctionTable() override {
        return map::openJunctionTable(atlas_);
    }
    // The caller owns the stream; wrapping the plain pointer at once keeps it from leaking.
    std::unique_ptr<os::InputStream> openCoverageData() override {
        return std::unique_ptr<os::InputStream>(atlas_.indexSource().openStream(0, 0));
    }

    void releaseOpenFlags(std::uint32_t flags) override { atlas_.releaseAllMaps(flags); }
    // The list is rebuilt from nothing. Descriptions that are not atlas entries are left out, so a
    // position in the list is not a map number: of three descriptions with the second of another
    // type, the third lands at position 1.
    void mapDescriptions(std::vector<AtlasMapDescription>& out) override {
        std::vector<std::unique_ptr<map::MapDescription>> descriptions;
        atlas_.getMapDescriptions(descriptions);
        out.clear();
        // The names and paths are taken out while the descriptions still live; the local list
        // frees them at the end of the method.
        for (const auto& d : descriptions) {
            const auto* entry = dynamic_cast<const map::AtlasEntryExt*>(d.get());
            if (entry != nullptr) out.push_back(AtlasMapDescription{entry->entry.name, entry->path});
        }
    }
    // A number past the last map gives an empty path instead of reaching the atlas.
    os::String mapFilePath(std::uint32_t n) override {
        return n < atlas_.mapCount() ? atlas_.mapPath(n) : os::String();
    }
    std::uint32_t indexVersion() override { return atlas_.header().version; }
    // The index keeps the routing data directory at byte 64 and the overview
    // node data at byte 68 of its header.
    void overviewLocation(OverviewLocation& out) override {
        out.formatVersion = atlas_.header().version;
        out.directoryPosition = atlas_.header().reserved64;
        out.nodePosition = atlas_.header().reserved68;
    }
    // A zero directory position in the header means that the index has no overview data, and the
    // answer is null. Otherwise the files are made on the first call and the same object is
    // returned from then on; it stays owned by the adapter.
    OverviewFiles* overviewFiles() override {
        if (atlas_.header().reserved64 == 0) return nullptr;
        if (!files_) files_ = std::make_unique<AtlasOverviewFiles>(atlas_);
        return files_.get();
    }
    // Only an index of version kGraphFileVersion or later has its graph loaded on demand. For an
    // older one a graph that the atlas already holds is still returned. A graph that is present
    // but not loaded counts as none, so a caller can use what it gets without asking again.
    map::TGraph* graphFile() override {
        if (atlas_.header().version >= kGraphFileVersion) atlas_.loadRoutingGraph();
        map::TGraph* graph = atlas_.routingGraph();
        return graph != nullptr && graph->isLoaded() ? graph : nullptr;
    }

private:
    map::Atlas& atlas_;
    std::vector<std::unique_ptr<AtlasMapSlots>> slots_;
    std::unique_ptr<AtlasOverviewFiles> files_;
};

// The single place where the factory is kept for the whole program. Being a static inside a
// function, it is ready even when another file's static initialisation installs a factory. Install
// and query share it through the reference.
AtlasRoutingSourceFactory& installedFactory() {
    static AtlasRoutingSourceFactory factory = nullptr;
    return factory;
}

}  // namespace

// Carries over where the outline lies and how it is packed (position, ring count, field widths and
// origins), not the rings themselves; those have to be read from the coverage data.
MapViewRecord viewRecordOf(const map::AtlasMapState& state) {
    MapViewRecord record;
    record.bounds = state.bounds;
    record.routing = (state.mapFlags & map::AtlasMapState::kRoutingMap) != 0;
    record.precision = state.precision;
    const map::AtlasOutlineRef& o = state.outline;
    record.coverage.position = o.position;
    record.coverage.count = o.ringCount;
    record.coverage.countWidth = o.ringWidth;
    record.coverage.xWidth = o.xWidth;
    record.coverage.yWidth = o.yWidth;
    record.coverage.xOrigin = o.baseX;
    record.coverage.yOrigin = o.baseY;
    return record;
}

// A map that is no atlas gives null, which callers must take as having no routing source. The
// source made for an atlas keeps a reference to it.
std::unique_ptr<AtlasRoutingSource> makeAtlasRoutingSource(map::Map& map) {
    auto* atlas = dynamic_cast<map::Atlas*>(&map);
    if (atlas == nullptr) return nullptr;
    return std::make_unique<AtlasRoutingAdapter>(*atlas);
}

// Null uninstalls the factory, after which atlasRoutingSourceFor gives null for any map. The
// former factory is not returned, so a caller who wants to put it back must fetch it first.
void installAtlasRoutingSources(AtlasRoutingSourceFactory factory) { installedFactory() = factory; }

AtlasRoutingSourceFactory installedAtlasRoutingSources() { return installedFactory(); }

std::unique_ptr<AtlasRoutingSource> atlasRoutingSourceFor(map::Map& map) {
    // Read once, so that the null test and the call see the same factory.
    const AtlasRoutingSourceFactory factory = installedFactory();
    return factory == nullptr ? nullptr : factory(map);
}

}  // namespace routing::multimap
