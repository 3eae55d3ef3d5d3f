// The routing engine sees all routing maps of the atlas as one road graph.
// Every operation here takes global element ids, splits them, opens the
// owning map, forwards the request with the local id and turns every local
// id of the answer back into a global one.  Nodes on the border between
// maps exist once in each map; the junction table joins them, and the atlas
// presents its junctions as the nodes of map 158, so that a border node is
// always reported under its junction id.  At a junction the edges of the
// map with the highest routing priority win.
//
// No lock of its own: the operations run on the thread that holds the atlas
// for routing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/atlas/JunctionTable.h"
#include "routing/multimap/data/AtlasRoutingSource.h"

namespace routing::multimap {

// The junction table as routing asks it: by (map, local id) and by the
// global junction id.  Without a table it answers -1, empty and 0.
class JunctionTableView {
public:
    // table may be null; not owned.
    explicit JunctionTableView(const map::JunctionTable* table) : table_(table) {}
    virtual ~JunctionTableView() = default;

    // The junction id (map 158) of that element; -1 when it is no member.
    std::uint32_t junctionOf(std::int32_t mapNumber, std::uint32_t localId) const;
    // Replaces out with the global ids of the junction's members; true when
    // there are any.
    bool membersOf(std::uint32_t junctionId, std::vector<std::uint32_t>& out) const;
    std::uint32_t flags() const;

private:
    const map::JunctionTable* table_;
};

// The named records of several maps as one cursor, ordered by name.  Each
// step advances every member cursor that stands on the same name, so a name
// that several maps list comes once.
class MergedRecordCursor final : public NamedRecordCursor {
public:
    // Takes the cursors (none null) and orders them.
    explicit MergedRecordCursor(std::vector<std::unique_ptr<NamedRecordCursor>> cursors);
    ~MergedRecordCursor() override;

    // The current record of the first cursor; null when there is none.
    const NamedRecord* current() override;
    const NamedRecord* next() override;

    // The order of the cursors: by the name of their current record,
    // ascending; exhausted cursors last.
    static bool compareCursors(NamedRecordCursor* a, NamedRecordCursor* b);

private:
    void sort();

    std::vector<std::unique_ptr<NamedRecordCursor>> cursors_;
};

// The coverage polygons of one map read one after another from the atlas
// bit stream.  The data is outside input: a width above 32 or a count that
// the remaining bits cannot hold ends the walk as damaged, never a read
// past the data.
class CoveragePolygonReader {
public:
    // stream (not owned) holds the data the record's position points into.
    CoveragePolygonReader(os::InputStream& stream, const MapViewRecord& record);

    // The next polygon into out (replaced); false once all are read or the
    // data is damaged.
    bool next(std::vector<os::Point>& out);
    bool damaged() const { return damaged_; }

    // (origin + value) << (31 - precision) in 32 bits; 0 when the shift is 32
    // or more.
    static std::int32_t coordinate(std::int32_t origin, std::uint32_t value, std::uint8_t precision);

private:
    os::InputStream& stream_;
    CoveragePolygons coverage_;
    std::uint8_t precision_ = 0;
    std::uint32_t read_ = 0;
    std::uint64_t bitsLeft_ = 0;
    std::uint64_t bitPosition_ = 0;
    bool damaged_ = false;
};

class AtlasRouting {
public:
    // The atlas's own routing priority.
    static constexpr std::uint32_t kAtlasRoutingPriority = 31;

    // source must outlive the object.  Creates the junction table when the
    // atlas has one (ensureJunctionTable).
    explicit AtlasRouting(AtlasRoutingSource& source);
    ~AtlasRouting();
    AtlasRouting(const AtlasRouting&) = delete;
    AtlasRouting& operator=(const AtlasRouting&) = delete;

    AtlasRoutingSource& source() { return source_; }

    // --- the operations of the map interface, in slot order ---

    // The atlas has no graph of its own (see routingGraphOf): null.
    MapRoadGraph* routingGraph(const app::RouteOptions* options);
    bool isRoutable();
    // Over the maps with the routing flag and a precision above 25: the AND
    // of their feature values, with bits 0x24 from their OR and bit 0x10
    // set; 0 when there is no such map.
    std::uint32_t routingFeatureMask(const app::RouteOptions& options);
    // The edge's map's answer for its local id; 0 when the map is missing.
    std::int32_t pointEdgeTest(const os::Point& point, std::uint32_t edge, std::int32_t value);
    // The named records of the fine routing maps whose feature value has
    // bit 0x20, merged; null when no map offers any.
    std::unique_ptr<NamedRecordCursor> namedRecordCursor();
    // nearestRoad over every routing map, without the precision bound,
    // with the winning map's extra answer in extra.
    std::int32_t nearestRoadEx(std::uint32_t& extra, const os::Point& point, std::int32_t kind,
                               std::int32_t argument, NearestRoadRecord& out);
    // The nearest road over the detailed routing maps whose coverage holds
    // the point: a finer map beats a coarser one, and of equal ones the
    // later map wins a tie in distance.  Ids global; 0 when none.
    std::int32_t nearestRoad(const os::Point& point, const app::RouteOptions* options,
                             NearestRoadRecord& out);
    // Appends the roads near point of the maps whose coverage lies within
    // radius: maps of a lower priority than the best so far are skipped, a
    // higher one replaces what earlier maps added.  The maps answer for
    // options (null: as their roads were last asked).  True when out grew.
    bool roadsNear(const os::Point& point, float radius, std::vector<NearbyRoadRecord>& out,
                   std::int32_t value, const app::RouteOptions* options = nullptr);
    std::uint32_t routingParameter();
    // A junction's point from the junction table, else the owning map's
    // node point; nothing is written when the map is missing.
    void nodePoint(std::uint32_t node, os::Point& out);
    // The edges at node with the junction merge, open under options (null:
    // as the maps' roads were last asked); records is replaced.  Returns
    // the number of records.
    std::uint32_t adjacentEdges(std::uint32_t from, std::uint32_t node, AdjacencyHead& head,
                                std::vector<AdjacentEdgeRecord>& records, std::int32_t value,
                                const app::RouteOptions* options = nullptr);
    std::uint32_t routingPriority() const { return kAtlasRoutingPriority; }
    // The element's parts from its map; with part bit 0 the start and end
    // node become global node ids.  False when the map is missing or fails.
    bool loadElementParts(std::uint32_t element, map::RoadPoint& out, std::uint32_t parts,
                          const app::RouteOptions* options);
    // 0 for -1 or a missing map.
    std::int32_t elementAttribute(std::uint32_t element);
    // As elementAttribute; an os::Exception while opening gives 0.
    std::int32_t directionClass(std::uint32_t element);
    // Both bytes 0 first; 0 for -1, edges of two maps, or a map that fails
    // to open.
    std::int32_t turnRule(std::uint32_t from, std::uint32_t to, std::uint8_t& first, std::uint8_t& second,
                          std::int32_t value);
    std::int32_t turnNames(std::uint32_t from, std::uint32_t to, std::int32_t value);
    // The lanes stored at the turn between two global elements; false, out
    // cleared, for -1, elements of two maps, a map that fails to open or a
    // turn without lanes.
    bool turnLanes(std::uint32_t from, std::uint32_t to, TurnLanes& out);

    // --- the atlas's own members ---

    // The open routing map n; null for 158 and above, a missing map or one
    // that cannot route.
    RoutingMapOperations* getRoutingMap(std::uint32_t n, bool touch);
    // Map n's road graph for the request; null when it cannot be opened.
    MapRoadGraph* routingGraphOf(std::uint32_t n, const app::RouteOptions* options);
    // The junction id of a global element id; -1 without a table or when
    // the id is no junction member.
    std::uint32_t toJunctionId(std::uint32_t id);
    // The global id of a map's node, its junction id for a border node; -1
    // for -1.
    std::uint32_t globalNodeId(std::int32_t mapNumber, std::uint32_t localId);
    // The junction's members in table order; empty without a table.
    std::vector<map::JunctionTable::Member> junctionMembers(std::uint32_t junctionId);
    // {0, 0} without a table.
    os::Point junctionPoint(std::uint32_t junctionId);
    // The adjacency of a node that is not a junction: appends its map's
    // records behind those in records, ids made global and border nodes
    // turned into junctions, and reports the map's priority.  Returns the
    // number of records appended.
    std::uint32_t forwardAdjacentEdges(std::uint32_t from, std::uint32_t node, AdjacencyHead& head,
                                       std::vector<AdjacentEdgeRecord>& records, std::int32_t value,
                                       std::uint32_t& priority, const app::RouteOptions* options = nullptr);
    // Creates the junction table when there is none and the atlas gives its
    // position.  Returns 1.
    std::int32_t ensureJunctionTable();
    JunctionTableView& ensureJunctionView();
    void destroyJunctionView();
    // Null without one.
    const map::JunctionTable* junctionTable() const { return junctions_.get(); }

    // Whether the map's coverage holds the point: within the bounds of a
    // routing map and inside one of its polygons (a map without polygons
    // covers its bounds).  polygon (when given) receives the index of the
    // polygon that holds it; crossing (when given) the smallest crossing
    // value of the polygons read (coverageCrossing).
    bool coverageHasPoint(const MapViewRecord& record, const os::Point& point, std::uint32_t* polygon,
                          std::uint64_t* crossing);
    // Metres from the point to the map's coverage, 0 inside; -1.0 for a map
    // without the routing flag or a point beyond radius of the bounds.
    float coverageDistance(const MapViewRecord& record, const os::Point& point, float radius);

    // The crossing value of one polygon: the distance in map units (x scaled
    // by cosine, Q15) along the ray from the point toward decreasing x to
    // the nearest edge it crosses; the largest value when it crosses none.
    static std::uint64_t coverageCrossing(const std::vector<os::Point>& polygon, const os::Point& point,
                                          std::int32_t cosine);

private:
    AtlasRoutingSource& source_;
    std::unique_ptr<map::JunctionTable> junctions_;
    std::unique_ptr<JunctionTableView> view_;
};

}  // namespace routing::multimap
