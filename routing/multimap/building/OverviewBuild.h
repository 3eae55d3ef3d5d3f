// What a route over the overview graph stands on: per map the route context
// (which junction members an element reaches inside its map, what crossing
// the map between two members costs, the candidate sets of the two ends),
// the source that hands the contexts out by map number, the watcher that
// stops the overview search at the cheapest arrival at the destination,
// and the adjacency of an element in the overview graph.
//
// Elements of the overview graph: the junction members of each map (their
// global node ids), the junctions (map 158), and per end one candidate set
// (an element of its map beyond the map's own ids) whose records lead to
// the junction members that end reaches.
//
// A map's context stands on the map's overview graph data in the atlas,
// its overview tile (keys as OverviewTileKeys.h sets them); the exact costs
// of the candidates come from the map's own cost query.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/geometry/Geometry.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchLabels.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

class AtlasRouteState;
class RoutingJamsSource;

// The words of an overview record (TGraphEdgeRef::record) as this build
// writes and reads them.
struct OverviewRecordWords {
    // Words 1 and 2: the local ids of the element the record leaves and of
    // the one it reaches.
    static constexpr std::size_t kFirst = 1;
    static constexpr std::size_t kSecond = 2;
    static constexpr std::size_t kCost = 3;
    static constexpr std::size_t kFlags = TGraphEdgeRef::kRecordWords - 1;
    // Flag word bits: the record may be used forward, backward.
    static constexpr std::uint32_t kForward = 1;
    static constexpr std::uint32_t kBackward = 2;
};

// A junction member that one end of an overview build can reach: the
// member (a local node id of the end's map), what reaching it costs (an
// estimate, then the exact cost), and whether the record still counts.
struct JunctionCandidate {
    std::uint32_t element = 0xFFFFFFFFu;
    std::int32_t cost = -1;
    bool valid = true;
};

// The overview data of one routing map for one build.
class RouteContext {
public:
    // Local ids of the two candidate sets.
    static constexpr std::uint32_t kStartSet = 0x00FFFFF0u;
    static constexpr std::uint32_t kDestinationSet = 0x00FFFFF1u;

    virtual ~RouteContext();

    virtual std::int32_t mapNumber() const = 0;
    // Whether the local node is a member of an atlas junction.
    virtual bool isJunctionMember(std::uint32_t localId) = 0;
    // The place of an end: the element (a local edge id) nearest to its
    // point and the point on it.  The exact costs of the end start there.
    virtual void setEndElement(bool isStart, std::uint32_t localElement, const os::Point& point) = 0;
    // Appends the junction members (local node ids) that the map's
    // elements near an end reach inside the map: from them for the start,
    // toward them for the destination.
    virtual void junctionMembersReached(bool isStart, const std::vector<std::uint32_t>& localElements,
                                        std::vector<std::uint32_t>& out) = 0;
    // The local overview records of the element: for a junction member the
    // other members reached inside the map, for a candidate set its
    // candidates.  Words as OverviewRecordWords.
    virtual void adjacent(std::uint32_t localId, std::vector<std::array<std::uint32_t, 12>>& out) = 0;
    // The record the overview search keeps for an element of the map: a
    // candidate set's own, a junction member's tile node; false for any
    // other element.
    virtual bool elementRecord(std::uint32_t localId, std::uint32_t (&out)[3]) = 0;
    // Makes the candidate record (valid) of a member for an end with the
    // cost estimate; replaces an earlier record of the same member.
    virtual void addCandidate(bool isStart, std::uint32_t member, std::int32_t estimate) = 0;
    // The candidate records of an end, in the order made.
    virtual std::vector<JunctionCandidate>& candidates(bool isStart) = 0;
    // The exact cost inside the map between the end's place and a member
    // (from it for the start, toward it for the destination), as the map's
    // own cost query finds it, with the map's jam data from jams when
    // given; -1 when there is no passage.  Kept in the candidate, which
    // stays valid only when there is a passage, and in the map's overview
    // graph data.
    virtual std::int32_t exactCost(bool isStart, JunctionCandidate& candidate, RoutingJamsSource* jams) = 0;
    // The id of an end's candidate set.
    std::uint32_t candidateSetId(bool isStart) const { return isStart ? kStartSet : kDestinationSet; }
};

// Gives each map's route context (RouteContextSource of the overview build)
// over the map's overview graph data in the atlas: made on first request
// and kept for the build.
class RouteContextSource : public OverviewElementRecords {
public:
    RouteContextSource(AtlasRouteState& atlas, const app::RouteOptions& options);
    ~RouteContextSource() override;
    RouteContextSource(const RouteContextSource&) = delete;
    RouteContextSource& operator=(const RouteContextSource&) = delete;

    // Null when the map has no overview graph data (or a damaged tile).
    RouteContext* operator()(std::int32_t mapNumber);
    // Forgets every context (the atlas's table of overview graph data).
    void clear();
    std::uint32_t contextCount() const;

    // The element's three-word record: its map's context knows it.
    bool elementRecord(std::int32_t map, std::uint32_t localId, std::uint32_t (&out)[3]) override;

    AtlasRouteState& atlas() { return atlas_; }
    const app::RouteOptions& options() const { return options_; }

private:
    struct Contexts;
    AtlasRouteState& atlas_;
    app::RouteOptions options_;
    std::unique_ptr<Contexts> contexts_;
};

// The overview graph's adjacency as the search asks it
// (RouteBuilder::adjacentOverview).
class OverviewGraphAdjacency final : public OverviewSearch::Adjacency {
public:
    OverviewGraphAdjacency(GlobalSearchGraph& graph, RouteContextSource& contexts)
        : graph_(graph), contexts_(contexts) {}
    void adjacent(std::uint32_t element, std::vector<TGraphEdgeRef>& out) override;

private:
    GlobalSearchGraph& graph_;
    RouteContextSource& contexts_;
};

// Stops the overview search once nothing cheaper can reach the destination.
class TargetWatcher final : public OverviewSearch::Watcher {
public:
    static constexpr std::uint32_t kMark = 1;

    // Marks the search entries of the elements the destination's records
    // reach; the destructor clears the marks.
    TargetWatcher(OverviewSearch& search, std::uint32_t destination, std::vector<TGraphEdgeRef> records);
    ~TargetWatcher() override;
    TargetWatcher(const TargetWatcher&) = delete;
    TargetWatcher& operator=(const TargetWatcher&) = delete;

    bool stop(std::uint32_t side, std::uint32_t element, const OverviewElementEntry& entry,
              std::uint32_t cost) override;

    bool found() const { return bestIndex_ >= 0; }
    std::uint32_t bestTotal() const { return bestTotal_; }
    // The index of the best destination record; -1 when none was reached.
    std::int32_t bestIndex() const { return bestIndex_; }
    const std::vector<TGraphEdgeRef>& records() const { return records_; }
    std::uint32_t destination() const { return destination_; }

private:
    std::vector<std::uint32_t> targets() const;

    OverviewSearch& search_;
    std::uint32_t destination_;
    std::vector<TGraphEdgeRef> records_;
    std::uint32_t bestTotal_ = 0xFFFFFFFFu;
    std::int32_t bestIndex_ = -1;
};

// One element of an overview path: the record taken (-1 at the start) and
// the element it reached.
struct OverviewPathStep {
    std::uint32_t through = 0xFFFFFFFFu;
    std::uint32_t target = 0xFFFFFFFFu;
};

// The path the search found to the watcher's best target, the start first,
// the destination element last; empty when none was found.
std::vector<OverviewPathStep> overviewPath(OverviewSearch& search, const TargetWatcher& watcher);

// The cost estimate of a junction member d metres away: d with a route type
// (distance costs), else (d / 28) x 16; at least 1.
std::int32_t junctionCostEstimate(std::uint32_t metres, const app::RouteOptions& options);

}  // namespace routing::multimap
