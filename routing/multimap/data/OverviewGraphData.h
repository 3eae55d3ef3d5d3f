// The overview of an atlas as routing keeps it: the overview node table,
// the map components, and per map the overview graph data, the map's
// routing tile read from the atlas file or from the map's own file, with
// the costs that overview searches found inside the map.
//
// Where a map's overview graph data lies: the atlas file holds a routing
// data directory, a 32-bit base word b followed by one 8-byte entry per map
// whose second word, plus the directory's position, minus b, gives the
// position c.  Atlas files below format 70 hold the map's tile at c; from 70
// on c holds a 32-bit position d of the tile inside the map's own file
// (counted from the map's first byte there).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/collections/HashMap.h"
#include "base/geometry/Geometry.h"
#include "map/sections/RoutingTileData.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/data/MapComponents.h"
#include "routing/multimap/data/OverviewNodeTable.h"

namespace map {
class Atlas;
class JunctionTable;
}  // namespace map

namespace os {
class StreamSource;
}

namespace routing::multimap {

// Where an atlas keeps its overview; 0 positions: none.
struct OverviewLocation {
    // From this format on, the tiles lie in the maps' own files.
    static constexpr std::uint16_t kTilesInMapFiles = 70;

    std::uint16_t formatVersion = 0;
    std::uint32_t directoryPosition = 0;
    std::uint32_t nodePosition = 0;
};

// The files the overview lies in.
class OverviewFiles {
public:
    virtual ~OverviewFiles();
    // The atlas file; the positions of OverviewLocation count from its start.
    virtual os::StreamSource& atlasFile() = 0;
    // A new source over map n's own file, and in baseOffset where the map's
    // bytes start in it; null when the map cannot be had.
    virtual std::unique_ptr<os::StreamSource> mapFile(std::int32_t mapNumber, std::uint64_t& baseOffset) = 0;
};

// The atlas's files: its index source and its maps' sources.
class AtlasOverviewFiles final : public OverviewFiles {
public:
    explicit AtlasOverviewFiles(map::Atlas& atlas) : atlas_(atlas) {}
    os::StreamSource& atlasFile() override;
    std::unique_ptr<os::StreamSource> mapFile(std::int32_t mapNumber, std::uint64_t& baseOffset) override;

private:
    map::Atlas& atlas_;
};

// Where one end of a route lies in a map: what the map's cost query is
// told.
using OverviewEndPlace = MapEndPlace;

// One end of a cost query inside a map: kind 1 the search arriving forward
// with cost, kind 2 arriving backward (both at the end's place), kind 0 the
// record of a junction member (its tile node, keyed by its local node id)
// with the overview edge's word.
struct OverviewCostEntry {
    std::int32_t kind = 0;
    const map::TileNodeRecord* record = nullptr;
    std::int32_t word = -1;
    std::int32_t cost = -1;
    OverviewEndPlace place;
};

// What an overview edge cost asks of the atlas's routing maps.
class OverviewCostMaps {
public:
    virtual ~OverviewCostMaps();
    // Opens routing map n for routing (open flag 2, load mode 3); false when
    // it cannot be had.
    virtual bool openRoutingMap(std::int32_t mapNumber) = 0;
    // The map's own cost from one entry to the other, with the map's jam
    // data when withJams (taken for the query and released after it); -1
    // when there is no passage.
    virtual std::int32_t entryCost(std::int32_t mapNumber, const OverviewCostEntry& from,
                                   const OverviewCostEntry& to, bool withJams) = 0;
};

// An edge of the overview graph that runs inside one map.
struct OverviewEdge {
    // The edge's element (ElementId), under which its cost is kept.
    std::uint32_t element = 0xFFFFFFFFu;
    // Handed to the map's cost query with the reached element's record.
    std::int32_t word = -1;
    std::int32_t cost = -1;
    bool computed = false;
};

// The overview graph data of one map.
class OverviewGraphData {
public:
    // Reads the tile at offset of source (owned); MapFormatException for a
    // tile that does not read.  Costs follow the request's feature mask.
    OverviewGraphData(std::unique_ptr<os::StreamSource> source, std::uint64_t offset,
                      const app::RouteOptions& options);
    ~OverviewGraphData();

    map::RoutingTile& tile() { return *tile_; }
    // The record of junction member localId (a local node id): its tile
    // node, found by its key (OverviewTileKeys); false when the tile has
    // none.  A damaged tile throws MapFormatException (os::IOException for
    // a damaged dictionary code).
    bool elementRecord(std::uint32_t localId, map::TileNodeRecord& out);
    // Appends the junction members (local node ids) that road element
    // localElement reaches inside the map (fromElement) or that reach it;
    // what the tile lists, repeats and all.
    void membersReached(std::uint32_t localElement, bool fromElement, std::vector<std::uint32_t>& out);
    // The ways inside the map from junction member localId to the others:
    // the member reached (local node id), the cost the tile prices for the
    // request and the tile edge.  Ways the request may not take are left
    // out.
    struct Crossing {
        std::uint32_t member = 0;
        std::int32_t cost = 0;
        std::uint32_t edge = 0;
    };
    void crossings(std::uint32_t localId, std::vector<Crossing>& out);
    // Keeps a cost found for an element (ElementId); std::bad_alloc when the
    // table cannot grow.
    void storeCost(std::uint32_t element, std::int32_t cost);
    // False when no cost was kept for the element.
    bool storedCost(std::uint32_t element, std::int32_t& cost) const;

private:
    std::unique_ptr<os::StreamSource> source_;
    std::unique_ptr<map::RoutingTile> tile_;
    os::HashMap<std::uint32_t, std::int32_t> costs_{16};
};

// What an atlas keeps of its overview for routing.
class AtlasOverview {
public:
    AtlasOverview(OverviewFiles& files, const OverviewLocation& location);
    ~AtlasOverview();
    AtlasOverview(const AtlasOverview&) = delete;
    AtlasOverview& operator=(const AtlasOverview&) = delete;

    // Reads the overview node table when both positions are set: 1, or 0
    // without overview data.  MapFormatException for damaged data.
    std::int32_t loadOverviewNodes();
    // Null before loadOverviewNodes or without overview data.
    const OverviewNodeTable* overviewNodes() const { return nodes_.get(); }

    // The map components, merged from the junction table on first use.
    const RoutingComponents& components(const map::JunctionTable& junctions);
    void dropComponents();
    bool hasComponents() const { return components_ != nullptr; }

    // Map n's overview graph data, read on first need and kept; null when
    // the atlas has no routing data directory or the map's file cannot be
    // had.  Positions beyond the files and damaged tiles throw
    // MapFormatException.
    OverviewGraphData* overviewGraphData(std::int32_t mapNumber, const app::RouteOptions& options);
    // Drops every map's overview graph data.
    void clearGraphData();
    std::uint32_t graphDataCount() const { return graphData_.count(); }

    // The cost inside the map between the end's place and junction member
    // reached (ElementId) over edge: forward from the place with cost
    // costIn toward the member, or backward from the member toward the
    // place.  Sets the edge's cost and computed flag and keeps the cost in
    // the map's graph data under the edge's element; -1 when the map, its
    // graph data or the member's record cannot be had (the edge left as it
    // was), or the map finds no passage.
    std::int32_t overviewEdgeCost(OverviewCostMaps& maps, std::uint32_t reached, OverviewEdge& edge,
                                  std::int32_t costIn, bool forward, bool withJams,
                                  const app::RouteOptions& options, const OverviewEndPlace& place);

private:
    std::uint64_t tilePosition(std::int32_t mapNumber, std::unique_ptr<os::StreamSource>& source);

    OverviewFiles& files_;
    OverviewLocation location_;
    std::unique_ptr<OverviewNodeTable> nodes_;
    std::unique_ptr<RoutingComponents> components_;
    os::HashMap<std::uint32_t, OverviewGraphData*> graphData_{16};
};

}  // namespace routing::multimap
